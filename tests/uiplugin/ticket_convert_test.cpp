/*
 * Checks the conversion of a DEVMODEW and its PrivateDevmode into a TicketPlan and back, on plans
 * held in memory rather than on XML. PlanTicketFromDevmode is the writing half; the reading half
 * goes through a PlanTicketView, either whole with ApplyTicketToDevmode or one reader at a time.
 * The table tests start from shared base settings, change a few fields, and compare either the
 * settings read back or the options in the plan. Hand-built plans cover input such as foreign
 * keywords, an empty ticket or a size outside its feature. The rest covers the small parsers and
 * how a printer record becomes a ConversionModel.
 */
#include <devmode_to_ticket.h>
#include <ticket_to_devmode.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

// Has both a duplex unit and a finisher, so duplex and binding settings are not dropped for want
// of hardware. It is returned by value, so a test that needs a smaller printer changes its own
// copy.
ConversionModel FullModel() {
  ConversionModel m{};
  m.a3Printer = true;
  m.mediaCheckMpt = true;
  m.mptIsManual = false;
  m.tonerSave3 = false;
  m.duplexUnit = true;
  m.finisherInstalled = true;
  // Slots 0 and 1 used, the third unused: codes are slot - 3.
  m.quality[0] = 0, m.quality[1] = 1, m.quality[2] = -1, m.quality[3] = -1;
  // With two slots used, -2 is slot 1, since 1 - 3 = -2. The writer falls back to this code when
  // sResolution names no slot, as the kWritten row with sResolution 0 shows.
  m.defaultResolution = -2;
  // Ids 9 and 8 are the Windows codes for A4 and A3; 266 is the A3 Nobi size of the fit-to-page
  // rows. Lengths are in thousandths of a millimetre: 210000 by 297000 is the 210 by 297 mm of A4.
  m.papers = {
      {9, 210000, 297000, 210058, 296926}, {8, 297000, 420000, 296926, 419947}, {266, 328900, 482900, 328930, 482939}};
  m.defaultPaper = 0;
  return m;
}

// Settings that a ticket written from them reads back unchanged: every
// derived field agrees with the field it derives from.
PrivateDevmode BasePart() {
  PrivateDevmode p{};
  p.dwPagesPerSheet = 1;
  p.dwPagesAcross = p.dwPagesDown = 1;
  p.dwPageOrder = 0x1 | 0x20000;
  p.lBookletSignature = -1;
  p.lPosterPages = -1;
  p.lPosterAcross = p.lPosterDown = 1;
  // Choice 3 goes with lPosterPages -1, a poster given by its own across and down counts. A fixed
  // page count needs its own choice instead: 4 pages go with 1, 9 pages with 2.
  p.dwPosterChoice = 3;
  p.sResolution = -2;
  // One number holds both the switch and the level: on is 3 + level, off is the negative of that.
  // So -3 is off at level 0, -4 is off at level 1 and 5 is on at level 2.
  p.sDarkness = -3;
  p.wMonoDithering = 1;
  p.wLandscapeDirection = 1;
  p.wColorManagement = 1;
  p.sScaling = 100;
  // 7 is the automatic source, the same code that BaseDevmode puts in dmDefaultSource and that the
  // keyword AutoSelect maps to.
  p.wCoverSource = 7;
  p.lFitPaperId = 9;
  return p;
}

// One portrait, one-sided colour copy from the automatic source. No dmFields bit is set here or by
// a row, so the tests work on the values and not on the field mask.
DEVMODEW BaseDevmode() {
  DEVMODEW d{};
  d.dmCopies = 1;
  d.dmOrientation = 1;
  d.dmDuplex = 1;
  d.dmColor = 2;
  d.dmDefaultSource = 7;
  return d;
}

// Copies length + 1 units so that the terminator goes along: "DRAFT" is 6 units, 12 bytes. The
// factor 2 relies on WCHAR being 16 bits wide, as on Windows. The caller must choose text that
// fits the field with its terminator.
void SetText(WCHAR* field, const char16_t* text) { std::memcpy(field, text, (std::char_traits<char16_t>::length(text) + 1) * 2); }

// A change is applied on top of BaseDevmode and BasePart. It must keep derived fields in step with
// their source, because the reader works them out again and the comparison would otherwise fail on
// a setting the ticket carried correctly.
struct RoundTripRow {
  const char* name;
  std::function<void(DEVMODEW&, PrivateDevmode&)> change;
};

const RoundTripRow kRoundTrips[] = {
    {"defaults", [](DEVMODEW&, PrivateDevmode&) {}},
    {"n-up 4, dashed border, bottom-left orders",
     [](DEVMODEW&, PrivateDevmode& p) {
       // The choice and the 2 x 2 grid follow from the page count, so they have to be set together
       // with it. Other pairs used in these tests are 9 pages with choice 5 and 16 pages with
       // choice 6.
       p.dwPagesPerSheet = 4, p.dwPagesPerSheetChoice = 2, p.dwPagesAcross = 2, p.dwPagesDown = 2;
       p.dwPageBorder = 2, p.dwPageOrder = 0x4 | 0x80000;
     }},
    {"n-up 16",
     [](DEVMODEW&, PrivateDevmode& p) {
       p.dwPagesPerSheet = 16, p.dwPagesPerSheetChoice = 6, p.dwPagesAcross = 4, p.dwPagesDown = 4;
     }},
    {"booklet with gutter, signature and flags",
     [](DEVMODEW& d, PrivateDevmode& p) {
       // Booklet has its own binding edge and gutter fields, apart from the n-up pair used by the
       // bind rows below. dmDuplex 3 is short-edge duplex.
       p.dwLayoutType = kLayoutBooklet, d.dmDuplex = 3;
       p.wBindingEdgeBooklet = 16, p.wGutterBooklet = 50;
       p.lBookletSignature = 3, p.dwBookletFlags = 0x22;
     }},
    {"bind left with gutter", [](DEVMODEW&, PrivateDevmode& p) { p.wBindingEdgeNup = 17, p.wGutterNup = 120; }},
    {"bind bottom", [](DEVMODEW&, PrivateDevmode& p) { p.wBindingEdgeNup = 20, p.wGutterNup = 7; }},
    {"poster 4 with crop marks and overlap",
     [](DEVMODEW&, PrivateDevmode& p) {
       // Four pages mean choice 1 and a 2 x 2 grid, all of which the reader has to restore. The
       // colour is a COLORREF with red in the low byte, so 0x00332211 is red 0x11, green 0x22,
       // blue 0x33.
       p.dwLayoutType = kLayoutPoster, p.lPosterPages = 4, p.dwPosterChoice = 1, p.lPosterAcross = 2;
       p.lPosterDown = 2, p.dwPosterFlags = 0x1 | 0x4 | 0x8, p.crCropMarkColor = 0x00332211, p.lOverlapMargin = 25;
     }},
    {"custom poster 3 x 2 portrait",
     [](DEVMODEW&, PrivateDevmode& p) {
       // lPosterPages stays -1 and the choice stays 3 from BasePart, which is what makes this a
       // custom poster whose across and down counts stand on their own.
       p.dwLayoutType = kLayoutPoster, p.lPosterAcross = 3, p.lPosterDown = 2, p.dwPosterFlags = 0x2;
     }},
    {"duplex long edge", [](DEVMODEW& d, PrivateDevmode&) { d.dmDuplex = 2; }},
    {"duplex short edge", [](DEVMODEW& d, PrivateDevmode&) { d.dmDuplex = 3; }},
    {"scaling, copies, orientation, directions, collate",
     [](DEVMODEW& d, PrivateDevmode& p) {
       p.sScaling = 250, d.dmCopies = 12, d.dmOrientation = 2;
       p.wPortraitDirection = 1, p.wLandscapeDirection = 0, p.wCollate = 1;
     }},
    {"page offsets", [](DEVMODEW&, PrivateDevmode& p) { p.wOffsetX = static_cast<WORD>(-50), p.wOffsetY = 30; }},
    {"watermark",
     [](DEVMODEW&, PrivateDevmode& p) {
       // Bit 0 is the switch that turns the watermark on. Bit 1 is independent of it: the
       // empty-ticket test below clears bit 0 and expects bit 1 to survive.
       p.wWatermarkFlags = 0x3;
       SetText(p.szWatermarkText, u"CONFIDENTIAL");
       SetText(p.szWatermarkFace, u"Arial");
       SetText(p.szWatermarkId, u"WM7");
       p.wWatermarkSize = 72, p.sWatermarkAngle = -45, p.crWatermarkColor = 0x00C08040;
       p.dwWatermarkWeight = 700, p.bWatermarkItalic = 1, p.bWatermarkCharSet = 128;
       p.wWatermarkFrame = 2, p.wWatermarkPosition = 5;
       // The field is an unsigned WORD that carries a signed offset, so -12 is stored as 0xFFF4
       // and must come back as the same bits.
       p.wWatermarkAdjustX = static_cast<WORD>(-12), p.wWatermarkAdjustY = 8;
     }},
    {"printer darkness on", [](DEVMODEW&, PrivateDevmode& p) { p.sDarkness = 5; }},
    {"printer darkness off, level 1", [](DEVMODEW&, PrivateDevmode& p) { p.sDarkness = -4; }},
    {"dithering line art, coarse", [](DEVMODEW&, PrivateDevmode& p) { p.wMonoDithering = 0xFF03; }},
    {"colour adjustments",
     [](DEVMODEW&, PrivateDevmode& p) {
       p.sColorBrightness = 10, p.sColorSaturation = -5, p.sGreyBrightness = -7, p.sGreyContrast = 3;
     }},
    {"feeds, trays and flags",
     [](DEVMODEW&, PrivateDevmode& p) {
       p.wFeedFlags = 0xF, p.wAutoTray = 1, p.wMpfManual = 1, p.wJobFlags = 0x408, p.wGreyFlags = 0x2;
     }},
    {"tray 3, and a cover page from the feeder on glossy paper",
     [](DEVMODEW& d, PrivateDevmode& p) {
       // Source 260 is the public tray, while the cover has its own source and paper: 258 is the
       // multi-purpose feeder and 11 the code for glossy photo paper.
       d.dmDefaultSource = 260, p.wCoverPrint = 1, p.wCoverSource = 258, p.wCoverThick = 11;
     }},
    {"manual feed with the long edge first",
     [](DEVMODEW& d, PrivateDevmode& p) { d.dmDefaultSource = 4, p.wFeedFlags = 0x2; }},
    {"fit to A3 Nobi", [](DEVMODEW&, PrivateDevmode& p) { p.dwFitFlags = 0x1, p.lFitPaperId = 266; }},
    {"fit target A3 while fit is off", [](DEVMODEW&, PrivateDevmode& p) { p.lFitPaperId = 8; }},
    {"toner save, output bin, media, grayscale, resolution",
     [](DEVMODEW& d, PrivateDevmode& p) {
       // Code -3 is slot 0 of FullModel, since 0 - 3 = -3. It differs from the base value -2, so a
       // resolution that was not read back would show up.
       p.wTonerSave = 1, p.sOutputBin = 17, p.bMediaType = 11, d.dmColor = 1, p.sResolution = -3;
     }},
};

// Writes a plan from changed settings and reads it into fresh base settings. Starting the reading
// side from the base rather than from the changed part matters: a changed field that the ticket
// loses keeps its base value and so differs.
TEST(TicketConversion, SettingsReadBackFromTheirTicket) {
  const ConversionModel model = FullModel();
  for (const RoundTripRow& row : kRoundTrips) {
    SCOPED_TRACE(row.name);
    DEVMODEW devmode = BaseDevmode();
    PrivateDevmode part = BasePart();
    row.change(devmode, part);
    TicketPlan plan;
    PlanTicketFromDevmode(model, devmode, part, &plan);

    DEVMODEW readDevmode = BaseDevmode();
    PrivateDevmode readPart = BasePart();
    PlanTicketView view(plan);
    // A failed ASSERT leaves the whole test, so the later rows do not run; the EXPECT checks below
    // report and carry on with the next field.
    ASSERT_EQ(ApplyTicketToDevmode(model, view, &readDevmode, &readPart), S_OK);
    EXPECT_EQ(readDevmode.dmCopies, devmode.dmCopies);
    EXPECT_EQ(readDevmode.dmOrientation, devmode.dmOrientation);
    EXPECT_EQ(readDevmode.dmDuplex, devmode.dmDuplex);
    EXPECT_EQ(readDevmode.dmColor, devmode.dmColor);
    // Comparing byte by byte covers fields that no row names, and the reported offset leads to the
    // field in PrivateDevmode that differs.
    for (size_t offset = 0; offset < sizeof part; ++offset) {
      const BYTE* want = reinterpret_cast<const BYTE*>(&part);
      const BYTE* got = reinterpret_cast<const BYTE*>(&readPart);
      EXPECT_EQ(got[offset], want[offset]) << "private part byte " << offset;
    }
  }
}

// The option a plan selects for a root feature (or nested under `parent`).
std::u16string OptionOf(const TicketPlan& plan, const KeywordEntry* feature, const KeywordEntry* parent = nullptr) {
  // The parent is looked up as a root feature, so this reaches one level of nesting. An index of
  // -1 stands for the root.
  int parentIndex = parent ? plan.IndexOf(plan.Find(parent)) : -1;
  const PlannedFeature* f = plan.Find(feature, parentIndex);
  if (!f) return u"<absent>";
  // A feature can be present with no option, as n-up is when its page count sits in a scored
  // property. The two bracketed texts keep that case apart from a missing feature in the failure
  // output.
  return f->option ? f->option->keyword : u"<unnamed>";
}

std::u16string ParameterOf(const TicketPlan& plan, const KeywordEntry* name) {
  const PlannedParameter* p = plan.FindParameter(name);
  return p ? p->value : u"<absent>";
}

// The change also receives the model, because some results depend on the installed units. The
// check looks at the plan itself, since these rows feed in values that the writer replaces or
// masks and that could not be compared after a round trip.
struct WrittenRow {
  const char* name;
  std::function<void(ConversionModel&, DEVMODEW&, PrivateDevmode&)> change;
  std::function<void(const TicketPlan&)> check;
};

// Where a row gives a bare number as the expected text, it can be worked out from the input:
// device option 0xFF comes out as "43", which is 0xFF & 0x2B.
const WrittenRow kWritten[] = {
    {"poster 4 is 2 x 2 with automatic sheets whatever the flags",
     [](ConversionModel&, DEVMODEW&, PrivateDevmode& p) { p.lPosterPages = 4, p.dwPosterFlags = 0x2; },
     [](const TicketPlan& t) {
       // The row leaves across and down at 1 from BasePart, yet the plan holds 2 and 2: for a
       // fixed page count the grid comes from the count. Flag 0x2, which the custom portrait
       // poster uses, has no effect on the sheet orientation here.
       const KeywordEntry* poster = Priv(u"PagePoster");
       EXPECT_EQ(OptionOf(t, poster), u"_4Pages");
       EXPECT_EQ(OptionOf(t, Priv(u"XDirectionPages"), poster), u"_2");
       EXPECT_EQ(OptionOf(t, Priv(u"YDirectionPages"), poster), u"_2");
       EXPECT_EQ(OptionOf(t, Priv(u"SheetOrientation"), poster), u"Auto");
     }},
    {"crop-mark colour written red first",
     [](ConversionModel&, DEVMODEW&, PrivateDevmode& p) { p.dwPosterFlags = 0x4, p.crCropMarkColor = 0x00332211; },
     [](const TicketPlan& t) { EXPECT_EQ(ParameterOf(t, Priv(u"PagePosterCropMarksColor")), u"#FF112233"); }},
    {"watermark text of 63 characters is written",
     [](ConversionModel&, DEVMODEW&, PrivateDevmode& p) {
       p.wWatermarkFlags = 1;
       for (int i = 0; i < 63; ++i) p.szWatermarkText[i] = u'x';
       p.szWatermarkText[63] = 0;
     },
     [](const TicketPlan& t) {
       // The text fills indexes 0 to 62 and the terminator sits at 63, so this is the long text
       // that is still accepted. The next row differs in having no terminator anywhere in the
       // array.
       EXPECT_EQ(OptionOf(t, Priv(u"PageWatermark")), u"Text");
       EXPECT_EQ(ParameterOf(t, &keyword_runs::WatermarkParameters[0]).size(), 63u);
     }},
    {"watermark text without terminator switches it off",
     [](ConversionModel&, DEVMODEW&, PrivateDevmode& p) {
       p.wWatermarkFlags = 1;
       for (WCHAR& c : p.szWatermarkText) c = u'x';
     },
     [](const TicketPlan& t) {
       // Text without an end cannot be measured, so the option becomes None and the text parameter
       // is left out. The nested position is still written, with Center as its value.
       EXPECT_EQ(OptionOf(t, Priv(u"PageWatermark")), u"None");
       EXPECT_EQ(OptionOf(t, Priv(u"PageWatermarkPosition"), Priv(u"PageWatermark")), u"Center");
       EXPECT_EQ(ParameterOf(t, &keyword_runs::WatermarkParameters[0]), u"<absent>");
     }},
    {"darkness -4 is off at level 1", [](ConversionModel&, DEVMODEW&, PrivateDevmode& p) { p.sDarkness = -4; },
     [](const TicketPlan& t) {
       // The sign carries the switch and the distance from 3 the level: -4 is negative, so off,
       // and 4 - 3 gives level 1. The next row has the same level with the switch on.
       EXPECT_EQ(OptionOf(t, Priv(u"JobPrinterDarkness")), u"Off");
       EXPECT_EQ(ParameterOf(t, Priv(u"JobPrinterDarknessLevel")), u"1");
     }},
    {"darkness 4 is on at level 1", [](ConversionModel&, DEVMODEW&, PrivateDevmode& p) { p.sDarkness = 4; },
     [](const TicketPlan& t) {
       EXPECT_EQ(OptionOf(t, Priv(u"JobPrinterDarkness")), u"On");
       EXPECT_EQ(ParameterOf(t, Priv(u"JobPrinterDarknessLevel")), u"1");
     }},
    {"booklet without a duplex unit",
     [](ConversionModel& m, DEVMODEW& d, PrivateDevmode& p) {
       m.duplexUnit = false, p.dwLayoutType = kLayoutBooklet, p.wBindingEdgeBooklet = 16, d.dmDuplex = 3;
     },
     [](const TicketPlan& t) {
       // The layout stays Booklet and its feature is still written, but duplex falls to OneSided
       // and binding to None, although the settings ask for dmDuplex 3 and a binding edge.
       EXPECT_EQ(OptionOf(t, Priv(u"JobLayoutType")), u"Booklet");
       EXPECT_EQ(OptionOf(t, Psk(u"JobDuplexAllDocumentsContiguously")), u"OneSided");
       EXPECT_EQ(OptionOf(t, Psk(u"JobBindAllDocuments")), u"None");
       EXPECT_NE(t.Find(Priv(u"JobBookletAllDocumentsContiguously")), nullptr);
     }},
    {"copies and scaling outside their ranges",
     [](ConversionModel&, DEVMODEW& d, PrivateDevmode& p) { d.dmCopies = 1000, p.sScaling = 401; },
     [](const TicketPlan& t) {
       // Values out of range are replaced by the default and not clamped to the nearest limit:
       // 1000 copies become 1, and a scaling of 401 becomes 100.
       EXPECT_EQ(ParameterOf(t, Psk(u"JobCopiesAllDocuments")), u"1");
       EXPECT_EQ(ParameterOf(t, Priv(u"PageScaling")), u"100");
     }},
    {"unknown pages per sheet written as one",
     [](ConversionModel&, DEVMODEW&, PrivateDevmode& p) { p.dwPagesPerSheet = 3; },
     [](const TicketPlan& t) {
       // The count is held in a scored property, with no named option. The ASSERT checks guard the
       // pointer and the index used after them; they leave just this lambda, which therefore has
       // to return void.
       const PlannedFeature* nup = t.Find(Psk(u"JobNUpAllDocumentsContiguously"));
       ASSERT_NE(nup, nullptr);
       ASSERT_EQ(nup->scored.size(), 1u);
       EXPECT_EQ(nup->scored[0].value, u"1");
       EXPECT_EQ(nup->option, nullptr);
     }},
    {"resolution outside the slots falls back to the model default",
     [](ConversionModel&, DEVMODEW&, PrivateDevmode& p) { p.sResolution = 0; },
     [](const TicketPlan& t) { EXPECT_EQ(OptionOf(t, Priv(u"PageResolution")), u"X0600Y0600L2"); }},
    {"device option masked", [](ConversionModel&, DEVMODEW&, PrivateDevmode& p) { p.wDeviceOption = 0xFF; },
     [](const TicketPlan& t) { EXPECT_EQ(ParameterOf(t, Priv(u"JobDeviceOption")), u"43"); }},
    {"three toner-save levels", [](ConversionModel& m, DEVMODEW&, PrivateDevmode& p) { m.tonerSave3 = true, p.wTonerSave = 3; },
     [](const TicketPlan& t) { EXPECT_EQ(OptionOf(t, Priv(u"JobTonerSave")), u"SaveLevel2"); }},
    {"hole punch left edge, four holes",
     [](ConversionModel&, DEVMODEW&, PrivateDevmode& p) { p.dwStapleChoice = 0x01010000 | 0x0F000000; },
     [](const TicketPlan& t) {
       // Edge and number of holes both come from the single dwStapleChoice value, here 0x0F010000,
       // and the number is nested under the punch feature.
       EXPECT_EQ(OptionOf(t, Psk(u"JobHolePunch")), u"LeftEdge");
       EXPECT_EQ(OptionOf(t, Priv(u"NumberOfHoles"), Psk(u"JobHolePunch")), u"_4HolesPunch");
     }},
};

TEST(TicketConversion, WrittenOptions) {
  for (const WrittenRow& row : kWritten) {
    SCOPED_TRACE(row.name);
    // The model is built anew for each row because a change may alter it; a duplex unit removed by
    // one row must not stay removed for the next.
    ConversionModel model = FullModel();
    DEVMODEW devmode = BaseDevmode();
    PrivateDevmode part = BasePart();
    row.change(model, devmode, part);
    TicketPlan plan;
    PlanTicketFromDevmode(model, devmode, part, &plan);
    row.check(plan);
  }
}

// Checks the structure of a default plan. A feature may occur again under another parent, so two
// entries count as duplicates when both the feature pointer and the parent index match.
TEST(TicketConversion, EveryFeatureHasOneOptionFromItsOwnRows) {
  DEVMODEW devmode = BaseDevmode();
  PrivateDevmode part = BasePart();
  TicketPlan plan;
  PlanTicketFromDevmode(FullModel(), devmode, part, &plan);
  for (size_t i = 0; i < plan.features.size(); ++i) {
    const PlannedFeature& f = plan.features[i];
    SCOPED_TRACE(std::string(f.feature->keyword, f.feature->keyword + std::char_traits<char16_t>::length(f.feature->keyword)));
    for (size_t j = i + 1; j < plan.features.size(); ++j) {
      EXPECT_FALSE(plan.features[j].feature == f.feature && plan.features[j].parent == f.parent) << "written twice";
    }
    for (const PlannedScoredProperty& s : f.scored) {
      // A scored property holds either its own value or a reference to a parameter. A reference is
      // useful to a reader only if the plan also contains that parameter.
      if (s.parameter) {
        EXPECT_NE(plan.FindParameter(s.parameter), nullptr) << "reference without its parameter";
      }
    }
  }
}

// Fixes what a missing feature means to the reader. Binding edge, poster, watermark switch and
// colour adjustments go back to their defaults, while gutter, toner save, darkness and copies keep
// what they had.
TEST(TicketConversion, EmptyTicketResetsOnlyTheStatedFields) {
  PrivateDevmode part = BasePart();
  part.wBindingEdgeNup = 17, part.wGutterNup = 40;
  part.lPosterPages = 9, part.lPosterAcross = 3, part.lPosterDown = 3, part.dwPosterChoice = 2, part.dwPosterFlags = 0x3F;
  part.wWatermarkFlags = 0x3, part.sColorBrightness = 4, part.sGreyContrast = 2;
  part.wTonerSave = 1, part.sDarkness = 5;
  DEVMODEW devmode = BaseDevmode();
  devmode.dmCopies = 7;
  // Copied before the resets are listed, so that a field not named below is expected to stay as it
  // was. The final memcmp then also catches a reset that nobody listed.
  PrivateDevmode expected = part;
  expected.wBindingEdgeNup = 0;
  expected.lPosterPages = -1, expected.lPosterAcross = 1, expected.lPosterDown = 1, expected.dwPosterChoice = 3;
  // The reset clears the low four flag bits and keeps the others: 0x3F becomes 0x30.
  expected.dwPosterFlags = 0x30;
  expected.wWatermarkFlags = 0x2;
  expected.sColorBrightness = 0, expected.sGreyContrast = 0;
  TicketPlan empty;
  PlanTicketView view(empty);
  ASSERT_EQ(ApplyTicketToDevmode(FullModel(), view, &devmode, &part), S_OK);
  EXPECT_EQ(std::memcmp(&part, &expected, sizeof part), 0);
  EXPECT_EQ(devmode.dmCopies, 7);
}

// Builds a ticket with one root feature, whose option is the row at the given index of the run.
TicketPlan WithFeature(const KeywordEntry* feature, const KeywordRun& options, size_t index) {
  TicketPlan plan;
  plan.Add(feature, options, index);
  return plan;
}

TEST(TicketConversion, ForeignAndOddOptions) {
  // An option whose keyword is not the driver's leaves the field alone; a
  // lower-case "on" is off.
  const ConversionModel model = FullModel();
  const KeywordEntry foreign[] = {{u"on", PrivateNamespace, 0, 0}, {u"FaceSideways", PrivateNamespace, 0, 0}};
  {
    PrivateDevmode part = BasePart();
    // The bit starts set, so the check below can tell an option read as off from one that was
    // skipped.
    part.wFeedFlags = 0x1;
    TicketPlan plan = WithFeature(Priv(u"JobMediaCheck"), KeywordRun{foreign, 1}, 0);
    PlanTicketView view(plan);
    DEVMODEW d = BaseDevmode();
    ApplyTicketToDevmode(model, view, &d, &part);
    EXPECT_EQ(part.wFeedFlags & 0x1, 0);
  }
  {
    PrivateDevmode part = BasePart();
    // 18 is not the base value, so finding it again shows that the field was neither changed nor
    // reset.
    part.sOutputBin = 18;
    TicketPlan plan = WithFeature(Priv(u"JobOutputBin"), KeywordRun{foreign + 1, 1}, 0);
    PlanTicketView view(plan);
    DEVMODEW d = BaseDevmode();
    ApplyTicketToDevmode(model, view, &d, &part);
    EXPECT_EQ(part.sOutputBin, 18);
  }
}

// Row 7 is not in any slot of FullModel, whose slots hold 0, 1, -1 and -1. The reader then gives
// -3, which is slot 0, and not the model default -2.
TEST(TicketConversion, ResolutionNotAmongTheSlots) {
  ConversionModel model = FullModel();
  PrivateDevmode part = BasePart();
  TicketPlan plan = WithFeature(Priv(u"PageResolution"), keyword_runs::Resolutions, 7);
  PlanTicketView view(plan);
  ReadResolutionFromTicket(model, view, &part);
  EXPECT_EQ(part.sResolution, -3);
  // Row 7 is now slot 2, and 2 - 4 = -2. The same number meant slot 1 before this change, so a
  // resolution code makes sense only together with its model.
  model.quality[2] = 7;  // the third slot used: codes are slot - 4
  ReadResolutionFromTicket(model, view, &part);
  EXPECT_EQ(part.sResolution, -2);
}

// The expected values follow 3 + level, negated when off: on at -2 gives 1, off at 2 gives -5. A
// level of 3 is out of range and counts as 0, so on gives 3; off without a level gives -3.
TEST(TicketConversion, DarknessLevelAndOption) {
  struct Row {
    const char* name;
    size_t option;  // 0 Off, 1 On
    const char16_t* level;
    SHORT expected;
  } rows[] = {{"off, level 2", 0, u"2", -5}, {"on, level 2", 1, u"2", 5},  {"on, level -2", 1, u"-2", 1},
              {"on, level out of range", 1, u"3", 3}, {"off, no level", 0, nullptr, -3}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const KeywordEntry* feature = Priv(u"JobPrinterDarkness");
    TicketPlan plan = WithFeature(feature, OffOnRun(feature), row.option);
    if (row.level) {
      // The property has an empty value and points to the parameter by name, so the level has to
      // be added as a parameter as well. Without both halves there is no level to read.
      plan.features[0].scored.push_back({Priv(u"PrinterDarkness"), XsdType::Integer, {}, Priv(u"JobPrinterDarknessLevel")});
      plan.AddParameter(Priv(u"JobPrinterDarknessLevel"), std::u16string(row.level));
      plan.parameters.back().type = XsdType::Integer;
    }
    PlanTicketView view(plan);
    PrivateDevmode part = BasePart();
    ReadPrinterDarknessFromTicket(view, &part);
    EXPECT_EQ(part.sDarkness, row.expected);
  }
}

// The switch is set only when the whole watermark could be read. Fields read before the gap stay
// filled in, so text and size may hold values while bit 0 is clear.
TEST(TicketConversion, WatermarkWithoutFontNameKeepsWhatWasReadButStaysOff) {
  PrivateDevmode part = BasePart();
  part.wWatermarkFlags = 1;
  SetText(part.szWatermarkText, u"DRAFT");
  SetText(part.szWatermarkFace, u"Courier");
  part.wWatermarkSize = 40;
  TicketPlan plan;
  PlanTicketFromDevmode(FullModel(), BaseDevmode(), part, &plan);
  // Drop the font-name parameter from the ticket.
  const KeywordEntry* fontName = &keyword_runs::WatermarkParameters[4];
  // Matches by the address of the keyword entry. The plan's features are left as they were; the
  // parameter alone goes away.
  std::erase_if(plan.parameters, [&](const PlannedParameter& p) { return p.name == fontName; });
  PrivateDevmode read = BasePart();
  PlanTicketView view(plan);
  ReadWatermarkFromTicket(view, &read);
  EXPECT_EQ(std::u16string(read.szWatermarkText), u"DRAFT");
  EXPECT_EQ(read.wWatermarkSize, 40);
  EXPECT_EQ(read.szWatermarkFace[0], 0);
  EXPECT_EQ(read.wWatermarkFlags & 0x1, 0);
}

// The text is alpha, red, green, blue, and the result is a COLORREF with red lowest. Short text
// counts from the right, so "#FF12" is blue 0x12, or 0x00120000. Digits after the sixth colour
// digit are ignored, and the "zz" pair counts as 0.
TEST(TicketConversion, ParseColorString) {
  struct Row {
    const char16_t* text;
    COLORREF expected;
  } rows[] = {{u"#FF112233", 0x00332211}, {u"#ffaabbcc", 0x00CCBBAA}, {u"#FF", 0},
              {u"#FF12", 0x00120000},     {u"#FF11223344", 0x00332211}, {u"#FFzz2233", 0x00332200}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.text, row.text + std::char_traits<char16_t>::length(row.text)));
    EXPECT_EQ(ParseColorString(row.text), row.expected);
    // Formatting is tried on the rows that give this colour, among them the one with surplus
    // digits, which comes back in the plain eight-digit form. Alpha is written as FF.
    if (row.expected == 0x00332211) {
      EXPECT_EQ(FormatColorString(row.expected), u"#FF112233");
    }
  }
  EXPECT_EQ(FormatColorString(0), u"#FF000000");
}

// Keywords are matched with their case: "tray2" is unknown and gives 7, the automatic source, just
// as FrontTray does. An unknown media type gives 0.
TEST(TicketConversion, KeywordsToCodes) {
  struct Row {
    const char16_t* keyword;
    WORD bin;
  } bins[] = {{u"AutoSelect", 7}, {u"Cassette", 1}, {u"Tray5", 262}, {u"MultiPurposeFeeder", 258},
              {u"Manual", 4},     {u"FrontTray", 7}, {u"tray2", 7}};
  for (const Row& row : bins) {
    SCOPED_TRACE(std::string(row.keyword, row.keyword + std::char_traits<char16_t>::length(row.keyword)));
    EXPECT_EQ(InputBinKeywordToDmBin(row.keyword), row.bin);
  }
  EXPECT_EQ(MediaTypeKeywordToCode(u"PhotographicGlossy"), 11);
  EXPECT_EQ(MediaTypeKeywordToCode(u"UserDefined6"), 28);
  EXPECT_EQ(MediaTypeKeywordToCode(u"Cardboard"), 0);
  // Leading blanks are skipped and parsing stops at the first character that is no digit. Text
  // without digits gives 0, and a number too large for an int is held at INT_MAX.
  EXPECT_EQ(ParseTicketDecimal(u"  -250x"), -250);
  EXPECT_EQ(ParseTicketDecimal(u"abc"), 0);
  EXPECT_EQ(ParseTicketDecimal(u"99999999999999"), INT_MAX);
}

}  // namespace

#include <model_records.h>

namespace {

// The units come from what the printer has installed, never from what
// the model could have: the capabilities offer no more than that.
TEST(TicketConversion, ModelTraitsFromTheRecordAndTheInstalledUnits) {
  // Bit 0x01 of the device option marks an installed finisher and 0x08 an installed duplex unit.
  // With 0x22 neither is set, so duplex stays false despite kCapDuplex. The other four traits
  // follow the capability flags alone.
  struct Row {
    const char* name;
    DWORD caps;
    WORD finisherType;
    WORD deviceOption;
    bool a3, mediaCheckMpt, mptManual, toner3, duplex, finisher;
  } rows[] = {
      {"nothing", 0, 0, 0, false, false, false, false, false, false},
      {"A3 with finisher installed", kCapA3Printer | kCapFinisher, 0, 0x01, true, false, false, false, false, true},
      {"finisher possible, its type word set, but not installed", kCapFinisher, kFinisherInstalled, 0, false, false,
       false, false, false, false},
      {"duplex possible but no unit installed", kCapMediaCheckMPT | kCapMptIsManual | kCapTonerSave3 | kCapDuplex, 0,
       0x22, false, true, true, true, false, false},
      {"duplex unit installed", kCapDuplex, 0, 0x08, false, false, false, false, true, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    PrinterInfoRecord info{};
    info.dwCapabilityFlags = row.caps;
    info.wFinisherType = row.finisherType;
    // The values 3 and 9 differ from their slot numbers, so the check on slot 1 shows that the
    // record's value is taken over and not its index. Unused slots stay -1.
    info.sQuality[0] = 3, info.sQuality[1] = 9, info.sQuality[2] = -1, info.sQuality[3] = -1;
    const ConversionModel m = ConversionModelOf(info, row.deviceOption, nullptr, 0);
    EXPECT_EQ(m.a3Printer, row.a3);
    EXPECT_EQ(m.mediaCheckMpt, row.mediaCheckMpt);
    EXPECT_EQ(m.mptIsManual, row.mptManual);
    EXPECT_EQ(m.tonerSave3, row.toner3);
    EXPECT_EQ(m.duplexUnit, row.duplex);
    EXPECT_EQ(m.finisherInstalled, row.finisher);
    EXPECT_EQ(m.quality[1], 9);
    EXPECT_EQ(m.quality[2], -1);
  }
}

}  // namespace

namespace {

// The switch and the target paper are read separately. Turning the switch off keeps the paper, an
// unknown size changes neither, and a size at the root is accepted even without its feature.
TEST(TicketConversion, FitToPageReading) {
  const KeywordEntry* fit = Priv(u"JobFitToPage");
  const KeywordEntry* size = Priv(u"FitToSize");
  const KeywordEntry unknown[] = {{u"Cardboard", PrivateNamespace, 0, 0}};
  struct Row {
    const char* name;
    std::function<void(TicketPlan&)> build;
    DWORD flags;
    LONG paper;
  } rows[] = {
      {"on, nested A3 Nobi",
       [&](TicketPlan& t) {
         // The index returned for the switch becomes the parent of the size, so the size has to be
         // added second. Row 15 of the paper run is id 266, and row 0 is id 8.
         const int f = t.AddOffOn(fit, true);
         t.Add(size, keyword_runs::PaperSizes, 15, f);
       },
       0x1, 266},
      {"off keeps the target", [&](TicketPlan& t) { t.AddOffOn(fit, false); }, 0x0, 9},
      {"size at the root without the feature", [&](TicketPlan& t) { t.Add(size, keyword_runs::PaperSizes, 0); },
       0x1, 8},
      {"unknown size keeps the target",
       [&](TicketPlan& t) {
         const int f = t.AddOffOn(fit, true);
         t.Add(size, KeywordRun{unknown, 1}, 0, f);
       },
       0x1, 9},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TicketPlan plan;
    row.build(plan);
    PrivateDevmode part = BasePart();
    // The switch starts on and the paper at 9, so a cleared switch and a new paper of 266 or 8
    // both stand out from the starting state.
    part.dwFitFlags = 0x1, part.lFitPaperId = 9;
    DEVMODEW devmode = BaseDevmode();
    PlanTicketView view(plan);
    ASSERT_EQ(ApplyTicketToDevmode(FullModel(), view, &devmode, &part), S_OK);
    EXPECT_EQ(part.dwFitFlags, row.flags);
    EXPECT_EQ(part.lFitPaperId, row.paper);
  }
}

}  // namespace
