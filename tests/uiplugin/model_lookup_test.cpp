// Lookups over loaded models: papers, sources, media, resolutions, user
// papers and the helpers beside them.
#include "localized_resources.h"
#include "model_cache.h"
#include "model_fixture.h"
#include "model_helpers.h"
#include "model_resolution.h"
#include "model_sources.h"
#include "model_userpaper.h"
#include "private_devmode.h"

#include <win/memory.h>
#include <win/nls.h>

#include <cstring>
#include <vector>

namespace {

using namespace model_test;

class ModelLookup : public ModelDataTest {
 protected:
  const PrinterInfoRecord* Sample() {
    LoadModelData(kSample, FALSE);
    return GetLocalizedPrinterInfo(kSample);
  }
  // A model with its own DefaultFile holding `printerInfo` and `resolution`.
  const PrinterInfoRecord* Model(const std::string& name, const std::string& printerInfo,
                                 const std::string& resolution = "") {
    std::string file = "T" + std::to_string(++files_) + ".DAT";
    WriteDriverFile(file, "[PRINTERINFO]\n" + printerInfo + "\n[RESOLUTION]\n" + resolution + "\n");
    AddModel(name, file, "");
    LoadModelData(W(name).c_str(), FALSE);
    return GetLocalizedPrinterInfo(W(name).c_str());
  }
  int files_ = 0;
};

TEST_F(ModelLookup, RecordsAreFoundByNameWithAsciiCaseFolding) {
  AddModel("Model a", "BRNTL01.DAT", "");
  AddModel("Model \xC3\xA4", "BRNTL01.DAT", "");  // UTF-8 in the file is read as two Windows-1252 letters
  LoadModelData(u"Model a", FALSE);
  LoadModelData(u"Model \u00C3\u00A4", FALSE);
  EXPECT_NE(FindModelRecord(u"MODEL A"), nullptr);
  EXPECT_NE(FindModelDefaults(u"model A"), nullptr);
  EXPECT_NE(FindModelRecord(u"model \u00C3\u00A4"), nullptr);
  EXPECT_EQ(FindModelRecord(u"MODEL \u00C3\u00C4"), nullptr);  // only a..z fold
  EXPECT_EQ(FindModelRecord(u""), nullptr);
  EXPECT_EQ(FindModelRecord(nullptr), nullptr);
  EXPECT_EQ(CompareNoCaseAscii(u"abc", u"ABC"), 0);
  EXPECT_NE(CompareNoCaseAscii(u"abc", u"ABCD"), 0);
}

TEST_F(ModelLookup, LocalizedInfoClearsTheInfoTypeBit) {
  LoadModelData(kSample, FALSE);
  EXPECT_EQ(GetLocalizedPrinterInfo(kSample)->wInfoType, 0);
  // The cache file keeps the value as the data file gives it.
  std::string file = brnt::testing::ReadHostFile(CacheFile("BRNTS01.cah"));
  EXPECT_EQ(file[4 + offsetof(ModelRecord, info)], 1);
  FreeModelDataCache();
  LoadModelData(kSample, FALSE);
  EXPECT_EQ(GetLocalizedPrinterInfo(kSample)->wInfoType, 0);
}

TEST_F(ModelLookup, PaperListFollowsTheLocaleUnlessFixed) {
  // A string library that says No to string 1818 lets the list follow the
  // locale: without one the list is fixed, so take the flag away instead.
  LoadModelData(kSample, FALSE);
  PrinterInfoRecord* info = &FindModelRecord(kSample)->info;
  info->dwCapabilityFlags &= ~kCapPaperListFixed;
  winplat::test::SetUserLocale(0x0409);
  EXPECT_EQ(GetPaperIdAt(GetLocalizedPrinterInfo(kSample), 0), 1);  // Letter first
  EXPECT_EQ(GetLocalizedPrinterInfo(kSample)->paper.count, 16);
  winplat::test::SetUserLocale(0x0407);
  EXPECT_EQ(GetPaperIdAt(GetLocalizedPrinterInfo(kSample), 0), 9);
  EXPECT_EQ(GetLocalizedPrinterInfo(kSample)->paper.count, 26);
}

// A reader keeps the record it was handed: a locale change publishes a
// relocalised copy instead of rewriting the list under the reader.
TEST_F(ModelLookup, ALocaleChangeLeavesAHeldRecordAlone) {
  LoadModelData(kSample, FALSE);
  FindModelRecord(kSample)->info.dwCapabilityFlags &= ~kCapPaperListFixed;
  winplat::test::SetUserLocale(0x0407);
  const PrinterInfoRecord* held = GetLocalizedPrinterInfo(kSample);
  ASSERT_EQ(GetPaperIdAt(held, 0), 9);
  const PaperList before = held->paper;
  winplat::test::SetUserLocale(0x0409);
  const PrinterInfoRecord* now = GetLocalizedPrinterInfo(kSample);
  EXPECT_EQ(GetPaperIdAt(now, 0), 1);
  EXPECT_EQ(now->paper.count, 16);
  EXPECT_EQ(std::memcmp(&held->paper, &before, sizeof before), 0) << "a published record was written in place";
  EXPECT_EQ(GetLocalizedPrinterInfo(kSample), now) << "nothing changed, nothing republished";
}

TEST_F(ModelLookup, Papers) {
  const PrinterInfoRecord* info = Sample();
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(GetPaperIdAt(info, info->paper.count), 0);
  EXPECT_EQ(GetPaperIdAt(info, info->paper.count - 1), 256);
  EXPECT_EQ(GetPaperIdAt(info, -1), 0);
  EXPECT_EQ(FindPaperIndex(info, 8), 19);
  EXPECT_EQ(FindPaperIndex(info, 0), -1);
  EXPECT_EQ(FindPaperIndex(info, 999), -2);

  WORD w = 0, h = 0;
  EXPECT_TRUE(GetPaperPhysicalSize(info, 0, &w, &h));
  EXPECT_EQ(std::vector<WORD>({w, h}), (std::vector<WORD>{2100, 2970}));
  EXPECT_TRUE(GetPaperPhysicalSize(info, 4, &w, &h));  // Letter: from its dots
  EXPECT_EQ(std::vector<WORD>({w, h}), (std::vector<WORD>{2159, 2794}));
  EXPECT_FALSE(GetPaperPhysicalSize(info, 26, &w, &h));

  DWORD size = 0;
  EXPECT_TRUE(GetPaperPrintableSize(info, 0, 1, &size));
  EXPECT_EQ(size, 2380u | (3407u << 16));
  EXPECT_TRUE(GetPaperPrintableSize(info, 0, 2, &size));
  EXPECT_EQ(size, 3407u | (2380u << 16));
  EXPECT_TRUE(GetPaperPrintableSize(info, 99, 1, &size));  // the default paper
  EXPECT_EQ(size, 2380u | (3407u << 16));

  EXPECT_EQ(GetPaperTypeFlags(info, -2), 1);                 // the row of paper 256
  EXPECT_EQ(GetPaperTypeFlags(info, 99), 256);               // the default paper, A4
  EXPECT_EQ(GetPaperSourceTypeMask(info, 10) & 0x100u, 0u);  // Chou 3

  struct Row {
    WORD asked;
    WORD answer;
  };
  const Row duplex[] = {{9, 9}, {73, 9}, {70, 9}, {5, 5}, {400, 256}, {256, 256}, {999, 256}, {118, 9}};
  for (const Row& r : duplex) {
    SCOPED_TRACE(r.asked);
    EXPECT_EQ(ValidateDuplexPaperId(info, r.asked), r.answer);
  }
}

TEST_F(ModelLookup, PaperDisplayNames) {
  const PrinterInfoRecord* info = Sample();
  WCHAR name[kPaperDisplayNameLength];
  EXPECT_EQ(GetPaperDisplayName(info, 0, name, 0, 0, FALSE), 9);
  EXPECT_EQ(N(name), "A4");
  EXPECT_EQ(GetPaperDisplayName(info, 25, name, 2100, 2970, FALSE), 256);
  EXPECT_EQ(N(name), "User defined 210.0 x 297.0mm");
  EXPECT_EQ(GetPaperDisplayName(info, 25, name, 2100, 2970, TRUE), 256);
  EXPECT_EQ(N(name), "User defined 8.27 x 11.69inch");
  name[0] = u'?';
  EXPECT_EQ(GetPaperDisplayName(info, 26, name, 1, 1, FALSE), 0);
  EXPECT_EQ(name[0], u'?');

  HMODULE library = LoadStringResourceDll(kSample);
  ASSERT_NE(library, nullptr);
  EXPECT_EQ(LoadPaperName(library, info, 0, name, sizeof(name)), 9);
  EXPECT_EQ(N(name), "A4 (210 x 297 mm)");
  LoadPaperNames(library);
  EXPECT_EQ(N(GetCommonPaperTable()->rows[5].szName), "Letter");
  EXPECT_EQ(N(GetCommonPaperTable()->rows[33].szName), "A3");
  FreeLibrary(library);
}

TEST_F(ModelLookup, PaperNamesFromTheDataFileAreNeverFormats) {
  std::string papers = brnt::testing::ReadHostFile(driverDir_ / "BRNTCOM2.DAT");
  size_t at = papers.find("\"User defined %d x %d\"");
  ASSERT_NE(at, std::string::npos);
  papers.replace(at, 22, "\"Evil %n %s %s %d %x\"");
  WriteDriverFile("BRNTCOM2.DAT", papers);
  const PrinterInfoRecord* info = Sample();
  WCHAR name[kPaperDisplayNameLength];
  EXPECT_EQ(GetPaperDisplayName(info, 25, name, 2100, 2970, FALSE), 256);
  EXPECT_EQ(N(name), "Evil %n 210.0 297.0 %d %xmm");
}

TEST_F(ModelLookup, SourcesPaperTypesAndMedia) {
  const PrinterInfoRecord* info = Sample();
  EXPECT_EQ(FindSourceIndex(info, 4), 6);
  EXPECT_EQ(FindSourceIndex(info, 262), -1);
  EXPECT_EQ(GetSourceIdAt(info, 1), 258);
  EXPECT_EQ(GetSourceIdAt(info, 99), 7);  // the default source
  EXPECT_EQ(GetSourceIdAt(info, kPaperTypeIndexBase + 1), 517);
  EXPECT_EQ(GetPaperTypeIdAt(info, kPaperTypeIndexBase + 99), 512);
  EXPECT_EQ(FindPaperTypeIndex(info, 520), 8);
  EXPECT_EQ(FindMediaTypeIndex(info, 6), 7);
  EXPECT_EQ(FindMediaTypeIndex(info, 33), -1);  // a row the model does not list
  ASSERT_NE(GetMediaTypeRow(info, 99), nullptr);
  EXPECT_EQ(GetMediaTypeRow(info, 99)->wMediaId, 3);  // MediatypeOrder 3

  HMODULE library = LoadStringResourceDll(kSample);
  LoadSourceNames(library);
  LoadPaperTypeNames(library);
  WCHAR name[32];
  EXPECT_TRUE(GetSourceName(info, 0, name, sizeof(name)));
  EXPECT_EQ(N(name), "Automatic");
  EXPECT_TRUE(GetSourceName(info, kPaperTypeIndexBase, name, sizeof(name)));
  EXPECT_EQ(N(name), "Plain");
  EXPECT_TRUE(GetPaperTypeName(info, 1, name, 8));  // cut to four characters
  EXPECT_EQ(N(name), "Bon");
  EXPECT_EQ(N(GetMillimetreUnitText()), "mm");
  FreeLibrary(library);

  PrinterInfoRecord unloaded = *info;
  unloaded.szModelName[0] = u'?';
  EXPECT_EQ(FindMediaTypeIndex(&unloaded, 6), -1);
  EXPECT_EQ(GetMediaTypeRow(&unloaded, 0), nullptr);
}

TEST_F(ModelLookup, ResolutionCodes) {
  struct Row {
    const char* name;
    const char* slots;
    const char* quality;
    SHORT code;
    WORD dpi;
  };
  const Row rows[] = {
      {"third slot unused, -3", "3,2,-1,-1", "-3", -3, 600},
      {"third slot unused, -2", "3,2,-1,-1", "-3", -2, 600},
      {"third slot unused, -1 takes the default", "3,2,-1,-1", "-3", -1, 600},
      {"four slots, -1", "3,2,1,0", "-3", -1, 300},
      {"four slots, -4", "3,2,1,0", "-3", -4, 600},
      {"dpi offered", "5,3,1,0", "-3", 1200, 1200},
      {"dpi not offered", "3,2,1,0", "450", 1200, 600},
      {"other default", "3,2,1,0", "450", 333, 600},
      {"unused default slot", "3,2,-1,-1", "-1", -1, 600},
      {"no slot at all", "-1,-1,-1,-1", "-3", -3, 600},
      {"slot outside the table", "99,0,1,0", "-4", -4, 300},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const PrinterInfoRecord* info =
        Model(r.name, std::string("QualityType=") + r.slots, std::string("UDPrintQuality=") + r.quality);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(GetResolutionDpi(info, r.code), r.dpi);
  }
  const PrinterInfoRecord* info = Model("xy", "QualityType=3,2,-1,-1", "UDPrintQuality=450");
  EXPECT_EQ(GetDefaultResolutionCode(info), 600);
  DWORD x = 9, y = 9, level = 9;
  EXPECT_TRUE(GetResolutionXY(info, -3, &x, &y, &level));
  EXPECT_EQ(std::vector<DWORD>({x, y, level}), (std::vector<DWORD>{600, 600, 4}));
  EXPECT_FALSE(GetResolutionXY(info, -1, &x, &y, &level));
  EXPECT_EQ(std::vector<DWORD>({x, y, level}), (std::vector<DWORD>{0, 0, 0}));
  EXPECT_FALSE(GetResolutionXY(info, 600, &x, &y, &level));
  EXPECT_EQ(GetDefaultResolutionCode(Model("neg", "", "UDPrintQuality=-9")), -3);

  const PrinterInfoRecord* sample = Sample();
  EXPECT_EQ(GetResolutionFlags(sample, -3, 0), 32);  // True1200
  EXPECT_EQ(GetResolutionFlags(sample, -2, 0), 0);
  EXPECT_EQ(GetResolutionFlags(sample, 600, -3), 32);  // the alternative counts
  EXPECT_EQ(FindResolutionCode(sample, 300), static_cast<WORD>(-1));
  EXPECT_EQ(FindResolutionCode(sample, 1200), static_cast<WORD>(-4));
  EXPECT_EQ(FindResolutionCode(sample, 2400), 0xFFFF);
}

TEST_F(ModelLookup, InchLocales) {
  struct Row {
    LCID locale;
    BOOL inch;
  };
  const Row rows[] = {{0x0409, TRUE},  {0x1009, TRUE},  {0x080A, TRUE},
                      {0x0407, FALSE}, {0x0809, FALSE}, {0x0411, FALSE}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.locale);
    winplat::test::SetUserLocale(r.locale);
    EXPECT_EQ(IsInchLocale(), r.inch);
  }
}

HGLOBAL MakeForms(const std::vector<CustomFormRecord>& records, WORD claimedCount) {
  SIZE_T size = sizeof(CustomFormHeader) + records.size() * sizeof(CustomFormRecord);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
  auto* p = static_cast<BYTE*>(GlobalLock(block));
  CustomFormHeader header{static_cast<WORD>(356 + records.size()), claimedCount};
  std::memcpy(p, &header, sizeof(header));
  std::memcpy(p + sizeof(header), records.data(), records.size() * sizeof(CustomFormRecord));
  GlobalUnlock(block);
  return block;
}

CustomFormRecord Form(WORD id, const char16_t* name, WORD w, WORD h, WORD flags, WORD kind) {
  CustomFormRecord r{};
  r.wPaperId = id;
  std::memcpy(r.szName, name, std::char_traits<char16_t>::length(name) * 2);
  r.wWidth = w;
  r.wHeight = h;
  r.wFlags = flags;
  r.wKind = kind;
  return r;
}

TEST_F(ModelLookup, UserPapers) {
  const PrinterInfoRecord* info = Sample();
  EXPECT_EQ(QueryUserPaperList(info, 1, nullptr, 0, 0), -1);  // no block yet
  SetCustomFormBlock(MakeForms({Form(357, u"Index card long name", 1000, 2000, 1, 1),
                                Form(358, u"Square", 1500, 1500, 0, 3), Form(359, u"Poster", 5000, 5000, 0, 2)},
                               3));
  WORD count = 0;
  EXPECT_EQ(QueryUserPaperList(info, 15, &count, sizeof(count), 0), 357);
  EXPECT_EQ(count, 2);  // the poster is larger than the maximum
  EXPECT_EQ(QueryUserPaperList(info, 1, &count, sizeof(count), 0), 357);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(QueryUserPaperList(info, 11, nullptr, 0, 0), 359);

  WCHAR names[2][kPaperDisplayNameLength] = {};
  EXPECT_EQ(QueryUserPaperList(info, 3, names, sizeof(names), 0), 3);
  EXPECT_EQ(N(names[0]), "Index card l 3.94 x 7.87in");
  EXPECT_EQ(N(names[1]), "Square 150.0 x 150.0mm");

  std::vector<WORD> ids(3, 0);
  EXPECT_EQ(QueryUserPaperList(info, 2 | kUserPaperListAll, ids.data(), 6, 0), 3);
  EXPECT_EQ(ids, (std::vector<WORD>{357, 358, 359}));
  ids.assign(3, 0);
  QueryUserPaperList(info, 2 | kUserPaperListOutside, ids.data(), 6, 0);
  EXPECT_EQ(ids, (std::vector<WORD>{359, 0, 0}));
  // From a given paper: the result is the next id, marked when it lies outside.
  EXPECT_EQ(QueryUserPaperList(info, 2 | kUserPaperListAll, ids.data(), 6, 358), 359);
  EXPECT_EQ(static_cast<WORD>(QueryUserPaperList(info, 2, ids.data(), 6, 359)), kUserPaperOutsideFlag);
  EXPECT_EQ(QueryUserPaperList(info, 2, ids.data(), 6, 400), -1);
  // A buffer for one entry gets one entry; one too small for an entry none.
  std::vector<WORD> one(1, 0);
  QueryUserPaperList(info, 2 | kUserPaperListAll, one.data(), 2, 0);
  EXPECT_EQ(one[0], 357);
  one[0] = 0;
  QueryUserPaperList(info, 10 | kUserPaperListAll, one.data(), 2, 0);
  EXPECT_EQ(one[0], 0);

  EXPECT_TRUE(IsSpecialPaperId(357, FALSE));
  EXPECT_FALSE(IsSpecialPaperId(358, FALSE));
  EXPECT_FALSE(IsSpecialPaperId(400, FALSE));
  EXPECT_TRUE(IsSpecialPaperId(71, FALSE));
  EXPECT_TRUE(IsSpecialPaperId(284, FALSE));
  EXPECT_FALSE(IsSpecialPaperId(256, FALSE));
  EXPECT_TRUE(IsSpecialPaperId(256, TRUE));
  EXPECT_FALSE(IsSpecialPaperId(9, TRUE));
}

TEST_F(ModelLookup, BlockThatClaimsMoreRecordsThanItHolds) {
  const PrinterInfoRecord* info = Sample();
  SetCustomFormBlock(MakeForms({Form(357, u"A", 1000, 1000, 0, 2)}, 1000));
  WORD count = 0;
  EXPECT_EQ(QueryUserPaperList(info, 1, &count, sizeof(count), 0), 357);
  EXPECT_EQ(count, 1);
  EXPECT_FALSE(IsSpecialPaperId(900, FALSE));
}

TEST_F(ModelLookup, UserSizeLimitsFollowTheInstalledFinisher) {
  LoadModelData(kSample, FALSE);
  PrinterInfoRecord* info = GetLocalizedPrinterInfo(kSample);
  EXPECT_EQ(GetUserSizeLimits(info)->maxHeight, 4318);
  PrinterInfoRecord withFinisher = *info;
  withFinisher.wFinisherType |= kFinisherInstalled;
  EXPECT_EQ(GetUserSizeLimits(&withFinisher)->maxHeight, 12000);
  withFinisher.dwCapabilityFlags &= ~kCapA3Printer;
  EXPECT_EQ(GetUserSizeLimits(&withFinisher)->maxHeight, 4318);
}

TEST(ModelHelpers, DetailFlagWords) {
  struct Row {
    WORD flags, colorMode, halftone;
    WORD rop, black, finish;  // offsets 732, 604, 734
  };
  const Row rows[] = {
      {0x1, 3, 0, 0, 1, 1},   {0x4, 3, 0, 0, 0, 3},   {0x2, 3, 0, 0, 1, 0},   {0x0, 3, 0, 0, 7, 0},
      {0x101, 3, 0, 1, 1, 0}, {0x1, 0, 2, 1, 1, 0},   {0x11, 3, 0, 0, 2, 1},  {0x24, 3, 0, 0, 0, 3},
      {0x21, 3, 0, 0, 0, 1},  {0x105, 3, 0, 1, 1, 1}, {0x104, 3, 0, 1, 0, 3},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.flags);
    PrivateDevmode part{};
    part.wColorFlags = r.flags;
    part.wColorMode = r.colorMode;
    part.wHalftone = r.halftone;
    part.wBlackTreatment = 7;
    SyncDetailFlagWords(&part);
    EXPECT_EQ(std::vector<WORD>({part.wRopMultiColor, part.wBlackTreatment, part.wBlackFinish}),
              (std::vector<WORD>{r.rop, r.black, r.finish}));
    EXPECT_EQ(part.wColorFlags, r.flags);
  }
}

TEST(ModelHelpers, Collate) {
  struct Row {
    const WORD* value;
    WORD stored;
    short dmCollate;
    WORD part;
  };
  const WORD one = 1, two = 2;
  const Row rows[] = {{&one, 0, 1, 1}, {&two, 1, 0, 0}, {nullptr, 1, 1, 1}, {nullptr, 0, 0, 0}};
  for (const Row& r : rows) {
    DEVMODEW dm{};
    PrivateDevmode part{};
    part.wCollate = r.stored;
    SetDevmodeCollate(&dm, &part, r.value);
    EXPECT_TRUE(dm.dmFields & DM_COLLATE);
    EXPECT_EQ(dm.dmCollate, r.dmCollate);
    EXPECT_EQ(part.wCollate, r.part);
  }
}

TEST(ModelHelpers, NumberTexts) {
  WCHAR text[16];
  EXPECT_EQ(IntToText(-2147483647 - 1, text), 11);
  EXPECT_EQ(N(text), "-2147483648");
  EXPECT_EQ(IntToText(0, text), 1);
  EXPECT_EQ(N(text), "0");
  EXPECT_EQ(TextToInt(u"  -42x"), -42);
  EXPECT_EQ(TextToInt(u"+7"), 7);
  EXPECT_EQ(TextToInt(u"x7"), 0);
  LONG v = 0;
  EXPECT_EQ(ParseDecimal(u"123abc", &v), 3);
  EXPECT_EQ(v, 123);
  EXPECT_EQ(ParseDecimal(u"-1", &v), 0);
}

TEST_F(ModelLookup, PosterOrientation) {
  const PrinterInfoRecord* info = Sample();
  struct Row {
    const char* name;
    DWORD flags;
    LONG across, down;
    short paper;
    int result;
  };
  const Row rows[] = {
      {"fixed landscape", 0x0, 2, 1, 9, 2},
      {"fixed portrait", 0x2, 2, 1, 9, 1},
      {"two across on A4", 0x1, 2, 1, 9, 1},
      {"two down on A4", 0x1, 1, 2, 9, 2},
      {"two down on a custom size", 0x1, 1, 2, 256, 2},
      {"custom size without extent", 0x1, 1, 2, 263, 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    DEVMODEW dm{};
    dm.dmOrientation = 1;
    dm.dmPaperSize = r.paper;
    dm.dmPaperWidth = r.paper == 256 ? 2100 : 0;
    dm.dmPaperLength = r.paper == 256 ? 2970 : 0;
    PrivateDevmode part{};
    part.dwPosterFlags = r.flags;
    part.lPosterAcross = r.across;
    part.lPosterDown = r.down;
    EXPECT_EQ(ChoosePosterOrientation(&dm, &part, info), r.result);
  }
}

}  // namespace
