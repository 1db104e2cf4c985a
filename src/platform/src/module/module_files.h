// Finding and mapping module files: Windows module names to shared
// libraries, the search folders, and libraries mapped only for their
// resources.
#pragma once

#include "files/machine.h"

#include <win/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace winplat::detail {

// The base name that identifies a module: the last path component without
// its extension ("C:\x\BRNT_UI.dll" -> "BRNT_UI").
std::u16string ModuleStem(std::u16string_view name);
// True when `name` holds a folder, not only a file name.
bool HasFolder(std::u16string_view name);

// The host path of a module path: a Windows path on drive C, or "Z:\..." for
// a host path outside the machine (what GetModuleFileNameW reports there).
HostPathResult ResolveModulePath(std::u16string_view path);
// The inverse: the path GetModuleFileNameW reports for a host file.
std::u16string ReportedModulePath(const std::filesystem::path& hostPath);

// The file "<stem>.so" in `folder`, matched without regard to case.
std::optional<std::filesystem::path> FindModuleFile(const std::filesystem::path& folder, std::u16string_view stem);
// The folders a bare name is looked for in, in order: the running program's
// folder, C:\Windows\System32, C:\Windows.
std::filesystem::path ApplicationFolder();
std::filesystem::path SystemFolder();
std::filesystem::path WindowsFolder();

// True when the file starts like an ELF object.
bool LooksLikeElf(const std::filesystem::path& path);

// A module's unexported resource block: the loaded section the resource
// compiler puts it in, at `address` (before relocation) and `fileOffset`.
struct ResourceSection {
  uint64_t address = 0;
  uint64_t size = 0;
  uint64_t fileOffset = 0;
};
// The resource section of an ELF file (a shared object or a program), read
// from its section headers; none for a file without one or a damaged one.
std::optional<ResourceSection> ResourceSectionOf(const std::filesystem::path& path);

// A library mapped read-only as plain data, with its resource block found
// through the dynamic symbol table or its resource section; nothing of it is
// run or relocated.
struct DataFileMapping {
  void* base = nullptr;
  size_t size = 0;
  const uint8_t* resources = nullptr;  // null when the library has none
  size_t resourcesSize = 0;
};
// Fails with ERROR_BAD_EXE_FORMAT for a file that is no ELF shared object.
std::optional<DataFileMapping> MapDataFile(const std::filesystem::path& path, DWORD& error);
void UnmapDataFile(const DataFileMapping& mapping);

}  // namespace winplat::detail
