// The records built from a printer model's data files. They are written byte
// for byte into the binary cache files and, for the printer information and
// the user defaults, into the saved-settings files, so every size and offset
// below is a file format and is pinned at compile time.
#pragma once

#include <win/types.h>

#include <bit>
#include <cstddef>

static_assert(std::endian::native == std::endian::little, "the records are stored little-endian");

inline constexpr int kModelNameLength = 64;  // 63 characters and the terminator
// Paths and text values read from the model data files.
inline constexpr DWORD kModelPathLength = 260;
inline constexpr DWORD kModelTextLength = 1024;
inline constexpr int kPaperListCapacity = 64;
inline constexpr int kShortListCapacity = 32;
inline constexpr int kQualitySlots = 4;
inline constexpr int kCommonPaperRows = 64;
inline constexpr int kSubstTableRows = 32;
inline constexpr int kMediaTypeRowCapacity = 32;
inline constexpr int kUserSizeLimitSets = 6;
inline constexpr int kPrintableCodeLength = 8;

// A paper list: indexes of `CommonPaperTable` rows.
struct PaperList {
  DWORD index[kPaperListCapacity];
  WORD count;
  WORD reserved1;
  DWORD order;     // position of the default paper
  WORD companion;  // carried with the list, never read from a key
  WORD reserved2;
};
static_assert(sizeof(PaperList) == 268);

// A source, paper-type or media list.
struct ShortList {
  DWORD index[kShortListCapacity];
  WORD count;
  WORD reserved1;
  DWORD order;
  DWORD reserved2;
};
static_assert(sizeof(ShortList) == 140);

// Bits of `CapabilityFlags`.
enum : DWORD {
  kCapTrue1200 = 0x1,
  kCapResidentFont = 0x2,
  kCapPaperListFixed = 0x4,  // the paper list does not follow the user's locale
  kCapA3Printer = 0x8,
  kCapDuplex = 0x20,
  kCapHeiseFont = 0x80,
  kCapCollate = 0x400,
  kCapFontSubstitution = 0x800,
  kCapDuplexOption = 0x1000,
  kCapFast600 = 0x2000,
  kCapOnlyFast600 = 0x4000,
  kCapMonochrome = 0x8000,
  kCapMKK = 0x20000,
  kCapGL2 = 0x40000,
  kCapTonerSave3 = 0x80000,
  kCapMediaCheckMPT = 0x100000,
  kCapFinisher = 0x200000,
  kCapWideUserDefinePaper = 0x800000,
  kCapMPTDuplex = 0x1000000,
  kCapOptionTray = 0x4000000,
  kCapOperationPanel = 0x8000000,
  kCapFastMonoPrint = 0x10000000,
  kCapOfficeDocument = 0x20000000,
  kCapPermanentOverlay = 0x40000000,
  kCapMptIsManual = 0x80000000,
};
inline constexpr DWORD kBuiltinCapabilityFlags = 0x806;
// Bit 15 of the finisher type: set at run time when the finisher is installed.
inline constexpr WORD kFinisherInstalled = 0x8000;

// Section PRINTERINFO of the model data files.
struct PrinterInfoRecord {
  WORD wInfoType;                       // 0
  WCHAR szModelName[kModelNameLength];  // 2
  BYTE reserved130[2];
  DWORD dwCapabilityFlags;  // 132
  DWORD dwLogoBmpId;        // 136
  PaperList paper;          // 140: the list in use (localised)
  PaperList paperInch;      // 408
  PaperList paperMm;        // 676
  BYTE reserved944[8];
  ShortList source;     // 952
  ShortList paperType;  // 1092
  ShortList media;      // 1232
  BYTE reserved1372[516];
  DWORD dwDefAvlMemory;  // 1888
  WORD wPPM;             // 1892
  WORD wModelID;         // 1894
  WORD wFinisherType;    // 1896: a FinisherMask
  BYTE reserved1898[64];
  SHORT sQuality[kQualitySlots];  // 1962: QualityTable row per slot, -1 unused
  BYTE reserved1970[6];
  SHORT sTimeOut[kQualitySlots];  // 1976
};

inline constexpr WORD kSavedColorModeMark = 0x8000;

// The model's user defaults: every UD key of the model data files.
struct ModelDefaults {
  WCHAR szModelName[kModelNameLength];  // 0
  BYTE reserved128[128];
  DWORD UDfitpage;              // 256
  DWORD dwDefaultPaperId;       // 260
  WORD wCustomWidth;            // 264, 0.1 mm
  WORD wCustomHeight;           // 266
  WORD UDCoverPrint;            // 268
  WORD UDSource_Cover;          // 270
  WORD wCoverSourceId;          // 272
  WORD UDCoverPrintThick;       // 274
  WORD UDDriverSetting_Pinfof;  // 276
  WORD UDOrientation;           // 278
  WORD UDPortDirect;            // 280
  WORD UDLandDirect;            // 282
  WORD UDLongEdge;              // 284
  WORD UDCopies;                // 286
  WORD UDwJobType;              // 288
  WORD UDfCollate;              // 290
  DWORD UDdwJobTypeOption;      // 292
  WORD UDSouceOption;           // 296
  WORD UDautotray;              // 298
  WORD UDsizechk;               // 300
  WORD UDMPTsizechk;            // 302
  WORD UDDuplex;                // 304
  WORD UDHdd;                   // 306
  WORD UDJobSpool;              // 308
  WORD UDFinisher;              // 310
  WORD wNoKey312;
  WORD wNoKey314;
  DWORD UDdwFinishingMode;   // 316
  DWORD UDmultipage;         // 320
  DWORD UDdwPageBorder;      // 324
  DWORD UDmultiPort;         // 328
  DWORD UDmultiLand;         // 332
  LONG UDdwSignature;        // 336
  DWORD UD2UP;               // 340
  DWORD UDRightToLeft;       // 344
  DWORD UDEnlarge;           // 348
  DWORD UDRegistMarks;       // 352
  DWORD UDdwRegistColor;     // 356
  DWORD UDOverlap;           // 360
  DWORD UDOverlapWidth;      // 364
  DWORD UDCstmX;             // 368
  DWORD UDCstmY;             // 372
  DWORD UDDirectionPort;     // 376
  DWORD UDDirectionAuto;     // 380
  WORD UDdmScale;            // 384
  WORD UDBandArea_Nup;       // 386
  WORD UDBandArea_BookLet;   // 388
  WORD UDBandWidth_Nup;      // 390
  WORD UDBandWidth_BookLet;  // 392
  WORD UDOutputBin;          // 394
  DWORD dwNoKey396;
  WORD UDColorProcessMode;    // 400
  WORD UDdmDuplex;            // 402
  WORD UDcolormode;           // 404
  WORD UDhalftone;            // 406
  WORD UDcoloradjust;         // 408
  WORD UDcoloradjustOpt;      // 410
  WORD UDfOverPrint;          // 412
  WORD UDBlackFinish;         // 414
  WORD UDfColor;              // 416
  SHORT UDPrintQuality;       // 418
  WORD UDImageThinOut;        // 420
  WORD UDfDriverExpand;       // 422
  WORD UDRop_MultiColor;      // 424
  WORD UDAlMatte;             // 426
  WORD UDGraphicsBlackCMYK;   // 428
  WORD UDSpoolEMF;            // 430: stored inverted
  WORD UDTIFF;                // 432
  WORD UDAdjLine;             // 434
  WORD UDAP_Collate;          // 436
  WORD UDBlackLetter;         // 438
  WORD UDOffsetX;             // 440
  WORD UDOffsetY;             // 442
  WORD UDOUTorBIT;            // 444
  WORD wWatermarkFlags;       // 446
  WCHAR szWatermarkId[20];    // 448
  WORD UDwFontSize;           // 488
  WORD UDwAngle;              // 490
  WCHAR szWatermarkFace[32];  // 492
  DWORD UDlfWeight;           // 556
  BYTE UDlfItalic;            // 560
  BYTE reserved561[3];
  DWORD UDdwColor;  // 564
  WORD wNoKey568;
  BYTE reserved570[2];
  DWORD UDxOffset;           // 572
  DWORD UDyOffset;           // 576
  WORD UDBasePos;            // 580
  WORD UDTrim;               // 582
  WORD UDWM_XOffset;         // 584
  WORD UDWM_YOffset;         // 586
  WORD UDDocContents;        // 588
  WORD UDEnvWarningDlg;      // 590
  WORD UDFreeHdd_General32;  // 592
  WORD UDFreeMem_General32;  // 594
  WORD UDFreeGdi_General32;  // 596
  WORD UDFreeHdd_DTP32;      // 598
  WORD UDFreeMem_DTP32;      // 600
  WORD UDFreeGdi_DTP32;      // 602
  WORD UDEnableEnv;          // 604
  BYTE reserved606[2];
  DWORD dwNoKey608;
  WORD UDTonerSave;  // 612
  WORD wNoKey614[4];
  WORD UDMPFisManual;  // 622
  // A saved set's own colour mode (kSavedColorModeMark | mode): the
  // colour-mode word alone can bring back modes 0 and 3 only. Zero in the
  // model's defaults and in sets saved without it.
  WORD wSavedColorMode;  // 624
  BYTE reserved626[1742];
  WORD UDMaintenanceCycle;  // 2368
  WORD UDDizaling;          // 2370
  WORD UDPrintMode;         // 2372
  WORD UDExpand;            // 2374
  WORD UDfBanding;          // 2376
  WORD UDfHbrMode;          // 2378
  WORD UDfPaperKind;        // 2380
  WORD UDfUserDefPaper;     // 2382
  SHORT UDPrDensity;        // 2384
  WORD UDIntraySize;        // 2386
  WORD UDScaleField;        // 2388
  WORD UDColorDensity;      // 2390
  WORD UDLumakrom;          // 2392
  WORD UDBlankPaper_Skip;   // 2394
  WORD UDJobInfo;           // 2396
  WORD UDDispType;          // 2398
  WORD UDIgnoreVQT;         // 2400
  WORD UDMonoStupDlg;       // 2402
  SHORT UDUiQuality;        // 2404
  WORD UDICMMethod;         // 2406
  WORD UDICMIntent;         // 2408
  WORD UDManualDuplex;      // 2410
  WORD UDHideDuplex;        // 2412
  BYTE reserved2414[2];
  DWORD UDTrueBk_TonerSave;  // 2416
};

// One font substitution of section SUBSTTABLE.
struct SubstTableRow {
  WCHAR szFont[kModelNameLength];
  WCHAR szSubstitute[kModelNameLength];
  WORD wValue;
};

// Custom-size limits: maximum width and height in 0.1 mm, the same in
// 300-dpi dots, minimum width and height in 0.1 mm, the same in dots.
struct UserSizeLimits {
  WORD maxWidth;
  WORD maxHeight;
  WORD maxWidthDots;
  WORD maxHeightDots;
  WORD minWidth;
  WORD minHeight;
  WORD minWidthDots;
  WORD minHeightDots;
};

// The six limit sets in the order of the record.
enum UserSizeLimitSet : int {
  kDPIChangePortrait,
  kDPIChangeLandscape,
  kFreeSizePortrait,
  kFreeSizeLandscape,
  kFinisherSizePortrait,
  kFinisherSizeLandscape,
};

struct MediaTypeRow {
  WORD wMediaId;
  WORD wStringId;
  DWORD dwSourceMask;  // a PaperSourceMask
  WORD wExtra;
  WORD wZero;
  BYTE reserved[8];
};

// One model of the cache.
struct ModelRecord {
  DWORD dwValid;         // 0
  WORD wVerPaperFile;    // 4: Ver of InitDataFile2
  WORD wVerUserFile;     // 6: Ver of InitDataFile3
  WORD wVerDefaultFile;  // 8
  WORD wVerCustomFile;   // 10
  WORD reserved12[2];
  PrinterInfoRecord info;                     // 16
  ModelDefaults defaults;                     // 2000
  SubstTableRow subst[kSubstTableRows];       // 4420
  WORD wSubstCount;                           // 12676
  UserSizeLimits limits[kUserSizeLimitSets];  // 12678
  BYTE reserved12774[2];
  DWORD dwSourceMask[kCommonPaperRows];       // 12776: per CommonPaperTable row
  WORD wPaperTypeFlags[kCommonPaperRows];     // 13032
  MediaTypeRow media[kMediaTypeRowCapacity];  // 13160
  WORD wMediaCount;                           // 13800
  BYTE reserved13802[6];
  PrinterInfoRecord savedInfo;  // 13808: image of the selected saved settings
  ModelDefaults savedDefaults;  // 15792
  BYTE reserved18212[4];
};

// A paper's printable record: four values, a byte count and a code.
struct PrintableRecord {
  WORD value[4];
  WORD codeLength;
  BYTE code[kPrintableCodeLength];
};

// One row of section AllPaper of the common paper file.
struct CommonPaperRow {
  WORD wPaperId;                   // 0: DEVMODE paper number; 256 and above the maker's own
  WORD wShortNameId;               // 2
  WCHAR szName[kModelNameLength];  // 4: "%d" marks where a size goes
  WORD wLongNameId;                // 132
  WORD wValue3;                    // 134
  DWORD dwValue4;                  // 136
  WORD wWidthDots;                 // 140, 300 dpi
  WORD wHeightDots;                // 142
  PrintableRecord portrait;        // 144
  PrintableRecord landscape;       // 162
  WORD wWidthMm;                   // 180, 0.1 mm, 0 = none
  WORD wHeightMm;                  // 182
};

// The process-wide paper table. The count lives in memory only; it is 64
// until section AllPaper has been read in the process.
struct CommonPaperTable {
  CommonPaperRow rows[kCommonPaperRows];
  WORD count;
};

#define BRNT_MODEL_PIN(type, field, offset) static_assert(offsetof(type, field) == (offset), #type "." #field)

static_assert(sizeof(PrinterInfoRecord) == 1984);
BRNT_MODEL_PIN(PrinterInfoRecord, szModelName, 2);
BRNT_MODEL_PIN(PrinterInfoRecord, dwCapabilityFlags, 132);
BRNT_MODEL_PIN(PrinterInfoRecord, dwLogoBmpId, 136);
BRNT_MODEL_PIN(PrinterInfoRecord, paper, 140);
BRNT_MODEL_PIN(PrinterInfoRecord, paper.count, 396);
BRNT_MODEL_PIN(PrinterInfoRecord, paper.order, 400);
BRNT_MODEL_PIN(PrinterInfoRecord, paper.companion, 404);
BRNT_MODEL_PIN(PrinterInfoRecord, paperInch, 408);
BRNT_MODEL_PIN(PrinterInfoRecord, paperInch.count, 664);
BRNT_MODEL_PIN(PrinterInfoRecord, paperInch.order, 668);
BRNT_MODEL_PIN(PrinterInfoRecord, paperInch.companion, 672);
BRNT_MODEL_PIN(PrinterInfoRecord, paperMm, 676);
BRNT_MODEL_PIN(PrinterInfoRecord, paperMm.count, 932);
BRNT_MODEL_PIN(PrinterInfoRecord, paperMm.order, 936);
BRNT_MODEL_PIN(PrinterInfoRecord, paperMm.companion, 940);
BRNT_MODEL_PIN(PrinterInfoRecord, source, 952);
BRNT_MODEL_PIN(PrinterInfoRecord, source.count, 1080);
BRNT_MODEL_PIN(PrinterInfoRecord, source.order, 1084);
BRNT_MODEL_PIN(PrinterInfoRecord, paperType, 1092);
BRNT_MODEL_PIN(PrinterInfoRecord, paperType.count, 1220);
BRNT_MODEL_PIN(PrinterInfoRecord, paperType.order, 1224);
BRNT_MODEL_PIN(PrinterInfoRecord, media, 1232);
BRNT_MODEL_PIN(PrinterInfoRecord, media.count, 1360);
BRNT_MODEL_PIN(PrinterInfoRecord, media.order, 1364);
BRNT_MODEL_PIN(PrinterInfoRecord, dwDefAvlMemory, 1888);
BRNT_MODEL_PIN(PrinterInfoRecord, wPPM, 1892);
BRNT_MODEL_PIN(PrinterInfoRecord, wModelID, 1894);
BRNT_MODEL_PIN(PrinterInfoRecord, wFinisherType, 1896);
BRNT_MODEL_PIN(PrinterInfoRecord, sQuality, 1962);
BRNT_MODEL_PIN(PrinterInfoRecord, sTimeOut, 1976);

static_assert(sizeof(ModelDefaults) == 2420);
BRNT_MODEL_PIN(ModelDefaults, UDfitpage, 256);
BRNT_MODEL_PIN(ModelDefaults, dwDefaultPaperId, 260);
BRNT_MODEL_PIN(ModelDefaults, wCustomWidth, 264);
BRNT_MODEL_PIN(ModelDefaults, UDSource_Cover, 270);
BRNT_MODEL_PIN(ModelDefaults, wCoverSourceId, 272);
BRNT_MODEL_PIN(ModelDefaults, UDOrientation, 278);
BRNT_MODEL_PIN(ModelDefaults, UDwJobType, 288);
BRNT_MODEL_PIN(ModelDefaults, UDdwJobTypeOption, 292);
BRNT_MODEL_PIN(ModelDefaults, UDFinisher, 310);
BRNT_MODEL_PIN(ModelDefaults, wNoKey312, 312);
BRNT_MODEL_PIN(ModelDefaults, UDdwFinishingMode, 316);
BRNT_MODEL_PIN(ModelDefaults, UDdwSignature, 336);
BRNT_MODEL_PIN(ModelDefaults, UDdwRegistColor, 356);
BRNT_MODEL_PIN(ModelDefaults, UDDirectionAuto, 380);
BRNT_MODEL_PIN(ModelDefaults, UDdmScale, 384);
BRNT_MODEL_PIN(ModelDefaults, UDOutputBin, 394);
BRNT_MODEL_PIN(ModelDefaults, dwNoKey396, 396);
BRNT_MODEL_PIN(ModelDefaults, UDColorProcessMode, 400);
BRNT_MODEL_PIN(ModelDefaults, UDPrintQuality, 418);
BRNT_MODEL_PIN(ModelDefaults, UDSpoolEMF, 430);
BRNT_MODEL_PIN(ModelDefaults, UDOUTorBIT, 444);
BRNT_MODEL_PIN(ModelDefaults, wWatermarkFlags, 446);
BRNT_MODEL_PIN(ModelDefaults, szWatermarkId, 448);
BRNT_MODEL_PIN(ModelDefaults, UDwFontSize, 488);
BRNT_MODEL_PIN(ModelDefaults, szWatermarkFace, 492);
BRNT_MODEL_PIN(ModelDefaults, UDlfWeight, 556);
BRNT_MODEL_PIN(ModelDefaults, UDlfItalic, 560);
BRNT_MODEL_PIN(ModelDefaults, UDdwColor, 564);
BRNT_MODEL_PIN(ModelDefaults, wNoKey568, 568);
BRNT_MODEL_PIN(ModelDefaults, UDxOffset, 572);
BRNT_MODEL_PIN(ModelDefaults, UDBasePos, 580);
BRNT_MODEL_PIN(ModelDefaults, wSavedColorMode, 624);
BRNT_MODEL_PIN(ModelDefaults, UDEnableEnv, 604);
BRNT_MODEL_PIN(ModelDefaults, dwNoKey608, 608);
BRNT_MODEL_PIN(ModelDefaults, UDTonerSave, 612);
BRNT_MODEL_PIN(ModelDefaults, wNoKey614, 614);
BRNT_MODEL_PIN(ModelDefaults, UDMPFisManual, 622);
BRNT_MODEL_PIN(ModelDefaults, UDMaintenanceCycle, 2368);
BRNT_MODEL_PIN(ModelDefaults, UDPrDensity, 2384);
BRNT_MODEL_PIN(ModelDefaults, UDUiQuality, 2404);
BRNT_MODEL_PIN(ModelDefaults, UDHideDuplex, 2412);
BRNT_MODEL_PIN(ModelDefaults, UDTrueBk_TonerSave, 2416);

static_assert(sizeof(SubstTableRow) == 258);
static_assert(sizeof(UserSizeLimits) == 16);
static_assert(sizeof(MediaTypeRow) == 20);
BRNT_MODEL_PIN(MediaTypeRow, dwSourceMask, 4);
BRNT_MODEL_PIN(MediaTypeRow, wExtra, 8);

static_assert(sizeof(ModelRecord) == 18216);
BRNT_MODEL_PIN(ModelRecord, wVerPaperFile, 4);
BRNT_MODEL_PIN(ModelRecord, wVerCustomFile, 10);
BRNT_MODEL_PIN(ModelRecord, info, 16);
BRNT_MODEL_PIN(ModelRecord, defaults, 2000);
BRNT_MODEL_PIN(ModelRecord, subst, 4420);
BRNT_MODEL_PIN(ModelRecord, wSubstCount, 12676);
BRNT_MODEL_PIN(ModelRecord, limits, 12678);
BRNT_MODEL_PIN(ModelRecord, dwSourceMask, 12776);
BRNT_MODEL_PIN(ModelRecord, wPaperTypeFlags, 13032);
BRNT_MODEL_PIN(ModelRecord, media, 13160);
BRNT_MODEL_PIN(ModelRecord, wMediaCount, 13800);
BRNT_MODEL_PIN(ModelRecord, savedInfo, 13808);
BRNT_MODEL_PIN(ModelRecord, savedDefaults, 15792);

static_assert(sizeof(PrintableRecord) == 18);
static_assert(sizeof(CommonPaperRow) == 184);
BRNT_MODEL_PIN(CommonPaperRow, szName, 4);
BRNT_MODEL_PIN(CommonPaperRow, wLongNameId, 132);
BRNT_MODEL_PIN(CommonPaperRow, wValue3, 134);
BRNT_MODEL_PIN(CommonPaperRow, dwValue4, 136);
BRNT_MODEL_PIN(CommonPaperRow, wWidthDots, 140);
BRNT_MODEL_PIN(CommonPaperRow, portrait, 144);
BRNT_MODEL_PIN(CommonPaperRow, portrait.codeLength, 152);
BRNT_MODEL_PIN(CommonPaperRow, portrait.code, 154);
BRNT_MODEL_PIN(CommonPaperRow, landscape, 162);
BRNT_MODEL_PIN(CommonPaperRow, wWidthMm, 180);
BRNT_MODEL_PIN(CommonPaperRow, wHeightMm, 182);

#undef BRNT_MODEL_PIN
