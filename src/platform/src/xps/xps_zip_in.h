// A ZIP package opened for reading with minizip's unzip: the directory read
// once into a list of items, each item's local header checked when it is
// opened and its bytes then read with pread and inflated by a reader of its
// own, so that several items may be read at once on different threads
// without a lock between them.
#pragma once

#include "xps/xps_name_table.h"

#include <win/errors.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace winplat::xps {

// An item as the directory describes it, checked against the rest of the
// directory but not yet against its local header or its bytes.
struct ZipItem {
  std::string_view name;  // as the directory spells it; kept by the ZipIn
  uint64_t directoryAt = 0, number = 0;
  uint64_t localAt = 0;
  uint64_t end = 0;  // where the next item or the directory starts
  uint64_t compressedSize = 0, size = 0;
  uint32_t crc = 0;
  uint16_t method = 0, flags = 0;
};

class ZipFile;

// The content of one item, inflated as it is read. Read gives at most
// the size the item claims; its end (0) comes only once the size and the
// check sum are known to be right.
class ZipItemReader {
 public:
  ZipItemReader(const ZipItemReader&) = delete;
  ZipItemReader& operator=(const ZipItemReader&) = delete;
  ~ZipItemReader();

  // Bytes read, 0 at the end, -1 when the item is damaged (*why says how).
  int64_t Read(void* out, size_t size, std::string* why);

 private:
  friend class ZipIn;
  struct State;
  explicit ZipItemReader(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

class ZipIn : public std::enable_shared_from_this<ZipIn> {
 public:
  // Opens the package at `path` and reads its directory. On failure *hr
  // and *why say what is wrong, naming the file.
  static std::shared_ptr<ZipIn> Open(const std::string& path, HRESULT* hr, std::string* why);
  ~ZipIn();

  const std::vector<ZipItem>& Items() const;

  // A reader of items_[index] on a handle of its own; null when the item
  // cannot be read at all (*why says why: a method or encryption this
  // reader does not take, or a local header that disagrees with the
  // directory).
  std::unique_ptr<ZipItemReader> OpenItem(size_t index, std::string* why) const;

 private:
  ZipIn();
  // A minizip handle with no item open, kept for the next item: opening one
  // searches the file's end for its directory, which costs more than
  // reading a small item.
  void* TakeHandle() const;
  void GiveBack(void* handle) const;

  std::shared_ptr<ZipFile> file_;
  NamePool names_;
  std::vector<ZipItem> items_;
  mutable std::mutex idleLock_;
  mutable std::vector<void*> idle_;
};

}  // namespace winplat::xps
