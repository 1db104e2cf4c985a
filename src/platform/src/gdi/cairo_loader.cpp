/*
 * Opens the Cairo shared library once, on first demand, and fills a table of function pointers
 * that the text code calls through. The outcome of that single attempt, good or bad, is kept for
 * the life of the process, so later calls return the same table or set the same error again.
 */
#include "gdi/cairo_loader.h"

#include <win/errors.h>
#include <winplat/testctl.h>

#include <dlfcn.h>

#include <cstdio>
#include <mutex>
#include <string>

namespace winplat::gdi {

namespace {

struct Loaded {
  CairoLibrary table;
  bool ok = false;
  DWORD error = ERROR_MOD_NOT_FOUND;
};

std::string& Soname() {
  static auto* name = new std::string("libcairo.so.2");
  return *name;
}

// The handle is never closed: the fonts realised through it live as long
// as the process.
void Open(Loaded* out) {
  void* dl = dlopen(Soname().c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!dl) {
    const char* why = dlerror();
    std::fprintf(stderr, "winplat: text cannot be drawn: %s\n", why ? why : Soname().c_str());
    return;
  }
  const char* missing = nullptr;
// Lookup goes on after a failure, but only the first missing name is kept for the message.
#define WINPLAT_CAIRO_LOOKUP(name)                                         \
  out->table.name = reinterpret_cast<decltype(&::name)>(dlsym(dl, #name)); \
  if (!out->table.name && !missing) missing = #name;
  WINPLAT_CAIRO_FUNCTIONS(WINPLAT_CAIRO_LOOKUP)
#undef WINPLAT_CAIRO_LOOKUP
  if (missing) {
    std::fprintf(stderr, "winplat: text cannot be drawn: %s has no %s\n", Soname().c_str(), missing);
    out->error = ERROR_PROC_NOT_FOUND;
    return;
  }
  out->ok = true;
}

Loaded& Library() {
  static auto* loaded = new Loaded;
  static std::once_flag once;
  std::call_once(once, Open, loaded);
  return *loaded;
}

}  // namespace

const CairoLibrary* Cairo() {
  Loaded& loaded = Library();
  if (loaded.ok) return &loaded.table;
  SetLastError(loaded.error);
  return nullptr;
}

}  // namespace winplat::gdi

namespace winplat::test {

// Works only before the first Cairo() call, because Open reads the name once.
void SetTextLibrary(const char* soname) { gdi::Soname() = soname ? soname : ""; }

}  // namespace winplat::test
