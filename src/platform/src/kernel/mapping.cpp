// Memory-backed file mappings. Each mapping is an anonymous memory file
// (memfd), so views are real mappings of shared pages with their own
// protection, and the pages stay while any view maps them, whatever becomes
// of the handles. Names never reach the host: the process's namespace keeps
// them, so they may be as long as Windows allows.
#include "base/faults.h"
#include "kernel/handles.h"
#include "kernel/named_objects.h"

#include <win/errors.h>
#include <win/mapping.h>

#include <sys/mman.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <optional>

namespace {

using namespace winplat::detail;

// View offsets must be multiples of this.
constexpr ULONGLONG kAllocationGranularity = 65536;

// Owns the memory file's descriptor and closes it when the last shared pointer goes. Handles hold
// such pointers; views do not, since a mapping keeps its pages without the descriptor.
class Section final : public NamedObject {
 public:
  Section(int fd, ULONGLONG size, DWORD protect) : fd_(fd), size_(size), protect_(protect) {}
  ~Section() override { close(fd_); }
  int fd() const { return fd_; }
  ULONGLONG size() const { return size_; }
  // PAGE_WRITECOPY counts as not writable: its views may change private copies, never the shared
  // pages.
  bool Writable() const { return protect_ == PAGE_READWRITE; }

 private:
  const int fd_;
  const ULONGLONG size_;
  const DWORD protect_;
};

// One handle to a section, with the access it was opened for.
class MappingHandle final : public KernelObject {
 public:
  MappingHandle(std::shared_ptr<Section> section, DWORD access) : section(std::move(section)), access(access) {}
  const std::shared_ptr<Section> section;
  const DWORD access;
};

// munmap needs a length that UnmapViewOfFile is not given, so each view's length is kept here from
// the time it is mapped.
struct ViewTable {
  std::mutex mutex;
  std::map<uintptr_t, size_t> lengths;  // by base address
};

ViewTable& Views() {
  static ViewTable* views = new ViewTable;  // outlives static destructors of other modules
  return *views;
}

DWORD ErrorFromErrno(int error) {
  return error == EMFILE || error == ENFILE ? ERROR_TOO_MANY_OPEN_FILES : ERROR_NOT_ENOUGH_MEMORY;
}

// What the host could commit: its RAM and swap, as Windows' commit limit is
// RAM and page file.
bool Committable(ULONGLONG size) {
  struct sysinfo info {};
  // If the host cannot be asked, the size is let through and the later calls decide.
  if (sysinfo(&info) != 0) return true;
  // The totals are in units of mem_unit bytes, so the size is brought to that unit instead of
  // multiplying the totals up.
  return size / info.mem_unit <= static_cast<ULONGLONG>(info.totalram) + info.totalswap;
}

std::shared_ptr<Section> NewSection(ULONGLONG size, DWORD protect) {
  if (!Committable(size)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  ULONGLONG page = static_cast<ULONGLONG>(sysconf(_SC_PAGESIZE));
  // The file is sized in whole pages: with 4096-byte pages, 5000 becomes 9095 / 4096 * 4096 =
  // 8192. The section still records 5000, and views are checked against that.
  ULONGLONG rounded = (size + page - 1) / page * page;
  int fd = memfd_create("winplat-mapping", MFD_CLOEXEC);
  if (fd < 0) {
    SetLastError(ErrorFromErrno(errno));
    return nullptr;
  }
  if (ftruncate(fd, static_cast<off_t>(rounded)) != 0) {
    // errno is read before close, which could change it. No Section owns the descriptor yet, so it
    // must be closed here.
    SetLastError(ErrorFromErrno(errno));
    close(fd);
    return nullptr;
  }
  return std::make_shared<Section>(fd, size, protect);
}

// The view access that a protection allows a creating handle.
DWORD AccessFor(const Section& section) {
  // Without the write right a handle still has the read right, which is enough for read and copy
  // views.
  return section.Writable() ? FILE_MAP_ALL_ACCESS : (FILE_MAP_ALL_ACCESS & ~FILE_MAP_WRITE);
}

struct ViewKind {
  int prot;
  int flags;
};

// How a view with `access` is mapped, or nullopt with the last error set.
std::optional<ViewKind> KindOfView(DWORD access, DWORD handleAccess) {
  DWORD readRights = FILE_MAP_READ | FILE_MAP_WRITE;
  // Write is tested first because FILE_MAP_ALL_ACCESS also contains the copy bit; testing copy
  // first would give such a caller a private view whose writes nobody else sees.
  if (access & FILE_MAP_WRITE) {
    if (!(handleAccess & FILE_MAP_WRITE)) return SetLastError(ERROR_ACCESS_DENIED), std::nullopt;
    return ViewKind{PROT_READ | PROT_WRITE, MAP_SHARED};
  }
  if (access & (FILE_MAP_COPY | FILE_MAP_READ)) {
    if (!(handleAccess & readRights)) return SetLastError(ERROR_ACCESS_DENIED), std::nullopt;
    // Writes to a MAP_PRIVATE view go to the process's own copies, so the handle needs no write
    // right for it.
    if (access & FILE_MAP_COPY) return ViewKind{PROT_READ | PROT_WRITE, MAP_PRIVATE};
    return ViewKind{PROT_READ, MAP_SHARED};
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return std::nullopt;
}

}  // namespace

HANDLE CreateFileMappingW(HANDLE hFile, LPSECURITY_ATTRIBUTES, DWORD flProtect, DWORD dwMaximumSizeHigh,
                          DWORD dwMaximumSizeLow, LPCWSTR lpName) {
  if (FailNow("CreateFileMappingW")) return nullptr;
  // Only mappings without a file behind them are made here.
  if (hFile != INVALID_HANDLE_VALUE) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  // SEC_COMMIT is dropped. Another section flag stays in the value and makes the protection test
  // below fail.
  DWORD protect = flProtect & ~static_cast<DWORD>(SEC_COMMIT);
  // High 1 and low 0 make 4 GiB.
  ULONGLONG size = (static_cast<ULONGLONG>(dwMaximumSizeHigh) << 32) | dwMaximumSizeLow;
  if ((protect != PAGE_READONLY && protect != PAGE_READWRITE && protect != PAGE_WRITECOPY) || size == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto name = ObjectName(lpName);
  if (!name) return nullptr;
  std::shared_ptr<Section> section;
  bool existed = false;
  if (name->empty()) {
    section = NewSection(size, protect);
    if (!section) return nullptr;
  } else {
    // Carries the reason out of the callback, so that a section that could not be made is told
    // apart from a name held by another kind of object.
    DWORD error = ERROR_SUCCESS;
    auto named = FindOrCreateNamedObject(
        *name,
        [&]() -> std::shared_ptr<NamedObject> {
          auto made = NewSection(size, protect);
          if (!made) error = GetLastError();
          return made;
        },
        &existed);
    if (!named && error != ERROR_SUCCESS) return SetLastError(error), nullptr;
    section = std::dynamic_pointer_cast<Section>(named);
    // The name belongs to an object that is not a section, such as an event.
    if (!section) return SetLastError(ERROR_INVALID_HANDLE), nullptr;
  }
  // The access follows the section's own protection. When the name already existed, the size and
  // protection asked for in this call have no effect.
  HANDLE handle = InsertHandle(std::make_shared<MappingHandle>(section, AccessFor(*section)));
  // Set last, and on success too: the last error is how a caller learns that it got an existing
  // section.
  SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handle;
}

HANDLE OpenFileMappingW(DWORD dwDesiredAccess, BOOL, LPCWSTR lpName) {
  if (FailNow("OpenFileMappingW")) return nullptr;
  auto name = ObjectName(lpName);
  if (!name) return nullptr;
  if (name->empty()) return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
  auto named = FindNamedObject(*name);
  if (!named) return SetLastError(ERROR_FILE_NOT_FOUND), nullptr;
  auto section = std::dynamic_pointer_cast<Section>(named);
  if (!section) return SetLastError(ERROR_INVALID_HANDLE), nullptr;
  // Write access is refused here, at opening, because mapping a view later looks only at the
  // access stored in the handle.
  if ((dwDesiredAccess & FILE_MAP_WRITE) && !section->Writable()) return SetLastError(ERROR_ACCESS_DENIED), nullptr;
  return InsertHandle(std::make_shared<MappingHandle>(section, dwDesiredAccess));
}

LPVOID MapViewOfFile(HANDLE hFileMappingObject, DWORD dwDesiredAccess, DWORD dwFileOffsetHigh, DWORD dwFileOffsetLow,
                     SIZE_T dwNumberOfBytesToMap) {
  if (FailNow("MapViewOfFile")) return nullptr;
  auto mapping = LookupHandleAs<MappingHandle>(hFileMappingObject);
  if (!mapping) return nullptr;
  auto kind = KindOfView(dwDesiredAccess, mapping->access);
  if (!kind) return nullptr;
  // The reference stays good even if another thread closes the handle, because `mapping` shares
  // ownership.
  const Section& section = *mapping->section;
  ULONGLONG offset = (static_cast<ULONGLONG>(dwFileOffsetHigh) << 32) | dwFileOffsetLow;
  if (offset % kAllocationGranularity != 0) return SetLastError(ERROR_MAPPED_ALIGNMENT), nullptr;
  // The offset is tested first so that the subtraction cannot wrap, and subtracting avoids a sum
  // that could overflow. In a section of 100000 bytes, offset 65536 leaves at most 34464.
  if (offset >= section.size() || dwNumberOfBytesToMap > section.size() - offset) {
    return SetLastError(ERROR_ACCESS_DENIED), nullptr;
  }
  // A length of 0 means everything from the offset to the section's end, 34464 bytes in the same
  // example.
  size_t length = dwNumberOfBytesToMap ? dwNumberOfBytesToMap : static_cast<size_t>(section.size() - offset);
  void* base = mmap(nullptr, length, kind->prot, kind->flags, section.fd(), static_cast<off_t>(offset));
  if (base == MAP_FAILED) return SetLastError(ErrorFromErrno(errno)), nullptr;
  ViewTable& views = Views();
  std::lock_guard lock(views.mutex);
  views.lengths[reinterpret_cast<uintptr_t>(base)] = length;
  return base;
}

BOOL UnmapViewOfFile(LPCVOID lpBaseAddress) {
  size_t length = 0;
  {
    ViewTable& views = Views();
    std::lock_guard lock(views.mutex);
    // Only the exact base address of a view is found; an address inside one fails.
    auto it = views.lengths.find(reinterpret_cast<uintptr_t>(lpBaseAddress));
    if (it == views.lengths.end()) {
      SetLastError(ERROR_INVALID_ADDRESS);
      return FALSE;
    }
    length = it->second;
    // The entry goes before munmap. Afterwards another thread's mmap could get the same address
    // and register it, and a late erase would drop that new view's entry.
    views.lengths.erase(it);
  }
  munmap(const_cast<void*>(lpBaseAddress), length);
  return TRUE;
}
