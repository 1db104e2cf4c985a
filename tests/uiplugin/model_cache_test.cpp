// The model-data cache and its cache files: what a load reads and writes,
// when the files are trusted, and that records stay where they are.
#include "model_cache.h"
#include "model_fixture.h"

#include <win/profile.h>
#include <win/strings.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <regex>
#include <vector>

namespace {

using namespace model_test;
using brnt::testing::ReadHostFile;
using brnt::testing::WriteHostFile;

// Copies the value out with memcpy, so the offset need not be aligned for T. Nothing checks the
// bounds: offset plus sizeof(T) must lie inside the bytes, which is why the format test asserts
// the file size before its first read.
template <typename T>
T At(const std::string& bytes, size_t offset) {
  T v{};
  std::memcpy(&v, bytes.data() + offset, sizeof(T));
  return v;
}
// Overwrites in place and leaves the length alone, so a damaged file made with it still has its
// right size and only its content can give it away. The offset must leave room for T.
template <typename T>
void Put(std::string& bytes, size_t offset, T v) {
  std::memcpy(bytes.data() + offset, &v, sizeof(T));
}

class ModelCache : public ModelDataTest {
 protected:
  std::string CommonCache() const { return ReadHostFile(CacheFile("BRNTCOM1.cah")); }
  std::string SampleCache() const { return ReadHostFile(CacheFile("BRNTS01.cah")); }
  // Changes a line of a driver file, keeping every other.
  void Edit(const std::string& file, const std::string& from, const std::string& to) {
    // Only the first match is replaced, and the new text may differ in length because the whole
    // file is written back. The assertion leaves this helper alone on a miss: the failure is
    // recorded, but the calling test runs on with the file unedited.
    std::string text = ReadHostFile(driverDir_ / file);
    size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
    WriteHostFile(driverDir_ / file, text);
  }
  // What a new process would find: an empty cache, the same files.
  void NewProcess() { FreeModelDataCache(); }
};

TEST_F(ModelCache, FirstLoadWritesBothFilesInTheirFormat) {
  LoadModelData(kSample, FALSE);
  std::string common = CommonCache();
  // The size word at offset 0 counts itself, so it equals the file's full length. This has to be
  // an ASSERT, since the reads that follow would run past a shorter string.
  ASSERT_EQ(common.size(), 11784u);
  EXPECT_EQ(At<DWORD>(common, 0), 11784u);
  EXPECT_EQ(At<WORD>(common, 4), 4);  // Ver of the paper file
  EXPECT_EQ(At<WORD>(common, 6), 2);  // Ver of InitDataFile3
  EXPECT_EQ(At<WORD>(common, 8), 9);  // the first row's paper id, A4
  std::string model = SampleCache();
  ASSERT_EQ(model.size(), 18220u);
  EXPECT_EQ(At<DWORD>(model, 0), 18220u);
  // The record starts after the 4-byte size word, so these are its bytes 4 to 11. The first word
  // is the paper file's version and the last the CustomFile's, which the rebuild tests below read
  // again at offsets 8 and 14.
  EXPECT_EQ(std::vector<WORD>({At<WORD>(model, 8), At<WORD>(model, 10), At<WORD>(model, 12), At<WORD>(model, 14)}),
            (std::vector<WORD>{4, 2, 7, 2}));
  // The name stands at byte 2000 of the record, 2004 in the file. The 19 is the length of the
  // sample's name without its terminator.
  std::u16string name(reinterpret_cast<const char16_t*>(model.data() + 2004), 19);
  EXPECT_EQ(N(name), N(kSample));
  // In memory bit 0 of the info type is cleared; the file has it as read.
  ModelRecord expected = *FindModelRecord(kSample);
  expected.info.wInfoType |= 1;
  // A raw comparison of the whole record, 18220 - 4 = 18216 bytes, so padding has to match as well
  // as the fields.
  EXPECT_EQ(std::memcmp(model.data() + 4, &expected, 18216), 0);
  // The temporary name carries the process id, and none may be left in the folder once the load is
  // done.
  EXPECT_FALSE(fs::exists(CacheFile("BRNTS01.cah." + std::to_string(getpid()) + "~")));
}

TEST_F(ModelCache, SecondLoadInAProcessReadsOnlyTheVersions) {
  LoadModelData(kSample, FALSE);
  // Sets the call counters back, so the counts below belong to the second load alone.
  winplat::test::ResetFaults();
  LoadModelData(kSample, FALSE);
  // One read for each of the four version words kept with the cached data. If they all match,
  // neither the cache files nor the shared INI file is touched.
  EXPECT_EQ(winplat::test::CallCount("GetPrivateProfileIntW"), 4);
  EXPECT_EQ(winplat::test::CallCount("CreateFileW"), 0);
  EXPECT_EQ(winplat::test::CallCount("ReadFile"), 0);
  EXPECT_EQ(winplat::test::CallCount("WriteFile"), 0);
  EXPECT_EQ(winplat::test::CallCount("WritePrivateProfileStringW"), 0);
  EXPECT_EQ(ModelRecordCount(), 1);
}

TEST_F(ModelCache, NewProcessTakesTheRecordFromTheCacheFile) {
  LoadModelData(kSample, FALSE);
  // A copy, not a pointer: NewProcess empties the cache that owns the record, and the comparison
  // at the end needs the old bytes.
  ModelRecord before = *FindModelRecord(kSample);
  NewProcess();
  // A change without a new version is not seen: the cache file answers.
  Edit("BRNTS01C.DAT", "wPPM=35", "wPPM=99");
  winplat::test::ResetFaults();
  LoadModelData(kSample, FALSE);
  // A cache file that was accepted is not written again.
  EXPECT_EQ(winplat::test::CallCount("WriteFile"), 0);
  EXPECT_EQ(winplat::test::CallCount("ReadFile"), 2);  // one read per cache file
  const ModelRecord* after = FindModelRecord(kSample);
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(after->info.wPPM, 35);
  EXPECT_EQ(std::memcmp(&before, after, sizeof(ModelRecord)), 0);
}

TEST_F(ModelCache, NewCustomFileVersionRebuildsTheModelOnly) {
  LoadModelData(kSample, FALSE);
  std::string common = CommonCache();
  // The version is what makes the load look at the data file again; the changed wPPM shows that
  // the new record really came from it.
  Edit("BRNTS01C.DAT", "Ver=2", "Ver=3");
  Edit("BRNTS01C.DAT", "wPPM=35", "wPPM=40");
  winplat::test::ResetFaults();
  LoadModelData(kSample, FALSE);
  EXPECT_EQ(FindModelRecord(kSample)->info.wPPM, 40);
  EXPECT_EQ(At<WORD>(SampleCache(), 14), 3);
  // Each cache file that is rewritten costs one MoveFileExW, so a count of 1 means the common file
  // was left alone.
  EXPECT_EQ(winplat::test::CallCount("MoveFileExW"), 1);  // the model file alone
  EXPECT_EQ(CommonCache(), common);
}

TEST_F(ModelCache, NewPaperFileVersionRebuildsTheCommonTable) {
  LoadModelData(kSample, FALSE);
  // Only the paper file gets a new version. The common table follows it, while the model's record
  // stays valid with the older paper version 4 inside it.
  Edit("BRNTCOM2.DAT", "Ver=4", "Ver=5");
  Edit("BRNTCOM2.DAT", "\"A4\"", "\"A4 ISO\"");
  LoadModelData(kSample, FALSE);
  EXPECT_EQ(At<WORD>(CommonCache(), 4), 5);
  EXPECT_EQ(N(GetCommonPaperTable()->rows[0].szName), "A4 ISO");
  // The record keeps the versions it was built from.
  EXPECT_EQ(At<WORD>(SampleCache(), 8), 4);
  EXPECT_EQ(FindModelRecord(kSample)->wVerPaperFile, 4);
}

TEST_F(ModelCache, ForcedLoadRebuildsTheModelAndKeepsTheCommonFile) {
  LoadModelData(kSample, FALSE);
  // Kept as a raw pointer on purpose: it must stay readable after the forced load has put a new
  // record in its place, and the copy shows whether its bytes changed.
  const ModelRecord* old = FindModelRecord(kSample);
  ModelRecord copy = *old;
  Edit("BRNTS01C.DAT", "wPPM=35", "wPPM=41");
  winplat::test::ResetFaults();
  // No version was changed, so without TRUE this load would answer from memory with the old 35.
  LoadModelData(kSample, TRUE);
  EXPECT_EQ(winplat::test::CallCount("MoveFileExW"), 1);
  EXPECT_EQ(FindModelRecord(kSample)->info.wPPM, 41);
  // The file offset is the 4-byte size word, then the place of info in the record, then the place
  // of wPPM in info.
  EXPECT_EQ(At<WORD>(SampleCache(), 4 + offsetof(ModelRecord, info) + offsetof(PrinterInfoRecord, wPPM)), 41);
  // The replaced record is still there for whoever held it.
  EXPECT_EQ(std::memcmp(old, &copy, sizeof(copy)), 0);
}

TEST_F(ModelCache, DamagedCacheFilesAreRebuilt) {
  struct Row {
    const char* name;
    const char* file;
    std::function<void(std::string&)> damage;
  };
  constexpr size_t kInfo = 4 + offsetof(ModelRecord, info);
  // Each row breaks one thing, mostly by the smallest step out of range. The sample lists 26
  // papers, so order 26 is one past the last, and its 29 media rows make row 29 the first bad one.
  // A code holds 8 bytes, so length 9 is too long. The model's size word 18216 is the record
  // without the word itself.
  const Row rows[] = {
      {"common one byte short", "BRNTCOM1.cah", [](std::string& b) { b.pop_back(); }},
      {"common one byte long", "BRNTCOM1.cah", [](std::string& b) { b.push_back('\0'); }},
      {"common size word", "BRNTCOM1.cah", [](std::string& b) { Put<DWORD>(b, 0, 11783); }},
      {"common code length", "BRNTCOM1.cah",
       [](std::string& b) { Put<WORD>(b, 8 + offsetof(CommonPaperRow, portrait.codeLength), 9); }},
      {"model one byte short", "BRNTS01.cah", [](std::string& b) { b.pop_back(); }},
      {"model one byte long", "BRNTS01.cah", [](std::string& b) { b.push_back('\0'); }},
      {"model size word", "BRNTS01.cah", [](std::string& b) { Put<DWORD>(b, 0, 18216); }},
      {"paper count", "BRNTS01.cah",
       [=](std::string& b) { Put<WORD>(b, kInfo + offsetof(PrinterInfoRecord, paper.count), 65); }},
      {"paper row", "BRNTS01.cah",
       [=](std::string& b) { Put<DWORD>(b, kInfo + offsetof(PrinterInfoRecord, paper.index) + 4, 64); }},
      {"paper order", "BRNTS01.cah",
       [=](std::string& b) { Put<DWORD>(b, kInfo + offsetof(PrinterInfoRecord, paper.order), 26); }},
      {"source row", "BRNTS01.cah",
       [=](std::string& b) { Put<DWORD>(b, kInfo + offsetof(PrinterInfoRecord, source.index), 32); }},
      {"paper type count", "BRNTS01.cah",
       [=](std::string& b) { Put<WORD>(b, kInfo + offsetof(PrinterInfoRecord, paperType.count), 33); }},
      {"media row", "BRNTS01.cah",
       [=](std::string& b) { Put<DWORD>(b, kInfo + offsetof(PrinterInfoRecord, media.index), 29); }},
      {"quality slot", "BRNTS01.cah",
       [=](std::string& b) { Put<SHORT>(b, kInfo + offsetof(PrinterInfoRecord, sQuality), 13); }},
      {"substitution count", "BRNTS01.cah",
       [](std::string& b) { Put<WORD>(b, 4 + offsetof(ModelRecord, wSubstCount), 31); }},
      {"media count", "BRNTS01.cah", [](std::string& b) { Put<WORD>(b, 4 + offsetof(ModelRecord, wMediaCount), 33); }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // Every row starts afresh. The cache files go, so that the load below builds them anew, and
    // the data files are copied back because the previous row edited them: Edit would not find
    // "wPPM=35" or "A4" a second time.
    NewProcess();
    fs::remove(CacheFile("BRNTCOM1.cah"));
    fs::remove(CacheFile("BRNTS01.cah"));
    WriteHostFile(driverDir_ / "BRNTS01C.DAT", ReadHostFile(brnt::testing::SourceDir() / "data/driver/BRNTS01C.DAT"));
    WriteHostFile(driverDir_ / "BRNTCOM2.DAT", ReadHostFile(brnt::testing::SourceDir() / "data/driver/BRNTCOM2.DAT"));
    LoadModelData(kSample, FALSE);
    std::string good = ReadHostFile(CacheFile(r.file));
    std::string bad = good;
    r.damage(bad);
    WriteHostFile(CacheFile(r.file), bad);
    // Changes that only a rebuild from the data files can show.
    Edit("BRNTS01C.DAT", "wPPM=35", "wPPM=77");
    Edit("BRNTCOM2.DAT", "\"A4\"", "\"A4 rebuilt\"");
    // Without this the record still in memory would answer, as the versions are unchanged, and the
    // damaged file would not be read at all.
    NewProcess();
    LoadModelData(kSample, FALSE);
    std::string now = ReadHostFile(CacheFile(r.file));
    EXPECT_EQ(now.size(), good.size());
    if (std::string(r.file) == "BRNTCOM1.cah") {
      EXPECT_EQ(N(GetCommonPaperTable()->rows[0].szName), "A4 rebuilt");
      // Byte 12 is the 8-byte file header plus 4 bytes into the first row, where the name starts;
      // "A4 rebuilt" is 10 characters.
      EXPECT_EQ(N(std::u16string(reinterpret_cast<const char16_t*>(now.data() + 12), 10)), "A4 rebuilt");
    } else {
      EXPECT_EQ(FindModelRecord(kSample)->info.wPPM, 77);
      EXPECT_EQ(At<WORD>(now, kInfo + offsetof(PrinterInfoRecord, wPPM)), 77);
    }
  }
}

TEST_F(ModelCache, TextWithoutTerminatorIsCut) {
  LoadModelData(kSample, FALSE);
  std::string common = CommonCache();
  // Fills all 64 characters of the first row's name, leaving no room for a terminator. Unlike the
  // damage in the table above, this does not cause a rebuild, which would bring back "A4": the
  // name is kept and cut to 63 characters.
  for (size_t i = 0; i < 64; ++i) Put<WCHAR>(common, 8 + 4 + 2 * i, u'x');
  WriteHostFile(CacheFile("BRNTCOM1.cah"), common);
  NewProcess();
  LoadModelData(kSample, FALSE);
  EXPECT_EQ(wcsnlen(GetCommonPaperTable()->rows[0].szName, 64), 63u);
}

TEST_F(ModelCache, ModelsSharingADefaultFileEachGetTheirOwnRecord) {
  // Both models name BRNTS01.DAT and so share BRNTS01.cah. The versions match too, so only the
  // model name stored in the record tells that the cached one belongs to the other model.
  AddModel("Velnora BRNT Twin", "BRNTS01.DAT", "BRNTS01C.DAT");
  LoadModelData(kSample, FALSE);
  NewProcess();
  LoadModelData(u"Velnora BRNT Twin", FALSE);
  const ModelDefaults* twin = FindModelDefaults(u"Velnora BRNT Twin");
  ASSERT_NE(twin, nullptr);
  EXPECT_EQ(N(twin->szModelName), "Velnora BRNT Twin");
  // The last model loaded owns the shared file. The string returned by SampleCache lives until the
  // end of this statement, long enough for the name to be copied out of it.
  std::u16string name(reinterpret_cast<const char16_t*>(SampleCache().data() + 2004), 17);
  EXPECT_EQ(N(name), "Velnora BRNT Twin");
}

TEST_F(ModelCache, RecordsStayInPlaceWhileMoreModelsLoad) {
  LoadModelData(kSample, FALSE);
  const ModelRecord* sample = FindModelRecord(kSample);
  ModelRecord copy = *sample;
  // Callers hold pointers to records, so the store may grow but must not move what it already has.
  // Ten more models make 11 records, with the sample still at its first address.
  for (int i = 0; i < 10; ++i) {
    std::string model = "Velnora Extra " + std::to_string(i);
    AddModel(model, "BRNTL01.DAT", "");
    LoadModelData(W(model).c_str(), FALSE);
    ASSERT_NE(FindModelRecord(W(model).c_str()), nullptr);
  }
  EXPECT_EQ(ModelRecordCount(), 11);
  EXPECT_EQ(FindModelRecord(kSample), sample);
  EXPECT_EQ(std::memcmp(sample, &copy, sizeof(copy)), 0);
}

TEST_F(ModelCache, LongModelNamesAreFoundByTheirStoredCut) {
  // Longer than the name a record can hold. The search has to cut the name in the same way, or the
  // second load would miss the first record and add another.
  std::string model(80, 'M');
  AddModel(model, "BRNTL01.DAT", "");
  LoadModelData(W(model).c_str(), FALSE);
  LoadModelData(W(model).c_str(), FALSE);
  EXPECT_EQ(ModelRecordCount(), 1);
  EXPECT_NE(FindModelRecord(W(model).c_str()), nullptr);
}

TEST_F(ModelCache, NoRecordWhenTheHeapIsExhausted) {
  // Makes the first allocation of the load fail. The load then returns 0 and leaves no half-made
  // record behind, and the next one succeeds, so the failure is not remembered.
  winplat::test::FailAllocation(1);
  EXPECT_EQ(LoadModelData(kSample, FALSE), 0);
  EXPECT_EQ(FindModelRecord(kSample), nullptr);
  LoadModelData(kSample, FALSE);
  EXPECT_NE(FindModelRecord(kSample), nullptr);
}

// Keys of one section of the shared INI file, in file order.
std::vector<std::string> KeysOf(const std::string& ini, const std::string& section) {
  std::vector<std::string> keys;
  bool inside = false;
  size_t start = 0;
  while (start < ini.size()) {
    // The last line may lack a newline; then the rest of the text is taken and start moves to the
    // end, which stops the loop.
    size_t end = ini.find('\n', start);
    std::string line = ini.substr(start, end == std::string::npos ? std::string::npos : end - start);
    start = end == std::string::npos ? ini.size() : end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '[') {
      // The header must fill the whole line, so the carriage return has to be removed before this
      // comparison.
      inside = line == "[" + section + "]";
    } else if (inside && line.find('=') != std::string::npos) {
      keys.push_back(line.substr(0, line.find('=')));
    }
  }
  return keys;
}

std::string Value(const char16_t* section, const char16_t* key) {
  WCHAR text[512] = {};
  GetPrivateProfileStringW(section, key, u"", text, 512, SharedIniPath());
  return N(text);
}

TEST_F(ModelCache, PredefinedPapersAndWatermarksComeFirst) {
  LPCWSTR ini = SharedIniPath();
  // The user's list has 2 and 7, and the driver brings its own 1 and 2. The merge puts 1 and 2 in
  // front, drops the repeated 2 and keeps 7, giving "1,2,7," and a count of 3. Paper2 is
  // overwritten by the predefined size, while Paper7 stays as the user wrote it.
  WritePrivateProfileStringW(u"", u"numDefine", u"2", ini);
  WritePrivateProfileStringW(u"", u"PaperEntry", u"2,7", ini);
  WritePrivateProfileStringW(u"", u"Paper2", u"\"Old user paper\",1000,1000,0,2", ini);
  WritePrivateProfileStringW(u"", u"Paper7", u"\"Mine\",1200,1800,0,3", ini);
  WritePrivateProfileStringW(u"Watermark", u"W0000009", u"\"MY OWN\"", ini);
  WritePrivateProfileStringW(u"Watermark", u"W0000002", u"\"OLD DRAFT\"", ini);
  WritePrivateProfileStringW(u"Watermark", u"W0000012", u"\"ANOTHER\"", ini);
  LoadModelData(kSample, FALSE);

  EXPECT_EQ(Value(u"", u"PaperEntry"), "1,2,7,");
  EXPECT_EQ(Value(u"", u"numDefine"), "3");
  EXPECT_EQ(Value(u"", u"Paper2"), "\"Photo 10 x 15\",1000,1500,0,3");
  EXPECT_EQ(Value(u"", u"Paper7"), "\"Mine\",1200,1800,0,3");
  std::string text = Narrow16(SharedIni());
  // The predefined three come first although the user's 9 was written before them; 9 and 12 follow
  // in their old order.
  EXPECT_EQ(KeysOf(text, "Watermark"),
            (std::vector<std::string>{"W0000001", "W0000002", "W0000003", "W0000009", "W0000012"}));
  EXPECT_EQ(Value(u"Watermark", u"W0000002"), "96,45,12632256,0,0,700,0,1,Arial,,DRAFT,,,3,0,0");
  // Paper2 is replaced where it stood, but Paper1 is a new key and lands at the end of the
  // section. Only PaperEntry gives the order of the papers.
  EXPECT_EQ(KeysOf(text, ""), (std::vector<std::string>{"numDefine", "PaperEntry", "Paper2", "Paper7", "Paper1"}));
}

// A DEVMODE or the PrintTicket provider may load a model before any printer
// was initialised: the merges then make the shared INI file, which must
// still be UTF-16 with its mark so that every later writer keeps it so.
TEST_F(ModelCache, AMergeBeforeAnyInitialisationMakesTheIniWithItsMark) {
  // Takes away the file the fixture made, since the profile functions would otherwise just keep
  // its UTF-16 form. Left to create a missing file themselves, they would write it without the
  // mark.
  std::filesystem::remove(dataDir_ / "BRNT.ini");
  LoadModelData(kSample, FALSE);
  std::string ini = SharedIni();
  ASSERT_GE(ini.size(), 2u);
  EXPECT_EQ(ini.substr(0, 2), std::string("\xFF\xFE", 2));
  EXPECT_EQ(Value(u"", u"PaperEntry"), "1,2,");
  EXPECT_NE(Narrow16(ini).find("[Watermark]"), std::string::npos);
}

TEST_F(ModelCache, MergedPaperListStaysWithinItsKey) {
  LPCWSTR ini = SharedIniPath();
  std::u16string list;
  // A hundred entries of five characters make 500, far more than the merged list may hold. After
  // "1,2," at most 50 of them fit in 255 characters: 4 + 50 * 5 = 254.
  for (int n = 1000; n < 1100; ++n) list += W(std::to_string(n)) + u",";
  WritePrivateProfileStringW(u"", u"PaperEntry", list.c_str(), ini);
  WritePrivateProfileStringW(u"", u"numDefine", u"100", ini);
  LoadModelData(kSample, FALSE);
  std::string merged = Value(u"", u"PaperEntry");
  EXPECT_LT(merged.size(), 256u);
  EXPECT_EQ(merged.substr(0, 4), "1,2,");
  // Each number is followed by a comma, so the commas count the entries kept. numDefine must be
  // that count and not the old 100, and the closing comma shows that the cut fell between two
  // numbers.
  size_t numbers = std::count(merged.begin(), merged.end(), ',');
  EXPECT_EQ(Value(u"", u"numDefine"), std::to_string(numbers));
  EXPECT_EQ(merged.back(), ',');
}

}  // namespace
