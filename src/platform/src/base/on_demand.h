// Libraries that only some calls need are opened at the first such call
// instead of with the platform: loading and relocating FreeType,
// fontconfig, pixman and libpng (and what they load in turn) took every
// process a tenth of its start, a print job that draws no text included.
// Each library is called through one table typed from its own headers.
#pragma once

namespace winplat::detail {

// The library, opened once for the process and never closed. A library
// the platform was built against and cannot open, or one that lacks a
// function, ends the process with a message naming it, as the loader did
// when the platform was linked to it.
void* OpenOnDemand(const char* soname);
void* FindOnDemand(void* library, const char* soname, const char* name);

}  // namespace winplat::detail

#define WINPLAT_ON_DEMAND_MEMBER(name) decltype(&::name) name = nullptr;
#define WINPLAT_ON_DEMAND_LOOKUP(name) \
  table->name = reinterpret_cast<decltype(&::name)>(::winplat::detail::FindOnDemand(library, soname, #name));

// Defines `const Type& Accessor()`, the table of the functions `list`
// names in `soname`, filled at its first call.
#define WINPLAT_ON_DEMAND_TABLE(Type, Accessor, soname_text, list) \
  const Type& Accessor() {                                         \
    static const Type* const kTable = [] {                         \
      const char* soname = soname_text;                            \
      void* library = ::winplat::detail::OpenOnDemand(soname);     \
      auto* table = new Type;                                      \
      list(WINPLAT_ON_DEMAND_LOOKUP) return table;                 \
    }();                                                           \
    return *kTable;                                                \
  }
