// What the resource functions need from the loader.
#pragma once

#include <win/types.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace winplat::detail {

struct ResourceBlock {
  const uint8_t* data = nullptr;  // null when the module has no resources
  size_t size = 0;
};

// The resource block of a loaded module (null: the main program). False,
// with ERROR_MOD_NOT_FOUND, for a handle that is no loaded module.
bool ResourceBlockOf(HMODULE module, ResourceBlock& block);
// The resource blocks of every loaded module and of the program.
std::vector<ResourceBlock> AllResourceBlocks();
// How many bytes of one resource's data lie from `p` to that resource's end,
// for a pointer into the data of a resource of any loaded module; 0 for any
// other pointer. Lets readers of templates handed over by address (dialog
// templates) refuse counts that reach past the resource.
size_t ResourceBytesFrom(const void* p);

}  // namespace winplat::detail
