// Loads and lookups from two threads at once, as the print core's threads in
// the spooler make them. Run under ThreadSanitizer as well.
#include "localized_resources.h"
#include "model_cache.h"
#include "model_fixture.h"
#include "model_resolution.h"
#include "model_sources.h"

#include <atomic>
#include <thread>

namespace {

using namespace model_test;

// Reads what the lookups hand out, all of it, so that a record being built
// or freed under the reader shows.
DWORD Touch(const char16_t* model) {
  const PrinterInfoRecord* info = GetLocalizedPrinterInfo(model);
  if (!info) return 0;
  DWORD sum = info->dwCapabilityFlags;
  for (int i = 0; i < info->paper.count; ++i) {
    sum += GetPaperIdAt(info, i) + GetPaperTypeFlags(info, i) + GetPaperSourceTypeMask(info, i);
    WCHAR name[kPaperDisplayNameLength];
    GetPaperDisplayName(info, i, name, 2100, 2970, FALSE);
    sum += name[0];
  }
  sum += GetResolutionDpi(info, GetDefaultResolutionCode(info));
  sum += GetSourceIdAt(info, 0) + FindMediaTypeIndex(info, 3);
  const ModelDefaults* d = FindModelDefaults(model);
  return d ? sum + d->UDCopies : sum;
}

class ModelThreads : public ModelDataTest {};

TEST_F(ModelThreads, TwoThreadsLoadAndLookUpAtOnce) {
  constexpr int kRounds = 40;
  std::atomic<int> missing{0};
  std::atomic<bool> go{false};
  auto worker = [&](const char16_t* own, const char16_t* other, bool force) {
    while (!go.load()) std::this_thread::yield();
    for (int i = 0; i < kRounds; ++i) {
      // Forced loads replace records while the other thread reads them.
      LoadModelData(own, force && i % 4 == 0);
      if (Touch(own) == 0) ++missing;
      Touch(other);
    }
  };
  std::thread a(worker, kSample, kLite, true);
  std::thread b(worker, kLite, kSample, true);
  go = true;
  a.join();
  b.join();
  EXPECT_EQ(missing.load(), 0);
  EXPECT_EQ(ModelRecordCount(), 2);
  EXPECT_EQ(FindModelRecord(kSample)->info.wPPM, 35);
  EXPECT_EQ(FindModelRecord(kLite)->info.wPPM, 20);
  // Whatever order the loads ran in, the cache files hold whole records.
  EXPECT_EQ(brnt::testing::ReadHostFile(CacheFile("BRNTS01.cah")).size(), 18220u);
  EXPECT_EQ(brnt::testing::ReadHostFile(CacheFile("BRNTL01.cah")).size(), 18220u);
}

// The user's locale changes while another thread reads the paper list: the
// list it reads is always one whole variant, never a mixture of the two.
TEST_F(ModelThreads, ALocaleChangeWhileAnotherThreadReadsThePaperList) {
  LoadModelData(kSample, FALSE);
  FindModelRecord(kSample)->info.dwCapabilityFlags &= ~kCapPaperListFixed;
  std::atomic<bool> go{false};
  std::atomic<int> torn{0};
  std::thread changer([&] {
    while (!go.load()) std::this_thread::yield();
    for (int i = 0; i < 40; ++i) {
      winplat::test::SetUserLocale(i % 2 ? 0x0409 : 0x0407);
      GetLocalizedPrinterInfo(kSample);
    }
  });
  std::thread reader([&] {
    while (!go.load()) std::this_thread::yield();
    for (int i = 0; i < 40; ++i) {
      const PrinterInfoRecord* info = GetLocalizedPrinterInfo(kSample);
      WORD first = GetPaperIdAt(info, 0);
      int count = info->paper.count;
      if (!((first == 1 && count == 16) || (first == 9 && count == 26))) ++torn;
      Touch(kSample);
    }
  });
  go = true;
  changer.join();
  reader.join();
  EXPECT_EQ(torn.load(), 0);
}

// Two property sheets of the same process show their first sources and paper
// types at once: each loads the names and reads them.
TEST_F(ModelThreads, TwoThreadsLoadAndReadTheSourceAndPaperTypeNames) {
  LoadModelData(kSample, FALSE);
  const PrinterInfoRecord* info = GetLocalizedPrinterInfo(kSample);
  ASSERT_NE(info, nullptr);
  HMODULE library = LoadStringResourceDll(kSample);
  ASSERT_NE(library, nullptr);
  std::atomic<bool> go{false};
  std::atomic<int> wrong{0};
  auto sheet = [&] {
    while (!go.load()) std::this_thread::yield();
    for (int i = 0; i < 20; ++i) {
      LoadSourceNames(library);
      LoadPaperTypeNames(library);
      WCHAR source[32] = {}, paperType[32] = {};
      GetSourceName(info, 0, source, sizeof(source));
      GetPaperTypeName(info, 0, paperType, sizeof(paperType));
      if (N(source) != "Automatic" || N(paperType) != "Plain" || N(GetMillimetreUnitText()) != "mm") ++wrong;
    }
  };
  std::thread a(sheet);
  std::thread b(sheet);
  go = true;
  a.join();
  b.join();
  FreeLibrary(library);
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
