// The model-data cache: one record per model, in its own allocation that
// never moves, and the common paper table. A load builds into a fresh record
// or table and publishes it only once complete, so that the lookups, which
// take no lock, never see a half-built one. Replaced records stay allocated
// until the cache is freed, since callers keep pointers to them.
#include "model_cache.h"

#include "model_build.h"
#include "model_cache_files.h"
#include "model_lookup.h"
#include "model_merge.h"
#include "model_paper_table.h"
#include "model_paths.h"
#include "model_sources.h"
#include "module_paths.h"
#include "module_state.h"

#include <win/memory.h>
#include <win/profile.h>
#include <win/strings.h>
#include <win/strsafe.h>

#include <atomic>
#include <cstring>

// List node for one model. Slots are appended and stay linked until the cache is freed; a reload
// swaps only `record`, which is null while no record could be allocated.
struct ModelSlot {
  std::atomic<ModelRecord*> record{nullptr};
  std::atomic<ModelSlot*> next{nullptr};
  std::atomic<bool> fromCacheFile{false};
};

namespace {

// Records and tables that were replaced; freed with the cache.
struct Retired {
  // Either a ModelRecord or a CommonPaperTable. It is freed with a plain HeapFree, so it must come
  // from the process heap and need no destructor.
  void* block;
  Retired* next;
};

// Readers reach the list through the atomic `first`; `last` and `retired` are plain pointers, so
// code that appends or retires has to hold the module lock.
struct ModelDataCache {
  DWORD commonLoaded;
  // Versions of the two common data files, set when the table is rebuilt from them and then
  // written into the common cache file.
  WORD commonVersions[2];
  SHORT recordCount;
  std::atomic<ModelSlot*> first;
  ModelSlot* last;
  Retired* retired;
};

std::atomic<ModelDataCache*> g_cache{nullptr};

const CommonPaperTable kEmptyTable = {};
// Points to the static empty table or to a heap block, so code that frees or retires the old value
// first compares it with `&kEmptyTable`.
std::atomic<const CommonPaperTable*> g_paperTable{&kEmptyTable};
// The paper table's count stays 64 until section AllPaper has been read in
// this process; the empty table above only stands in before the first load.
bool g_paperTableRead = false;
std::atomic<bool> g_commonFromCacheFile{false};

// The `Ver` numbers, taken before any data is read. If a file gets a new number during the load,
// the record carries the older one and the next load sees the difference.
struct Versions {
  WORD paperFile;
  WORD userFile;
  WORD defaultFile;
  WORD customFile;
};

void* HeapZeroAlloc(SIZE_T bytes) { return HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, bytes); }

// Takes null too, which is what the exchange returns on a slot's first load. The list is not
// atomic, so the module lock must be held.
void Retire(ModelDataCache* cache, void* block) {
  if (!block) return;
  auto* r = static_cast<Retired*>(HeapZeroAlloc(sizeof(Retired)));
  if (!r) return;  // leaked rather than freed under a reader
  r->block = block;
  r->next = cache->retired;
  cache->retired = r;
}

ModelDataCache* CreateCache() {
  void* memory = HeapZeroAlloc(sizeof(ModelDataCache));
  if (!memory) return nullptr;
  auto* cache = new (memory) ModelDataCache{};
  g_cache.store(cache, std::memory_order_release);
  return cache;
}

// Compares no more characters than LoadModelRecord stores. A longer name therefore still finds its
// own record, but two names that agree up to that limit share one.
bool SameModelName(LPCWSTR stored, LPCWSTR name) {
  return CompareNoCaseAsciiN(stored, name, kModelNameLength - 1) == 0;
}

// Matches the name in `info`, which is the one the record was loaded for. Slots still without a
// record are skipped. The acquire loads pair with the release stores that link slots and publish
// records.
ModelSlot* FindSlot(ModelDataCache* cache, LPCWSTR name) {
  for (ModelSlot* s = cache->first.load(std::memory_order_acquire); s; s = s->next.load(std::memory_order_acquire)) {
    ModelRecord* r = s->record.load(std::memory_order_acquire);
    if (r && SameModelName(r->info.szModelName, name)) return s;
  }
  return nullptr;
}

// Links the slot while its record is still null; lookups pass over it until LoadModelRecord stores
// one. It is constructed before the release store, so a reader that reaches it sees valid members.
ModelSlot* AddSlot(ModelDataCache* cache) {
  void* memory = HeapZeroAlloc(sizeof(ModelSlot));
  if (!memory) return nullptr;
  auto* slot = new (memory) ModelSlot{};
  if (cache->last) {
    cache->last->next.store(slot, std::memory_order_release);
  } else {
    cache->first.store(slot, std::memory_order_release);
  }
  cache->last = slot;
  ++cache->recordCount;
  return slot;
}

// A missing file or key gives 0, just as an empty path does, so an absent file matches a record
// stamped with 0. Only the low 16 bits count: 65537 reads as 1.
WORD ReadVersion(LPCWSTR path) {
  if (!path[0]) return 0;
  return static_cast<WORD>(GetPrivateProfileIntW(u"VERSION", u"Ver", 0, path));
}

Versions ReadVersions(LPCWSTR modelName) {
  WCHAR path[kModelPathLength];
  Versions v{};
  GetDriverDataFilePath(u"Common", u"InitDataFile2", path, kModelPathLength, TRUE);
  v.paperFile = ReadVersion(path);
  GetDriverDataFilePath(u"Common", u"InitDataFile3", path, kModelPathLength, TRUE);
  v.userFile = ReadVersion(path);
  GetDriverDataFilePath(modelName, u"DefaultFile", path, kModelPathLength, TRUE);
  v.defaultFile = ReadVersion(path);
  GetDriverDataFilePath(modelName, u"CustomFile", path, kModelPathLength, TRUE);
  v.customFile = ReadVersion(path);
  return v;
}

// Takes the table from its cache file when both versions match, otherwise rebuilds it and rewrites
// that file. It starts from a copy of the current table because the file holds rows but no count.
void LoadCommonData(ModelDataCache* cache, const Versions& v) {
  CommonPaperTable table = *GetCommonPaperTable();
  WORD fileVersions[2];
  // `fileVersions` is filled only when the read succeeds, so the read has to stay first in this
  // condition.
  if (ReadCommonCacheFile(&table, fileVersions) && fileVersions[0] == v.paperFile && fileVersions[1] == v.userFile) {
    // Before AllPaper has been read the copied count is not a real one, so the full row count is
    // used; afterwards the count from that read is kept.
    if (!g_paperTableRead) table.count = kCommonPaperRows;
    PublishCommonPaperTable(table);
    cache->commonLoaded = 1;
    g_commonFromCacheFile = true;
    return;
  }
  cache->commonVersions[0] = v.paperFile;
  cache->commonVersions[1] = v.userFile;
  ReloadCommonData();
  // The table is fetched again here because the reload may have published a new block.
  WriteCommonCacheFile(*GetCommonPaperTable(), cache->commonVersions);
  cache->commonLoaded = 1;
  g_commonFromCacheFile = false;
}

// Fills a new block from the cache file or from the data files, then swaps it into the slot. If
// the allocation fails, the slot keeps what it had.
void LoadModelRecord(ModelDataCache* cache, LPCWSTR name, ModelSlot* slot, const Versions& v, BOOL force) {
  auto* record = static_cast<ModelRecord*>(HeapZeroAlloc(sizeof(ModelRecord)));
  if (!record) return;
  // The cache file is named after the model's DefaultFile, so models naming the same file would
  // share it; the name comparison turns away a record written for another model. A forced load
  // skips the cache file.
  bool accepted = !force && ReadModelCacheFile(name, record) && record->wVerPaperFile == v.paperFile &&
                  record->wVerUserFile == v.userFile && record->wVerDefaultFile == v.defaultFile &&
                  record->wVerCustomFile == v.customFile && SameModelName(record->defaults.szModelName, name);
  if (!accepted) {
    // A rejected cache file may already have filled the block, so it is cleared before the build.
    std::memset(record, 0, sizeof(ModelRecord));
    record->wVerPaperFile = v.paperFile;
    record->wVerUserFile = v.userFile;
    record->wVerDefaultFile = v.defaultFile;
    record->wVerCustomFile = v.customFile;
    BuildModelRecord(name, record);
    // Set before the write so that the cache file carries the flag as well.
    record->dwValid = 1;
    WriteModelCacheFile(name, *record);
  }
  record->dwValid = 1;
  // Bit 0 of the info type is never handed out; clearing it before the
  // record is published spares the lookups a write to a shared record.
  record->info.wInfoType &= static_cast<WORD>(~1u);
  // The name the record is found by is the one it was loaded for.
  std::memset(record->info.szModelName, 0, sizeof(record->info.szModelName));
  StringCchCopyNW(record->info.szModelName, kModelNameLength, name, kModelNameLength - 1);
  slot->fromCacheFile = accepted;
  Retire(cache, slot->record.exchange(record, std::memory_order_acq_rel));
}

// Compares only the model's own two files. LoadModelData tests the common versions separately and
// answers a difference there by reloading the table.
bool RecordIsCurrent(const ModelRecord* r, const Versions& v) {
  return r && r->dwValid && r->wVerDefaultFile == v.defaultFile && r->wVerCustomFile == v.customFile;
}

}  // namespace

// Works under the module lock: finds or adds the slot, reads the four versions, then refreshes the
// common table and the record as needed. The table comes first because SetDefaultPaper takes the
// default paper from it.
int LoadModelData(LPCWSTR driverName, BOOL force) {
  if (!driverName || !driverName[0]) return 0;
  EnterCriticalSection(ModuleLock());
  ModelDataCache* cache = g_cache.load(std::memory_order_acquire);
  if (!cache) cache = CreateCache();
  ModelSlot* slot = nullptr;
  if (cache) {
    slot = FindSlot(cache, driverName);
    if (slot) {
      const ModelRecord* r = slot->record.load(std::memory_order_acquire);
      // The slot was found by the name in `info`; when the name in the defaults differs, both the
      // record and the common table are reloaded without trusting the record's cache file.
      // FindSlot returns only slots with a record, so `r` is not null.
      if (!SameModelName(r->defaults.szModelName, driverName)) force = TRUE;
    } else if (cache->last && !cache->last->record.load(std::memory_order_acquire)) {
      slot = cache->last;  // a slot whose record could not be allocated last time
    } else {
      // A slot is added only when the last one has its record, so at most one slot is empty at a
      // time.
      slot = AddSlot(cache);
    }
  }
  if (slot) {
    Versions v = ReadVersions(driverName);
    const ModelRecord* current = slot->record.load(std::memory_order_acquire);
    // A slot without a record counts as stale. For example, a record stamped with paper version 3
    // while the file says 4 makes the common data load again.
    bool commonStale = !current || current->wVerPaperFile != v.paperFile || current->wVerUserFile != v.userFile;
    if (!cache->commonLoaded || commonStale || force) LoadCommonData(cache, v);
    if (force || !RecordIsCurrent(current, v)) LoadModelRecord(cache, driverName, slot, v, force);
  }
  LeaveCriticalSection(ModuleLock());
  return 0;
}

// Also TRUE when `edit` changed nothing; the copy is then freed and no file written, so `edit`
// must not keep its pointer. It runs with the lock held. A changed name in `defaults` makes the
// next LoadModelData rebuild the record.
BOOL EditModelRecord(LPCWSTR modelName, void (*edit)(ModelRecord* record)) {
  if (!modelName || !modelName[0] || !edit) return FALSE;
  EnterCriticalSection(ModuleLock());
  ModelDataCache* cache = g_cache.load(std::memory_order_acquire);
  ModelSlot* slot = cache ? FindSlot(cache, modelName) : nullptr;
  const ModelRecord* current = slot ? slot->record.load(std::memory_order_acquire) : nullptr;
  auto* fresh = current ? static_cast<ModelRecord*>(HeapZeroAlloc(sizeof(ModelRecord))) : nullptr;
  if (fresh) {
    std::memcpy(fresh, current, sizeof(ModelRecord));
    edit(fresh);
    if (std::memcmp(fresh, current, sizeof(ModelRecord)) == 0) {
      HeapFree(GetProcessHeap(), 0, fresh);
    } else {
      WriteModelCacheFile(modelName, *fresh);
      Retire(cache, slot->record.exchange(fresh, std::memory_order_acq_rel));
    }
  }
  LeaveCriticalSection(ModuleLock());
  return fresh ? TRUE : FALSE;
}

// Detaches the cache first, so that later lookups find none. Each block is in a slot, in the
// retired list or the current table, and so is freed once.
void FreeModelDataCache() {
  EnterCriticalSection(ModuleLock());
  ModelDataCache* cache = g_cache.exchange(nullptr, std::memory_order_acq_rel);
  if (cache) {
    for (ModelSlot* s = cache->first.load(); s;) {
      ModelSlot* next = s->next.load();
      HeapFree(GetProcessHeap(), 0, s->record.load());
      s->~ModelSlot();
      HeapFree(GetProcessHeap(), 0, s);
      s = next;
    }
    for (Retired* r = cache->retired; r;) {
      Retired* next = r->next;
      HeapFree(GetProcessHeap(), 0, r->block);
      HeapFree(GetProcessHeap(), 0, r);
      r = next;
    }
    cache->~ModelDataCache();
    HeapFree(GetProcessHeap(), 0, cache);
  }
  const CommonPaperTable* table = g_paperTable.exchange(&kEmptyTable);
  if (table != &kEmptyTable) HeapFree(GetProcessHeap(), 0, const_cast<CommonPaperTable*>(table));
  // With the empty table back in place, the next load must again treat the count as unread.
  g_paperTableRead = false;
  FreeSourceAndPaperTypeNames();
  LeaveCriticalSection(ModuleLock());
}

BOOL IsCommonPaperTableRead() { return g_paperTableRead; }

const CommonPaperTable* GetCommonPaperTable() { return g_paperTable.load(std::memory_order_acquire); }

// Equal tables keep the current pointer, which avoids retiring a block for nothing. If the
// allocation fails, the old table stays in use. The swap comes before the retiring, so readers
// find a complete table throughout.
void PublishCommonPaperTable(const CommonPaperTable& table) {
  const CommonPaperTable* current = GetCommonPaperTable();
  if (std::memcmp(current, &table, sizeof(CommonPaperTable)) == 0) return;
  auto* fresh = static_cast<CommonPaperTable*>(HeapZeroAlloc(sizeof(CommonPaperTable)));
  if (!fresh) return;
  std::memcpy(fresh, &table, sizeof(CommonPaperTable));
  const CommonPaperTable* old = g_paperTable.exchange(fresh, std::memory_order_acq_rel);
  ModelDataCache* cache = g_cache.load(std::memory_order_acquire);
  if (old != &kEmptyTable) {
    if (cache) {
      Retire(cache, const_cast<CommonPaperTable*>(old));
    }
    // Without a cache nothing can hold the old table but a reader; keep it.
  }
}

// ReadAllPaperTable fills the copied rows and returns the count. The new table is published before
// the user papers are merged.
void ReloadCommonData() {
  CommonPaperTable table = *GetCommonPaperTable();
  WCHAR path[kModelPathLength];
  GetDriverDataFilePath(u"Common", u"InitDataFile2", path, kModelPathLength, TRUE);
  table.count = static_cast<WORD>(ReadAllPaperTable(path, &table));
  g_paperTableRead = true;
  PublishCommonPaperTable(table);
  GetInitDataFile3Path(path);
  if (path[0]) {
    INT count = static_cast<INT>(GetPrivateProfileIntW(u"UserDefPaper", u"numDefine", 0, path));
    // The cast makes an entry such as -1 negative, so it is skipped like 0 instead of becoming a
    // huge count.
    if (count > 0) MergeUserDefinedPapers(path, count);
  }
}

BOOL ModelRecordCameFromCacheFile(LPCWSTR modelName) {
  ModelDataCache* cache = g_cache.load(std::memory_order_acquire);
  ModelSlot* slot = cache && modelName ? FindSlot(cache, modelName) : nullptr;
  return slot && slot->fromCacheFile.load() ? TRUE : FALSE;
}

BOOL CommonTableCameFromCacheFile() { return g_commonFromCacheFile.load() ? TRUE : FALSE; }

// Counts slots, so one whose record could not be allocated is included.
int ModelRecordCount() {
  ModelDataCache* cache = g_cache.load(std::memory_order_acquire);
  return cache ? cache->recordCount : 0;
}

ModelRecord* FindModelRecord(LPCWSTR modelName) {
  if (!modelName || !modelName[0]) return nullptr;
  ModelDataCache* cache = g_cache.load(std::memory_order_acquire);
  if (!cache) return nullptr;
  ModelSlot* slot = FindSlot(cache, modelName);
  return slot ? slot->record.load(std::memory_order_acquire) : nullptr;
}

// Matches the name inside the defaults, where FindModelRecord matches the one in `info`. The
// result points into the record, so a caller that keeps it across a reload goes on seeing the
// older values.
ModelDefaults* FindModelDefaults(LPCWSTR modelName) {
  if (!modelName || !modelName[0]) return nullptr;
  ModelDataCache* cache = g_cache.load(std::memory_order_acquire);
  if (!cache) return nullptr;
  for (ModelSlot* s = cache->first.load(std::memory_order_acquire); s; s = s->next.load(std::memory_order_acquire)) {
    ModelRecord* r = s->record.load(std::memory_order_acquire);
    if (r && SameModelName(r->defaults.szModelName, modelName)) return &r->defaults;
  }
  return nullptr;
}
