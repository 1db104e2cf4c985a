// Part names that a package reader or writer keeps for the whole of a job,
// a few bytes over their own length each. A std::string and a hash-map node
// for each name took 150 to 300 bytes a part, held until the package was
// done: with thousands of pages that was most of what a long job grew by.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string_view>
#include <vector>

namespace winplat::xps {

// Names copied into blocks of 64 KiB that are never moved or freed before
// the pool is: a view of a kept name stays valid for the pool's life.
class NamePool {
 public:
  NamePool() = default;
  NamePool(const NamePool&) = delete;
  NamePool& operator=(const NamePool&) = delete;
  ~NamePool();

  std::string_view Keep(std::string_view name);
  // The pool's blocks, used or not.
  size_t BytesHeld() const { return held_; }

 private:
  std::vector<std::unique_ptr<char[]>> blocks_;
  size_t used_ = 0, room_ = 0;  // of the last block
  size_t held_ = 0;
  size_t names_ = 0, nameBytes_ = 0;
};

// Keys to numbers: the keys kept in a pool, an open-addressed table of
// their places, no node of its own for any key.
class NameIndex {
 public:
  NameIndex() = default;
  NameIndex(const NameIndex&) = delete;
  NameIndex& operator=(const NameIndex&) = delete;
  ~NameIndex();

  // False when the key has no value.
  bool Find(std::string_view key, uint32_t* value) const;
  bool Has(std::string_view key) const {
    uint32_t unused;
    return Find(key, &unused);
  }
  // Gives the key this value, adding the key when it has none yet.
  void Set(std::string_view key, uint32_t value);
  size_t Size() const { return entries_.size(); }
  // What the index takes: its keys' pool, their entries and its table.
  size_t BytesHeld() const;

 private:
  struct Entry {
    std::string_view key;
    uint32_t value;
  };
  // The slot of the key, or of the empty slot where it would go.
  size_t SlotOf(std::string_view key) const;
  void Grow();

  NamePool pool_;
  std::deque<Entry> entries_;    // no copy of the earlier ones as it grows
  std::vector<uint32_t> slots_;  // an entry's number + 1; 0 is empty
};

}  // namespace winplat::xps
