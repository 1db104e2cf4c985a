#include "xps/xps_zip_out.h"

#include <minizip/zip.h>
#include <zlib.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <deque>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include <winplat/testctl.h>

#include "base/faults.h"

namespace winplat::xps {

namespace {

// Level 6 against 9, measured on the benchmark's inputs (page mark-up,
// embedded TrueType fonts, PNG images): the packages come out 0.3-1.5 %
// larger and their deflate takes a half to a third of the time; levels 1-3
// gain another third in time but grow mark-up by 15-25 %.
constexpr int kLevel = 6;
// What may wait in memory for the writing thread, raw and deflated: past
// it, Add waits for the writer. The workers stay busy with this much (a
// page is a few to a few hundred KB, an image or font a few hundred); more
// only lets a job's memory grow with its length whenever the pages come
// faster than the package takes them.
constexpr uint64_t kMaxQueued = uint64_t(2) << 20;
constexpr size_t kPiece = size_t(1) << 16;
constexpr size_t kWriteBuffer = size_t(256) << 10;
// What a worker deflates into before the bytes go to the stretch: room
// for a whole stretch's worst case in each of six workers was most of a
// megabyte held for a whole job once every worker had had a large part.
constexpr size_t kDeflateOut = size_t(16) << 10;
// A part larger than this is deflated in stretches of this size on as many
// workers as are free, joined into one deflate stream: a font of a few
// hundred KB was otherwise one worker's while the others waited. What the
// writer lets wait holds only a few parts of a few hundred KB (a PNG image,
// a page of Ghostscript text, a poster tile of one), so the size of a
// stretch sets how many workers those few keep busy: 64 KiB against 128
// took 1,000 image pages 8-11 % less time and 0.3-0.9 MB less memory, a
// text page 0.3 MB less, for 2 % more instructions (each stretch's
// dictionary); whole stretches with a longer last one took 1.4 times as long.
constexpr size_t kStretch = size_t(64) << 10;
// Each stretch after the first sees the bytes before it as its dictionary,
// so its first matches are found as in one stream.
constexpr size_t kWindow = size_t(1) << MAX_WBITS;

const HRESULT kWriteFault = HRESULT_FROM_WIN32(ERROR_WRITE_FAULT);
const HRESULT kCancelled = HRESULT_FROM_WIN32(ERROR_CANCELLED);
const HRESULT kTooLarge = HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE);

// Six against four and eight, measured on a 15-processor machine beside the
// job's own seven threads (reader, three filters, the preprocess filter's
// two page threads, the writer): a poster of Ghostscript text pages, whose
// tiles are all deflate, took 0.88-0.90 of the time with six at 100 and
// 1,000 pages. With the default ticket, where the filters set the pace,
// text pages were even, glyph pages at 10 and 100 pages 0.83-0.98 and at
// 1,000 pages 1.08-1.11 (many small pages: more threads for the same
// work on a loaded machine). Eight was no better than six on any of them.
unsigned Workers() {
  unsigned n = std::thread::hardware_concurrency();
  return std::clamp(n > 1 ? n - 1 : 1u, 1u, 6u);
}

// A writer the test control may wake when it lets writing go on.
class Wakeable {
 public:
  virtual void Wake() = 0;

 protected:
  ~Wakeable() = default;
};

// What the test control watches and holds, over every writer of the
// process. A writer's own lock is taken inside g_writersMutex and never
// the other way; g_recordMutex is taken last.
std::mutex g_writersMutex, g_recordMutex;
std::set<Wakeable*> g_writers;
std::atomic<bool> g_holdWriting{false};
winplat::test::PackageWriterQueueRecord g_record;

bool NotAscii(const std::string& s) {
  return std::any_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// A stretch of a buffered item's content, deflated by whichever worker
// takes it: the stretches before the last end on a byte boundary (a sync
// flush) and without a final block, so they join into one stream.
struct ZipStretch {
  std::vector<uint8_t> deflated;
  uint32_t crc = 0;
  bool done = false;  // under the writer's lock
};

// An item from its Add until it is written.
struct ZipItem {
  std::string name;
  Bytes head;                     // the content, or its start for a streamed item
  ComPtr<IPrintReadStream> rest;  // streamed items: the rest, read by the writer
  uint64_t limit = 0;
  std::vector<ZipStretch> stretches;  // buffered items: `head` in kStretch pieces
  uint64_t queued = 0;                // bytes this item counts against kMaxQueued
  size_t number = 0;
  ZipItemSum sum;
};

struct StretchJob {
  std::shared_ptr<ZipItem> item;
  size_t stretch = 0;
};

size_t StretchesOf(size_t size) { return std::max<size_t>(1, (size + kStretch - 1) / kStretch); }

// One worker's deflate stream and room, kept from stretch to stretch: a
// stream's set-up clears tables of a few hundred KB, as much work as
// deflating a small stretch.
class StretchDeflater {
 public:
  StretchDeflater() = default;
  StretchDeflater(const StretchDeflater&) = delete;
  StretchDeflater& operator=(const StretchDeflater&) = delete;
  ~StretchDeflater() {
    if (ready_) deflateEnd(&z_);
  }

  // Raw deflate of stretch `n` of `in`, the last when `last`, into *out.
  bool Deflate(const std::vector<uint8_t>& in, size_t n, bool last, std::vector<uint8_t>* out) {
    if (!Start()) return false;
    size_t begin = n * kStretch, end = std::min(in.size(), begin + kStretch);
    if (begin > 0) {
      size_t from = begin - std::min(begin, kWindow);
      if (deflateSetDictionary(&z_, in.data() + from, uInt(begin - from)) != Z_OK) return false;
    }
    z_.next_in = const_cast<Bytef*>(in.data() + begin);
    z_.avail_in = uInt(end - begin);
    out->clear();
    // Mark-up deflates to a fifth or less; a stretch that takes more grows
    // its buffer as it goes.
    out->reserve((end - begin) / 4 + 64);
    for (;;) {
      z_.next_out = scratch_;
      z_.avail_out = uInt(sizeof scratch_);
      int rc = deflate(&z_, last ? Z_FINISH : Z_SYNC_FLUSH);
      if (rc != Z_OK && rc != Z_STREAM_END) return false;
      out->insert(out->end(), scratch_, scratch_ + (sizeof scratch_ - z_.avail_out));
      // Done: the last stretch at the stream's end, the others once the
      // flush is complete, which leaves room over.
      if (last ? rc == Z_STREAM_END : z_.avail_out != 0) return last || z_.avail_in == 0;
    }
  }

 private:
  bool Start() {
    if (ready_) return deflateReset(&z_) == Z_OK;
    ready_ = deflateInit2(&z_, kLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK;
    return ready_;
  }

  z_stream z_{};
  bool ready_ = false;
  uint8_t scratch_[kDeflateOut];
};

}  // namespace

class ZipOut::Impl final : public Wakeable {
 public:
  ~Impl() {
    {
      std::lock_guard watch(g_writersMutex);
      g_writers.erase(this);
    }
    StopThreads();
    if (zip_) zipClose(zip_, nullptr);  // a package that failed is never named
  }

  bool Open(int fd, std::string* why) {
    fd_ = fd;
    struct stat st {};
    off_t at = ::lseek(fd, 0, SEEK_CUR);
    if (at < 0 || ::fstat(fd, &st) != 0) {
      *why = std::string("cannot start the package: ") + std::strerror(errno);
      return false;
    }
    position_ = pendingAt_ = uint64_t(at);
    end_ = std::max<uint64_t>(position_, uint64_t(st.st_size));
    pending_.reserve(kWriteBuffer);
    std::time_t now = std::time(nullptr);
    localtime_r(&now, &started_);
    zlib_filefunc64_def io{};
    io.zopen64_file = [](voidpf opaque, const void*, int) -> voidpf { return opaque; };
    io.zread_file = [](voidpf, voidpf, void*, uLong) -> uLong { return 0; };
    io.zwrite_file = [](voidpf, voidpf stream, const void* buf, uLong size) -> uLong {
      return static_cast<Impl*>(stream)->Write(buf, size);
    };
    io.ztell64_file = [](voidpf, voidpf stream) -> ZPOS64_T { return static_cast<Impl*>(stream)->position_; };
    io.zseek64_file = [](voidpf, voidpf stream, ZPOS64_T offset, int origin) -> long {
      return static_cast<Impl*>(stream)->Seek(offset, origin);
    };
    io.zclose_file = [](voidpf, voidpf stream) -> int { return static_cast<Impl*>(stream)->FlushPending() ? 0 : -1; };
    io.zerror_file = [](voidpf, voidpf stream) -> int { return static_cast<Impl*>(stream)->ioError_; };
    io.opaque = this;
    zip_ = zipOpen2_64("package", APPEND_STATUS_CREATE, nullptr, &io);
    if (!zip_) {
      *why = "cannot start the package";
      return false;
    }
    {
      std::lock_guard watch(g_writersMutex);
      g_writers.insert(this);
    }
    for (unsigned i = Workers(); i > 0; --i) workers_.emplace_back([this] { Compress(); });
    writer_ = std::thread([this] { WriteInOrder(); });
    return true;
  }

  size_t Queue(std::shared_ptr<ZipItem> item) {
    item->queued = (item->head ? item->head->size() : 0) * (item->rest ? 1 : 2);
    std::unique_lock lock(mutex_);
    auto room = [&] { return queued_ == 0 || queued_ + item->queued <= kMaxQueued || Ended(); };
    if (!room()) NoteWait();
    progress_.wait(lock, room);
    item->number = sums_.size();
    sums_.emplace_back();
    if (Ended()) return item->number;  // never written: its sum stays unknown
    queued_ += item->queued;
    NoteQueued(queued_);
    order_.push_back(item);
    // A stretch is work for one worker; a streamed item is the writer's at
    // once. Waking more than there is work for costs every part a round of
    // wake-ups for nothing.
    if (!item->rest) {
      item->stretches.resize(StretchesOf(item->head->size()));
      for (size_t n = 0; n < item->stretches.size(); ++n) jobs_.push_back({item, n});
      WakeWorkers(item->stretches.size());
    } else {
      progress_.notify_all();
    }
    return item->number;
  }

  ZipItemSum SumOf(size_t item) {
    std::unique_lock lock(mutex_);
    progress_.wait(lock, [&] { return item < written_ || Ended(); });
    return item < written_ && item < sums_.size() ? sums_[item] : ZipItemSum{};
  }

  bool Finish(HRESULT* hr, std::string* why) {
    {
      std::lock_guard lock(mutex_);
      finishing_ = true;
      progress_.notify_all();
    }
    if (writer_.joinable()) writer_.join();
    // Every item is written, so the workers have nothing left: they are
    // told to end, and joined only when this goes, after the package is
    // named. Joining them here made the end of every job wait for each
    // worker to be woken and leave, one after another.
    EndWorkers();
    if (Failed(hr, why)) return false;
    int rc = zipClose(zip_, nullptr);
    zip_ = nullptr;
    if (rc == ZIP_OK) return true;
    SetFailure(kWriteFault,
               std::string("cannot write the package's directory: ") + std::strerror(ioErrno_ ? ioErrno_ : EIO));
    return !Failed(hr, why);
  }

  void Cancel() {
    std::lock_guard lock(mutex_);
    cancelled_ = true;
    if (SUCCEEDED(failure_)) {
      failure_ = kCancelled;
      message_ = "the package was not written: the job was stopped";
    }
    WakeWorkers(SIZE_MAX);
    progress_.notify_all();
  }

  bool Failed(HRESULT* hr, std::string* why) const {
    std::lock_guard lock(mutex_);
    if (SUCCEEDED(failure_)) return false;
    *hr = failure_;
    *why = message_;
    return true;
  }

  void Wake() override {
    std::lock_guard lock(mutex_);
    progress_.notify_all();
  }

 private:
  static void NoteWait() {
    std::lock_guard watch(g_recordMutex);
    ++g_record.waits;
  }
  static void NoteQueued(uint64_t bytes) {
    std::lock_guard watch(g_recordMutex);
    g_record.peakBytes = std::max(g_record.peakBytes, bytes);
  }
  static void NoteStretchAhead() {
    std::lock_guard watch(g_recordMutex);
    ++g_record.stretchesAhead;
  }
  // Read under the writer's own lock; the test control sets it before it
  // takes that lock to wake the writer, so no wake is lost.
  static bool HeldByTest() { return g_holdWriting.load(); }

  bool Ended() const { return FAILED(failure_) || cancelled_; }

  // Work goes to the worker idle the shortest time, whose deflate state is
  // still in its processor's cache: the longest idle, as a shared condition
  // wakes them, made every small part start cold on another processor, and
  // more workers cost pages of small parts more than they gained.
  struct IdleWorker {
    std::condition_variable wake;
    bool woken = false;
  };
  void Idle(std::unique_lock<std::mutex>& lock) {
    IdleWorker me;
    idle_.push_back(&me);
    me.wake.wait(lock, [&] { return me.woken; });
  }
  void WakeWorkers(size_t count) {
    for (; count > 0 && !idle_.empty(); --count) {
      IdleWorker* worker = idle_.back();
      idle_.pop_back();
      worker->woken = true;
      worker->wake.notify_one();
    }
  }

  bool SetFailure(HRESULT hr, std::string message) {
    std::lock_guard lock(mutex_);
    if (SUCCEEDED(failure_)) {
      failure_ = hr;
      message_ = std::move(message);
    }
    WakeWorkers(SIZE_MAX);
    progress_.notify_all();
    return false;
  }

  void EndWorkers() {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    WakeWorkers(SIZE_MAX);
    progress_.notify_all();
  }

  void StopThreads() {
    EndWorkers();
    if (writer_.joinable()) writer_.join();
    for (auto& w : workers_) w.join();
    workers_.clear();
  }

  // minizip writes an item's header a field at a time and seeks back to
  // put the check sum in it: what it writes gathers here, a header patched
  // in place while it is still here, and goes to the file in large pieces;
  // the position is kept here rather than asked of the file.
  uLong Write(const void* buf, uLong size) {
    if (ioError_) return 0;
    const char* bytes = static_cast<const char*>(buf);
    uint64_t pendingEnd = pendingAt_ + pending_.size();
    if (position_ >= pendingAt_ && position_ + size <= pendingEnd) {
      std::memcpy(pending_.data() + (position_ - pendingAt_), bytes, size);
      position_ += size;
      return size;
    }
    if (position_ != pendingEnd || pending_.size() + size > kWriteBuffer) {
      if (!FlushPending()) return 0;
      pendingAt_ = position_;
    }
    if (size >= kWriteBuffer) {
      if (!WriteAt(bytes, size, position_)) return 0;
      pendingAt_ = position_ += size;
    } else {
      pending_.insert(pending_.end(), bytes, bytes + size);
      position_ += size;
    }
    end_ = std::max(end_, position_);
    return size;
  }

  long Seek(ZPOS64_T offset, int origin) {
    uint64_t base = origin == ZLIB_FILEFUNC_SEEK_SET ? 0 : origin == ZLIB_FILEFUNC_SEEK_END ? end_ : position_;
    position_ = base + offset;
    return 0;
  }

  bool FlushPending() {
    if (ioError_) return false;
    bool ok = WriteAt(pending_.data(), pending_.size(), pendingAt_);
    pendingAt_ += pending_.size();
    pending_.clear();
    return ok;
  }

  bool WriteAt(const char* bytes, size_t size, uint64_t at) {
    size_t done = 0;
    while (done < size) {
      ssize_t put = ::pwrite(fd_, bytes + done, size - done, off_t(at + done));
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) {
        ioErrno_ = put < 0 ? errno : ENOSPC;
        ioError_ = 1;
        return false;
      }
      done += size_t(put);
    }
    return true;
  }

  // Workers: raw deflate of each stretch of the buffered items, in any
  // order.
  void Compress() {
    StretchDeflater deflater;
    for (;;) {
      StretchJob job;
      {
        std::unique_lock lock(mutex_);
        while (jobs_.empty() && !stopping_ && !Ended()) Idle(lock);
        if (jobs_.empty() || Ended()) return;
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
      ZipItem& item = *job.item;
      ZipStretch& stretch = item.stretches[job.stretch];
      bool last = job.stretch + 1 == item.stretches.size();
      bool ok = false;
      try {
        ok = !detail::TakeFault("deflate") && deflater.Deflate(*item.head, job.stretch, last, &stretch.deflated);
      } catch (const std::bad_alloc&) {
      }
      if (!ok) {
        SetFailure(E_OUTOFMEMORY, "out of memory while compressing " + item.name);
        return;
      }
      size_t begin = job.stretch * kStretch, size = std::min(kStretch, item.head->size() - begin);
      stretch.crc = uint32_t(crc32_z(0, item.head->data() + begin, size));
      std::lock_guard lock(mutex_);
      stretch.done = true;
      if (job.stretch > 0 && !item.stretches[job.stretch - 1].done) NoteStretchAhead();
      progress_.notify_all();
    }
  }

  // The writing thread: every item in the order it came.
  void WriteInOrder() {
    for (;;) {
      std::shared_ptr<ZipItem> item;
      {
        std::unique_lock lock(mutex_);
        progress_.wait(lock, [&] {
          return Ended() || stopping_ ||
                 (order_.empty() ? finishing_
                                 : (order_.front()->rest || StretchDone(*order_.front(), 0)) && !HeldByTest());
        });
        if (Ended() || stopping_ || order_.empty()) return;
        item = order_.front();
      }
      bool ok = item->rest ? WriteStreamed(*item) : WriteDeflated(*item);
      std::lock_guard lock(mutex_);
      order_.pop_front();
      queued_ -= item->queued;
      if (ok) {
        sums_[item->number] = item->sum;
        written_ = item->number + 1;
      }
      progress_.notify_all();
      if (!ok) return;
    }
  }

  bool OpenEntry(const std::string& name, int raw, bool zip64) {
    zip_fileinfo info{};
    const std::tm& t = started_;
    info.tmz_date = {uInt(t.tm_sec),  uInt(t.tm_min), uInt(t.tm_hour),
                     uInt(t.tm_mday), uInt(t.tm_mon), uInt(t.tm_year + 1900)};
    uLong flags = NotAscii(name) ? (1u << 11) : 0;  // the name is UTF-8
    int rc = zipOpenNewFileInZip4_64(zip_, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, kLevel,
                                     raw, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, nullptr, 0, 0, flags, zip64 ? 1 : 0);
    if (rc != ZIP_OK) return CannotWrite(name);
    return true;
  }

  bool CannotWrite(const std::string& name) {
    return SetFailure(kWriteFault,
                      "cannot write " + name + " into the package: " + std::strerror(ioErrno_ ? ioErrno_ : EIO));
  }

  static bool StretchDone(const ZipItem& item, size_t n) { return item.stretches[n].done; }

  // The stretches in order, each as soon as it is deflated; the check sum
  // of the whole joined from theirs.
  bool WriteDeflated(ZipItem& item) {
    if (!OpenEntry(item.name, 1, false)) return false;
    uLong crc = 0;
    for (size_t n = 0; n < item.stretches.size(); ++n) {
      {
        std::unique_lock lock(mutex_);
        progress_.wait(lock, [&] { return StretchDone(item, n) || Ended() || stopping_; });
        if (!StretchDone(item, n)) return false;
      }
      ZipStretch& stretch = item.stretches[n];
      const std::vector<uint8_t>& d = stretch.deflated;
      for (size_t at = 0; at < d.size(); at += kPiece) {
        unsigned size = unsigned(std::min(kPiece, d.size() - at));
        if (zipWriteInFileInZip(zip_, d.data() + at, size) != ZIP_OK) return CannotWrite(item.name);
      }
      crc = crc32_combine(crc, stretch.crc, z_off_t(std::min(kStretch, item.head->size() - n * kStretch)));
      std::vector<uint8_t>().swap(stretch.deflated);
    }
    item.sum = {true, uint32_t(crc), item.head->size()};
    if (zipCloseFileInZipRaw64(zip_, item.sum.size, item.sum.crc) != ZIP_OK) return CannotWrite(item.name);
    return true;
  }

  // Deflated here, a buffer at a time, as it is read.
  bool WriteStreamed(ZipItem& item) {
    if (!OpenEntry(item.name, 0, true)) return false;
    uLong crc = 0;
    uint64_t size = 0;
    auto put = [&](const uint8_t* p, size_t n) {
      crc = crc32_z(crc, p, n);
      size += n;
      return zipWriteInFileInZip(zip_, p, unsigned(n)) == ZIP_OK;
    };
    if (item.head && !item.head->empty() && !put(item.head->data(), item.head->size())) return CannotWrite(item.name);
    std::vector<uint8_t> buffer(kPiece);
    for (;;) {
      if (cancelled_) return false;
      ULONG read = 0;
      BOOL end = FALSE;
      HRESULT hr = item.rest->ReadBytes(buffer.data(), ULONG(buffer.size()), &read, &end);
      if (FAILED(hr)) {
        const char* why = hr == kTooLarge                                ? " is too large"
                          : hr == HRESULT_FROM_WIN32(ERROR_INVALID_DATA) ? " is damaged"
                                                                         : " cannot be read";
        return SetFailure(hr, "part /" + item.name + why);
      }
      if (size + read > item.limit)
        return SetFailure(kTooLarge, "part /" + item.name + " is too large: it holds more than the " +
                                         std::to_string(item.limit >> 20) + " MiB a part may have");
      if (read && !put(buffer.data(), read)) return CannotWrite(item.name);
      if (end || read == 0) break;
    }
    if (zipCloseFileInZip(zip_) != ZIP_OK) return CannotWrite(item.name);
    item.sum = {true, uint32_t(crc), size};
    return true;
  }

  int fd_ = -1;
  zipFile zip_ = nullptr;
  std::tm started_{};  // every item is dated when the package was started
  std::vector<char> pending_;
  uint64_t pendingAt_ = 0, position_ = 0, end_ = 0;
  int ioError_ = 0, ioErrno_ = 0;
  mutable std::mutex mutex_;
  std::condition_variable progress_;
  std::vector<IdleWorker*> idle_;  // the last to go idle last
  std::deque<std::shared_ptr<ZipItem>> order_;
  std::deque<StretchJob> jobs_;
  std::vector<ZipItemSum> sums_;  // of every item, by number
  size_t written_ = 0;            // items written: those of lower numbers
  uint64_t queued_ = 0;
  bool finishing_ = false, stopping_ = false;
  std::atomic<bool> cancelled_{false};
  HRESULT failure_ = S_OK;
  std::string message_;
  std::vector<std::thread> workers_;
  std::thread writer_;
};

ZipOut::ZipOut() : impl_(std::make_unique<Impl>()) {}
ZipOut::~ZipOut() = default;

bool ZipOut::Open(int fd, std::string* why) { return impl_->Open(fd, why); }

size_t ZipOut::Add(std::string name, Bytes content) {
  auto item = std::make_shared<ZipItem>();
  item->name = std::move(name);
  item->head = content ? std::move(content) : EmptyBytes();
  return impl_->Queue(std::move(item));
}

size_t ZipOut::AddStreamed(std::string name, Bytes head, ComPtr<IPrintReadStream> rest, uint64_t limit) {
  auto item = std::make_shared<ZipItem>();
  item->name = std::move(name);
  item->head = head ? std::move(head) : EmptyBytes();
  item->rest = std::move(rest);
  item->limit = limit;
  return impl_->Queue(std::move(item));
}

ZipItemSum ZipOut::SumOf(size_t item) { return impl_->SumOf(item); }
bool ZipOut::Finish(HRESULT* hr, std::string* why) { return impl_->Finish(hr, why); }
void ZipOut::Cancel() { impl_->Cancel(); }
bool ZipOut::Failed(HRESULT* hr, std::string* why) const { return impl_->Failed(hr, why); }

}  // namespace winplat::xps

namespace winplat::test {

void HoldPackageWriting(bool on) {
  std::lock_guard watch(winplat::xps::g_writersMutex);
  winplat::xps::g_holdWriting = on;
  for (winplat::xps::Wakeable* writer : winplat::xps::g_writers) writer->Wake();
}

size_t PackageWriterStretchBytes() { return winplat::xps::kStretch; }

PackageWriterQueueRecord TakePackageWriterQueueRecord() {
  std::lock_guard watch(winplat::xps::g_recordMutex);
  return std::exchange(winplat::xps::g_record, PackageWriterQueueRecord{});
}

}  // namespace winplat::test
