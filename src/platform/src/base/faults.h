// Failure injection and call recording behind the test-control header.
#pragma once

#include <win/types.h>

#include <optional>

namespace winplat::detail {

struct InjectedFault {
  DWORD lastError;
  HRESULT hr;
};

// Counts a call of `function`, records it when recording is on, and returns
// the failure armed for this call, if any. Every public entry point that a
// test may want to fail calls this first.
std::optional<InjectedFault> TakeFault(const char* function);

// True when the allocation being made now is to fail.
bool TakeAllocationFault();

// For entry points that report through the last error: sets it and says
// whether the call is to fail.
bool FailNow(const char* function);

}  // namespace winplat::detail
