#include "job_records.h"

#include "xps_filter_base.h"

#include <win/memory.h>

#include <cstdint>
#include <cstring>
#include <limits>

INT32 MicronsTo600Dpi(INT32 microns) {
  if (microns <= 0) return 0;
  uint64_t inches = static_cast<uint64_t>(microns) * 3 / 254;
  uint64_t dots = inches * 2;
  return dots > static_cast<uint64_t>(std::numeric_limits<INT32>::max()) ? std::numeric_limits<INT32>::max()
                                                                         : static_cast<INT32>(dots);
}

INT32 Dots300ToTenthMm(INT32 dots) { return static_cast<INT32>((static_cast<int64_t>(dots) * 2540 + 1500) / 3000); }

PagePropertyNode* AllocatePagePropertyNode() {
  return static_cast<PagePropertyNode*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(PagePropertyNode)));
}

void FreePagePropertyNode(PagePropertyNode* node) {
  if (node) HeapFree(GetProcessHeap(), 0, node);
}

PagePropertyList::PagePropertyList() : head_(AllocatePagePropertyNode()) {
  if (head_) head_->next = head_->previous = head_;
}

PagePropertyList::~PagePropertyList() {
  Clear();
  if (slots_) HeapFree(GetProcessHeap(), 0, slots_);
  FreePagePropertyNode(head_);
}

size_t PagePropertyList::GetCount() const {
  std::lock_guard<std::mutex> hold(lock_);
  return retired_ + count_;
}

size_t PagePropertyList::HeldCount() const {
  std::lock_guard<std::mutex> hold(lock_);
  return count_;
}

PagePropertyNode* PagePropertyList::NodeAt(size_t index) const {
  if (!head_ || index < retired_ || index - retired_ > count_) return nullptr;
  ++indexSteps_;
  size_t slot = index - retired_;
  return slot < count_ ? slots_[slot] : head_;  // the head itself for the end
}

size_t PagePropertyList::IndexSteps() const {
  std::lock_guard<std::mutex> hold(lock_);
  return indexSteps_;
}

bool PagePropertyList::ReserveSlot() {
  if (count_ < capacity_) return true;
  size_t capacity = capacity_ ? capacity_ * 2 : 64;
  if (capacity > std::numeric_limits<size_t>::max() / sizeof(PagePropertyNode*)) return false;
  // A fresh block rather than HeapReAlloc, so that a failure leaves the
  // slots the list has as they were.
  auto* slots = static_cast<PagePropertyNode**>(HeapAlloc(GetProcessHeap(), 0, capacity * sizeof(PagePropertyNode*)));
  if (!slots) return false;
  if (count_) std::memcpy(slots, slots_, count_ * sizeof(PagePropertyNode*));
  if (slots_) HeapFree(GetProcessHeap(), 0, slots_);
  slots_ = slots;
  capacity_ = capacity;
  return true;
}

HRESULT PagePropertyList::InsertNodeAt(size_t index, const PageProperty& record) {
  if (!head_) return E_OUTOFMEMORY;
  PagePropertyNode* before = NodeAt(index);
  if (!before) return E_INVALIDARG;
  if (!ReserveSlot()) return E_OUTOFMEMORY;
  PagePropertyNode* node = AllocatePagePropertyNode();
  if (!node) return E_OUTOFMEMORY;
  node->record = record;
  node->next = before;
  node->previous = before->previous;
  before->previous->next = node;
  before->previous = node;
  size_t slot = index - retired_;
  std::memmove(slots_ + slot + 1, slots_ + slot, (count_ - slot) * sizeof(PagePropertyNode*));
  slots_[slot] = node;
  indexSteps_ += count_ - slot;
  ++count_;
  return S_OK;
}

HRESULT PagePropertyList::Append(const PageProperty& record) {
  std::lock_guard<std::mutex> hold(lock_);
  return InsertNodeAt(retired_ + count_, record);
}

HRESULT PagePropertyList::InsertAt(size_t index, const PageProperty& record) {
  std::lock_guard<std::mutex> hold(lock_);
  return InsertNodeAt(index, record);
}

PagePropertyNode* PagePropertyList::First() const {
  std::lock_guard<std::mutex> hold(lock_);
  return count_ ? slots_[0] : nullptr;
}

PagePropertyNode* PagePropertyList::Next(const PagePropertyNode* node) const {
  if (!node) return nullptr;
  std::lock_guard<std::mutex> hold(lock_);
  return node->next != head_ ? node->next : nullptr;
}

HRESULT PagePropertyList::Read(const PagePropertyNode* node, PageProperty* record) const {
  if (!node || !record) return E_POINTER;
  std::lock_guard<std::mutex> hold(lock_);
  if (node == head_) return E_INVALIDARG;
  *record = node->record;
  return S_OK;
}

HRESULT PagePropertyList::Write(PagePropertyNode* node, const PageProperty& record) {
  if (!node) return E_POINTER;
  std::lock_guard<std::mutex> hold(lock_);
  if (node == head_) return E_INVALIDARG;
  node->record = record;
  return S_OK;
}

HRESULT PagePropertyList::InsertBefore(PagePropertyNode* before, const PageProperty& record) {
  if (!before) return E_POINTER;
  std::lock_guard<std::mutex> hold(lock_);
  if (!head_) return E_OUTOFMEMORY;
  // A cursor lags the appended end by a few pages, so its node is sought
  // from there.
  size_t slot = count_;
  while (before != head_ && slot > 0 && slots_[slot - 1] != before) --slot;
  indexSteps_ += count_ - slot;
  if (before != head_) {
    if (slot == 0) return E_INVALIDARG;  // not a node of this list
    --slot;
  }
  return InsertNodeAt(retired_ + slot, record);
}

HRESULT PagePropertyList::GetAt(size_t index, PageProperty* record) const {
  if (!record) return E_POINTER;
  std::lock_guard<std::mutex> hold(lock_);
  if (index < retired_ || index - retired_ >= count_) return E_INVALIDARG;
  *record = NodeAt(index)->record;
  return S_OK;
}

HRESULT PagePropertyList::SetAt(size_t index, const PageProperty& record) {
  std::lock_guard<std::mutex> hold(lock_);
  if (index < retired_ || index - retired_ >= count_) return E_INVALIDARG;
  NodeAt(index)->record = record;
  return S_OK;
}

size_t PagePropertyList::RetireBefore(const PagePropertyNode* node) {
  if (!node) return 0;
  std::lock_guard<std::mutex> hold(lock_);
  // The node is sought from the front: the last filter retires as it goes,
  // so its place is among the first few records held.
  size_t slot = 0;
  while (slot < count_ && slots_[slot] != node) ++slot;
  indexSteps_ += slot;
  if (slot == count_ || slot == 0) return 0;  // not a node of this list, or nothing before it
  for (size_t i = 0; i < slot; ++i) FreePagePropertyNode(slots_[i]);
  slots_[slot]->previous = head_;
  head_->next = slots_[slot];
  std::memmove(slots_, slots_ + slot, (count_ - slot) * sizeof(PagePropertyNode*));
  count_ -= slot;
  retired_ += slot;
  return slot;
}

size_t PagePropertyList::CopyOut(size_t index, PageProperty* records, size_t capacity) const {
  if (!records) return 0;
  std::lock_guard<std::mutex> hold(lock_);
  if (index < retired_ || index - retired_ >= count_) return 0;
  ++indexSteps_;
  size_t copied = 0;
  for (size_t slot = index - retired_; slot < count_ && copied < capacity; ++slot)
    records[copied++] = slots_[slot]->record;
  return copied;
}

void PagePropertyList::Clear() {
  std::lock_guard<std::mutex> hold(lock_);
  if (!head_) return;
  for (size_t index = 0; index < count_; ++index) FreePagePropertyNode(slots_[index]);
  head_->next = head_->previous = head_;
  count_ = 0;
  retired_ = 0;
}

namespace {

// The bag keeps the variant's pointer as it is: the record stays where its
// owner put it.
VARIANT RecordVariant(void* record) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BYREF | VT_UI1;
  v.byref = record;
  return v;
}

HRESULT FindRecord(XpsFilterBase& filter, IPrintPipelinePropertyBag* bag, LPCWSTR prefix, void** record) {
  *record = nullptr;
  WCHAR key[PropertyKeyCapacity];
  HRESULT hr = filter.MakePropertyKey(key, PropertyKeyCapacity, prefix);
  if (FAILED(hr)) return hr;
  VARIANT v;
  VariantInit(&v);
  hr = bag->GetProperty(key, &v);
  if (FAILED(hr)) return hr;
  if (v.vt == (VT_BYREF | VT_UI1) && v.byref) *record = v.byref;
  VariantClear(&v);
  return *record ? S_OK : E_UNEXPECTED;
}

}  // namespace

HRESULT PublishJobRecords(XpsFilterBase& filter, IPrintPipelinePropertyBag* bag, JobProperty* job,
                          PagePropertyList* pages) {
  if (!bag || !job || !pages) return E_POINTER;
  WCHAR key[PropertyKeyCapacity];
  HRESULT hr = filter.MakePropertyKey(key, PropertyKeyCapacity, JobPropertyKeyPrefix);
  if (FAILED(hr)) return hr;
  VARIANT v = RecordVariant(job);
  hr = bag->AddProperty(key, &v);
  if (FAILED(hr)) return hr;
  if (SUCCEEDED(filter.MakePropertyKey(key, PropertyKeyCapacity, PagePropertyKeyPrefix))) {
    v = RecordVariant(pages);
    bag->AddProperty(key, &v);
  }
  return S_OK;
}

HRESULT FindJobRecords(XpsFilterBase& filter, IPrintPipelinePropertyBag* bag, JobProperty** job,
                       PagePropertyList** pages) {
  if (!job || !pages) return E_POINTER;
  *job = nullptr;
  *pages = nullptr;
  if (!bag) return E_UNEXPECTED;
  void* jobRecord = nullptr;
  void* pageRecord = nullptr;
  HRESULT hr = FindRecord(filter, bag, JobPropertyKeyPrefix, &jobRecord);
  if (SUCCEEDED(hr)) hr = FindRecord(filter, bag, PagePropertyKeyPrefix, &pageRecord);
  if (FAILED(hr)) return hr;
  *job = static_cast<JobProperty*>(jobRecord);
  *pages = static_cast<PagePropertyList*>(pageRecord);
  return S_OK;
}

void RemoveJobRecords(XpsFilterBase& filter, IPrintPipelinePropertyBag* bag) {
  if (!bag) return;
  WCHAR key[PropertyKeyCapacity];
  if (SUCCEEDED(filter.MakePropertyKey(key, PropertyKeyCapacity, JobPropertyKeyPrefix))) bag->DeleteProperty(key);
  if (SUCCEEDED(filter.MakePropertyKey(key, PropertyKeyCapacity, PagePropertyKeyPrefix))) bag->DeleteProperty(key);
}
