#include "xps/xps_name_table.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>

#include <winplat/testctl.h>

namespace winplat::xps {
namespace {

// Below the allocator's mapping threshold, and large enough that a job's
// names take a few blocks.
constexpr size_t kBlock = size_t(64) << 10, kFirstBlock = size_t(4) << 10;
// Half full at most: a miss ends at an empty slot after a step or two.
constexpr size_t kFirstSlots = 64;

// What the pools and indexes of the process keep, for the test control.
std::atomic<uint64_t> g_names{0}, g_nameBytes{0}, g_held{0};

void Count(std::atomic<uint64_t>& total, int64_t change) { total.fetch_add(uint64_t(change)); }

}  // namespace

NamePool::~NamePool() {
  Count(g_names, -int64_t(names_));
  Count(g_nameBytes, -int64_t(nameBytes_));
  Count(g_held, -int64_t(held_));
}

std::string_view NamePool::Keep(std::string_view name) {
  if (name.empty()) return {};
  char* at;
  if (name.size() <= room_ - used_) {
    at = blocks_.back().get() + used_;
    used_ += name.size();
  } else {
    // A name longer than the next block gets one of its own, put before the block
    // being filled so that the room left in that one is not lost.
    // Blocks grow from 4 KiB as the names come, so that a job of a few
    // pages keeps a few KB.
    size_t next = std::clamp(held_, kFirstBlock, kBlock);
    bool own = name.size() > next && !blocks_.empty();
    size_t size = std::max(next, name.size());
    auto block = std::make_unique_for_overwrite<char[]>(size);
    at = block.get();
    held_ += size;
    Count(g_held, int64_t(size));
    if (own) {
      blocks_.insert(blocks_.end() - 1, std::move(block));
    } else {
      blocks_.push_back(std::move(block));
      used_ = name.size();
      room_ = size;
    }
  }
  std::memcpy(at, name.data(), name.size());
  ++names_;
  nameBytes_ += name.size();
  Count(g_names, 1);
  Count(g_nameBytes, int64_t(name.size()));
  return {at, name.size()};
}

size_t NameIndex::BytesHeld() const {
  return pool_.BytesHeld() + entries_.size() * sizeof(Entry) + slots_.capacity() * sizeof(uint32_t);
}

size_t NameIndex::SlotOf(std::string_view key) const {
  size_t mask = slots_.size() - 1;
  for (size_t slot = std::hash<std::string_view>()(key) & mask;; slot = (slot + 1) & mask) {
    uint32_t at = slots_[slot];
    if (at == 0 || entries_[at - 1].key == key) return slot;
  }
}

bool NameIndex::Find(std::string_view key, uint32_t* value) const {
  if (slots_.empty()) return false;
  uint32_t at = slots_[SlotOf(key)];
  if (at == 0) return false;
  *value = entries_[at - 1].value;
  return true;
}

void NameIndex::Set(std::string_view key, uint32_t value) {
  if ((entries_.size() + 1) * 2 > slots_.size()) Grow();
  size_t slot = SlotOf(key);
  if (slots_[slot] != 0) {
    entries_[slots_[slot] - 1].value = value;
    return;
  }
  entries_.push_back({pool_.Keep(key), value});
  Count(g_held, int64_t(sizeof(Entry)));
  slots_[slot] = uint32_t(entries_.size());
}

void NameIndex::Grow() {
  size_t before = slots_.capacity();
  std::vector<uint32_t>(std::max(kFirstSlots, slots_.size() * 2)).swap(slots_);
  for (size_t n = 0; n < entries_.size(); ++n) slots_[SlotOf(entries_[n].key)] = uint32_t(n + 1);
  Count(g_held, int64_t(slots_.capacity()) * int64_t(sizeof(uint32_t)) - int64_t(before * sizeof(uint32_t)));
}

NameIndex::~NameIndex() {
  Count(g_held, -int64_t(entries_.size() * sizeof(Entry) + slots_.capacity() * sizeof(uint32_t)));
}

}  // namespace winplat::xps

namespace winplat::test {

PackageNamesRecord PackageNamesHeld() {
  return {winplat::xps::g_names.load(), winplat::xps::g_nameBytes.load(), winplat::xps::g_held.load()};
}

}  // namespace winplat::test
