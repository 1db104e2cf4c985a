// What the resource functions need from the loader.
#pragma once

#include <win/types.h>

#include <cstddef>
#include <cstdint>

namespace winplat::detail {

struct ResourceBlock {
  const uint8_t* data = nullptr;  // null when the module has no resources
  size_t size = 0;
};

// The resource block of a loaded module (null: the main program). False,
// with ERROR_MOD_NOT_FOUND, for a handle that is no loaded module.
bool ResourceBlockOf(HMODULE module, ResourceBlock& block);

}  // namespace winplat::detail
