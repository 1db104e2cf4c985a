// A ZIP package written while its items come: each item is deflated on a
// worker thread as soon as it is added, and one writing thread puts the
// items into the file in the order they were added, so the package is
// done a moment after its last item, not a whole compression later.
#pragma once

#include "xps/xps_streams.h"

#include <win/comptr.h>
#include <win/printstreams.h>

#include <cstdint>
#include <memory>
#include <string>

namespace winplat::xps {

// The check sum and size of an item's content, known once it is written.
struct ZipItemSum {
  bool known = false;  // false: the item failed or was never written
  uint32_t crc = 0;
  uint64_t size = 0;
};

class ZipOut {
 public:
  ZipOut();
  ~ZipOut();
  ZipOut(const ZipOut&) = delete;
  ZipOut& operator=(const ZipOut&) = delete;

  // Starts the package in `fd`, which the caller keeps open and closes.
  bool Open(int fd, std::string* why);

  // An item whose content is in memory; its number in the order items
  // came. Waits while the items queued ahead hold more than the writer
  // lets wait, so memory stays bounded however fast the items come.
  size_t Add(std::string name, Bytes content);
  // An item whose content begins with `head` and goes on in `rest`, read on
  // the writing thread a buffer at a time: an item of any size costs one
  // buffer. A read past `limit` bytes fails the package as too large.
  size_t AddStreamed(std::string name, Bytes head, ComPtr<IPrintReadStream> rest, uint64_t limit);

  // The sum of the item of that number, waiting until it is written. Only
  // the sums are kept of the items written, so that a package of many
  // parts costs a few bytes a part.
  ZipItemSum SumOf(size_t item);

  // Writes what is queued and the directory. False when anything failed
  // or Cancel came; *hr and *why say which.
  bool Finish(HRESULT* hr, std::string* why);
  // From any thread: the items not yet written are not, and Finish fails.
  void Cancel();
  // A failure of the writing so far, without waiting.
  bool Failed(HRESULT* hr, std::string* why) const;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace winplat::xps
