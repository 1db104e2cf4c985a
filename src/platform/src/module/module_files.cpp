/*
 * Turns Windows module names into host files and back, and finds the resource block inside an ELF
 * file without loading it. A name is cut to its stem, and the stem plus ".so" is searched for in a
 * folder. For resources the whole file is mapped and its headers are read through Image, which
 * yields null for a table outside the file. MapDataFile hands the mapping to its caller, who must
 * release it with UnmapDataFile, while ResourceSectionOf unmaps before it returns and gives back
 * only numbers.
 */
#include "module/module_files.h"

#include "strings/unicode.h"

#include <win/errors.h>
#include <winplat/resource_blob.h>

#include <elf.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

namespace fs = std::filesystem;

namespace winplat::detail {
namespace {

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

// The drive prefix is dropped after the folders, so that "C:foo.dll", which has no separator,
// still gives "foo.dll".
std::u16string_view LastComponent(std::u16string_view name) {
  size_t cut = name.find_last_of(u"\\/");
  if (cut != std::u16string_view::npos) name.remove_prefix(cut + 1);
  if (name.size() >= 2 && name[1] == u':') name.remove_prefix(2);
  return name;
}

bool IsHostDrive(std::u16string_view path) {
  return path.size() >= 3 && FoldCase(path[0]) == u'Z' && path[1] == u':' && IsSeparator(path[2]);
}

// Bounds-checked views into the mapped file: the file is outside input.
// The mapping starts on a page, so a table at an offset off its type's
// alignment would be read misaligned; the format never puts one there.
struct Image {
  const uint8_t* data;
  size_t size;
  template <class T>
  const T* At(uint64_t offset, uint64_t count = 1) const {
    // The offset is tested first so that the subtraction cannot wrap, and dividing avoids an
    // overflow of count * sizeof(T). With size 100, offset 40 and a 24-byte T, 60 / 24 allows 2
    // elements, so a count of 3 gives null. A count of 0 passes, and the pointer may then be the
    // end of the file.
    if (offset > size || count > (size - offset) / sizeof(T) || offset % alignof(T)) return nullptr;
    return reinterpret_cast<const T*>(data + offset);
  }
};

// The file offset of a virtual address that `length` bytes from it lie in
// one loaded segment's file bytes.
std::optional<uint64_t> FileOffsetOf(const Image& image, const Elf64_Ehdr& eh, uint64_t address, uint64_t length) {
  // The table is indexed as an array of Elf64_Phdr, which works only when the file's entry size is
  // the same.
  if (eh.e_phentsize != sizeof(Elf64_Phdr)) return std::nullopt;
  const auto* ph = image.At<Elf64_Phdr>(eh.e_phoff, eh.e_phnum);
  if (!ph) return std::nullopt;
  for (int i = 0; i < eh.e_phnum; ++i) {
    if (ph[i].p_type != PT_LOAD || address < ph[i].p_vaddr) continue;
    uint64_t into = address - ph[i].p_vaddr;
    // Measured against p_filesz, not the size in memory: bytes past it are zero-filled at load and
    // have no place in the file. `into` is checked first so that the subtraction cannot wrap.
    if (into > ph[i].p_filesz || length > ph[i].p_filesz - into) continue;
    // A segment at address 0x2000 and file offset 0x1000 puts address 0x2100 at offset 0x1100.
    // Callers still check the result against the file with At.
    return ph[i].p_offset + into;
  }
  return std::nullopt;
}

// The result points into the mapped file and is good only while that stays mapped.
const Elf64_Sym* FindDynamicSymbol(const Image& image, const Elf64_Ehdr& eh, const char* wanted) {
  if (eh.e_shentsize != sizeof(Elf64_Shdr)) return nullptr;
  const auto* sh = image.At<Elf64_Shdr>(eh.e_shoff, eh.e_shnum);
  if (!sh) return nullptr;
  for (int i = 0; i < eh.e_shnum; ++i) {
    // sh_link of a symbol table is the index of the string table that holds its names.
    if (sh[i].sh_type != SHT_DYNSYM || sh[i].sh_link >= eh.e_shnum) continue;
    const Elf64_Shdr& strtab = sh[sh[i].sh_link];
    const auto* syms = image.At<Elf64_Sym>(sh[i].sh_offset, sh[i].sh_size / sizeof(Elf64_Sym));
    const auto* names = image.At<char>(strtab.sh_offset, strtab.sh_size);
    if (!syms || !names) return nullptr;
    size_t wantedLength = std::strlen(wanted);
    for (size_t s = 0; s < sh[i].sh_size / sizeof(Elf64_Sym); ++s) {
      uint32_t at = syms[s].st_name;
      // Undefined symbols are imports and have no data here. The name must leave room for its
      // terminator too, because the comparison includes it; that makes "ab" differ from "abc".
      if (syms[s].st_shndx == SHN_UNDEF || at >= strtab.sh_size || strtab.sh_size - at <= wantedLength) continue;
      if (std::memcmp(names + at, wanted, wantedLength + 1) == 0) return &syms[s];
    }
  }
  return nullptr;
}

// The resource section, when it is loaded and its bytes lie in one loaded
// segment of the file.
std::optional<ResourceSection> FindResourceSection(const Image& image, const Elf64_Ehdr& eh) {
  if (eh.e_shentsize != sizeof(Elf64_Shdr) || eh.e_shstrndx >= eh.e_shnum) return std::nullopt;
  const auto* sh = image.At<Elf64_Shdr>(eh.e_shoff, eh.e_shnum);
  if (!sh) return std::nullopt;
  const Elf64_Shdr& strtab = sh[eh.e_shstrndx];
  const auto* names = image.At<char>(strtab.sh_offset, strtab.sh_size);
  if (!names) return std::nullopt;
  const size_t wantedLength = sizeof(resblob::kSection);
  for (int i = 0; i < eh.e_shnum; ++i) {
    uint32_t at = sh[i].sh_name;
    if (at >= strtab.sh_size || strtab.sh_size - at < wantedLength) continue;
    if (std::memcmp(names + at, resblob::kSection, wantedLength) != 0) continue;
    // Only a section that is loaded has an address the loader can relocate, so a match without
    // SHF_ALLOC ends the search.
    if (sh[i].sh_type != SHT_PROGBITS || !(sh[i].sh_flags & SHF_ALLOC)) return std::nullopt;
    // The offset comes from the segment that loads the section, not from sh_offset, so address and
    // offset name the same bytes.
    auto offset = FileOffsetOf(image, eh, sh[i].sh_addr, sh[i].sh_size);
    if (!offset || !image.At<uint8_t>(*offset, sh[i].sh_size)) return std::nullopt;
    return ResourceSection{sh[i].sh_addr, sh[i].sh_size, *offset};
  }
  return std::nullopt;
}

// The whole file mapped read-only; resources are not looked for yet.
std::optional<DataFileMapping> MapWholeFile(const fs::path& path, DWORD& error) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = ERROR_MOD_NOT_FOUND;
    return std::nullopt;
  }
  struct stat st {};
  void* base = MAP_FAILED;
  // An empty file cannot be mapped; it leaves MAP_FAILED in place and is reported as a bad format,
  // like a failed fstat or mmap.
  if (fstat(fd, &st) == 0 && st.st_size > 0) {
    base = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
  }
  // The mapping outlives the descriptor.
  close(fd);
  if (base == MAP_FAILED) {
    error = ERROR_BAD_EXE_FORMAT;
    return std::nullopt;
  }
  return DataFileMapping{base, static_cast<size_t>(st.st_size)};
}

// The headers are read directly as 64-bit little-endian structures, so other classes and byte
// orders are refused. A file shorter than the header fails as well, which is why callers may
// dereference At(0) after this.
bool IsElf64(const Image& image) {
  const auto* eh = image.At<Elf64_Ehdr>(0);
  return eh && std::memcmp(eh->e_ident, ELFMAG, SELFMAG) == 0 && eh->e_ident[EI_CLASS] == ELFCLASS64 &&
         eh->e_ident[EI_DATA] == ELFDATA2LSB;
}

// ET_DYN also covers position-independent executables.
bool IsElfSharedObject(const Image& image) { return IsElf64(image) && image.At<Elf64_Ehdr>(0)->e_type == ET_DYN; }

}  // namespace

std::u16string ModuleStem(std::u16string_view name) {
  std::u16string_view file = LastComponent(name);
  size_t dot = file.find_last_of(u'.');
  // Only the last extension goes, so "a.b.dll" gives "a.b"; a leading dot starts a name, not an
  // extension.
  if (dot != std::u16string_view::npos && dot > 0) file = file.substr(0, dot);
  return std::u16string(file);
}

bool HasFolder(std::u16string_view name) {
  return name.find_first_of(u"\\/") != std::u16string_view::npos || (name.size() >= 2 && name[1] == u':');
}

HostPathResult ResolveModulePath(std::u16string_view path) {
  if (!IsHostDrive(path)) return ResolveWindowsPath(path);
  // Dropping two characters keeps the separator as the host root: "Z:\opt\a\..\b.dll" becomes
  // "/opt/b.dll" once normalised, without a look at the file system.
  std::string host = Utf16ToUtf8(path.substr(2));
  for (char& c : host) {
    if (c == '\\') c = '/';
  }
  return {fs::path(host).lexically_normal(), 0};
}

// A path with no Windows form is reported on drive Z, "/opt/x.so" as "Z:\opt\x.so". If it cannot
// be made canonical, it is used as given.
std::u16string ReportedModulePath(const fs::path& hostPath) {
  std::u16string windows = WindowsPathOf(hostPath);
  if (!windows.empty()) return windows;
  std::error_code ec;
  fs::path full = fs::weakly_canonical(hostPath, ec);
  std::u16string out = u"Z:" + Utf8ToUtf16((ec ? hostPath : full).string());
  for (char16_t& c : out) {
    if (c == u'/') c = u'\\';
  }
  return out;
}

std::optional<fs::path> FindModuleFile(const fs::path& folder, std::u16string_view stem) {
  std::u16string wanted = std::u16string(stem) + u".so";
  std::error_code ec;
  // The exact spelling needs no scan of the folder and wins over other spellings. Among those, the
  // first in directory order is taken.
  if (fs::is_regular_file(folder / Utf16ToUtf8(wanted), ec)) return folder / Utf16ToUtf8(wanted);
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (EqualsNoCase(Utf8ToUtf16(it->path().filename().string()), wanted) && it->is_regular_file(ec)) {
      return it->path();
    }
  }
  return std::nullopt;
}

// Falls back to the current folder when the link to the executable cannot be read.
fs::path ApplicationFolder() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::current_path(ec) : exe.parent_path();
}

fs::path SystemFolder() { return ResolveWindowsPath(u"C:\\Windows\\System32").path; }
fs::path WindowsFolder() { return ResolveWindowsPath(u"C:\\Windows").path; }

// Reads only the magic bytes, so a true result does not mean the file can be loaded. The loader
// uses it to choose the error after a failed dlopen.
bool LooksLikeElf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  char magic[SELFMAG] = {};
  return in.read(magic, SELFMAG) && std::memcmp(magic, ELFMAG, SELFMAG) == 0;
}

std::optional<DataFileMapping> MapDataFile(const fs::path& path, DWORD& error) {
  auto mapped = MapWholeFile(path, error);
  if (!mapped) return std::nullopt;
  DataFileMapping mapping = *mapped;
  Image image{static_cast<const uint8_t*>(mapping.base), mapping.size};
  // Set ahead of the format check and cleared at the end, once the mapping is accepted.
  error = ERROR_BAD_EXE_FORMAT;
  if (!IsElfSharedObject(image)) {
    UnmapDataFile(mapping);
    return std::nullopt;
  }
  const auto& eh = *image.At<Elf64_Ehdr>(0);
  // The exported symbol takes precedence, and the section is tried only when there is no such
  // symbol. A library with neither still succeeds, with `resources` null.
  if (const Elf64_Sym* sym = FindDynamicSymbol(image, eh, resblob::kSymbol)) {
    auto offset = FileOffsetOf(image, eh, sym->st_value, sym->st_size);
    if (offset && image.At<uint8_t>(*offset, sym->st_size)) {
      mapping.resources = image.data + *offset;
      mapping.resourcesSize = sym->st_size;
    }
  } else if (auto section = FindResourceSection(image, eh)) {
    mapping.resources = image.data + section->fileOffset;
    mapping.resourcesSize = section->size;
  }
  error = 0;
  return mapping;
}

void UnmapDataFile(const DataFileMapping& mapping) {
  if (mapping.base) munmap(mapping.base, mapping.size);
}

std::optional<ResourceSection> ResourceSectionOf(const fs::path& path) {
  DWORD error = 0;
  auto mapped = MapWholeFile(path, error);
  if (!mapped) return std::nullopt;
  Image image{static_cast<const uint8_t*>(mapped->base), mapped->size};
  std::optional<ResourceSection> section;
  // Unlike MapDataFile this accepts any ELF type, since the main program is looked up here too.
  if (IsElf64(image)) section = FindResourceSection(image, *image.At<Elf64_Ehdr>(0));
  UnmapDataFile(*mapped);
  return section;
}

}  // namespace winplat::detail
