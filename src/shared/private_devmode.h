// The plug-in's private part of the DEVMODE. Its bytes are stored by the
// spooler with every printer, user default and document and read by the rest
// of the printer driver, so the layout below is a file format: every offset
// is pinned, reserved bytes are kept so that they travel unchanged, and
// nothing may be reordered.
#pragma once

#include <win/types.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>

static_assert(std::endian::native == std::endian::little, "the part is stored little-endian");

inline constexpr DWORD kPrivateDevmodeSize = 1460;
// The four character codes with the first one in the most significant byte.
inline constexpr DWORD kPrivateDevmodeSignature = (DWORD{'Z'} << 24) | (DWORD{'M'} << 16) | (DWORD{'U'} << 8) | 'I';
inline constexpr DWORD kPrivateDevmodeVersion = 1;

// Layout types (offset 20).
enum : DWORD { kLayoutPagesPerSheet = 0, kLayoutBooklet = 1, kLayoutPoster = 2 };

struct PrivateDevmode {
  DWORD dwSize;                 // 0
  DWORD dwSignature;            // 4
  DWORD dwVersion;              // 8
  DWORD dwReservedPercent1;     // 12
  DWORD dwReservedPercent2;     // 16
  DWORD dwLayoutType;           // 20
  DWORD dwPagesPerSheet;        // 24
  DWORD dwPagesAcross;          // 28
  DWORD dwPagesDown;            // 32
  DWORD dwPageOrder;            // 36: low word portrait order, high word landscape order
  DWORD dwPageBorder;           // 40
  DWORD dwPagesPerSheetChoice;  // 44
  DWORD dwReserved48;
  LONG lBookletSignature;  // 52
  DWORD dwBookletFlags;    // 56
  DWORD dwReserved60;
  DWORD dwReserved64;
  LONG lFitPaperId;      // 68
  DWORD dwFitFlags;      // 72
  WORD wFitPaperWidth;   // 76
  WORD wFitPaperLength;  // 78
  BYTE reserved80[8];
  LONG lPosterPages;      // 88
  LONG lPosterAcross;     // 92
  LONG lPosterDown;       // 96
  DWORD dwPosterFlags;    // 100
  DWORD crCropMarkColor;  // 104
  LONG lOverlapMargin;    // 108
  DWORD dwPosterChoice;   // 112
  DWORD dwReserved116;
  BYTE reserved120[80];
  DWORD dwReservedFlag200;
  BYTE reserved204[16];
  WORD wMonoDithering;    // 220: low byte pattern, high byte texture
  WORD wHbrMode;          // 222
  SHORT sGreyBrightness;  // 224
  SHORT sGreyContrast;    // 226
  WORD wReserved228;
  WORD wReservedChoice230;
  WORD wGreyFlags;        // 232
  WORD wCustomShortEdge;  // 234
  WORD wCustomLongEdge;   // 236
  WORD wUserDefPaper;     // 238
  WORD wPaperKind;        // 240
  BYTE bMediaType;        // 242
  BYTE bReserved243;
  SHORT sDarkness;                 // 244
  WORD wTonerSave;                 // 246
  WORD wAutoTray;                  // 248
  WORD wWatermarkFlags;            // 250
  WCHAR szWatermarkId[20];         // 252
  WCHAR szWatermarkText[64];       // 292
  WCHAR szWatermarkFace[32];       // 420
  WORD wWatermarkSize;             // 484
  SHORT sWatermarkAngle;           // 486
  DWORD crWatermarkColor;          // 488
  WORD wWatermarkAdjustX;          // 492
  WORD wWatermarkAdjustY;          // 494
  DWORD dwWatermarkWeight;         // 496
  BYTE bWatermarkItalic;           // 500
  BYTE bWatermarkCharSet;          // 501
  WORD wWatermarkPosition;         // 502
  WORD wWatermarkFrame;            // 504
  WORD wLandscapeDirection;        // 506
  WORD wLandscapeDirectionByKind;  // 508
  WORD wPortraitDirection;         // 510
  WORD wPrintMode;                 // 512
  WORD wPrintModeCompanion;        // 514
  WORD wFontSubstitution;          // 516
  WCHAR szModelName[32];           // 518
  BYTE reserved582[6];
  WORD wReserved588;
  WORD wBindingEdge;         // 590
  WORD wBindingEdgeNup;      // 592
  WORD wBindingEdgeBooklet;  // 594
  WORD wGutter;              // 596
  WORD wGutterNup;           // 598
  WORD wGutterBooklet;       // 600
  WORD wColorPrinting;       // 602
  WORD wBlackTreatment;      // 604
  WORD wReservedFlag606;
  WORD wReservedFlag608;
  WORD wHalftone;             // 610
  WORD wColorManagement;      // 612
  WORD wColorAdjust;          // 614
  WORD wColorMatchingChoice;  // 616
  WORD wUserColorKind;        // 618
  WORD wUserColorId;          // 620
  SHORT sColorBrightness;     // 622
  SHORT sColorSaturation;     // 624
  WORD wLayoutOptionFlag;     // 626
  WORD wReservedFlag628;
  WORD wJobType;       // 630
  SHORT sOutputBin;    // 632
  WORD wDeviceOption;  // 634
  SHORT sUiQuality;    // 636
  WORD wSourceOption;  // 638
  WORD wColorMode;     // 640
  BYTE reserved642[2];
  DWORD dwJobPin;           // 644
  WCHAR szJobUserName[40];  // 648
  DWORD dwJobTypeOption;    // 728
  WORD wRopMultiColor;      // 732
  WORD wBlackFinish;        // 734
  DWORD adwOverlayIds[4];   // 736
  WORD wOverlayMode;        // 752
  WORD wReservedFlag754;
  WORD wCollate;           // 756
  WORD wColorProcessMode;  // 758
  WORD wImageThinOut;      // 760
  WORD wJobFlags;          // 762
  WORD wColorFlags;        // 764
  WORD wReservedNumber766;
  WORD wOverprint;  // 768
  BYTE reserved770[2];
  DWORD dwStapleChoice;  // 772
  BYTE reserved776[12];
  WORD wCoverPrint;   // 788
  WORD wCoverSource;  // 790
  WORD wCoverThick;   // 792
  WORD wModelDefault794;
  WORD wModelDefault796;
  WORD wMpfManual;               // 798
  WORD wEnvDocContents;          // 800
  WORD wEnvButtonEnable;         // 802
  WORD wEnvWarningDisplay;       // 804
  WORD awFreeThresholds[6];      // 806
  SHORT sSavedSettingIndex;      // 818
  WCHAR szSavedSettingName[32];  // 820
  WORD wSavedSettingCount;       // 884
  WORD wSavedSettingPaperInfo;   // 886
  BYTE abColorTableA[256];       // 888
  WORD wColorTableALength;       // 1144
  BYTE abColorTableB[256];       // 1146
  WORD wColorTableBLength;       // 1402
  WORD wFeedFlags;               // 1404
  BYTE reserved1406[8];
  WORD wColorDensity;          // 1414
  WORD wLumakrom;              // 1416
  WORD wSkipBlankPages;        // 1418
  WORD wWatermarkStyle;        // 1420
  WORD wDispType;              // 1422
  WORD wIgnoreVqt;             // 1424
  WORD wMonoSetupDialog;       // 1426
  WORD wColorModeCopy;         // 1428
  SHORT sResolution;           // 1430
  DWORD dwPublicFields;        // 1432
  WORD wManualDuplex;          // 1436
  SHORT sScaling;              // 1438
  DWORD dwJobIdStamp;          // 1440
  DWORD dwTrueBlackTonerSave;  // 1444
  WORD wOffsetX;               // 1448
  WORD wOffsetY;               // 1450
  BYTE reserved1452[8];
};

#define BRNT_PIN(field, offset) static_assert(offsetof(PrivateDevmode, field) == (offset), #field)
BRNT_PIN(dwSize, 0);
BRNT_PIN(dwSignature, 4);
BRNT_PIN(dwVersion, 8);
BRNT_PIN(dwReservedPercent1, 12);
BRNT_PIN(dwReservedPercent2, 16);
BRNT_PIN(dwLayoutType, 20);
BRNT_PIN(dwPagesPerSheet, 24);
BRNT_PIN(dwPagesAcross, 28);
BRNT_PIN(dwPagesDown, 32);
BRNT_PIN(dwPageOrder, 36);
BRNT_PIN(dwPageBorder, 40);
BRNT_PIN(dwPagesPerSheetChoice, 44);
BRNT_PIN(dwReserved48, 48);
BRNT_PIN(lBookletSignature, 52);
BRNT_PIN(dwBookletFlags, 56);
BRNT_PIN(dwReserved60, 60);
BRNT_PIN(dwReserved64, 64);
BRNT_PIN(lFitPaperId, 68);
BRNT_PIN(dwFitFlags, 72);
BRNT_PIN(wFitPaperWidth, 76);
BRNT_PIN(wFitPaperLength, 78);
BRNT_PIN(reserved80, 80);
BRNT_PIN(lPosterPages, 88);
BRNT_PIN(lPosterAcross, 92);
BRNT_PIN(lPosterDown, 96);
BRNT_PIN(dwPosterFlags, 100);
BRNT_PIN(crCropMarkColor, 104);
BRNT_PIN(lOverlapMargin, 108);
BRNT_PIN(dwPosterChoice, 112);
BRNT_PIN(dwReserved116, 116);
BRNT_PIN(reserved120, 120);
BRNT_PIN(dwReservedFlag200, 200);
BRNT_PIN(reserved204, 204);
BRNT_PIN(wMonoDithering, 220);
BRNT_PIN(wHbrMode, 222);
BRNT_PIN(sGreyBrightness, 224);
BRNT_PIN(sGreyContrast, 226);
BRNT_PIN(wReserved228, 228);
BRNT_PIN(wReservedChoice230, 230);
BRNT_PIN(wGreyFlags, 232);
BRNT_PIN(wCustomShortEdge, 234);
BRNT_PIN(wCustomLongEdge, 236);
BRNT_PIN(wUserDefPaper, 238);
BRNT_PIN(wPaperKind, 240);
BRNT_PIN(bMediaType, 242);
BRNT_PIN(bReserved243, 243);
BRNT_PIN(sDarkness, 244);
BRNT_PIN(wTonerSave, 246);
BRNT_PIN(wAutoTray, 248);
BRNT_PIN(wWatermarkFlags, 250);
BRNT_PIN(szWatermarkId, 252);
BRNT_PIN(szWatermarkText, 292);
BRNT_PIN(szWatermarkFace, 420);
BRNT_PIN(wWatermarkSize, 484);
BRNT_PIN(sWatermarkAngle, 486);
BRNT_PIN(crWatermarkColor, 488);
BRNT_PIN(wWatermarkAdjustX, 492);
BRNT_PIN(wWatermarkAdjustY, 494);
BRNT_PIN(dwWatermarkWeight, 496);
BRNT_PIN(bWatermarkItalic, 500);
BRNT_PIN(bWatermarkCharSet, 501);
BRNT_PIN(wWatermarkPosition, 502);
BRNT_PIN(wWatermarkFrame, 504);
BRNT_PIN(wLandscapeDirection, 506);
BRNT_PIN(wLandscapeDirectionByKind, 508);
BRNT_PIN(wPortraitDirection, 510);
BRNT_PIN(wPrintMode, 512);
BRNT_PIN(wPrintModeCompanion, 514);
BRNT_PIN(wFontSubstitution, 516);
BRNT_PIN(szModelName, 518);
BRNT_PIN(reserved582, 582);
BRNT_PIN(wReserved588, 588);
BRNT_PIN(wBindingEdge, 590);
BRNT_PIN(wBindingEdgeNup, 592);
BRNT_PIN(wBindingEdgeBooklet, 594);
BRNT_PIN(wGutter, 596);
BRNT_PIN(wGutterNup, 598);
BRNT_PIN(wGutterBooklet, 600);
BRNT_PIN(wColorPrinting, 602);
BRNT_PIN(wBlackTreatment, 604);
BRNT_PIN(wReservedFlag606, 606);
BRNT_PIN(wReservedFlag608, 608);
BRNT_PIN(wHalftone, 610);
BRNT_PIN(wColorManagement, 612);
BRNT_PIN(wColorAdjust, 614);
BRNT_PIN(wColorMatchingChoice, 616);
BRNT_PIN(wUserColorKind, 618);
BRNT_PIN(wUserColorId, 620);
BRNT_PIN(sColorBrightness, 622);
BRNT_PIN(sColorSaturation, 624);
BRNT_PIN(wLayoutOptionFlag, 626);
BRNT_PIN(wReservedFlag628, 628);
BRNT_PIN(wJobType, 630);
BRNT_PIN(sOutputBin, 632);
BRNT_PIN(wDeviceOption, 634);
BRNT_PIN(sUiQuality, 636);
BRNT_PIN(wSourceOption, 638);
BRNT_PIN(wColorMode, 640);
BRNT_PIN(reserved642, 642);
BRNT_PIN(dwJobPin, 644);
BRNT_PIN(szJobUserName, 648);
BRNT_PIN(dwJobTypeOption, 728);
BRNT_PIN(wRopMultiColor, 732);
BRNT_PIN(wBlackFinish, 734);
BRNT_PIN(adwOverlayIds, 736);
BRNT_PIN(wOverlayMode, 752);
BRNT_PIN(wReservedFlag754, 754);
BRNT_PIN(wCollate, 756);
BRNT_PIN(wColorProcessMode, 758);
BRNT_PIN(wImageThinOut, 760);
BRNT_PIN(wJobFlags, 762);
BRNT_PIN(wColorFlags, 764);
BRNT_PIN(wReservedNumber766, 766);
BRNT_PIN(wOverprint, 768);
BRNT_PIN(reserved770, 770);
BRNT_PIN(dwStapleChoice, 772);
BRNT_PIN(reserved776, 776);
BRNT_PIN(wCoverPrint, 788);
BRNT_PIN(wCoverSource, 790);
BRNT_PIN(wCoverThick, 792);
BRNT_PIN(wModelDefault794, 794);
BRNT_PIN(wModelDefault796, 796);
BRNT_PIN(wMpfManual, 798);
BRNT_PIN(wEnvDocContents, 800);
BRNT_PIN(wEnvButtonEnable, 802);
BRNT_PIN(wEnvWarningDisplay, 804);
BRNT_PIN(awFreeThresholds, 806);
BRNT_PIN(sSavedSettingIndex, 818);
BRNT_PIN(szSavedSettingName, 820);
BRNT_PIN(wSavedSettingCount, 884);
BRNT_PIN(wSavedSettingPaperInfo, 886);
BRNT_PIN(abColorTableA, 888);
BRNT_PIN(wColorTableALength, 1144);
BRNT_PIN(abColorTableB, 1146);
BRNT_PIN(wColorTableBLength, 1402);
BRNT_PIN(wFeedFlags, 1404);
BRNT_PIN(reserved1406, 1406);
BRNT_PIN(wColorDensity, 1414);
BRNT_PIN(wLumakrom, 1416);
BRNT_PIN(wSkipBlankPages, 1418);
BRNT_PIN(wWatermarkStyle, 1420);
BRNT_PIN(wDispType, 1422);
BRNT_PIN(wIgnoreVqt, 1424);
BRNT_PIN(wMonoSetupDialog, 1426);
BRNT_PIN(wColorModeCopy, 1428);
BRNT_PIN(sResolution, 1430);
BRNT_PIN(dwPublicFields, 1432);
BRNT_PIN(wManualDuplex, 1436);
BRNT_PIN(sScaling, 1438);
BRNT_PIN(dwJobIdStamp, 1440);
BRNT_PIN(dwTrueBlackTonerSave, 1444);
BRNT_PIN(wOffsetX, 1448);
BRNT_PIN(wOffsetY, 1450);
BRNT_PIN(reserved1452, 1452);
#undef BRNT_PIN
static_assert(sizeof(PrivateDevmode) == kPrivateDevmodeSize);
static_assert(std::is_trivially_copyable_v<PrivateDevmode>);

// Pages-per-sheet choice (offset 44) and the grid it stands for.
struct PagesPerSheetLayout {
  DWORD pages;
  DWORD across;
  DWORD down;
};
inline constexpr PagesPerSheetLayout kPagesPerSheetLayouts[] = {
    {1, 1, 1}, {2, 1, 2}, {4, 2, 2}, {6, 2, 3}, {8, 2, 4}, {9, 3, 3}, {16, 4, 4},
};

// What validation enforces, row by row: a value outside [min, max] becomes
// `replacement`; a value with any bit of `invalidBits` becomes
// `replacement` (or is masked with `keepBits` when that is non-zero).
struct PrivateDevmodeRange {
  WORD offset;
  BYTE width;  // bytes: 2 or 4
  bool isSigned;
  LONG min;
  LONG max;
  LONG replacement;
};
struct PrivateDevmodeBits {
  WORD offset;
  BYTE width;
  DWORD invalidBits;
  DWORD replacement;
  DWORD keepBits;
};

inline constexpr PrivateDevmodeRange kPrivateDevmodeRanges[] = {
    {12, 4, false, 0, 100, 0},  {16, 4, false, 0, 100, 0},  {20, 4, false, 0, 2, 0},      {40, 4, false, 0, 5, 1},
    {44, 4, false, 0, 6, 0},    {92, 4, true, 0, 4, 2},     {96, 4, true, 0, 4, 2},       {108, 4, true, 0, 200, 0},
    {112, 4, false, 0, 3, 0},   {200, 4, false, 0, 1, 0},   {222, 2, false, 0, 4, 0},     {224, 2, true, -50, 50, 0},
    {226, 2, true, -50, 50, 0}, {230, 2, false, 0, 4, 1},   {506, 2, false, 0, 1, 1},     {510, 2, false, 0, 1, 0},
    {512, 2, false, 0, 1, 1},   {596, 2, false, 0, 300, 0}, {598, 2, false, 0, 300, 0},   {600, 2, false, 0, 300, 0},
    {602, 2, false, 0, 1, 1},   {604, 2, false, 0, 1, 1},   {606, 2, false, 0, 1, 0},     {608, 2, false, 0, 1, 1},
    {610, 2, false, 0, 2, 0},   {612, 2, false, 0, 1, 0},   {614, 2, false, 0, 3, 0},     {616, 2, false, 0, 4, 0},
    {618, 2, false, 0, 1, 0},   {620, 2, false, 0, 100, 0}, {622, 2, true, -100, 100, 0}, {624, 2, true, -100, 100, 0},
    {626, 2, false, 0, 1, 0},   {628, 2, false, 0, 1, 0},   {630, 2, false, 0, 2, 0},     {640, 2, false, 0, 3, 3},
    {752, 2, false, 0, 2, 0},   {754, 2, false, 0, 1, 1},   {758, 2, false, 0, 3, 0},     {760, 2, false, 33, 100, 100},
    {766, 2, false, 0, 999, 2}, {1414, 2, false, 0, 1, 0},  {1416, 2, false, 0, 1, 0},    {1418, 2, false, 0, 1, 0},
    {1426, 2, false, 0, 1, 0},  {1436, 2, false, 0, 1, 0},  {1438, 2, true, 25, 400, 0},  {1444, 4, false, 0, 1, 0},
};
// Scaling (offset 1438) is clamped rather than replaced: below 25 gives 25,
// above 400 gives 400; its row above gives the bounds only.
inline constexpr WORD kScalingOffset = 1438;

inline constexpr PrivateDevmodeBits kPrivateDevmodeBits[] = {
    {36, 4, 0xFFF0FFF0, 0x00020001, 0},
    {56, 4, 0x7FFFFFC8, 0, 0},
    {72, 4, 0xFFFFFFEC, 0, 0},
    {100, 4, 0x7FFFFFF0, 0x8000000F, 0},
    {634, 2, 0xFFD4, 0, 0x2B},
    {762, 2, 0x7304, 0x8018, 0},
    {768, 2, 0xFFFC, 0, 0},
    {772, 4, 0xFCCCFFFE, 0, 0},
};
