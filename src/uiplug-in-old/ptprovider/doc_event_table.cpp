#include "doc_event_table.h"

#include "model_helpers.h"

#include <win/errors.h>
#include <win/gdi.h>
#include <win/kernel.h>
#include <win/mapping.h>
#include <win/memory.h>
#include <win/process.h>
#include <win/spooler.h>
#include <win/sync.h>

#include <cstring>
#include <string>
#include <string_view>

namespace {

// The mutex guards copies of a few hundred bytes; a wait this long means
// the mutex is stuck, and the event then skips its work instead of hanging
// the application's printing.
constexpr DWORD kMutexWait = 10000;

// The mapping is made in whole steps of this size, and replaced by one
// twice as large when the table outgrows it (see MappingBytes), so that it
// is rarely replaced while every publish can store the whole table.
constexpr size_t kFirstMappingBytes = 256;

size_t MappingBytes(size_t tableBytes) {
  size_t bytes = kFirstMappingBytes;
  while (bytes < tableBytes) bytes *= 2;
  return bytes;
}

std::u16string SafePrinterName(LPCWSTR name) {
  std::u16string safe(name);
  for (char16_t& c : safe)
    if (std::u16string_view(u"\\/:*?\"<>|").find(c) != std::u16string_view::npos) c = u'0';
  return safe;
}

void CopyName(const std::u16string& name, LPWSTR out) {
  const size_t n = name.size() < kDocEventNameLength - 1 ? name.size() : kDocEventNameLength - 1;
  std::memcpy(out, name.data(), n * sizeof(WCHAR));
  out[n] = 0;
}

std::u16string Decimal(DWORD value) {
  std::u16string text;
  do {
    text.insert(text.begin(), static_cast<char16_t>(u'0' + value % 10));
    value /= 10;
  } while (value);
  return text;
}

struct Names {
  WCHAR mapping[kDocEventNameLength];
  WCHAR mutex[kDocEventNameLength];
};

// The mutex, created for one copy and closed after it.
class CopyLock {
 public:
  explicit CopyLock(LPCWSTR name) : mutex_(CreateMutexW(nullptr, FALSE, name)) {}
  ~CopyLock() {
    if (mutex_) CloseHandle(mutex_);
  }
  CopyLock(const CopyLock&) = delete;
  CopyLock& operator=(const CopyLock&) = delete;
  bool Created() const { return mutex_ != nullptr; }
  bool Take() {
    DWORD wait = WaitForSingleObject(mutex_, kMutexWait);
    return wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED;
  }
  void Give() { ReleaseMutex(mutex_); }

 private:
  HANDLE mutex_;
};

// Copies `bytes` between the start of the mapping and `memory` under the
// mutex: into the mapping, or out of it; FALSE when the view or the mutex
// fails.
BOOL CopyUnderLock(HANDLE mapping, CopyLock& lock, void* memory, size_t bytes, bool intoMapping) {
  void* view = MapViewOfFile(mapping, intoMapping ? FILE_MAP_WRITE : FILE_MAP_READ, 0, 0, bytes);
  if (!view) return FALSE;
  BOOL ok = lock.Take();
  if (ok) {
    std::memcpy(intoMapping ? view : memory, intoMapping ? memory : view, bytes);
    lock.Give();
  }
  UnmapViewOfFile(view);
  return ok;
}

// The handle through which this publish writes: the process's creating
// handle's mapping opened by name, or a new mapping whose creating handle
// the table keeps. `opened` says whether the caller closes it.
HANDLE MappingForPublish(DocEventTable* table, const Names& names, size_t bytes, bool* opened) {
  *opened = table->header->mapping != nullptr;
  if (*opened) return OpenFileMappingW(FILE_MAP_READ | FILE_MAP_WRITE, FALSE, names.mapping);
  const size_t size = MappingBytes(bytes);
  HANDLE made =
      CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, static_cast<DWORD>(size), names.mapping);
  table->header->mapping = made;
  return made;
}

// The table has outgrown its mapping: the mapping goes (its name with the
// last handle) and a larger one takes its name. Nobody else holds a handle
// for long, since every load and publish closes what it opened.
HANDLE ReplaceMapping(DocEventTable* table, const Names& names, size_t bytes) {
  CloseHandle(table->header->mapping);
  table->header->mapping = nullptr;
  bool opened = false;
  return MappingForPublish(table, names, bytes, &opened);
}

bool AnswersEscapeQuery(HDC dc) {
  DWORD escape = GETTECHNOLOGY;
  return ExtEscape(dc, QUERYESCSUPPORT, sizeof escape, reinterpret_cast<LPCSTR>(&escape), 0, nullptr) >= 1;
}

BOOL EnsureLoaded(DocEventTable* table) {
  if (!table->loaded) {
    table->loaded = true;
    LoadDocEventTable(table);
  }
  return table->printer != nullptr;
}

// Resizes the event's block to `bytes`, keeping what it holds.
BOOL ResizeBlock(DocEventTable* table, size_t bytes) {
  if (!table->block) {
    table->block = GlobalAlloc(GHND, bytes);
    table->header = table->block ? static_cast<DocEventTableHeader*>(GlobalLock(table->block)) : nullptr;
    return table->header != nullptr;
  }
  GlobalUnlock(table->block);
  HGLOBAL grown = GlobalReAlloc(table->block, bytes, GMEM_MOVEABLE | GMEM_ZEROINIT);
  if (grown) table->block = grown;
  table->header = static_cast<DocEventTableHeader*>(GlobalLock(table->block));
  return grown != nullptr && table->header != nullptr;
}

}  // namespace

BOOL GetDocEventObjectNames(HANDLE printer, LPWSTR mappingName, LPWSTR mutexName) {
  auto* info = reinterpret_cast<PRINTER_INFO_2W*>(AllocPrinterInfo(printer, 2));
  if (!info) return FALSE;
  BOOL ok = info->pPrinterName != nullptr;
  if (ok) {
    const std::u16string tail = SafePrinterName(info->pPrinterName) + Decimal(GetCurrentProcessId());
    CopyName(u"ZemDocEvent." + tail, mappingName);
    CopyName(u"ZemDocEvent.Mutex." + tail, mutexName);
  }
  GlobalFree(info);
  return ok;
}

BOOL LoadDocEventTable(DocEventTable* table) {
  Names names;
  if (!GetDocEventObjectNames(table->printer, names.mapping, names.mutex)) return FALSE;
  CopyLock lock(names.mutex);
  if (!lock.Created()) return FALSE;
  HANDLE mapping = OpenFileMappingW(FILE_MAP_READ, FALSE, names.mapping);
  if (!mapping) return FALSE;
  DocEventTableHeader head{};
  BOOL ok = CopyUnderLock(mapping, lock, &head, sizeof head, false);
  if (ok) {
    const size_t bytes = DocEventTableBytes(head.count);
    HGLOBAL block = GlobalAlloc(GHND, bytes);
    void* copy = block ? GlobalLock(block) : nullptr;
    ok = copy && CopyUnderLock(mapping, lock, copy, bytes, false);
    if (ok) {
      ReleaseDocEventTable(table);
      table->block = block;
      table->header = static_cast<DocEventTableHeader*>(copy);
    } else if (block) {
      if (copy) GlobalUnlock(block);
      GlobalFree(block);
    }
  }
  CloseHandle(mapping);
  return ok;
}

BOOL PublishDocEventTable(DocEventTable* table) {
  Names names;
  if (!table->header || !GetDocEventObjectNames(table->printer, names.mapping, names.mutex)) return FALSE;
  CopyLock lock(names.mutex);
  if (!lock.Created()) return FALSE;
  const size_t bytes = DocEventTableBytes(table->header->count);
  bool opened = false;
  HANDLE mapping = MappingForPublish(table, names, bytes, &opened);
  if (!mapping) return FALSE;
  BOOL ok = CopyUnderLock(mapping, lock, table->header, bytes, true);
  if (!ok && GetLastError() == ERROR_ACCESS_DENIED) {
    if (opened) CloseHandle(mapping);
    opened = false;
    mapping = ReplaceMapping(table, names, bytes);
    ok = mapping && CopyUnderLock(mapping, lock, table->header, bytes, true);
  }
  if (opened && mapping) CloseHandle(mapping);
  // A mapping made for a publish that failed holds nothing worth keeping.
  if (!ok && !opened && table->header->mapping) {
    CloseHandle(table->header->mapping);
    table->header->mapping = nullptr;
  }
  return ok;
}

void ReleaseDocEventTable(DocEventTable* table) {
  if (table->block) {
    GlobalUnlock(table->block);
    GlobalFree(table->block);
  }
  table->block = nullptr;
  table->header = nullptr;
}

PDEVMODEW CopyDocEventDevmode(const DEVMODEW* devmode) {
  const size_t bytes = static_cast<size_t>(devmode->dmSize) + devmode->dmDriverExtra;
  HGLOBAL block = GlobalAlloc(GHND, bytes);
  auto* copy = block ? static_cast<PDEVMODEW>(GlobalLock(block)) : nullptr;
  if (!copy) {
    if (block) GlobalFree(block);
    return nullptr;
  }
  std::memcpy(copy, devmode, bytes);
  return copy;
}

void FreeDocEventDevmode(PDEVMODEW copy) {
  if (!copy) return;
  HGLOBAL block = GlobalHandle(copy);
  if (!block) return;
  GlobalUnlock(block);
  GlobalFree(block);
}

DocEventEntry* DocEventTableFind(DocEventTable* table, HDC dc) {
  if (!EnsureLoaded(table)) return nullptr;
  DocEventEntry* entries = table->Entries();
  for (DWORD i = 0; i < table->Count(); ++i)
    if (entries[i].dc == dc) return &entries[i];
  return nullptr;
}

BOOL DocEventTableAdd(DocEventTable* table, HDC dc, const DEVMODEW* devmode) {
  if (!EnsureLoaded(table)) return FALSE;
  const DWORD count = table->Count();
  PDEVMODEW copy = CopyDocEventDevmode(devmode);
  if (!copy) return FALSE;
  if (!ResizeBlock(table, DocEventTableBytes(count + 1))) {
    FreeDocEventDevmode(copy);
    return FALSE;
  }
  table->header->count = count + 1;
  table->Entries()[count] = {dc, copy};
  return PublishDocEventTable(table);
}

BOOL DocEventTableUpdate(DocEventTable* table, HDC dc, const DEVMODEW* devmode) {
  DocEventEntry* entry = DocEventTableFind(table, dc);
  if (!entry) return FALSE;
  PDEVMODEW copy = CopyDocEventDevmode(devmode);
  if (!copy) return FALSE;
  FreeDocEventDevmode(entry->devmode);
  entry->devmode = copy;
  return PublishDocEventTable(table);
}

BOOL DocEventTableRemove(DocEventTable* table, HDC dc) {
  DocEventEntry* entry = DocEventTableFind(table, dc);
  if (!entry) return FALSE;
  DocEventEntry* entries = table->Entries();
  const DWORD count = table->Count();
  FreeDocEventDevmode(entry->devmode);
  const DWORD index = static_cast<DWORD>(entry - entries);
  std::memmove(entries + index, entries + index + 1, sizeof(DocEventEntry) * (count - index - 1));
  entries[count - 1] = {};
  table->header->count = count - 1;
  if (count > 1) ResizeBlock(table, DocEventTableBytes(count - 1));
  BOOL ok = PublishDocEventTable(table);
  // An empty table needs no mapping: its name goes with the creating handle.
  if (table->header->count == 0 && table->header->mapping) {
    CloseHandle(table->header->mapping);
    table->header->mapping = nullptr;
  }
  return ok;
}

void DocEventTablePurge(DocEventTable* table, DWORD first) {
  if (!EnsureLoaded(table)) return;
  for (DWORD i = first; i < table->Count();) {
    HDC dc = table->Entries()[i].dc;
    if (AnswersEscapeQuery(dc)) {
      ++i;
      continue;
    }
    if (!DocEventTableRemove(table, dc)) return;
    i = first;
  }
}
