/*
 * Wraps dlopen and dlsym so that callers never get null: a failure prints the library and the
 * reason, then ends the process with status 127 through _Exit, which runs no exit handlers or
 * static destructors.
 */
#include "base/on_demand.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace winplat::detail {

namespace {

[[noreturn]] void Unavailable(const char* soname, const char* why) {
  std::fprintf(stderr, "winplat: %s cannot be loaded: %s\n", soname, why ? why : "unknown reason");
  std::fflush(stderr);
  std::_Exit(127);
}

}  // namespace

void* OpenOnDemand(const char* soname) {
  void* library = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (!library) Unavailable(soname, dlerror());
  return library;
}

void* FindOnDemand(void* library, const char* soname, const char* name) {
  void* found = dlsym(library, name);
  if (!found) Unavailable(soname, name);
  return found;
}

}  // namespace winplat::detail
