/*
 * Keeps one global-memory block of custom papers together with the name of its printer, and
 * replaces both under one lock.
 */
#include "model_custom_forms.h"

#include <win/memory.h>

#include <atomic>
#include <mutex>
#include <string>

namespace {
std::atomic<HGLOBAL> g_customForms{nullptr};
// Recursive, because the functions below take it again when their caller already holds a
// CustomFormBlockLock.
std::recursive_mutex g_customFormsLock;
// The printer whose papers the block holds; empty when it was not said.
std::u16string g_customFormsPrinter;
}  // namespace

CustomFormBlockLock::CustomFormBlockLock() { g_customFormsLock.lock(); }
CustomFormBlockLock::~CustomFormBlockLock() { g_customFormsLock.unlock(); }

HGLOBAL GetCustomFormBlock() { return g_customForms.load(std::memory_order_acquire); }

void SetCustomFormBlock(HGLOBAL block, LPCWSTR printerName) {
  CustomFormBlockLock lock;
  HGLOBAL old = g_customForms.exchange(block, std::memory_order_acq_rel);
  // Setting the handle already in place must not free it.
  if (old && old != block) GlobalFree(old);
  g_customFormsPrinter = block && printerName ? printerName : u"";
}

BOOL IsCustomFormBlockOf(LPCWSTR printerName) {
  CustomFormBlockLock lock;
  return GetCustomFormBlock() && printerName && printerName[0] && g_customFormsPrinter == printerName;
}
