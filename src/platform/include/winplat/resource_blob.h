// The compiled form of a module's resources, shared by the resource compiler
// (which writes it) and the loader (which reads it). It is one block of bytes
// exported under kSymbol, or kept unexported in the loaded section kSection
// (for modules whose exports are fixed), holding only offsets, never
// pointers: a library mapped as a data file, without relocation, reads the
// same as a loaded one. A module with both is read through its export.
//
// All numbers are little-endian; offsets count from the block's first byte.
//   Header
//   Entry[typeCount] at typesOffset: the types, named ones first (ordered by
//     their case-folded names), then ids in ascending order
//   each type's Entry[count] at childrenOffset: its names, ordered likewise
//   each name's LanguageEntry[count] at childrenOffset, by ascending language
//   names: a u16 length and that many UTF-16 units
//   data: each resource's bytes, starting on an 8-byte boundary
#pragma once

#include <cstdint>

namespace winplat::resblob {

inline constexpr char kSymbol[] = "BrntResourceDirectory";
inline constexpr char kSection[] = ".rsrc";
inline constexpr char kMagic[8] = {'B', 'R', 'N', 'T', 'R', 'E', 'S', '1'};
inline constexpr uint32_t kDataAlignment = 8;

struct Header {
  char magic[8];
  uint32_t totalSize;
  uint32_t typeCount;
  uint32_t typesOffset;
  uint32_t reserved;
};

// A type or a name: by id when nameOffset is 0, else by the string there.
struct Entry {
  uint32_t nameOffset;
  uint16_t id;
  uint16_t reserved;
  uint32_t count;
  uint32_t childrenOffset;
};

struct LanguageEntry {
  uint16_t language;
  uint16_t reserved;
  uint32_t dataOffset;
  uint32_t dataSize;
};

static_assert(sizeof(Header) == 24 && sizeof(Entry) == 16 && sizeof(LanguageEntry) == 12);

}  // namespace winplat::resblob
