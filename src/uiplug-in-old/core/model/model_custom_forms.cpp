#include "model_custom_forms.h"

#include <win/memory.h>

#include <atomic>
#include <mutex>

namespace {
std::atomic<HGLOBAL> g_customForms{nullptr};
std::recursive_mutex g_customFormsLock;
}  // namespace

CustomFormBlockLock::CustomFormBlockLock() { g_customFormsLock.lock(); }
CustomFormBlockLock::~CustomFormBlockLock() { g_customFormsLock.unlock(); }

HGLOBAL GetCustomFormBlock() { return g_customForms.load(std::memory_order_acquire); }

void SetCustomFormBlock(HGLOBAL block) {
  CustomFormBlockLock lock;
  HGLOBAL old = g_customForms.exchange(block, std::memory_order_acq_rel);
  if (old && old != block) GlobalFree(old);
}
