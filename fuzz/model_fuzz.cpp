// Model data from outside: the first byte of the input chooses which of the
// sample model's files the rest replaces (the model's two data files, the
// common paper file, the file of predefined papers and watermarks, or one of
// the two cache files in the data folder, which any user may write). A load
// must then give a record that the cache file check accepts and every lookup
// can read, and a second process must find the same record in the cache
// files the first one left.
//
// With BRNT_FUZZ_SEED_OUT=<folder> the cache files of each load are copied
// there: the cache seeds were made so, from the sample's own files.
#include "plugin_support.h"

#include "model_cache_files.h"
#include "model_lookup.h"
#include "model_resolution.h"
#include "model_sources.h"
#include "model_userpaper.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace {

using fuzz::SampleDriver;

constexpr const char* kModelCache = "BRNTS01.cah";
constexpr const char* kCommonCache = "BRNTCOM1.cah";

struct Target {
  const char* name;
  bool inDataFolder;
  // The cache file that a load must not take, so that it reads the
  // replaced file: the one built from it, or the replaced cache itself.
  const char* rebuilt;
};
constexpr Target kTargets[] = {
    {"BRNTS01.DAT", false, kModelCache},   {"BRNTS01C.DAT", false, kModelCache}, {"BRNTCOM2.DAT", false, kCommonCache},
    {"BRNTCOM3.DAT", false, kCommonCache}, {kModelCache, true, kModelCache},     {kCommonCache, true, kCommonCache},
};

// The cache files that a load of the shipped files leaves, made once: each
// input then rebuilds only what its replaced file feeds, which keeps a run
// short enough to replay many.
const std::map<std::string, std::string>& CleanCaches() {
  static const std::map<std::string, std::string> caches = [] {
    SampleDriver& driver = SampleDriver::Get();
    driver.Restore();
    LoadModelData(fuzz::kSampleModel, FALSE);
    FreeModelDataCache();
    std::map<std::string, std::string> files;
    for (const char* name : {kModelCache, kCommonCache}) files[name] = fuzz::ReadHostFile(driver.dataDir() / name);
    return files;
  }();
  return caches;
}

// Reads everything the rest of the plug-in reads of a record.
void LookEverywhere(const PrinterInfoRecord* info) {
  WCHAR text[256];
  for (int i = -1; i <= info->paper.count; ++i) {
    WORD id = GetPaperIdAt(info, i);
    FUZZ_CHECK((i >= 0 && i < info->paper.count) || id == 0);
    if (i >= 0 && i < info->paper.count) {
      int found = FindPaperIndex(info, id);
      FUZZ_CHECK(found >= 0 && found <= i && GetPaperIdAt(info, found) == id);
      WORD width = 0, height = 0;
      GetPaperPhysicalSize(info, i, &width, &height);
    }
    GetPaperDisplayName(info, i, text, 1000, 2000, i % 2);
    GetPaperTypeFlags(info, i);
    GetPaperSourceTypeMask(info, i);
    DWORD size = 0;
    GetPaperPrintableSize(info, i, 1, &size);
    ValidateDuplexPaperId(info, id);
  }
  for (int i = 0; i < info->source.count; ++i) {
    FUZZ_CHECK(FindSourceIndex(info, GetSourceIdAt(info, i)) >= 0);
    GetSourceName(info, i, text, sizeof text);
  }
  for (int i = 0; i < info->paperType.count; ++i) {
    FUZZ_CHECK(FindPaperTypeIndex(info, GetPaperTypeIdAt(info, kPaperTypeIndexBase + i)) >= 0);
    GetPaperTypeName(info, i, text, sizeof text);
  }
  for (int i = 0; i < info->media.count; ++i) FUZZ_CHECK(GetMediaTypeRow(info, i) != nullptr);
  for (SHORT code : {-5, -4, -3, -2, -1, 0, 300, 600, 1200, 2400}) {
    DWORD x = 0, y = 0, level = 0;
    GetResolutionDpi(info, code);
    GetResolutionFlags(info, code, -3);
    if (!GetResolutionXY(info, code, &x, &y, &level)) FUZZ_CHECK(x == 0 && y == 0 && level == 0);
  }
  GetDefaultResolutionCode(info);
  FUZZ_CHECK(GetUserSizeLimits(info) != nullptr);
}

void SaveCaches(const char* folder) {
  for (const char* name : {kModelCache, kCommonCache}) {
    std::error_code ec;
    fuzz::fs::copy_file(SampleDriver::Get().dataDir() / name, fuzz::fs::path(folder) / name,
                        fuzz::fs::copy_options::overwrite_existing, ec);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SampleDriver& driver = SampleDriver::Get();
  const auto& caches = CleanCaches();
  driver.Restore();
  const Target* target = size > 0 ? &kTargets[data[0] % std::size(kTargets)] : nullptr;
  for (const auto& [name, bytes] : caches) {
    if (!target || name != target->rebuilt) fuzz::WriteHostFile(driver.dataDir() / name, bytes);
  }
  if (target) {
    std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    fuzz::WriteHostFile((target->inDataFolder ? driver.dataDir() : driver.driverDir()) / target->name, bytes);
  }

  LoadModelData(fuzz::kSampleModel, FALSE);
  const ModelRecord* record = FindModelRecord(fuzz::kSampleModel);
  FUZZ_CHECK(record != nullptr);
  if (const char* out = std::getenv("BRNT_FUZZ_SEED_OUT")) SaveCaches(out);
  // What the cache holds is what a cache file would have to hold to be
  // taken.
  ModelRecord first = *record;
  FUZZ_CHECK(CheckModelRecord(&first));
  FUZZ_CHECK(std::memcmp(&first, record, sizeof first) == 0);
  FUZZ_CHECK(GetCommonPaperTable()->count <= kCommonPaperRows);

  // A new process takes the same record from the cache files.
  FreeModelDataCache();
  LoadModelData(fuzz::kSampleModel, FALSE);
  const ModelRecord* again = FindModelRecord(fuzz::kSampleModel);
  FUZZ_CHECK(again != nullptr && ModelRecordCameFromCacheFile(fuzz::kSampleModel));
  FUZZ_CHECK(std::memcmp(&first, again, sizeof first) == 0);

  const PrinterInfoRecord* info = GetLocalizedPrinterInfo(fuzz::kSampleModel);
  FUZZ_CHECK(info != nullptr);
  LookEverywhere(info);
  return 0;
}
