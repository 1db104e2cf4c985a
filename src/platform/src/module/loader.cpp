// The module loader over dlopen. Every module has a handle of the layer's own
// (never reused, so a freed one is caught), a base name for bare-name
// lookups and the path GetModuleFileNameW reports.
#include "module/loader.h"

#include "base/faults.h"
#include "module/builtin_modules.h"
#include "module/module_files.h"
#include "strings/unicode.h"

#include <win/errors.h>
#include <win/module.h>
#include <winplat/resource_blob.h>

#include <dlfcn.h>
#include <elf.h>
#include <link.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>

namespace fs = std::filesystem;

namespace winplat::detail {
namespace {

enum class Kind { Program, Image, DataFile, Builtin };

struct Module {
  Kind kind;
  std::u16string stem;
  std::u16string reportedPath;
  fs::path host;
  void* dl = nullptr;
  link_map* linkMap = nullptr;
  DataFileMapping mapping;
  ResourceBlock resources;
  int refs = 1;
  bool detaching = false;
};

// The loader lock is held across dlopen and DllMain, as on Windows, and is
// recursive so that a DllMain may load and free other modules; whoever
// changes the table holds it. The table lock is held exclusively only while
// the table itself changes, so that a lookup that never loads (a resource,
// an export, a file name) takes it shared and does not wait for another
// thread's load and DllMain: a job's ticket reads the plug-in's resources
// while its filters are being loaded.
struct Loader {
  std::recursive_mutex mutex;
  std::shared_mutex table;
  std::map<uintptr_t, std::unique_ptr<Module>> modules;
  uintptr_t next = 0x10000000;
  uintptr_t program = 0;  // the main program's key: in the table from the start, never removed
};

std::unique_ptr<Module> NewProgramModule();

Loader* NewLoader() {
  auto* l = new Loader;
  l->program = l->next;
  l->next += 0x10000;
  l->modules.emplace(l->program, NewProgramModule());
  return l;
}

Loader& TheLoader() {
  static Loader* l = NewLoader();
  return *l;
}

HMODULE HandleOf(uintptr_t key) { return reinterpret_cast<HMODULE>(key); }

Module* Lookup(HMODULE h) {
  auto& mods = TheLoader().modules;
  auto it = mods.find(reinterpret_cast<uintptr_t>(h));
  return it == mods.end() || it->second->detaching ? nullptr : it->second.get();
}

uintptr_t KeyOf(const Module* m) {
  for (auto& [key, mod] : TheLoader().modules) {
    if (mod.get() == m) return key;
  }
  return 0;
}

// The caller holds the loader lock.
HMODULE Insert(std::unique_ptr<Module> m) {
  Loader& l = TheLoader();
  std::unique_lock table(l.table);
  uintptr_t key = l.next;
  l.next += 0x10000;
  l.modules.emplace(key, std::move(m));
  return HandleOf(key);
}

// The caller holds the loader lock. From here on no lookup finds the module.
void MarkDetaching(Module& m) {
  std::unique_lock table(TheLoader().table);
  m.detaching = true;
}

// The caller holds the loader lock; the module is gone from the table when
// this returns, and the caller lets it go.
std::unique_ptr<Module> Remove(HMODULE h) {
  Loader& l = TheLoader();
  std::unique_lock table(l.table);
  auto it = l.modules.find(reinterpret_cast<uintptr_t>(h));
  std::unique_ptr<Module> gone = std::move(it->second);
  l.modules.erase(it);
  return gone;
}

// dlsym searches a library's dependencies too; only a symbol defined in the
// module itself counts as its export.
void* OwnSymbol(const Module& m, const char* name, size_t* size = nullptr) {
  void* address = dlsym(m.dl, name);
  if (!address) return nullptr;
  Dl_info info{};
  link_map* owner = nullptr;
  if (!dladdr1(address, &info, reinterpret_cast<void**>(&owner), RTLD_DL_LINKMAP) || owner != m.linkMap) {
    return nullptr;
  }
  if (size) {
    ElfW(Sym)* sym = nullptr;
    *size = dladdr1(address, &info, reinterpret_cast<void**>(&sym), RTLD_DL_SYMENT) && sym ? sym->st_size : 0;
  }
  return address;
}

// The export first, as resource libraries carry it; else the section, found
// in the file and relocated by the load's base.
void FindImageResources(Module& m) {
  size_t size = 0;
  if (void* block = OwnSymbol(m, resblob::kSymbol, &size)) {
    m.resources = {static_cast<const uint8_t*>(block), size};
  } else if (auto section = ResourceSectionOf(m.host); section && m.linkMap) {
    m.resources = {reinterpret_cast<const uint8_t*>(m.linkMap->l_addr + section->address), section->size};
  }
}

Module* FindLoaded(const std::function<bool(const Module&)>& match) {
  for (auto& [key, mod] : TheLoader().modules) {
    if (!mod->detaching && match(*mod)) return mod.get();
  }
  return nullptr;
}

// The main program is a module from the loader's start, so that a lookup of
// it never has to add it under the loader lock.
std::unique_ptr<Module> NewProgramModule() {
  auto m = std::make_unique<Module>();
  m->kind = Kind::Program;
  std::error_code ec;
  m->host = fs::weakly_canonical("/proc/self/exe", ec);
  m->stem = ModuleStem(Utf8ToUtf16(m->host.filename().string()));
  m->reportedPath = ReportedModulePath(m->host);
  m->dl = dlopen(nullptr, RTLD_NOW);
  dlinfo(m->dl, RTLD_DI_LINKMAP, &m->linkMap);
  FindImageResources(*m);
  return m;
}

HMODULE ProgramModule() { return HandleOf(TheLoader().program); }

HMODULE BuiltinModuleHandle(const std::u16string& name) {
  auto same = [&](const Module& m) { return m.kind == Kind::Builtin && EqualsNoCase(m.stem, ModuleStem(name)); };
  if (Module* m = FindLoaded(same)) return HandleOf(KeyOf(m));
  auto m = std::make_unique<Module>();
  m->kind = Kind::Builtin;
  m->stem = ModuleStem(name);
  m->reportedPath = u"C:\\Windows\\System32\\" + name;
  return Insert(std::move(m));
}

typedef BOOL (*DllMainFunction)(HINSTANCE, DWORD, LPVOID);

BOOL CallDllMain(const Module& m, HMODULE h, DWORD reason) {
  auto entry = reinterpret_cast<DllMainFunction>(OwnSymbol(m, "DllMain"));
  return entry ? entry(h, reason, nullptr) : TRUE;
}

HMODULE LoadImage(const fs::path& file) {
  if (Module* m = FindLoaded([&](const Module& m) { return m.kind == Kind::Image && m.host == file; })) {
    ++m->refs;
    return HandleOf(KeyOf(m));
  }
  void* dl = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!dl) {
    SetLastError(LooksLikeElf(file) ? ERROR_MOD_NOT_FOUND : ERROR_BAD_EXE_FORMAT);
    return nullptr;
  }
  // Another path to a file already loaded (a link) is the same module.
  if (Module* m = FindLoaded([&](const Module& m) { return m.kind == Kind::Image && m.dl == dl; })) {
    dlclose(dl);
    ++m->refs;
    return HandleOf(KeyOf(m));
  }
  auto m = std::make_unique<Module>();
  m->kind = Kind::Image;
  m->host = file;
  m->stem = ModuleStem(Utf8ToUtf16(file.filename().string()));
  m->reportedPath = ReportedModulePath(file);
  m->dl = dl;
  dlinfo(dl, RTLD_DI_LINKMAP, &m->linkMap);
  FindImageResources(*m);
  Module& module = *m;
  HMODULE h = Insert(std::move(m));
  if (!CallDllMain(module, h, DLL_PROCESS_ATTACH)) {
    MarkDetaching(module);
    CallDllMain(module, h, DLL_PROCESS_DETACH);
    Remove(h);
    dlclose(dl);
    SetLastError(ERROR_DLL_INIT_FAILED);
    return nullptr;
  }
  return h;
}

HMODULE LoadDataFile(const fs::path& file) {
  if (Module* m = FindLoaded([&](const Module& m) { return m.kind == Kind::Image && m.host == file; })) {
    ++m->refs;
    return HandleOf(KeyOf(m));
  }
  DWORD error = 0;
  auto mapping = MapDataFile(file, error);
  if (!mapping) {
    SetLastError(error);
    return nullptr;
  }
  auto m = std::make_unique<Module>();
  m->kind = Kind::DataFile;
  m->host = file;
  m->stem = ModuleStem(Utf8ToUtf16(file.filename().string()));
  m->mapping = *mapping;
  m->resources = {mapping->resources, mapping->resourcesSize};
  return Insert(std::move(m));
}

// A loaded module or a built-in one that a bare name stands for.
HMODULE FindByStem(std::u16string_view stem, bool imagesOnly) {
  Module* m = FindLoaded([&](const Module& m) {
    return (m.kind == Kind::Image || (!imagesOnly && m.kind == Kind::Program)) && EqualsNoCase(m.stem, stem);
  });
  if (m) return HandleOf(KeyOf(m));
  if (auto builtin = FindBuiltinModule(stem)) return BuiltinModuleHandle(*builtin);
  return nullptr;
}

bool IsSystemFolder(const fs::path& folder) {
  std::error_code ec;
  return fs::weakly_canonical(folder, ec) == fs::weakly_canonical(SystemFolder(), ec);
}

// The file a module name stands for, or the built-in module it names.
struct Located {
  std::optional<fs::path> file;
  HMODULE builtin = nullptr;
};

Located Locate(std::u16string_view name) {
  std::u16string stem = ModuleStem(name);
  if (!HasFolder(name)) {
    for (const fs::path& folder : {ApplicationFolder(), SystemFolder(), WindowsFolder()}) {
      if (auto file = FindModuleFile(folder, stem)) return {fs::weakly_canonical(*file), nullptr};
    }
    return {};
  }
  auto resolved = ResolveModulePath(name);
  if (!resolved) return {};
  fs::path folder = resolved.path.parent_path();
  if (IsSystemFolder(folder)) {
    if (auto builtin = FindBuiltinModule(stem)) return {std::nullopt, BuiltinModuleHandle(*builtin)};
  }
  auto file = FindModuleFile(folder, stem);
  if (!file) return {};
  std::error_code ec;
  return {fs::weakly_canonical(*file, ec), nullptr};
}

HMODULE Load(LPCWSTR name, HANDLE file, DWORD flags) {
  if (!name || !*name || file) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  bool dataFile =
      flags & (LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  std::u16string_view text(name);
  std::lock_guard lock(TheLoader().mutex);
  if (!HasFolder(text)) {
    if (HMODULE h = FindByStem(ModuleStem(text), true)) {
      if (Module* m = Lookup(h); m->kind == Kind::Image) ++m->refs;
      return h;
    }
  }
  Located where = Locate(text);
  if (where.builtin) return where.builtin;
  if (!where.file) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  return dataFile ? LoadDataFile(*where.file) : LoadImage(*where.file);
}

void Unload(HMODULE h, Module& m) {
  MarkDetaching(m);
  if (m.kind == Kind::Image) CallDllMain(m, h, DLL_PROCESS_DETACH);
  std::unique_ptr<Module> gone = Remove(h);
  if (gone->kind == Kind::Image) dlclose(gone->dl);
  if (gone->kind == Kind::DataFile) UnmapDataFile(gone->mapping);
}

}  // namespace

bool ResourceBlockOf(HMODULE h, ResourceBlock& block) {
  if (!h) h = ProgramModule();
  std::shared_lock table(TheLoader().table);
  Module* m = Lookup(h);
  if (!m) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return false;
  }
  block = m->resources;
  return true;
}

std::vector<ResourceBlock> AllResourceBlocks() {
  std::shared_lock table(TheLoader().table);
  std::vector<ResourceBlock> blocks;
  for (auto& [key, mod] : TheLoader().modules)
    if (mod && mod->resources.data) blocks.push_back(mod->resources);
  return blocks;
}

}  // namespace winplat::detail

using namespace winplat::detail;

HMODULE WINAPI LoadLibraryW(LPCWSTR lpLibFileName) {
  if (FailNow("LoadLibraryW")) return nullptr;
  return Load(lpLibFileName, nullptr, 0);
}

HMODULE WINAPI LoadLibraryExW(LPCWSTR lpLibFileName, HANDLE hFile, DWORD dwFlags) {
  if (FailNow("LoadLibraryExW")) return nullptr;
  return Load(lpLibFileName, hFile, dwFlags);
}

BOOL WINAPI FreeLibrary(HMODULE hLibModule) {
  if (FailNow("FreeLibrary")) return FALSE;
  std::lock_guard lock(TheLoader().mutex);
  Module* m = Lookup(hLibModule);
  if (!m) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return FALSE;
  }
  if ((m->kind == Kind::Image || m->kind == Kind::DataFile) && --m->refs == 0) Unload(hLibModule, *m);
  return TRUE;
}

FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName) {
  if (FailNow("GetProcAddress")) return nullptr;
  HMODULE h = hModule ? hModule : ProgramModule();
  std::shared_lock table(TheLoader().table);
  Module* m = Lookup(h);
  if (!m || m->kind == Kind::DataFile) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  FARPROC found = nullptr;
  // Names are pointers; a value below 64 KiB is an ordinal.
  if (lpProcName && reinterpret_cast<uintptr_t>(lpProcName) >> 16) {
    found = m->kind == Kind::Builtin ? BuiltinExportOf(m->reportedPath, lpProcName)
                                     : reinterpret_cast<FARPROC>(OwnSymbol(*m, lpProcName));
  }
  if (!found) SetLastError(ERROR_PROC_NOT_FOUND);
  return found;
}

HMODULE WINAPI GetModuleHandleW(LPCWSTR lpModuleName) {
  if (FailNow("GetModuleHandleW")) return nullptr;
  if (!lpModuleName) return ProgramModule();
  // A built-in module's handle is made at its first use: this takes the
  // loader lock.
  std::lock_guard lock(TheLoader().mutex);
  std::u16string_view name(lpModuleName);
  if (!HasFolder(name)) {
    HMODULE h = FindByStem(ModuleStem(name), false);
    if (!h) SetLastError(ERROR_MOD_NOT_FOUND);
    return h;
  }
  auto resolved = ResolveModulePath(name);
  if (resolved) {
    std::error_code ec;
    if (IsSystemFolder(resolved.path.parent_path())) {
      if (auto builtin = FindBuiltinModule(ModuleStem(name))) return BuiltinModuleHandle(*builtin);
    }
    if (auto file = FindModuleFile(resolved.path.parent_path(), ModuleStem(name))) {
      fs::path canonical = fs::weakly_canonical(*file, ec);
      auto same = [&](const Module& m) { return m.kind == Kind::Image && m.host == canonical; };
      if (Module* m = FindLoaded(same)) return HandleOf(KeyOf(m));
    }
  }
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

DWORD WINAPI GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize) {
  if (FailNow("GetModuleFileNameW")) return 0;
  std::u16string path;
  {
    HMODULE h = hModule ? hModule : ProgramModule();
    std::shared_lock table(TheLoader().table);
    Module* m = Lookup(h);
    if (!m || m->kind == Kind::DataFile) {
      SetLastError(ERROR_MOD_NOT_FOUND);
      return 0;
    }
    path = m->reportedPath;
  }
  if (!lpFilename && nSize) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (path.size() < nSize) {
    path.copy(lpFilename, path.size());
    lpFilename[path.size()] = 0;
    return static_cast<DWORD>(path.size());
  }
  if (nSize) {
    path.copy(lpFilename, nSize - 1);
    lpFilename[nSize - 1] = 0;
  }
  SetLastError(ERROR_INSUFFICIENT_BUFFER);
  return nSize;
}

BOOL WINAPI DisableThreadLibraryCalls(HMODULE hLibModule) {
  std::shared_lock table(TheLoader().table);
  if (!Lookup(hLibModule)) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return FALSE;
  }
  return TRUE;
}
