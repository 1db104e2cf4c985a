/*
 * Keeps one process-wide table of failures armed by function name. The test calls fill it, and
 * entry points consult it through TakeFault, which counts the call, records it if asked and
 * advances the arms of that name. Allocations have a countdown of their own behind an atomic flag.
 * One mutex guards everything but that flag.
 */
#include "base/faults.h"

#include <win/errors.h>
#include <winplat/testctl.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace winplat::detail {
namespace {

struct Arm {
  int remaining;  // calls still to pass before the one that fails
  bool sticky;    // every later call fails too
  InjectedFault fault;
};

struct FaultState {
  std::mutex mutex;
  std::map<std::string, std::vector<Arm>> arms;
  std::map<std::string, int> counts;
  bool recording = false;
  std::vector<std::string> recorded;
  int allocationCountdown = 0;
};

FaultState& State() {
  static FaultState* state = new FaultState;  // outlives static destructors of other modules
  return *state;
}

std::atomic<bool> g_allocationArmed{false};

}  // namespace

std::optional<InjectedFault> TakeFault(const char* function) {
  FaultState& s = State();
  std::lock_guard lock(s.mutex);
  ++s.counts[function];
  if (s.recording) s.recorded.emplace_back(function);
  auto it = s.arms.find(function);
  if (it == s.arms.end()) return std::nullopt;
  std::optional<InjectedFault> result;
  // Each arm of the name counts this call, so arms set with nth 1 and 3 fail the first and third
  // calls from now. When several come due together, the one armed last supplies the result and the
  // one-shot arms among them are used up.
  for (auto arm = it->second.begin(); arm != it->second.end();) {
    if (arm->remaining > 1) {
      --arm->remaining;
      ++arm;
      continue;
    }
    result = arm->fault;
    if (arm->sticky) {
      ++arm;
    } else {
      arm = it->second.erase(arm);
    }
  }
  if (it->second.empty()) s.arms.erase(it);
  return result;
}

bool FailNow(const char* function) {
  auto fault = TakeFault(function);
  if (!fault) return false;
  SetLastError(fault->lastError);
  return true;
}

bool TakeAllocationFault() {
  // Read without the lock to keep unarmed allocations cheap. The countdown is checked again under
  // the lock, since another thread may have used it up meanwhile. Armed with 3, it goes 2, 1, 0
  // and the third allocation fails, once.
  if (!g_allocationArmed.load(std::memory_order_relaxed)) return false;
  FaultState& s = State();
  std::lock_guard lock(s.mutex);
  if (s.allocationCountdown <= 0) return false;
  if (--s.allocationCountdown > 0) return false;
  g_allocationArmed = false;
  return true;
}

}  // namespace winplat::detail

namespace winplat::test {
using detail::State;

namespace {
void ArmCall(const char* function, int nth, bool sticky, DWORD lastError, HRESULT hr) {
  auto& s = detail::State();
  std::lock_guard lock(s.mutex);
  s.arms[function].push_back({nth < 1 ? 1 : nth, sticky, {lastError, hr}});
}
}  // namespace

void FailCall(const char* function, int nth, DWORD lastError) {
  ArmCall(function, nth, false, lastError, HRESULT_FROM_WIN32(lastError));
}

void FailCallHr(const char* function, int nth, HRESULT hr) {
  // The last error is the low 16 bits of hr, so 0x80070005 sets 5.
  ArmCall(function, nth, false, static_cast<DWORD>(HRESULT_CODE(hr)), hr);
}

void FailCallsFrom(const char* function, int nth, DWORD lastError) {
  ArmCall(function, nth, true, lastError, HRESULT_FROM_WIN32(lastError));
}

void FailAllocation(int nth) {
  auto& s = detail::State();
  std::lock_guard lock(s.mutex);
  s.allocationCountdown = nth < 1 ? 1 : nth;
  detail::g_allocationArmed = true;
}

void RecordCalls(bool on) {
  auto& s = detail::State();
  std::lock_guard lock(s.mutex);
  // Switching recording off keeps the names gathered so far; ResetFaults drops them.
  s.recording = on;
}

std::vector<std::string> RecordedCalls() {
  auto& s = detail::State();
  std::lock_guard lock(s.mutex);
  return s.recorded;
}

int CallCount(const char* function) {
  auto& s = detail::State();
  std::lock_guard lock(s.mutex);
  auto it = s.counts.find(function);
  return it == s.counts.end() ? 0 : it->second;
}

void ResetFaults() {
  auto& s = detail::State();
  std::lock_guard lock(s.mutex);
  s.arms.clear();
  s.counts.clear();
  s.recorded.clear();
  s.recording = false;
  s.allocationCountdown = 0;
  detail::g_allocationArmed = false;
}

}  // namespace winplat::test
