// The six restore groups on a document sheet of the sample model: each row
// sets up the DEVMODE and the source block, runs one group and checks the
// fields the group owns.
#include "restore_groups.h"

#include "model_cache.h"
#include "sheet_fixture.h"

#include <cstring>
#include <functional>

namespace {

using sheet_test::FullDevmode;
using sheet_test::HostSheet;

// The members are references, so what a row writes in its first step reaches the live DEVMODE and
// the very block the group will read, and the last step sees the group's changes without any
// copying back.
struct Sheet {
  DEVMODEW& dm;
  PrivateDevmode& part;
  ModelDefaults& md;        // the block the group reads
  PrinterInfoRecord& info;  // the printer information it reads
};

// A row is run as before, group, after. The saved flag does two jobs: it picks the source block
// that the first step edits, and it is passed to the group so that the group reads the same one.
struct Row {
  const char* what;
  BOOL saved;
  std::function<void(Sheet&)> before;
  std::function<void(UiContext*, BOOL)> group;
  std::function<void(const Sheet&)> after;
};

class RestoreGroups : public sheet_test::SheetTest {
 protected:
  // Each row gets a new sheet, so DEVMODE changes can't leak from one row to the next. The model
  // record is looked up by name and outlives the sheet, which is why its defaults are put back at
  // the end.
  void Run(const Row& row) {
    SCOPED_TRACE(row.what);
    HostSheet s;
    ASSERT_EQ(Init(s, false), S_OK);
    UiContext* context = s.context();
    ASSERT_NE(context, nullptr);
    ModelRecord* record = FindModelRecord(model_test::kSample);
    ASSERT_NE(record, nullptr);
    // The saved set starts as a copy of the current defaults and printer information, so a row has
    // to write only the words it is about. Since this happens again for every saved row, the saved
    // set needs no restoring.
    if (row.saved) {
      record->savedDefaults = record->defaults;
      record->savedInfo = context->model;
    }
    ModelDefaults& md = row.saved ? record->savedDefaults : record->defaults;
    PrinterInfoRecord& info = row.saved ? record->savedInfo : context->model;
    // The copy has to be taken before the row's first step, which may change the defaults through
    // the reference. The printer information needs no copy: it belongs to the context or to the
    // saved set that is filled anew.
    const ModelDefaults keep = record->defaults;
    Sheet sheet{s.dm.pub, s.dm.part, md, info};
    row.before(sheet);
    row.group(context, row.saved);
    // An ASSERT that fails inside this step leaves only the row's function, not Run, so the
    // defaults are still restored and the sheet is still destroyed.
    row.after(sheet);
    record->defaults = keep;
    Destroy(s, false);
  }
};

TEST_F(RestoreGroups, TheSetupGroupFollowsTheDefaultsAndTheInstalledDuplexUnit) {
  auto setup = [](UiContext* c, BOOL saved) { RestoreSetupPageDefaults(c, saved); };
  const Row rows[] = {
      {"booklet without the duplex unit becomes pages per sheet", FALSE,
       [](Sheet& s) {
         // Mode 1 asks for a booklet, and bit 0x08 of wDeviceOption stands for the installed
         // duplex unit. The complement is an int, so it is cast back to WORD before the bit is
         // cleared.
         s.md.UDdwFinishingMode = 1;
         s.part.wDeviceOption &= static_cast<WORD>(~0x08);
       },
       setup, [](const Sheet& s) { EXPECT_EQ(s.part.dwLayoutType, 0u); }},
      {"booklet with the duplex unit stays booklet, its binding words too", FALSE,
       [](Sheet& s) {
         // The pages-per-sheet and booklet words get different values so that a mix-up shows. The
         // booklet's edge 2 and gutter 40 become the current ones, while the 30 still arrives in
         // its own field, wGutterNup.
         s.md.UDdwFinishingMode = 1;
         s.md.UDBandArea_Nup = 1;
         s.md.UDBandArea_BookLet = 2;
         s.md.UDBandWidth_Nup = 30;
         s.md.UDBandWidth_BookLet = 40;
         s.md.UDdmDuplex = 3;
         s.part.wDeviceOption |= 0x08;
       },
       setup,
       [](const Sheet& s) {
         EXPECT_EQ(s.part.dwLayoutType, 1u);
         EXPECT_EQ(s.part.wBindingEdge, 2);
         EXPECT_EQ(s.part.wGutter, 40);
         EXPECT_EQ(s.part.wGutterNup, 30);
         EXPECT_EQ(s.dm.dmDuplex, 3);
       }},
      {"two-sided without the duplex unit is one-sided", FALSE,
       [](Sheet& s) {
         // The defaults ask for vertical two-sided printing, value 2. Without the unit the group
         // has to write 1, one-sided, instead of copying the word.
         s.md.UDdmDuplex = 2;
         s.part.wDeviceOption &= static_cast<WORD>(~0x08);
       },
       setup, [](const Sheet& s) { EXPECT_EQ(s.dm.dmDuplex, 1); }},
      {"choice 5 is nine pages on three by three", FALSE, [](Sheet& s) { s.md.UDmultipage = 5; }, setup,
       [](const Sheet& s) {
         // The choice is a position in a list and not a page count, so 5 turns into 9 pages, 3
         // across and 3 down. The choice itself is kept as well, in its own field.
         EXPECT_EQ(s.part.dwPagesPerSheet, 9u);
         EXPECT_EQ(s.part.dwPagesAcross, 3u);
         EXPECT_EQ(s.part.dwPagesDown, 3u);
         EXPECT_EQ(s.part.dwPagesPerSheetChoice, 5u);
       }},
      {"choice 7 is one page", FALSE, [](Sheet& s) { s.md.UDmultipage = 7; }, setup,
       [](const Sheet& s) {
         EXPECT_EQ(s.part.dwPagesPerSheet, 1u);
         EXPECT_EQ(s.part.dwPagesAcross, 1u);
         EXPECT_EQ(s.part.dwPagesDown, 1u);
       }},
      {"poster choice 3 is a custom poster", FALSE, [](Sheet& s) { s.md.UDEnlarge = 3; }, setup,
       [](const Sheet& s) {
         // The count of -1 marks a poster whose pages the user picks, so code that reads
         // lPosterPages must not take it for a number of pages.
         EXPECT_EQ(s.part.lPosterPages, -1);
         EXPECT_EQ(s.part.dwPosterChoice, 3u);
       }},
      {"poster flags from their four words", FALSE,
       [](Sheet& s) {
         // The expected 0xD is 8 + 4 + 1 with bit 2 clear; three of the four words are 1 here and
         // UDDirectionPort is 0.
         s.md.UDRegistMarks = 1;
         s.md.UDOverlap = 1;
         s.md.UDDirectionPort = 0;
         s.md.UDDirectionAuto = 1;
       },
       setup, [](const Sheet& s) { EXPECT_EQ(s.part.dwPosterFlags, 0xDu); }},
      {"the page orders from their two choices", FALSE,
       [](Sheet& s) {
         // The two choices share one word, with one bit in each half: 0x20004 has 2 in the upper
         // half and 4 in the lower one.
         s.md.UDmultiPort = 2;
         s.md.UDmultiLand = 1;
       },
       setup, [](const Sheet& s) { EXPECT_EQ(s.part.dwPageOrder, 0x20004u); }},
      {"page order choices out of range leave the word", FALSE,
       [](Sheet& s) {
         // The word starts at a value other than 0, so a group that cleared it for an unknown
         // choice would be noticed.
         s.md.UDmultiPort = 9;
         s.md.UDmultiLand = 9;
         s.part.dwPageOrder = 0x80008;
       },
       setup, [](const Sheet& s) { EXPECT_EQ(s.part.dwPageOrder, 0x80008u); }},
      {"booklet right to left with two pages per booklet page", FALSE,
       [](Sheet& s) {
         s.md.UDRightToLeft = 1;
         s.md.UD2UP = 1;
       },
       setup, [](const Sheet& s) { EXPECT_EQ(s.part.dwBookletFlags, 0x22u); }},
      {"the directions: landscape reversed, portrait normal", FALSE,
       [](Sheet& s) {
         // The landscape word is turned round on its way, so a source of 1 gives 0, while the
         // portrait word goes over as it is and 0 stays 0.
         s.md.UDLandDirect = 1;
         s.md.UDPortDirect = 0;
         s.md.UDOrientation = 2;
       },
       setup,
       [](const Sheet& s) {
         EXPECT_EQ(s.part.wLandscapeDirection, 0);
         EXPECT_EQ(s.part.wPortraitDirection, 0);
         EXPECT_EQ(s.dm.dmOrientation, 2);
       }},
      {"the custom paper takes the defaults' size", FALSE,
       [](Sheet& s) {
         s.info.paper.order = 357;  // replaced below by the custom paper's index
         // The default paper is kept as an index into the model's list and not as a paper id, so
         // the index of id 256, the user-defined paper, has to be searched for. If the list had
         // none, 357 would remain and the assertion on dmPaperSize would fail.
         for (int i = 0; i < s.info.paper.count; ++i) {
           if (GetPaperIdAt(&s.info, i) == 256) s.info.paper.order = static_cast<DWORD>(i);
         }
         s.md.wCustomWidth = 1234;
         s.md.wCustomHeight = 2345;
       },
       setup,
       [](const Sheet& s) {
         ASSERT_EQ(s.dm.dmPaperSize, 256);
         EXPECT_EQ(s.dm.dmPaperWidth, 1234);
         EXPECT_EQ(s.dm.dmPaperLength, 2345);
         EXPECT_EQ(s.part.wCustomShortEdge, 1234);
         EXPECT_EQ(s.part.wCustomLongEdge, 2345);
         // A custom paper is described by its measurements, so both size bits have to be on. The
         // next row expects the opposite for a paper from the model's list.
         EXPECT_EQ(s.dm.dmFields & (DM_PAPERLENGTH | DM_PAPERWIDTH),
                   static_cast<DWORD>(DM_PAPERLENGTH | DM_PAPERWIDTH));
       }},
      {"a model paper takes its physical size", FALSE,
       [](Sheet& s) {
         s.info.paper.order = 0;
         // The size bits are switched on and the custom width is set to 1 as bait: the group must
         // clear the bits and take the measurements from the paper itself.
         s.dm.dmFields |= DM_PAPERLENGTH | DM_PAPERWIDTH;
         s.md.wCustomWidth = 1;
       },
       setup,
       [](const Sheet& s) {
         // The expected size is asked from the same printer information the group reads, so the
         // row holds whatever paper stands first in the list.
         WORD w = 0, h = 0;
         ASSERT_TRUE(GetPaperPhysicalSize(&s.info, 0, &w, &h));
         EXPECT_EQ(s.dm.dmPaperSize, static_cast<short>(GetPaperIdAt(&s.info, 0)));
         EXPECT_EQ(s.dm.dmPaperWidth, static_cast<short>(w));
         EXPECT_EQ(s.part.wCustomShortEdge, w);
         EXPECT_EQ(s.part.wCustomLongEdge, h);
         EXPECT_EQ(s.dm.dmFields & (DM_PAPERLENGTH | DM_PAPERWIDTH), 0u);
       }},
      {"a default paper outside the model's list leaves the paper", FALSE,
       [](Sheet& s) {
         // Index 300 lies outside the list. The width of 77 fits no real paper, so it shows that
         // the group skipped the size along with the number.
         s.info.paper.order = 300;
         s.dm.dmPaperSize = 9;
         s.dm.dmPaperWidth = 77;
       },
       setup,
       [](const Sheet& s) {
         EXPECT_EQ(s.dm.dmPaperSize, 9);
         EXPECT_EQ(s.dm.dmPaperWidth, 77);
       }},
      {"a saved set without paper info leaves paper, orientation and directions", TRUE,
       [](Sheet& s) {
         // Every paper word in the saved set differs from the DEVMODE, so any of them being copied
         // would show. UDmultipage is the counter-check: choice 2 must still give 4 pages, because
         // only the paper part is skipped.
         s.md.UDDriverSetting_Pinfof = 0;
         s.md.UDOrientation = 2;
         s.md.UDLandDirect = 1;
         s.info.paper.order = 1;
         s.info.source.order = 1;
         s.dm.dmPaperSize = 9;
         s.dm.dmOrientation = 1;
         s.dm.dmDefaultSource = 7;
         s.part.wLandscapeDirection = 1;
         s.md.UDmultipage = 2;
       },
       setup,
       [](const Sheet& s) {
         EXPECT_EQ(s.dm.dmPaperSize, 9);
         EXPECT_EQ(s.dm.dmOrientation, 1);
         EXPECT_EQ(s.dm.dmDefaultSource, 7);
         EXPECT_EQ(s.part.wLandscapeDirection, 1);
         EXPECT_EQ(s.part.dwPagesPerSheet, 4u);
       }},
      {"a saved set with paper info brings its orientation back", TRUE,
       [](Sheet& s) {
         // With the paper flag at 1 the saved orientation replaces the current one, and the flag
         // itself is carried into wSavedSettingPaperInfo.
         s.md.UDDriverSetting_Pinfof = 1;
         s.md.UDOrientation = 2;
         s.dm.dmOrientation = 1;
       },
       setup,
       [](const Sheet& s) {
         EXPECT_EQ(s.dm.dmOrientation, 2);
         EXPECT_EQ(s.part.wSavedSettingPaperInfo, 1);
       }},
      {"the setup page's colour choice: colour models get colour mode 3", FALSE,
       [](Sheet& s) {
         // Three things meet here: the setup page offers the colour choice, the defaults ask for
         // colour and the model isn't monochrome. As colour was off, the group turns it on and has
         // to pick a mode, which is 3.
         s.part.wMonoSetupDialog = 1;
         s.part.wColorPrinting = 0;
         s.md.UDcolormode = 0;
         s.info.dwCapabilityFlags &= ~kCapMonochrome;
       },
       setup,
       [](const Sheet& s) {
         EXPECT_EQ(s.part.wColorPrinting, 1);
         EXPECT_EQ(s.dm.dmColor, DMCOLOR_COLOR);
         EXPECT_EQ(s.part.wColorMode, 3);
       }},
      {"the setup page's colour choice keeps colour that is on", FALSE,
       [](Sheet& s) {
         s.part.wMonoSetupDialog = 1;
         s.part.wColorPrinting = 1;
         // Mode 2 differs from the 3 that a fresh switch to colour would give, so keeping it shows
         // that colour which is already on isn't set up again.
         s.part.wColorMode = 2;
         s.md.UDcolormode = 0;
         s.info.dwCapabilityFlags &= ~kCapMonochrome;
       },
       setup, [](const Sheet& s) { EXPECT_EQ(s.part.wColorMode, 2); }},
      {"without the setup page's colour choice colour is left", FALSE,
       [](Sheet& s) {
         // The defaults' value 2 asks for monochrome, but with wMonoSetupDialog at 0 this group
         // has no say over colour and must leave both words alone.
         s.part.wMonoSetupDialog = 0;
         s.part.wColorPrinting = 1;
         s.part.wColorMode = 2;
         s.md.UDcolormode = 2;
       },
       setup,
       [](const Sheet& s) {
         EXPECT_EQ(s.part.wColorPrinting, 1);
         EXPECT_EQ(s.part.wColorMode, 2);
       }},
  };
  for (const Row& row : rows) Run(row);
}

TEST_F(RestoreGroups, TheFeedJobColourAdvancedAndWatermarkGroups) {
  auto feed = [](UiContext* c, BOOL saved) { RestoreFeedDefaults(c, saved); };
  auto job = [](UiContext* c, BOOL saved) { RestoreJobOptionDefaults(c, saved); };
  auto color = [](UiContext* c, BOOL saved) { RestoreColorDefaults(c, saved); };
  auto advanced = [](UiContext* c, BOOL saved) { RestoreAdvancedDefaults(c, saved); };
  auto watermark = [](UiContext* c, BOOL saved) { RestoreWatermarkDefaults(c, saved); };
  const Row rows[] = {
      {"fit-to paper and its size, cover and feed bits", FALSE,
       [](Sheet& s) {
         // This field holds a paper id, unlike the setup group's default paper, which is an index.
         // The first paper's id is used so that its size can be looked up again at index 0 below.
         s.md.dwDefaultPaperId = GetPaperIdAt(&s.info, 0);
         // The 5 comes out as 1 in dwFitFlags, so the source word works as a switch and isn't
         // copied as a number.
         s.md.UDfitpage = 5;
         s.md.UDCoverPrint = 1;
         s.md.wCoverSourceId = 7;
         s.md.UDsizechk = 1;
         s.md.UDLongEdge = 1;
         s.md.UDIntraySize = 1;
         s.info.dwCapabilityFlags &= ~kCapA3Printer;
         s.part.wFitPaperWidth = 0;
       },
       feed,
       [](const Sheet& s) {
         WORD w = 0, h = 0;
         ASSERT_TRUE(GetPaperPhysicalSize(&s.info, 0, &w, &h));
         EXPECT_EQ(s.part.dwFitFlags, 1u);
         EXPECT_EQ(s.part.wFitPaperWidth, w);
         EXPECT_EQ(s.part.wFitPaperLength, h);
         EXPECT_EQ(s.part.wCoverPrint, 1);
         EXPECT_EQ(s.part.wCoverSource, 7);
         EXPECT_EQ(s.part.wFeedFlags & 0xF, 0x5);  // long-edge feed only on A3 printers
       }},
      {"a saved set without paper info leaves the feed group", TRUE,
       [](Sheet& s) {
         // Here the missing paper information holds back the fit-to and cover words checked below,
         // whereas in the setup and job groups the other words are still restored.
         s.md.UDDriverSetting_Pinfof = 0;
         s.md.UDfitpage = 1;
         s.md.UDCoverPrint = 1;
         s.part.dwFitFlags = 0;
         s.part.wCoverPrint = 0;
       },
       feed,
       [](const Sheet& s) {
         EXPECT_EQ(s.part.dwFitFlags, 0u);
         EXPECT_EQ(s.part.wCoverPrint, 0);
       }},
      {"copies, collate, job type and scaling", FALSE,
       [](Sheet& s) {
         s.md.UDCopies = 3;
         s.md.UDfCollate = 1;
         s.md.UDwJobType = 2;
         s.md.UDdmScale = 150;
         // The collate bit is cleared first so that the group has to set it. Collate and scaling
         // are each kept twice, in the public DEVMODE and in the private part, and both copies
         // have to agree afterwards.
         s.dm.dmFields &= ~static_cast<DWORD>(DM_COLLATE);
       },
       job,
       [](const Sheet& s) {
         EXPECT_EQ(s.dm.dmCopies, 3);
         EXPECT_EQ(s.dm.dmCollate, 1);
         EXPECT_EQ(s.part.wCollate, 1);
         EXPECT_NE(s.dm.dmFields & DM_COLLATE, 0u);
         EXPECT_EQ(s.part.wJobType, 2);
         EXPECT_EQ(s.dm.dmScale, 150);
         EXPECT_EQ(s.part.sScaling, 150);
       }},
      {"a saved set without paper info keeps bin and staple", TRUE,
       [](Sheet& s) {
         // The saved words are not 0 and the DEVMODE's are, so a copy that ignored the paper flag
         // would show at once.
         s.md.UDDriverSetting_Pinfof = 0;
         s.md.UDOutputBin = 1;
         s.md.dwNoKey396 = 4;
         s.part.sOutputBin = 0;
         s.part.dwStapleChoice = 0;
       },
       job,
       [](const Sheet& s) {
         EXPECT_EQ(s.part.sOutputBin, 0);
         EXPECT_EQ(s.part.dwStapleChoice, 0u);
       }},
      {"a monochrome model prints monochrome whatever the colour mode", FALSE,
       [](Sheet& s) {
         // Colour mode 0 means colour on a colour model, as the next row shows. The monochrome
         // capability outranks it and also forces wColorMode to 0.
         s.info.dwCapabilityFlags |= kCapMonochrome;
         s.md.UDcolormode = 0;
       },
       color,
       [](const Sheet& s) {
         EXPECT_EQ(s.dm.dmColor, DMCOLOR_MONOCHROME);
         EXPECT_EQ(s.part.wColorPrinting, 0);
         EXPECT_EQ(s.part.wColorMode, 0);
       }},
      {"a colour model with colour mode 0 gets mode 3", FALSE,
       [](Sheet& s) {
         s.info.dwCapabilityFlags &= ~kCapMonochrome;
         s.md.UDcolormode = 0;
       },
       color,
       [](const Sheet& s) {
         EXPECT_EQ(s.dm.dmColor, DMCOLOR_COLOR);
         EXPECT_EQ(s.part.wColorPrinting, 1);
         EXPECT_EQ(s.part.wColorMode, 3);
       }},
      {"a saved set brings back its own colour mode", TRUE,
       [](Sheet& s) {
         s.info.dwCapabilityFlags &= ~kCapMonochrome;
         s.md.UDcolormode = 0;
         // The saved mode counts only when the mark is set in the same word. With the mark and 2
         // the result is mode 2; the next row has 0 and falls back to 3.
         s.md.wSavedColorMode = kSavedColorModeMark | 2;
       },
       color, [](const Sheet& s) { EXPECT_EQ(s.part.wColorMode, 2); }},
      {"a saved set without its own colour mode gives mode 3", TRUE,
       [](Sheet& s) {
         s.info.dwCapabilityFlags &= ~kCapMonochrome;
         s.md.UDcolormode = 0;
         s.md.wSavedColorMode = 0;
       },
       color, [](const Sheet& s) { EXPECT_EQ(s.part.wColorMode, 3); }},
      {"the model defaults ignore a colour mode of their own", FALSE,
       [](Sheet& s) {
         s.info.dwCapabilityFlags &= ~kCapMonochrome;
         s.md.UDcolormode = 0;
         // This is the same word as in the saved row that gives 2, but with the model defaults as
         // the source it is ignored and the result is 3.
         s.md.wSavedColorMode = kSavedColorModeMark | 2;
       },
       color, [](const Sheet& s) { EXPECT_EQ(s.part.wColorMode, 3); }},
      {"a monochrome saved set stays monochrome whatever its colour mode", TRUE,
       [](Sheet& s) {
         s.info.dwCapabilityFlags &= ~kCapMonochrome;
         // The value 2 for monochrome is decided before the saved mode is looked at, so even a
         // marked mode 2 ends as 0.
         s.md.UDcolormode = 2;
         s.md.wSavedColorMode = kSavedColorModeMark | 2;
       },
       color,
       [](const Sheet& s) {
         EXPECT_EQ(s.part.wColorMode, 0);
         EXPECT_EQ(s.dm.dmColor, DMCOLOR_MONOCHROME);
       }},
      {"black finish 2 without MKK", FALSE,
       [](Sheet& s) {
         // Without the MKK capability a black finish of 2 is dropped and leaves nothing in the low
         // four colour flag bits. The next row shows the other outcome from the same 2.
         s.info.dwCapabilityFlags &= ~kCapMKK;
         s.md.UDBlackFinish = 2;
         s.md.UDhalftone = 0;
       },
       color,
       [](const Sheet& s) {
         EXPECT_EQ(s.part.wBlackFinish, 0);  // derived again from the colour flags
         EXPECT_EQ(s.part.wColorFlags & 0xF, 0);
       }},
      {"black finish 2 on an MKK model", FALSE,
       [](Sheet& s) {
         s.info.dwCapabilityFlags |= kCapMKK;
         s.md.UDBlackFinish = 2;
         s.md.UDhalftone = 0;
         s.md.UDcolormode = 0;
       },
       color,
       [](const Sheet& s) {
         // The value changes form twice: 2 in the defaults becomes 4 in the low flag bits, and
         // from those the group derives a wBlackFinish of 3.
         EXPECT_EQ(s.part.wColorFlags & 0xF, 4);
         EXPECT_EQ(s.part.wBlackFinish, 3);
         EXPECT_EQ(s.part.wBlackTreatment, 0);
       }},
      {"the job flag bits, overprint and offsets", FALSE,
       [](Sheet& s) {
         s.md.UDfDriverExpand = 1;
         s.md.UDAdjLine = 0;
         s.md.UDAP_Collate = 1;
         s.md.UDMaintenanceCycle = 0;
         s.md.UDTIFF = 1;
         s.md.UDBlackLetter = 0;
         s.md.UDSpoolEMF = 0;
         s.md.UDfOverPrint = 7;
         s.md.UDOffsetX = 11;
         s.md.UDOffsetY = 12;
         s.md.UDPrDensity = -2;
         // All bits but the top one start set. The expected 0x8091 is 0x8000 + 0x80 + 0x10 + 1, so
         // the group has to clear bits as well as set them, and the top one comes on because
         // UDSpoolEMF is 0.
         s.part.wJobFlags = 0x7FFF;
       },
       advanced,
       [](const Sheet& s) {
         EXPECT_EQ(s.part.wJobFlags, 0x8091);
         // Any overprint value is not simply copied: 7 in the defaults ends as 1. The darkness of
         // -2 checks that the sign survives.
         EXPECT_EQ(s.part.wOverprint, 1);
         EXPECT_EQ(s.part.wOffsetX, 11);
         EXPECT_EQ(s.part.wOffsetY, 12);
         EXPECT_EQ(s.part.sDarkness, -2);
       }},
      {"the watermark is off and its id empty when the defaults say so", FALSE,
       [](Sheet& s) {
         // The old flags 0x3 and the old id are there to be overwritten. An empty id in the
         // defaults must empty the DEVMODE's id too and not be taken as nothing to do.
         s.md.wWatermarkFlags = 0x100;
         std::memset(s.md.szWatermarkId, 0, sizeof s.md.szWatermarkId);
         s.part.wWatermarkFlags = 0x3;
         s.part.szWatermarkId[0] = u'W';
       },
       watermark,
       [](const Sheet& s) {
         EXPECT_EQ(s.part.wWatermarkFlags, 0x100);
         EXPECT_EQ(s.part.szWatermarkId[0], 0);
       }},
  };
  for (const Row& row : rows) Run(row);
}

// The record keeps UDSpoolEMF inverted: restoring the group must set the
// bit the DEVMODE's defaults set from the same record.
TEST_F(RestoreGroups, TheSpoolBitIsTheDefaultsBit) {
  auto advanced = [](UiContext* c, BOOL saved) { RestoreAdvancedDefaults(c, saved); };
  // The variable is static so that both functions of the first row can reach it without a capture;
  // it carries the bit from the step before the group to the check after it.
  static WORD defaultsBit = 0;
  const Row rows[] = {
      {"the sample model's own record", FALSE,
       [](Sheet& s) {
         // At this point the DEVMODE still has what its defaults gave it. The bit is noted and
         // then flipped, so the group passes only by bringing it back from the record.
         defaultsBit = s.part.wJobFlags & 0x8000;
         s.part.wJobFlags ^= 0x8000;
       },
       advanced, [](const Sheet& s) { EXPECT_EQ(s.part.wJobFlags & 0x8000, defaultsBit); }},
      {"a record word of 0 is the key on", FALSE,
       [](Sheet& s) {
         // The flags start with the bit in the opposite state to the expected one, here and in the
         // next row, so a group that left the bit alone would fail both.
         s.md.UDSpoolEMF = 0;
         s.part.wJobFlags = 0;
       },
       advanced, [](const Sheet& s) { EXPECT_EQ(s.part.wJobFlags & 0x8000, 0x8000); }},
      {"a record word of 1 is the key off", FALSE,
       [](Sheet& s) {
         s.md.UDSpoolEMF = 1;
         s.part.wJobFlags = 0x8000;
       },
       advanced, [](const Sheet& s) { EXPECT_EQ(s.part.wJobFlags & 0x8000, 0); }},
  };
  for (const Row& row : rows) Run(row);
}

TEST_F(RestoreGroups, AllGroupsEndWithTheOverlayWordAndAnUnknownModelIsLeftAlone) {
  const Row rows[] = {
      {"the overlay word takes the low half of the defaults' word", FALSE,
       [](Sheet& s) {
         // The source is wider than the target, and 0x10002 has a bit in the upper half to prove
         // that it is cut off: only the 2 arrives in wOverlayMode.
         s.md.dwNoKey608 = 0x10002;
         s.part.wOverlayMode = 0;
       },
       [](UiContext* c, BOOL) { RestoreAllDefaults(c); }, [](const Sheet& s) { EXPECT_EQ(s.part.wOverlayMode, 2); }},
  };
  for (const Row& row : rows) Run(row);

  // This part works without Run because it needs a model name that has no record, and it compares
  // the whole DEVMODE instead of single fields.
  HostSheet s;
  ASSERT_EQ(Init(s, false), S_OK);
  std::memcpy(s.dm.part.szModelName, u"No such model", sizeof u"No such model");
  // The copy is made after the name was changed, so the comparison covers just what the two
  // restore calls do. It takes in every byte of the public and private parts, which makes a stray
  // write to any field visible.
  const FullDevmode before = s.dm;
  RestoreAllDefaults(s.context());
  RestoreAllFromSavedSet(s.context());
  EXPECT_EQ(std::memcmp(&before, &s.dm, sizeof before), 0);
  Destroy(s, false);
}

}  // namespace
