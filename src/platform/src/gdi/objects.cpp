/*
 * Maps handle values to GDI objects and gives colour references their RGB meaning. InsertObject
 * files an object under a fresh value, LookupObject hands out shared ownership, and RemoveObject
 * drops the table's share. An object still selected into a device context can stay in the table
 * with deletePending set until Deselected sees its last selection go. Table, counter and live
 * count are one process-wide state guarded by GdiLock, which is recursive so that callers already
 * holding it can call in here.
 */
#include "gdi/objects.h"

#include "gdi/kinds.h"

#include <winplat/testctl.h>

#include <unordered_map>

namespace winplat::gdi {
namespace {

struct ObjectTable {
  std::unordered_map<uintptr_t, std::shared_ptr<GdiObject>> entries;
  // GDI handles live in a range of their own, far from the kernel's, and
  // carry their kind in the low bits as Windows' do; never reused.
  uintptr_t next = 0x7A000000;
  // Non-stock entries only; InsertObject and RemoveObject must apply the same stock test or the
  // count drifts.
  int live = 0;
};

ObjectTable& Table() {
  // Allocated once and never freed, so the table outlives static destructors that may still
  // release objects at exit.
  static ObjectTable* table = new ObjectTable;
  return *table;
}

}  // namespace

std::recursive_mutex& GdiLock() {
  static std::recursive_mutex* lock = new std::recursive_mutex;
  return *lock;
}

HGDIOBJ InsertObject(std::shared_ptr<GdiObject> object, bool stock) {
  std::lock_guard lock(GdiLock());
  ObjectTable& t = Table();
  // The step of 0x10 leaves the low four bits free for the type: the first object, if of type 5,
  // gets 0x7A000005, and the next starts from 0x7A000010.
  uintptr_t value = t.next | (object->Type() & 0xF);
  t.next += 0x10;
  object->handle_ = reinterpret_cast<HGDIOBJ>(value);
  object->stock_ = stock;
  if (!stock) ++t.live;
  t.entries.emplace(value, std::move(object));
  return reinterpret_cast<HGDIOBJ>(value);
}

std::shared_ptr<GdiObject> LookupObject(HGDIOBJ handle) {
  std::lock_guard lock(GdiLock());
  ObjectTable& t = Table();
  auto it = t.entries.find(reinterpret_cast<uintptr_t>(handle));
  if (it == t.entries.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return it->second;
}

void RemoveObject(HGDIOBJ handle) {
  // Declared before the lock so that it is destroyed after it: if this was the last reference, the
  // destructor runs once this function's hold on the lock is released.
  std::shared_ptr<GdiObject> object;
  std::lock_guard lock(GdiLock());
  ObjectTable& t = Table();
  auto it = t.entries.find(reinterpret_cast<uintptr_t>(handle));
  if (it == t.entries.end()) return;
  object = std::move(it->second);
  if (!object->Stock()) --t.live;
  t.entries.erase(it);
}

void Deselected(const std::shared_ptr<GdiObject>& object) {
  if (!object) return;
  // Takes no lock before touching the count, so the caller must hold GdiLock, as SelectPalette
  // does.
  if (--object->selections <= 0 && object->deletePending) RemoveObject(object->Handle());
}

int LiveObjectCount() {
  std::lock_guard lock(GdiLock());
  return Table().live;
}

COLORREF ResolveColor(COLORREF color, const Palette* palette) {
  // A top byte of 1 marks a palette index: 0x01000003 means entry 3, and black without a palette
  // or past its end. Otherwise the top byte is dropped, so 0x02332211 becomes 0x00332211.
  if ((color >> 24) == 0x01) {
    WORD index = static_cast<WORD>(color & 0xFFFF);
    if (palette && index < palette->entries.size()) {
      const PALETTEENTRY& e = palette->entries[index];
      return RGB(e.peRed, e.peGreen, e.peBlue);
    }
    return RGB(0, 0, 0);
  }
  return color & 0x00FFFFFF;
}

}  // namespace winplat::gdi

namespace winplat::test {
int LiveGdiObjects() { return gdi::LiveObjectCount(); }
}  // namespace winplat::test

using namespace winplat::gdi;

DWORD WINAPI GetObjectType(HGDIOBJ h) {
  auto object = LookupObject(h);
  return object ? object->Type() : 0;
}

BOOL WINAPI GdiFlush(void) { return TRUE; }
