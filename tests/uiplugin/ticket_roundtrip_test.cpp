// DEVMODE -> ticket -> DEVMODE through the PrintTicket provider bound to
// printers of the two sample models, with and without each optional unit:
// every setting the conversions carry comes back as the printer's merge left
// it, read into the printer's default DEVMODE; what a printer without the
// unit cannot do comes back as its PrintCapabilities offer it.
#include "devmode_defaults.h"
#include "devmode_validate.h"
#include "sample_driver_fixture.h"

#include <win/printoem.h>

#include <cctype>
#include <cstring>
#include <functional>

namespace {

using namespace sample_driver;

struct FullDevmode {
  DEVMODEW pub;
  PrivateDevmode part;
};
static_assert(offsetof(FullDevmode, part) == sizeof(DEVMODEW));

struct UnitPrinter {
  const char* name;
  const char16_t* model;
  WORD deviceOption;  // 0x01 finisher, 0x08 duplex unit
  WORD sourceOption;  // optional trays, 0x100 multi-purpose feeder
  bool finisher() const { return deviceOption & 0x01; }
  bool duplex() const { return deviceOption & 0x08; }
  bool sample() const { return model == kSample; }
};

const UnitPrinter kPrinters[] = {
    {"sample with every unit", kSample, 0x2B, 0x103},
    {"sample without units", kSample, 0x00, 0x000},
    {"sample with the finisher alone", kSample, 0x01, 0x000},
    {"sample with the duplex unit alone", kSample, 0x08, 0x100},
    {"lite with a duplex unit", kLite, 0x08, 0x100},
    {"lite without units", kLite, 0x00, 0x000},
};

struct Row {
  const char* name;
  // Whether the model has what the row sets (its bins, papers, colour).
  std::function<bool(const UnitPrinter&)> applies;
  std::function<void(DEVMODEW&, PrivateDevmode&)> change;
  // What the ticket says instead of the merged setting, where a printer
  // lacks a unit the row needs or the ticket implies more than was set;
  // null when nothing changes.
  std::function<void(const UnitPrinter&, const FullDevmode& defaults, FullDevmode& expected)> instead = nullptr;
  // Options the ticket must select ("feature=option", nested as
  // "feature/sub=option"), on the printers where they apply.
  std::function<std::vector<std::string>(const UnitPrinter&)> options = nullptr;
  // The maker's paper the core's PageMediaSize selects, with its size in
  // micrometres by its definition; the ticket carries the model's size of
  // it, which lies within 1/300 inch of that.
  const char* paper = nullptr;
  LONG paperWidth = 0, paperHeight = 0;
};

bool Any(const UnitPrinter&) { return true; }
bool SampleOnly(const UnitPrinter& p) { return p.sample(); }
bool LiteOnly(const UnitPrinter& p) { return !p.sample(); }

void SetText(WCHAR* field, const char16_t* text) {
  std::memcpy(field, text, (std::char_traits<char16_t>::length(text) + 1) * sizeof(WCHAR));
}

const Row kRows[] = {
    {"the defaults", Any, [](DEVMODEW&, PrivateDevmode&) {}},
    {"input bin: the first cassette", SampleOnly, [](DEVMODEW& d, PrivateDevmode&) { d.dmDefaultSource = 1; }},
    {"input bin: automatic", LiteOnly, [](DEVMODEW& d, PrivateDevmode&) { d.dmDefaultSource = 7; }},
    {"input bin: the multi-purpose feeder", Any, [](DEVMODEW& d, PrivateDevmode&) { d.dmDefaultSource = 258; }},
    {"input bin: the multi-purpose tray, long edge first", SampleOnly,
     [](DEVMODEW& d, PrivateDevmode& p) { d.dmDefaultSource = 4, p.wFeedFlags |= 0x2; }, nullptr,
     [](const UnitPrinter&) {
       return std::vector<std::string>{"PageInputBin=MultiPurposeTray", "PageLongEdgeFeed=1"};
     }},
    {"input bin: tray 2", SampleOnly, [](DEVMODEW& d, PrivateDevmode&) { d.dmDefaultSource = 259; }},
    {"input bin: tray 3", SampleOnly, [](DEVMODEW& d, PrivateDevmode&) { d.dmDefaultSource = 260; }},
    {"input bin: tray 4", SampleOnly, [](DEVMODEW& d, PrivateDevmode&) { d.dmDefaultSource = 261; }},
    {"media type", Any, [](DEVMODEW&, PrivateDevmode& p) { p.bMediaType = 2; }},
    {"fit to the maker's A3 Nobi", SampleOnly,
     [](DEVMODEW&, PrivateDevmode& p) { p.dwFitFlags = 0x1, p.lFitPaperId = 266; }, nullptr,
     [](const UnitPrinter&) {
       return std::vector<std::string>{"JobFitToPage=On", "JobFitToPage/FitToSize=A3Nobi"};
     }},
    {"the maker's A3 Nobi as the paper", SampleOnly, [](DEVMODEW& d, PrivateDevmode&) { d.dmPaperSize = 266; }, nullptr,
     [](const UnitPrinter&) { return std::vector<std::string>{"PageMediaSize=A3Nobi"}; }, "A3Nobi", 329000, 483000},
    {"fit to A5", LiteOnly, [](DEVMODEW&, PrivateDevmode& p) { p.dwFitFlags = 0x1, p.lFitPaperId = 11; }},
    {"cover page from the feeder on medium paper", Any,
     [](DEVMODEW&, PrivateDevmode& p) { p.wCoverPrint = 1, p.wCoverSource = 258, p.wCoverThick = 3; }, nullptr,
     [](const UnitPrinter&) {
       return std::vector<std::string>{"JobPrint1stPageAsCoverPage/CoverPageSource=MultiPurposeFeeder"};
     }},
    {"feeds and trays", Any,
     [](DEVMODEW&, PrivateDevmode& p) { p.wAutoTray = 1, p.wFeedFlags |= 0x5, p.wMpfManual = 1; }},
    {"N-up 4, dashed border, bottom-left orders", Any,
     [](DEVMODEW&, PrivateDevmode& p) {
       p.dwPagesPerSheetChoice = 2, p.dwPagesPerSheet = 4, p.dwPagesAcross = 2, p.dwPagesDown = 2;
       p.dwPageBorder = 2, p.dwPageOrder = 0x8 | 0x80000;
     }},
    {"N-up 16", Any,
     [](DEVMODEW&, PrivateDevmode& p) {
       p.dwPagesPerSheetChoice = 6, p.dwPagesPerSheet = 16, p.dwPagesAcross = 4, p.dwPagesDown = 4;
     }},
    {"binding on the left with a gutter", Any,
     [](DEVMODEW&, PrivateDevmode& p) { p.wBindingEdgeNup = 17, p.wGutterNup = 120; }},
    {"booklet: signature, two pages, right to left, bound with a gutter", Any,
     [](DEVMODEW&, PrivateDevmode& p) {
       p.dwLayoutType = kLayoutBooklet, p.lBookletSignature = 3, p.dwBookletFlags = 0x22;
       p.wBindingEdgeBooklet = 16, p.wGutterBooklet = 50;
     },
     // A booklet is two-sided on the short edge; without the duplex unit
     // it is one-sided and unbound.
     [](const UnitPrinter& u, const FullDevmode& defaults, FullDevmode& e) {
       e.pub.dmDuplex = u.duplex() ? 3 : 1;
       if (!u.duplex()) e.part.wBindingEdgeBooklet = 0, e.part.wGutterBooklet = defaults.part.wGutterBooklet;
     },
     [](const UnitPrinter& u) {
       return std::vector<std::string>{"JobLayoutType=Booklet",
                                       u.duplex() ? "JobDuplexAllDocumentsContiguously=TwoSidedShortEdge"
                                                  : "JobDuplexAllDocumentsContiguously=OneSided",
                                       u.duplex() ? "JobBindAllDocuments=Booklet" : "JobBindAllDocuments=None"};
     }},
    {"poster 4 with crop marks and overlap", Any,
     [](DEVMODEW&, PrivateDevmode& p) {
       p.dwLayoutType = kLayoutPoster, p.dwPosterChoice = 1, p.lPosterPages = 4, p.lPosterAcross = 2;
       p.lPosterDown = 2, p.dwPosterFlags = 0x1 | 0x4 | 0x8, p.crCropMarkColor = 0x00332211, p.lOverlapMargin = 150;
     }},
    {"custom poster 3 x 2 on portrait sheets", Any,
     [](DEVMODEW&, PrivateDevmode& p) {
       p.dwLayoutType = kLayoutPoster, p.dwPosterChoice = 3, p.lPosterPages = -1, p.lPosterAcross = 3;
       p.lPosterDown = 2, p.dwPosterFlags = 0x2;
     }},
    // Without the unit the merge already makes every job one-sided.
    {"two-sided on the short edge", [](const UnitPrinter& u) { return u.duplex(); },
     [](DEVMODEW& d, PrivateDevmode&) { d.dmDuplex = 3; }},
    {"copies, collation, landscape, directions, scaling", Any,
     [](DEVMODEW& d, PrivateDevmode& p) {
       d.dmCopies = 12, d.dmCollate = 1, p.wCollate = 1, d.dmOrientation = 2, p.wPortraitDirection = 1;
       p.wLandscapeDirection = 0, p.sScaling = 250;
     }},
    // The print core carries the resolution in dpi, the plug-in its code.
    {"resolution 1200 dpi", SampleOnly,
     [](DEVMODEW& d, PrivateDevmode& p) { p.sResolution = -4, d.dmPrintQuality = d.dmYResolution = 1200; }},
    {"watermark", Any,
     [](DEVMODEW&, PrivateDevmode& p) {
       p.wWatermarkFlags = 0x3;
       SetText(p.szWatermarkText, u"CONFIDENTIAL");
       SetText(p.szWatermarkFace, u"DejaVu Sans");
       SetText(p.szWatermarkId, u"WM7");
       p.wWatermarkSize = 72, p.sWatermarkAngle = -45, p.crWatermarkColor = 0x00C08040;
       p.dwWatermarkWeight = 700, p.bWatermarkItalic = 1, p.bWatermarkCharSet = 1;
       p.wWatermarkFrame = 2, p.wWatermarkPosition = 5;
       p.wWatermarkAdjustX = static_cast<WORD>(-12), p.wWatermarkAdjustY = 8;
     }},
    {"greyscale", SampleOnly, [](DEVMODEW& d, PrivateDevmode&) { d.dmColor = 1; }},
    {"toner save", SampleOnly, [](DEVMODEW&, PrivateDevmode& p) { p.wTonerSave = 1; }},
    {"toner save level 3", LiteOnly, [](DEVMODEW&, PrivateDevmode& p) { p.wTonerSave = 4; }},
    {"finisher face-down bin", SampleOnly, [](DEVMODEW&, PrivateDevmode& p) { p.sOutputBin = 18; },
     // A stacker alone stacks face down.
     [](const UnitPrinter& u, const FullDevmode&, FullDevmode& e) {
       if (!u.finisher()) e.part.sOutputBin = 0;
     },
     [](const UnitPrinter& u) {
       return std::vector<std::string>{u.finisher() ? "JobOutputBin=FinisherFaceDown" : "JobOutputBin=StackerFaceDown"};
     }},
    {"stacker face-up bin", SampleOnly, [](DEVMODEW&, PrivateDevmode& p) { p.sOutputBin = 1; },
     [](const UnitPrinter& u, const FullDevmode&, FullDevmode& e) {
       if (u.finisher()) e.part.sOutputBin = 0;
     }},
    // Staples and holes are written for the filters but never read back:
    // the DEVMODE keeps what it has.
    {"staples on the face-down finisher bin", SampleOnly,
     [](DEVMODEW&, PrivateDevmode& p) { p.sOutputBin = 18, p.dwStapleChoice = 0x1, p.bMediaType = 1; },
     [](const UnitPrinter& u, const FullDevmode&, FullDevmode& e) {
       if (!u.finisher()) e.part.sOutputBin = 0;
     },
     [](const UnitPrinter& u) {
       if (!u.finisher()) return std::vector<std::string>{"JobStapleAllDocuments=<absent>", "JobHolePunch=<absent>"};
       return std::vector<std::string>{"JobStapleAllDocuments=StapleTopLeft", "JobHolePunch=None"};
     }},
    {"four holes on the left", SampleOnly,
     [](DEVMODEW&, PrivateDevmode& p) { p.sOutputBin = 17, p.dwStapleChoice = 0x1000000, p.bMediaType = 1; },
     [](const UnitPrinter& u, const FullDevmode&, FullDevmode& e) {
       if (!u.finisher()) e.part.sOutputBin = 0;
     },
     [](const UnitPrinter& u) {
       if (!u.finisher()) return std::vector<std::string>{"JobStapleAllDocuments=<absent>", "JobHolePunch=<absent>"};
       return std::vector<std::string>{"JobStapleAllDocuments=None", "JobHolePunch=LeftEdge",
                                       "JobHolePunch/NumberOfHoles=_4HolesPunch"};
     }},
    {"layout flags: tray settings, black text, no greyscale, fine lines", Any,
     [](DEVMODEW&, PrivateDevmode& p) { p.wFeedFlags |= 0x4, p.wJobFlags |= 0x408, p.wGreyFlags |= 0x2; }},
    {"page offsets", Any, [](DEVMODEW&, PrivateDevmode& p) { p.wOffsetX = static_cast<WORD>(-50), p.wOffsetY = 30; }},
    {"printer darkness", Any, [](DEVMODEW&, PrivateDevmode& p) { p.sDarkness = 5; }},
    {"dithering", Any, [](DEVMODEW&, PrivateDevmode& p) { p.wMonoDithering = 0xFF03; }},
    {"colour adjustments", SampleOnly,
     [](DEVMODEW&, PrivateDevmode& p) {
       p.wColorMode = 0, p.wReservedFlag608 = 0, p.wColorManagement = 1, p.wColorModeCopy = 0;
       p.sColorBrightness = 10, p.sColorSaturation = -5, p.sGreyBrightness = -7, p.sGreyContrast = 3;
     }},
};

class RoundTrip : public SampleDriverTest, public ::testing::WithParamInterface<UnitPrinter> {
 protected:
  // A printer of the model with the units installed and the plug-in's
  // merged defaults as its DEVMODE, as the print core keeps one.
  HANDLE AddUnitPrinter(const UnitPrinter& u, FullDevmode* defaults) {
    std::u16string name = Wide(u.name);
    winplat::PrinterSetup setup;
    setup.name = name;
    setup.driver = u.model;
    setup.port = u"LPT1:";
    EXPECT_EQ(winplat::AddLocalPrinter(setup), ERROR_SUCCESS);
    PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE printer = nullptr;
    EXPECT_TRUE(OpenPrinterW(name.data(), &printer, &access));
    printers_.push_back(printer);
    LoadModelData(u.model, FALSE);
    DeviceOptionRecord record{};
    ReadDeviceOptions(printer, &record, u.model);
    record.DeviceOption = u.deviceOption;
    record.SourceOption = u.sourceOption;
    WriteDeviceOptions(printer, record);
    *defaults = {};
    defaults->pub.dmSpecVersion = DM_SPECVERSION;
    defaults->pub.dmSize = sizeof(DEVMODEW);
    defaults->pub.dmDriverExtra = sizeof(PrivateDevmode);
    OEMDMPARAM param{};
    param.cbSize = sizeof param;
    param.hPrinter = printer;
    param.pPublicDMIn = &defaults->pub;
    param.pOEMDMOut = &defaults->part;
    param.cbBufSize = sizeof(PrivateDevmode);
    EXPECT_TRUE(SetDefaultPrivateDevmode(&param));
    *defaults = Merged(printer, *defaults);
    PRINTER_INFO_8W info{&defaults->pub};
    EXPECT_TRUE(SetPrinterW(printer, 8, reinterpret_cast<LPBYTE>(&info), 0));
    return printer;
  }

  // The DEVMODE as the print core's merge leaves it for the printer.
  static FullDevmode Merged(HANDLE printer, const FullDevmode& in) {
    FullDevmode out = in;
    OEMDMPARAM param{};
    param.cbSize = sizeof param;
    param.hPrinter = printer;
    param.pPublicDMIn = &out.pub;
    param.pPublicDMOut = &out.pub;
    param.pOEMDMIn = const_cast<PrivateDevmode*>(&in.part);
    param.pOEMDMOut = &out.part;
    param.cbBufSize = sizeof(PrivateDevmode);
    EXPECT_TRUE(ConvertPrivateDevmode(&param));
    EXPECT_TRUE(ValidatePrivateDevmode(&param));
    return out;
  }

  // The core's own part of the ticket, which the plug-in completes.
  // A maker's paper is named in the driver's namespace, as the
  // PrintCapabilities offer it.
  static ComPtr<IXMLDOMDocument2> CoreTicket(const char* makersPaper = nullptr) {
    const std::string paper = makersPaper ? std::string("ns0000:") + makersPaper : "psk:ISOA4";
    return NewDocument(
        ("<psf:PrintTicket xmlns:psf=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework\" "
         "xmlns:psk=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords\" "
         "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
         "xmlns:ns0000=\"http://schemas.velnora.com/print/2008/03/xps\" version=\"1\">"
         "<psf:Feature name=\"psk:PageMediaSize\"><psf:Option name=\"" +
         paper + "\"/></psf:Feature></psf:PrintTicket>")
            .c_str());
  }

  // "feature=option" as the ticket selects it, "<absent>" without it.
  static std::string Selected(PrintSchemaDom& dom, const std::string& path) {
    std::string rest = path;
    IXMLDOMElement* under = nullptr;
    ComPtr<IXMLDOMElement> outer;
    size_t slash = rest.find('/');
    if (slash != std::string::npos) {
      const std::u16string name = Wide(rest.substr(0, slash));
      for (LPCWSTR ns : {PrivateNamespace, PrintSchemaKeywordsNamespace})
        if (dom.FindFeature(nullptr, ns, name.c_str(), outer.ReleaseAndGetAddressOf()) == S_OK) break;
      if (!outer) return "<absent>";
      under = outer.Get();
      rest = rest.substr(slash + 1);
    }
    const std::u16string name = Wide(rest);
    for (LPCWSTR ns : {PrivateNamespace, PrintSchemaKeywordsNamespace}) {
      ComBstr uri, local;
      if (dom.GetSelectedOption(under, ns, name.c_str(), uri.ReleaseAndGetAddressOf(),
                                local.ReleaseAndGetAddressOf()) == S_OK)
        return Narrow(local.Get());
      ComBstr value;
      if (dom.GetParameterInitValue(ns, name.c_str(), u"integer", value.ReleaseAndGetAddressOf()) == S_OK)
        return Narrow(value.Get());
    }
    return "<absent>";
  }
};

TEST_P(RoundTrip, EverySettingComesBack) {
  {
    const UnitPrinter& u = GetParam();
    FullDevmode printerDefaults{};
    HANDLE printer = AddUnitPrinter(u, &printerDefaults);
    ComPtr<OemPrintTicketProvider> provider = BoundProvider(printer);
    ASSERT_TRUE(provider);
    // The defaults as a ticket says them: a few stored words have no
    // ticket of their own (the custom poster counts of a poster that is not
    // custom, the portrait sheet of an automatic one) and take what the
    // ticket implies. Every row starts from here and reads back into it.
    FullDevmode defaults = printerDefaults;
    {
      ComPtr<IXMLDOMDocument2> ticket = CoreTicket();
      ASSERT_EQ(provider->ConvertDevModeToPrintTicket(sizeof defaults, &defaults.pub, sizeof defaults.part,
                                                      &defaults.part, ticket.Get()),
                S_OK);
      ASSERT_EQ(provider->ConvertPrintTicketToDevMode(ticket.Get(), sizeof defaults, &defaults.pub,
                                                      sizeof defaults.part, &defaults.part),
                S_OK);
    }
    for (const Row& row : kRows) {
      if (!row.applies(u)) continue;
      SCOPED_TRACE(row.name);
      FullDevmode asked = defaults;
      row.change(asked.pub, asked.part);
      // What the provider converts: the DEVMODE as the printer's merge
      // leaves it, in the part of it the ticket can say on this printer.
      const FullDevmode merged = Merged(printer, asked);
      if (&row != &kRows[0]) {
        EXPECT_NE(std::memcmp(&merged, &defaults, sizeof defaults), 0) << "the merge left nothing of the row's setting";
      }
      FullDevmode expected = merged;
      if (row.instead) row.instead(u, defaults, expected);

      ComPtr<IXMLDOMDocument2> ticket = CoreTicket(row.paper);
      ASSERT_TRUE(ticket);
      ASSERT_EQ(
          provider->ConvertDevModeToPrintTicket(sizeof asked, &asked.pub, sizeof asked.part, &asked.part, ticket.Get()),
          S_OK);
      if (row.options) {
        PrintSchemaDom dom;
        ASSERT_EQ(dom.Attach(ticket.Get(), helper_.Get()), S_OK);
        for (const std::string& want : row.options(u)) {
          const size_t equals = want.find('=');
          EXPECT_EQ(want.substr(0, equals) + "=" + Selected(dom, want.substr(0, equals)), want);
        }
      }
      if (row.paper) {
        PrintSchemaDom dom;
        ASSERT_EQ(dom.Attach(ticket.Get(), helper_.Get()), S_OK);
        ComPtr<IXMLDOMElement> media, option;
        ASSERT_EQ(
            dom.FindFeature(nullptr, PrintSchemaKeywordsNamespace, u"PageMediaSize", media.ReleaseAndGetAddressOf()),
            S_OK);
        ASSERT_EQ(dom.FindChildElement(media.Get(), u"Option", option.ReleaseAndGetAddressOf()), S_OK);
        for (auto [name, size] :
             {std::pair{u"MediaSizeWidth", row.paperWidth}, {u"MediaSizeHeight", row.paperHeight}}) {
          ComBstr value;
          ASSERT_EQ(dom.GetScoredPropertyValue(option.Get(), PrintSchemaKeywordsNamespace, name, u"integer",
                                               value.ReleaseAndGetAddressOf()),
                    S_OK)
              << Narrow(name);
          EXPECT_NEAR(std::stol(Narrow(value.Get())), size, 85) << Narrow(name);
        }
      }
      // The print core has applied the standard features it knows to the
      // public DEVMODE; those the plug-in reads itself start from the
      // defaults.
      FullDevmode back = defaults;
      back.pub = expected.pub;
      back.pub.dmDefaultSource = defaults.pub.dmDefaultSource;
      back.pub.dmDuplex = defaults.pub.dmDuplex;
      back.pub.dmCopies = defaults.pub.dmCopies;
      back.pub.dmOrientation = defaults.pub.dmOrientation;
      back.pub.dmColor = defaults.pub.dmColor;
      ASSERT_EQ(
          provider->ConvertPrintTicketToDevMode(ticket.Get(), sizeof back, &back.pub, sizeof back.part, &back.part),
          S_OK);
      EXPECT_EQ(back.pub.dmDefaultSource, expected.pub.dmDefaultSource);
      EXPECT_EQ(back.pub.dmDuplex, expected.pub.dmDuplex);
      EXPECT_EQ(back.pub.dmCopies, expected.pub.dmCopies);
      EXPECT_EQ(back.pub.dmOrientation, expected.pub.dmOrientation);
      EXPECT_EQ(back.pub.dmColor, expected.pub.dmColor);
      // Staples and holes are not read back: the default's stay.
      expected.part.dwStapleChoice = defaults.part.dwStapleChoice;
      const BYTE* want = reinterpret_cast<const BYTE*>(&expected.part);
      const BYTE* got = reinterpret_cast<const BYTE*>(&back.part);
      for (size_t offset = 0; offset < sizeof(PrivateDevmode); ++offset)
        EXPECT_EQ(got[offset], want[offset]) << "private part byte " << offset;
    }
  }
}

// The provider of a printer with a DEVMODE of its own converts a copy of
// the incoming DEVMODE merged with the private part the copy holds, or else
// with the printer's: a DEVMODE handed over without its private part gets
// the printer's settings, never the stray part beside it.
class WorkingCopy : public RoundTrip {};

TEST_F(WorkingCopy, TheIncomingDevmodeIsMergedWithThePartItHoldsElseThePrinters) {
  FullDevmode printerDefaults{};
  HANDLE printer = AddUnitPrinter(kPrinters[0], &printerDefaults);
  // The printer's own DEVMODE prints posters.
  FullDevmode own = printerDefaults;
  own.part.dwLayoutType = kLayoutPoster;
  own = Merged(printer, own);
  PRINTER_INFO_8W info{&own.pub};
  ASSERT_TRUE(SetPrinterW(printer, 8, reinterpret_cast<LPBYTE>(&info), 0));
  ComPtr<OemPrintTicketProvider> provider = BoundProvider(printer);
  ASSERT_TRUE(provider);

  struct Row {
    const char* name;
    ULONG size;  // the DEVMODE size handed over
    WORD driverExtra;
    const char* layout;
  } rows[] = {
      {"a whole DEVMODE", sizeof(FullDevmode), sizeof(PrivateDevmode), "PagesPerSheet"},
      {"a whole DEVMODE with more behind it", sizeof(FullDevmode) + 64, sizeof(PrivateDevmode), "PagesPerSheet"},
      {"the public part alone", sizeof(DEVMODEW), 0, "PosterPrint"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    struct {
      FullDevmode dm;
      BYTE more[64];
    } incoming{};
    incoming.dm = printerDefaults;
    incoming.dm.part.dwLayoutType = 0;
    incoming.dm.pub.dmCopies = 7;
    incoming.dm.pub.dmDriverExtra = row.driverExtra;
    ComPtr<IXMLDOMDocument2> ticket = CoreTicket();
    ASSERT_EQ(provider->ConvertDevModeToPrintTicket(row.size, &incoming.dm.pub, sizeof incoming.dm.part,
                                                    &incoming.dm.part, ticket.Get()),
              S_OK);
    PrintSchemaDom dom;
    ASSERT_EQ(dom.Attach(ticket.Get(), helper_.Get()), S_OK);
    EXPECT_EQ(Selected(dom, "JobLayoutType"), row.layout);
    EXPECT_EQ(Selected(dom, "JobCopiesAllDocuments"), "7") << "the public part is the incoming one";
  }
}

INSTANTIATE_TEST_SUITE_P(PrintersWithAndWithoutEachUnit, RoundTrip, ::testing::ValuesIn(kPrinters),
                         [](const ::testing::TestParamInfo<UnitPrinter>& info) {
                           std::string name;
                           for (const char* c = info.param.name; *c; ++c) name += std::isalnum(*c) ? *c : '_';
                           return name;
                         });

}  // namespace
