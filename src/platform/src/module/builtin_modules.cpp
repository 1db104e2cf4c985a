/*
 * Keeps one process-wide table of built-in modules and their exported functions, with modules
 * matched by stem and without regard to case. Registration fills it, beginning during static
 * initialisation; the loader then asks for a module's registered name and for single exports.
 * Tests hide exports by name and later restore them. One mutex guards all of this.
 */
#include "module/builtin_modules.h"

#include "module/module_files.h"
#include "strings/unicode.h"

#include <win/files.h>
#include <win/resource.h>
#include <winplat/testctl.h>

#include <map>
#include <mutex>
#include <set>
#include <vector>

namespace winplat::detail {
namespace {

struct BuiltinModule {
  std::u16string name;
  std::map<std::string, FARPROC> exports;
  // Names hidden by tests. The addresses stay in `exports`, so clearing this set brings them back.
  std::set<std::string> removed;
};

struct Builtins {
  std::mutex mutex;
  std::vector<BuiltinModule> modules;
};

// Made at first use, because registrations run during static initialisation, and never destroyed,
// so a lookup during process exit still finds it.
Builtins& TheBuiltins() {
  static Builtins* b = new Builtins;
  return *b;
}

// The caller holds the mutex. The pointer is good only until modules.emplace_back, which may move
// the elements.
BuiltinModule* FindLocked(Builtins& b, std::u16string_view stem) {
  for (auto& m : b.modules) {
    if (EqualsNoCase(ModuleStem(m.name), stem)) return &m;
  }
  return nullptr;
}

// kernel32.dll is always there on Windows; programs that look up the
// loader's own functions, or the disk-space queries that older systems
// lack, through it find them.
const BuiltinExport kKernel32[] = {
    {"LoadLibraryW", ExportOf(&LoadLibraryW)},
    {"LoadLibraryExW", ExportOf(&LoadLibraryExW)},
    {"FreeLibrary", ExportOf(&FreeLibrary)},
    {"GetProcAddress", ExportOf(&GetProcAddress)},
    {"GetModuleHandleW", ExportOf(&GetModuleHandleW)},
    {"GetModuleFileNameW", ExportOf(&GetModuleFileNameW)},
    {"DisableThreadLibraryCalls", ExportOf(&DisableThreadLibraryCalls)},
    {"FindResourceW", ExportOf(&FindResourceW)},
    {"FindResourceExW", ExportOf(&FindResourceExW)},
    {"EnumResourceLanguagesW", ExportOf(&EnumResourceLanguagesW)},
    {"LoadResource", ExportOf(&LoadResource)},
    {"LockResource", ExportOf(&LockResource)},
    {"SizeofResource", ExportOf(&SizeofResource)},
    {"FreeResource", ExportOf(&FreeResource)},
    {"GetDiskFreeSpaceExW", ExportOf(&GetDiskFreeSpaceExW)},
    {"GetDiskFreeSpaceW", ExportOf(&GetDiskFreeSpaceW)},
};
const bool kKernel32Registered = (RegisterBuiltinModule(u"kernel32.dll", kKernel32), true);

}  // namespace

std::optional<std::u16string> FindBuiltinModule(std::u16string_view stem) {
  Builtins& b = TheBuiltins();
  std::lock_guard lock(b.mutex);
  if (BuiltinModule* m = FindLocked(b, stem)) return m->name;
  return std::nullopt;
}

// Takes a path too: "C:\Windows\System32\kernel32.dll" is looked up as "kernel32". `exportName`
// must not be null, as it becomes a std::string.
FARPROC BuiltinExportOf(std::u16string_view moduleName, const char* exportName) {
  Builtins& b = TheBuiltins();
  std::lock_guard lock(b.mutex);
  BuiltinModule* m = FindLocked(b, ModuleStem(moduleName));
  if (!m || m->removed.count(exportName)) return nullptr;
  auto it = m->exports.find(exportName);
  return it == m->exports.end() ? nullptr : it->second;
}

}  // namespace winplat::detail

namespace winplat {
using namespace detail;

// Adds to a module already registered under the same stem: the first spelling stays, and a
// repeated export takes the later address.
void RegisterBuiltinModule(const char16_t* name, const BuiltinExport* exports, size_t count) {
  Builtins& b = TheBuiltins();
  std::lock_guard lock(b.mutex);
  BuiltinModule* m = FindLocked(b, ModuleStem(name));
  if (!m) m = &b.modules.emplace_back(BuiltinModule{name, {}, {}});
  for (size_t i = 0; i < count; ++i) m->exports[exports[i].name] = exports[i].address;
}

}  // namespace winplat

namespace winplat::test {
using namespace detail;

// An unknown module is ignored. A name not exported yet is still recorded and hides a later
// registration of it.
void RemoveBuiltinExport(const char* module, const char* exportName) {
  Builtins& b = TheBuiltins();
  std::lock_guard lock(b.mutex);
  if (BuiltinModule* m = FindLocked(b, ModuleStem(Utf8ToUtf16(module)))) m->removed.insert(exportName);
}

void RestoreBuiltinExports() {
  Builtins& b = TheBuiltins();
  std::lock_guard lock(b.mutex);
  for (auto& m : b.modules) m.removed.clear();
}

}  // namespace winplat::test
