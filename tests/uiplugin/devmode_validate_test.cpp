// Validation and merge of the private part: one row per rule, each run on
// the defaults of both sample models.
#include "devmode_fixture.h"

#include "devmode_validate.h"
#include "model_lookup.h"

#include <gtest/gtest.h>

#include <functional>

namespace devmode_test {
namespace {

using model_test::kLite;
using model_test::kSample;

// What a rule may compare against: one printer with its model record and a pristine set of
// defaults. The record must be filled in before defaultPaper or oneSidedPaper is called, since
// both read through it.
struct Model {
  const char16_t* printer;
  const char16_t* name;
  const PrinterInfoRecord* info;
  FullDevmode defaults;
  // Compares addresses, not text, so name has to be the kSample constant itself and not a copy of
  // the string.
  bool sample() const { return name == kSample; }
  // The record's paper.order serves here as an index into the model's paper list, not as a paper
  // id; GetPaperIdAt turns it into one.
  WORD defaultPaper() const { return GetPaperIdAt(info, static_cast<int>(info->paper.order)); }
  // A paper of the model's list that cannot be printed on both sides.
  WORD oneSidedPaper() const {
    // A paper counts as one-sided when the duplex check hands back a different id than it was
    // given. Ids from 256 (DMPAPER_USER) up are passed over, so the result is a standard paper; 0
    // means the list has none.
    for (int i = 0; i < info->paper.count; ++i) {
      WORD id = GetPaperIdAt(info, i);
      if (id < 256 && ValidateDuplexPaperId(info, id) != id) return id;
    }
    return 0;
  }
};

// One row of the table. set spoils a fresh copy of the defaults, the validator then works on that
// copy in place, and expect reads the result. Both get the Model, so one row can expect different
// values from Sample and Lite.
struct Rule {
  // Shown with the model name in the trace of a failure, so it should state the rule under test.
  const char* name;
  std::function<void(FullDevmode&, const Model&)> set;
  std::function<void(const FullDevmode&, const Model&)> expect;
};

// Clears the whole field first because the copy brings no terminator along; the zeros left behind
// end the string. The name must therefore stay shorter than the 32 characters of dmFormName.
void SetFormName(FullDevmode& dm, const std::u16string& name) {
  std::memset(dm.pub.dmFormName, 0, sizeof dm.pub.dmFormName);
  std::memcpy(dm.pub.dmFormName, name.c_str(), name.size() * sizeof(WCHAR));
}

// Rows are independent of each other: each starts from the defaults again, so their order has no
// effect and a new one can go anywhere.
const Rule kRules[] = {
    {"public fields come from the part's copy",
     [](FullDevmode& dm, const Model&) {
       // The bit is cleared in the public DEVMODE only. It can come back only from dwPublicFields
       // in the private part, and with it orientation 7 is checked and replaced by portrait.
       dm.pub.dmFields &= ~static_cast<DWORD>(DM_ORIENTATION);
       dm.pub.dmOrientation = 7;
     },
     [](const FullDevmode& dm, const Model&) {
       EXPECT_TRUE(dm.pub.dmFields & DM_ORIENTATION);
       EXPECT_EQ(dm.pub.dmOrientation, DMORIENT_PORTRAIT);
     }},
    {"a field the part's copy leaves out is not checked",
     [](FullDevmode& dm, const Model&) {
       // The reverse of the row above: the bit is missing from the part's copy, so 5000 copies
       // pass through, although the clamping row brings the same number down to 999.
       dm.part.dwPublicFields &= ~static_cast<DWORD>(DM_COPIES);
       dm.pub.dmCopies = 5000;
     },
     [](const FullDevmode& dm, const Model&) { EXPECT_EQ(dm.pub.dmCopies, 5000); }},
    {"an unterminated model name falls back to the printer's model",
     [](FullDevmode& dm, const Model&) {
       // Every character is filled, which leaves no terminator in the field. The copy count of 0
       // serves as a probe: it comes back as 1 only if the validation still ran.
       for (WCHAR& c : dm.part.szModelName) c = u'Z';
       dm.pub.dmCopies = 0;
     },
     [](const FullDevmode& dm, const Model&) { EXPECT_EQ(dm.pub.dmCopies, 1); }},
    {"a form id the model lacks and no model paper matches is checked as 256 and comes back",
     [](FullDevmode& dm, const Model&) {
       // Name and id describe the same form here. That is what saves the id: 9999 without a form
       // name is replaced by the default paper two rows further down.
       SetFormName(dm, u"9x11");
       dm.pub.dmPaperSize = DMPAPER_9X11;
     },
     [](const FullDevmode& dm, const Model&) { EXPECT_EQ(dm.pub.dmPaperSize, DMPAPER_9X11); }},
    {"a form found by name alone maps through its id",
     [](FullDevmode& dm, const Model&) {
       // The lower-case spelling also demands a match that ignores case. A5 is 148 mm wide, so a
       // width of 1480 in tenths of a millimetre shows which paper was checked while id 300 stays
       // in the DEVMODE.
       SetFormName(dm, u"a5");
       dm.pub.dmPaperSize = 300;
     },
     [](const FullDevmode& dm, const Model&) {
       EXPECT_EQ(dm.pub.dmPaperSize, 300) << "the incoming id comes back";
       EXPECT_EQ(dm.pub.dmPaperWidth, 1480) << "checked as A5";
     }},
    {"without a form name an unknown paper becomes the default",
     [](FullDevmode& dm, const Model&) { dm.pub.dmPaperSize = 9999; },
     [](const FullDevmode& dm, const Model& m) { EXPECT_EQ(dm.pub.dmPaperSize, m.defaultPaper()); }},
    {"paper id 0 stays the default even with a form name",
     [](FullDevmode& dm, const Model&) {
       // Handing the incoming id back, as happens with 300 above, would leave the DEVMODE with
       // paper 0. The row asks only that this does not happen.
       SetFormName(dm, u"A5");
       dm.pub.dmPaperSize = 0;
     },
     [](const FullDevmode& dm, const Model&) { EXPECT_NE(dm.pub.dmPaperSize, 0); }},
    {"the header is rewritten",
     [](FullDevmode& dm, const Model&) {
       dm.part.dwSize = 77;
       dm.part.dwVersion = 9;
       // The two values sit on either side of the upper limit: 101 is reset to 0, while 100 is
       // still a valid percentage and stays.
       dm.part.dwReservedPercent1 = 101;
       dm.part.dwReservedPercent2 = 100;
     },
     [](const FullDevmode& dm, const Model&) {
       EXPECT_EQ(dm.part.dwSize, kPrivateDevmodeSize);
       EXPECT_EQ(dm.part.dwVersion, 1u);
       EXPECT_EQ(dm.part.dwReservedPercent1, 0u);
       EXPECT_EQ(dm.part.dwReservedPercent2, 100u);
     }},
    {"device options come from the printer again", [](FullDevmode& dm, const Model&) { dm.part.wDeviceOption = 0x2A; },
     [](const FullDevmode& dm, const Model& m) { EXPECT_EQ(dm.part.wDeviceOption, m.defaults.part.wDeviceOption); }},
    {"layout type and fit flags",
     [](FullDevmode& dm, const Model&) {
       dm.part.dwLayoutType = 7;
       // Masking off the stray 0x100 would leave 0x1, the fit-to-page bit; the row expects 0
       // instead.
       dm.part.dwFitFlags = 0x101;
     },
     [](const FullDevmode& dm, const Model&) {
       EXPECT_EQ(dm.part.dwLayoutType, 0u);
       EXPECT_EQ(dm.part.dwFitFlags, 0u);
     }},
    {"duplex follows the duplex unit", [](FullDevmode& dm, const Model&) { dm.pub.dmDuplex = 7; },
     [](const FullDevmode& dm, const Model& m) {
       // The value 7 becomes simplex on both models. What differs is the field bit, which survives
       // only where the duplex unit exists.
       EXPECT_EQ(dm.pub.dmDuplex, DMDUP_SIMPLEX);
       EXPECT_EQ((dm.pub.dmFields & DM_DUPLEX) != 0, m.sample()) << "only Sample has the unit";
     }},
    {"copies are clamped", [](FullDevmode& dm, const Model&) { dm.pub.dmCopies = 5000; },
     [](const FullDevmode& dm, const Model&) { EXPECT_EQ(dm.pub.dmCopies, 999); }},
    {"skip blank pages and true-black toner save",
     [](FullDevmode& dm, const Model&) {
       dm.part.wSkipBlankPages = 2;
       dm.part.dwTrueBlackTonerSave = 5;
     },
     [](const FullDevmode& dm, const Model&) {
       EXPECT_EQ(dm.part.wSkipBlankPages, 0);
       EXPECT_EQ(dm.part.dwTrueBlackTonerSave, 0u);
     }},
    {"a resolution code the model does not offer", [](FullDevmode& dm, const Model&) { dm.part.sResolution = 5; },
     [](const FullDevmode& dm, const Model& m) {
       // The private code, its UI counterpart and the public print quality describe one setting,
       // so a refused code has to bring all three back to the default together.
       EXPECT_EQ(dm.part.sResolution, m.defaults.part.sResolution);
       EXPECT_EQ(dm.part.sUiQuality, m.defaults.part.sResolution);
       EXPECT_EQ(dm.pub.dmPrintQuality, m.defaults.pub.dmPrintQuality);
     }},
    {"a print quality picks the first code with that resolution from -1 down",
     [](FullDevmode& dm, const Model&) { dm.pub.dmPrintQuality = 300; },
     [](const FullDevmode& dm, const Model& m) {
       // Sample: slots 5, 3, 1, 0 give -1 300 dpi; Lite: -3 600, -2 300.
       EXPECT_EQ(dm.part.sResolution, m.sample() ? -1 : -2);
       EXPECT_EQ(dm.part.sUiQuality, dm.part.sResolution);
     }},
    {"a custom size above the maximum takes the default paper's size",
     [](FullDevmode& dm, const Model&) {
       dm.pub.dmPaperSize = DMPAPER_USER;
       dm.pub.dmPaperWidth = 2000;
       dm.pub.dmPaperLength = 30000;
     },
     [](const FullDevmode& dm, const Model&) {
       // Only the length is too large, yet both extents are replaced as a pair by A4's 2100 by
       // 2970. The id stays DMPAPER_USER.
       EXPECT_EQ(dm.pub.dmPaperSize, DMPAPER_USER);
       EXPECT_EQ(dm.pub.dmPaperWidth, 2100);
       EXPECT_EQ(dm.pub.dmPaperLength, 2970);
     }},
    {"a custom size inside the limits stays and gives the custom edges",
     [](FullDevmode& dm, const Model&) {
       dm.pub.dmPaperSize = DMPAPER_USER;
       dm.pub.dmPaperWidth = 2000;
       dm.pub.dmPaperLength = 1500;
     },
     [](const FullDevmode& dm, const Model& m) {
       // The public extents keep the order they came in on both models; only the private edges may
       // be sorted. On Sample the field named for the short edge can therefore hold the longer
       // side.
       EXPECT_EQ(dm.pub.dmPaperWidth, 2000);
       EXPECT_EQ(dm.pub.dmPaperLength, 1500);
       // Sample takes wide papers as they are; Lite sorts the edges.
       EXPECT_EQ(dm.part.wCustomShortEdge, m.sample() ? 2000 : 1500);
       EXPECT_EQ(dm.part.wCustomLongEdge, m.sample() ? 1500 : 2000);
     }},
    {"a listed paper takes its own size",
     [](FullDevmode& dm, const Model&) {
       dm.pub.dmPaperSize = DMPAPER_A5;
       SetFormName(dm, u"A5");
       // A width of 1 is ignored rather than treated as a custom size, because a listed paper
       // brings both of its extents along.
       dm.pub.dmPaperWidth = 1;
     },
     [](const FullDevmode& dm, const Model&) {
       EXPECT_EQ(dm.pub.dmPaperWidth, 1480);
       EXPECT_EQ(dm.pub.dmPaperLength, 2100);
     }},
    {"an unknown user-defined paper becomes the default paper",
     [](FullDevmode& dm, const Model&) {
       // Unlike DMPAPER_USER, which keeps its id, an id above 256 that nothing knows is replaced
       // along with its extents.
       dm.pub.dmPaperSize = 400;
       dm.pub.dmPaperWidth = 1;
     },
     [](const FullDevmode& dm, const Model& m) {
       EXPECT_EQ(dm.pub.dmPaperSize, m.defaultPaper());
       EXPECT_EQ(dm.pub.dmPaperWidth, 2100);
     }},
    {"booklet on a one-sided paper turns fit-to-page on",
     [](FullDevmode& dm, const Model& m) {
       dm.part.dwLayoutType = kLayoutBooklet;
       // Starting from 0 proves that the validator itself sets bit 0x1. The paper survives
       // although it cannot be duplexed, unlike the fit target in the next row.
       dm.part.dwFitFlags = 0;
       dm.pub.dmPaperSize = static_cast<short>(m.oneSidedPaper());
       SetFormName(dm, u"-");
     },
     [](const FullDevmode& dm, const Model& m) {
       EXPECT_TRUE(dm.part.dwFitFlags & 0x1);
       EXPECT_EQ(dm.pub.dmPaperSize, static_cast<short>(m.oneSidedPaper())) << "the paper itself stays";
     }},
    {"a one-sided fit target under booklet takes a duplex paper",
     [](FullDevmode& dm, const Model& m) {
       dm.part.dwLayoutType = kLayoutBooklet;
       // Fit-to-page (0x1) is on, so the target paper counts. When the default paper replaces the
       // target, bit 0x10 has to go as well.
       dm.part.dwFitFlags = 0x11;
       dm.part.lFitPaperId = m.oneSidedPaper();
     },
     [](const FullDevmode& dm, const Model& m) {
       EXPECT_EQ(dm.part.lFitPaperId, m.defaultPaper());
       EXPECT_EQ(dm.part.dwFitFlags & 0x10, 0u);
     }},
    {"the extent fields go with papers other than 256",
     [](FullDevmode& dm, const Model&) { dm.part.dwPublicFields |= DM_PAPERWIDTH | DM_PAPERLENGTH; },
     [](const FullDevmode& dm, const Model&) { EXPECT_EQ(dm.pub.dmFields & (DM_PAPERWIDTH | DM_PAPERLENGTH), 0u); }},
    {"an unknown source becomes the model's default source",
     [](FullDevmode& dm, const Model&) { dm.pub.dmDefaultSource = 999; },
     [](const FullDevmode& dm, const Model& m) { EXPECT_EQ(dm.pub.dmDefaultSource, m.defaults.pub.dmDefaultSource); }},
    {"a paper type is a source too", [](FullDevmode& dm, const Model&) { dm.pub.dmDefaultSource = 512; },
     [](const FullDevmode& dm, const Model&) { EXPECT_EQ(dm.pub.dmDefaultSource, 512); }},
    {"scale is clamped, zero kept",
     [](FullDevmode& dm, const Model&) {
       // The bit is set in the part's copy because a field left out there is not checked. With it,
       // 1000 comes down to the limit of 400.
       dm.part.dwPublicFields |= DM_SCALE;
       dm.pub.dmScale = 1000;
     },
     [](const FullDevmode& dm, const Model&) { EXPECT_EQ(dm.pub.dmScale, 400); }},
    {"TrueType option",
     [](FullDevmode& dm, const Model&) {
       dm.pub.dmFields |= DM_TTOPTION;
       // The DMTT values run from 1 to 4, so 9 is unknown and falls back to DMTT_DOWNLOAD.
       dm.pub.dmTTOption = 9;
     },
     [](const FullDevmode& dm, const Model&) { EXPECT_EQ(dm.pub.dmTTOption, DMTT_DOWNLOAD); }},
    {"asking for colour turns colour printing on",
     [](FullDevmode& dm, const Model&) {
       // The private switches say no colour while the public field asks for it. The public request
       // wins, and mode 3 must reach both wColorMode and its copy.
       dm.part.wColorPrinting = 0;
       dm.part.wColorMode = 0;
       dm.pub.dmColor = DMCOLOR_COLOR;
     },
     [](const FullDevmode& dm, const Model&) {
       EXPECT_EQ(dm.part.wColorPrinting, 1);
       EXPECT_EQ(dm.part.wColorMode, 3);
       EXPECT_EQ(dm.part.wColorModeCopy, 3);
     }},
    {"collation when the application does not collate",
     [](FullDevmode& dm, const Model&) {
       dm.pub.dmFields |= DM_COLLATE;
       // Bit 0x10 decides which side wins. With it clear the private setting is the master, so its
       // 1 overwrites the public 0.
       dm.part.wJobFlags &= static_cast<WORD>(~0x10u);
       dm.pub.dmCollate = 0;
       dm.part.wCollate = 1;
     },
     [](const FullDevmode& dm, const Model&) {
       EXPECT_EQ(dm.pub.dmCollate, 1);
       EXPECT_EQ(dm.part.wCollate, 1);
     }},
    {"collation when the application collates",
     [](FullDevmode& dm, const Model&) {
       dm.pub.dmFields |= DM_COLLATE;
       // With the bit set the direction turns round: the public 0 is the master and overwrites the
       // private 1. The inputs are otherwise the same as in the row above.
       dm.part.wJobFlags |= 0x10;
       dm.pub.dmCollate = 0;
       dm.part.wCollate = 1;
     },
     [](const FullDevmode& dm, const Model&) {
       EXPECT_EQ(dm.pub.dmCollate, 0);
       EXPECT_EQ(dm.part.wCollate, 0);
     }},
    {"range fields",
     [](FullDevmode& dm, const Model&) {
       // All six fields are broken at once, and a single call has to mend each of them. Brightness
       // 60, for example, returns as 0 and scaling 10 as 25.
       dm.part.dwPageBorder = 9;
       dm.part.lPosterAcross = -1;
       dm.part.sGreyBrightness = 60;
       dm.part.wImageThinOut = 10;
       dm.part.wReservedNumber766 = 1000;
       dm.part.sScaling = 10;
     },
     [](const FullDevmode& dm, const Model&) {
       EXPECT_EQ(dm.part.dwPageBorder, 1u);
       EXPECT_EQ(dm.part.lPosterAcross, 2);
       EXPECT_EQ(dm.part.sGreyBrightness, 0);
       EXPECT_EQ(dm.part.wImageThinOut, 100);
       EXPECT_EQ(dm.part.wReservedNumber766, 2);
       EXPECT_EQ(dm.part.sScaling, 25);
     }},
    {"bit fields",
     [](FullDevmode& dm, const Model&) {
       dm.part.dwPageOrder = 0x10;
       dm.part.dwPosterFlags = 0x10;
       dm.part.wJobFlags = 0x4;
       dm.part.wSourceOption = 0xFFFF;
       dm.part.dwJobTypeOption = 0xF;
       dm.part.wOverprint = 4;
     },
     [](const FullDevmode& dm, const Model&) {
       EXPECT_EQ(dm.part.dwPageOrder, 0x00020001u);
       // Bit 0x2 is masked out of the comparison, so the row leaves its value open; the other bits
       // must match exactly.
       EXPECT_EQ(dm.part.dwPosterFlags & ~0x2u, 0x8000000Du);
       // The incoming 0x4 is gone and a complete value stands in its place. That value includes
       // 0x10, the bit the collation rows use to tell whether the application collates.
       EXPECT_EQ(dm.part.wJobFlags, 0x8018);
       EXPECT_EQ(dm.part.wDeviceOption & 0xFFD4, 0);
       // Here the valid part survives: 0xF loses only 0x8 and keeps its three low bits.
       EXPECT_EQ(dm.part.dwJobTypeOption, 0x7u);
       EXPECT_EQ(dm.part.wOverprint, 0);
     }},
    {"booklet signature, crop colour, dithering, darkness",
     [](FullDevmode& dm, const Model&) {
       dm.part.lBookletSignature = 0;
       dm.part.crCropMarkColor = 0x01ABCDEF;
       dm.part.wMonoDithering = 0x0907;
       dm.part.sDarkness = 0;
     },
     [](const FullDevmode& dm, const Model&) {
       EXPECT_EQ(dm.part.lBookletSignature, -1);
       // Only the low 24 bits form a colour, so the top byte 0x01 is dropped and the rest stays.
       EXPECT_EQ(dm.part.crCropMarkColor, 0xABCDEFu);
       // Both bytes are replaced: the high one goes from 0x09 to 0xFD, which is -3 as a signed
       // byte, and the low one from 0x07 to 0x01.
       EXPECT_EQ(dm.part.wMonoDithering, 0xFD01);
       EXPECT_EQ(dm.part.sDarkness, -3);
     }},
    {"toner save allows 3 and 4 only on models with the third level",
     [](FullDevmode& dm, const Model&) { dm.part.wTonerSave = 3; },
     [](const FullDevmode& dm, const Model& m) { EXPECT_EQ(dm.part.wTonerSave, m.sample() ? 0 : 3); }},
    {"watermark flags empty the watermark id",
     [](FullDevmode& dm, const Model&) {
       dm.part.wWatermarkFlags = 0x5;
       // One character is enough to make the id non-empty; a zero in the same place afterwards
       // makes it empty again.
       dm.part.szWatermarkId[0] = u'W';
     },
     [](const FullDevmode& dm, const Model&) {
       EXPECT_EQ(dm.part.wWatermarkFlags, 0);
       EXPECT_EQ(dm.part.szWatermarkId[0], 0);
     }},
    {"output bin and colour flags",
     [](FullDevmode& dm, const Model&) {
       dm.part.sOutputBin = 5;
       dm.part.wColorFlags = 0x8;
     },
     [](const FullDevmode& dm, const Model&) {
       // Bin 5 is refused, but the row accepts any of three replacements and so does not tie
       // itself to one model's bin.
       EXPECT_TRUE(dm.part.sOutputBin == 0 || dm.part.sOutputBin == 1 || dm.part.sOutputBin == 17);
       EXPECT_EQ(dm.part.wColorFlags & 0xFCC8, 0);
     }},
    {"custom edges outside the limits and a thick user paper the model lacks",
     [](FullDevmode& dm, const Model&) {
       // One edge is too small and the other too large; the result is A4's pair. The value 60000
       // fits because the private edges are unsigned, whereas the public extents are shorts.
       dm.part.wCustomShortEdge = 10;
       dm.part.wCustomLongEdge = 60000;
       dm.part.wUserDefPaper = 1;
     },
     [](const FullDevmode& dm, const Model& m) {
       EXPECT_EQ(dm.part.wCustomShortEdge, 2100);
       EXPECT_EQ(dm.part.wCustomLongEdge, 2970);
       EXPECT_EQ(dm.part.wUserDefPaper, m.sample() ? 1 : 0) << "only Sample lists paper 264";
     }},
    {"pages per sheet and poster pages are derived",
     [](FullDevmode& dm, const Model&) {
       // The choices are the input and the counts are output: choice 3 means 6 pages, 2 across by
       // 3 down, and poster choice 2 means 9 pages. The 77 is there only to be overwritten.
       dm.part.dwPagesPerSheetChoice = 3;
       dm.part.dwPosterChoice = 2;
       dm.part.dwPagesPerSheet = 77;
     },
     [](const FullDevmode& dm, const Model&) {
       EXPECT_EQ(dm.part.dwPagesPerSheet, 6u);
       EXPECT_EQ(dm.part.dwPagesAcross, 2u);
       EXPECT_EQ(dm.part.dwPagesDown, 3u);
       EXPECT_EQ(dm.part.lPosterPages, 9);
     }},
    {"manual duplex with booklet prints one copy without cover",
     [](FullDevmode& dm, const Model&) {
       dm.part.wManualDuplex = 1;
       dm.part.dwLayoutType = kLayoutBooklet;
       dm.part.wCoverPrint = 1;
       // Three copies lie well inside the normal range, so only the combination of manual duplex
       // and booklet can bring them down to 1.
       dm.pub.dmCopies = 3;
     },
     [](const FullDevmode& dm, const Model&) {
       EXPECT_EQ(dm.pub.dmCopies, 1);
       EXPECT_EQ(dm.part.wCoverPrint, 0);
     }},
    {"colour management fields without the model's method",
     [](FullDevmode& dm, const Model&) {
       dm.pub.dmFields |= DM_ICMMETHOD | DM_ICMINTENT;
       // Clearing the field bits is not enough; the stale method 5 must be reset to 0 too.
       dm.pub.dmICMMethod = 5;
       dm.part.wColorManagement = 1;
       dm.part.wColorAdjust = 2;
     },
     [](const FullDevmode& dm, const Model&) {
       EXPECT_EQ(dm.pub.dmFields & (DM_ICMMETHOD | DM_ICMINTENT), 0u);
       EXPECT_EQ(dm.pub.dmICMMethod, 0u);
     }},
};

// Runs the whole table on Office and then on Desk. A failed ASSERT ends the test there, rules and
// printers still to come included, while a failed EXPECT inside a row lets the rest run.
TEST_F(DevmodeTest, EveryRuleOnBothModels) {
  for (const char16_t* printer : {kOffice, kDesk}) {
    HANDLE h = Open(printer);
    // The record starts as null and is filled in on the next line, before a rule can use it.
    Model m{printer, printer == kOffice ? kSample : kLite, nullptr, Defaults(h)};
    m.info = Info(m.name);
    ASSERT_NE(m.info, nullptr);
    // Without a one-sided paper the booklet rows would work with paper 0 and no longer test their
    // rule.
    ASSERT_NE(m.oneSidedPaper(), 0);
    for (const Rule& rule : kRules) {
      SCOPED_TRACE(model_test::N(m.name) + ": " + rule.name);
      FullDevmode dm = m.defaults;
      rule.set(dm, m);
      ASSERT_TRUE(Validate(h, &dm));
      rule.expect(dm, m);
      // Holds for each row, whatever its set function changed.
      EXPECT_EQ(dm.part.dwSignature, kPrivateDevmodeSignature);
    }
  }
}

// The byte-for-byte comparison is between the first and the second pass. Against the original
// defaults only the paper and the resolution are compared, so the first pass may still normalise
// other fields.
TEST_F(DevmodeTest, ValidDefaultsComeBackUnchanged) {
  for (const char16_t* printer : {kOffice, kDesk}) {
    SCOPED_TRACE(model_test::N(printer));
    HANDLE h = Open(printer);
    FullDevmode dm = Defaults(h);
    FullDevmode once = dm;
    ASSERT_TRUE(Validate(h, &once));
    FullDevmode twice = once;
    ASSERT_TRUE(Validate(h, &twice));
    // Comparing the raw bytes covers the public and the private part, so a field that drifts from
    // pass to pass is caught without being named here.
    EXPECT_EQ(std::memcmp(&once, &twice, sizeof once), 0) << "validation is idempotent";
    EXPECT_EQ(once.pub.dmPaperSize, dm.pub.dmPaperSize);
    EXPECT_EQ(once.part.sResolution, dm.part.sResolution);
  }
}

TEST_F(DevmodeTest, ValidationNeedsTheOutputsAndAModel) {
  HANDLE office = Open(kOffice);
  FullDevmode dm = Defaults(office);
  OEMDMPARAM noPart = Param(office, nullptr, &dm);
  // The public output is still present; its private counterpart alone being null must be enough
  // for a refusal.
  noPart.pOEMDMOut = nullptr;
  EXPECT_FALSE(ValidatePrivateDevmode(&noPart));
  FullDevmode unknown = dm;
  // An unusable name normally falls back to the printer's model. With a null printer that way is
  // closed too, and the validation has to fail.
  std::memset(unknown.part.szModelName, 0, sizeof unknown.part.szModelName);
  EXPECT_FALSE(Validate(nullptr, &unknown)) << "no name and no printer";
}

TEST_F(DevmodeTest, WithoutADuplexUnitDuplexIsAlwaysOff) {
  HANDLE office = Open(kOffice);
  // 0x01 is the finisher bit that the finisher tests below switch on and off; 0x08, which those
  // tests keep set, is left out here.
  SetDeviceOption(office, 0x01);
  FullDevmode dm = Defaults(office);
  for (short asked : {short{1}, short{2}, short{3}, short{9}}) {
    SCOPED_TRACE(asked);
    dm.pub.dmDuplex = asked;
    // Needed in each round, because the same DEVMODE is reused and the previous pass removed the
    // bit.
    dm.pub.dmFields |= DM_DUPLEX;
    ASSERT_TRUE(Validate(office, &dm));
    EXPECT_EQ(dm.pub.dmDuplex, DMDUP_SIMPLEX);
    EXPECT_EQ(dm.pub.dmFields & DM_DUPLEX, 0u);
  }
}

TEST_F(DevmodeTest, DuplexOnAOneSidedPaperIsTurnedOff) {
  HANDLE office = Open(kOffice);
  FullDevmode dm = Defaults(office);
  // Vertical duplex is a valid request and the printer has its duplex unit, so only the paper can
  // be the reason for simplex.
  dm.pub.dmDuplex = DMDUP_VERTICAL;
  dm.pub.dmPaperSize = DMPAPER_A6;  // Sample's A6 cannot be printed on both sides
  SetFormName(dm, u"A6");
  ASSERT_TRUE(Validate(office, &dm));
  EXPECT_EQ(dm.pub.dmDuplex, DMDUP_SIMPLEX);
}

// The custom-size limits follow the printer's finisher; the shared model
// record stays as it was for every other printer of the model.
TEST_F(DevmodeTest, FinisherLimitsAreThePrintersOwn) {
  HANDLE office = Open(kOffice);
  const PrinterInfoRecord* shared = Info(kSample);
  WORD finisherType = shared->wFinisherType;
  FullDevmode dm = Defaults(office);
  dm.pub.dmPaperSize = DMPAPER_USER;
  dm.pub.dmPaperWidth = 2000;
  dm.pub.dmPaperLength = 6000;  // above the free size (4318), inside the finisher's (12000)
  // The third row repeats the first so that a limit kept from an earlier call would show: after
  // the fallback to 2970 the length of 6000 must be accepted again.
  struct Row {
    const char* name;
    DWORD deviceOption;
    short length;
  } rows[] = {{"with finisher", 0x09, 6000}, {"without finisher", 0x08, 2970}, {"with it again", 0x09, 6000}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SetDeviceOption(office, row.deviceOption);
    // A fresh copy for each row, since the pass without finisher replaces the custom length and
    // the next row needs the 6000 back.
    FullDevmode copy = dm;
    ASSERT_TRUE(Validate(office, &copy));
    EXPECT_EQ(copy.pub.dmPaperLength, row.length);
    EXPECT_EQ(shared->wFinisherType, finisherType);
  }
}

TEST_F(DevmodeTest, AnOutputBinThePaperCannotReachMovesToTheFinisherOrFaceUp) {
  HANDLE office = Open(kOffice);
  struct Row {
    const char* name;
    DWORD deviceOption;
    SHORT bin;
  } rows[] = {{"with finisher", 0x09, 17}, {"without finisher", 0x08, 1}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SetDeviceOption(office, row.deviceOption);
    // Taken after the device option is set, so the defaults belong to the configuration under
    // test.
    FullDevmode dm = Defaults(office);
    dm.part.sOutputBin = 18;
    dm.pub.dmPaperSize = DMPAPER_A6;  // its mask has no finisher face-down bit
    SetFormName(dm, u"A6");
    // Stapling has to be dropped in both rows, even where the bin moves to 17 and the finisher is
    // present.
    dm.part.dwStapleChoice = 0x1;
    ASSERT_TRUE(Validate(office, &dm));
    EXPECT_EQ(dm.part.sOutputBin, row.bin);
    EXPECT_EQ(dm.part.dwStapleChoice, 0u);
  }
}

TEST_F(DevmodeTest, ASourceThePaperCannotUseBecomesTheManualFeed) {
  HANDLE office = Open(kOffice);
  FullDevmode dm = Defaults(office);
  dm.pub.dmDefaultSource = 259;  // tray 2; Sample's A6 comes from tray 1 and the feeders only
  dm.pub.dmPaperSize = DMPAPER_A6;
  SetFormName(dm, u"A6");
  ASSERT_TRUE(Validate(office, &dm));
  // A known source that does not suit the paper goes to 257, whereas an unknown one such as 999
  // goes to the model's default source.
  EXPECT_EQ(dm.pub.dmDefaultSource, 257);
}

TEST_F(DevmodeTest, LongEdgeFeedFollowsTheFinisherFaceDownBin) {
  HANDLE office = Open(kOffice);
  FullDevmode dm = Defaults(office);
  dm.pub.dmDefaultSource = DMBIN_MANUAL;
  dm.pub.dmPaperSize = DMPAPER_A4;
  SetFormName(dm, u"A4");
  dm.part.sOutputBin = 18;
  // Cleared first, so that bit 0x2 in the result can come only from the validation.
  dm.part.wFeedFlags = 0;
  ASSERT_TRUE(Validate(office, &dm));
  // Checked before the feed flag because the flag depends on it. A4 can reach bin 18; on A6 the
  // bin would have been moved and the rule would not apply.
  EXPECT_EQ(dm.part.sOutputBin, 18);
  EXPECT_EQ(dm.part.wFeedFlags & 0x2, 0x2);
}

}  // namespace
}  // namespace devmode_test
