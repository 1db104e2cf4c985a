// minizip finds the directory, walks it and checks each item's local
// header; the item's bytes are read here, and the checks a hostile package
// needs are made here:
// - minizip is built without decryption and without bzip2, and reads an
//   encrypted or bzip2 item as if it were stored: only stored and deflated
//   items without encryption are opened.
// - It reads the zip64 sizes of a directory entry without regard to the
//   size of their extra block: every entry is read again here, strictly,
//   names and extra fields by their own lengths, and refused when the two
//   readings disagree. Names, extra fields and comments are never asked of
//   it (it cuts a name to the caller's buffer without ending it).
// - It takes bytes before the ZIP data (a self-extracting stub) by
//   shifting every offset; an entry not found where the directory says is
//   refused instead.
// - It checks a local header against the directory but not the name in
//   it, nor where the item ends; items that overlap are refused.
// - It stops inflating at the size an item claims, whatever the data
//   holds, and copies the raw bytes one at a time: the bytes are read and
//   inflated here, so that an item is known to end where its size says,
//   neither before nor after.
#include "xps/xps_zip_in.h"

#include "strings/unicode.h"

#include <minizip/unzip.h>
#include <zlib.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace winplat::xps {

// The package file, shared by every handle on it; each handle reads with
// pread at a position of its own.
class ZipFile {
 public:
  ~ZipFile() {
    if (fd_ >= 0) close(fd_);
  }
  int fd_ = -1;
  uint64_t size_ = 0;
};

namespace {

constexpr uint32_t kDirectorySignature = 0x02014b50;
constexpr size_t kDirectoryEntrySize = 46, kLocalHeaderSize = 30;
constexpr uint32_t kUnknown32 = 0xFFFFFFFF;
constexpr uint16_t kEncrypted = 0x0001 | 0x0040;
constexpr size_t kRawPiece = size_t(1) << 16;

// A handle's position in the file, with a buffer: minizip reads a header a
// field at a time, and a call to the kernel for each would cost more than
// the rest of the directory's reading.
struct Cursor {
  explicit Cursor(const ZipFile* f, size_t bufferSize) : file(f), buffer(bufferSize) {}

  size_t Read(void* out, size_t size) {
    auto* to = static_cast<uint8_t*>(out);
    size_t done = 0;
    while (done < size) {
      if (position >= bufferAt && position < bufferAt + held) {
        size_t n = std::min<size_t>(size - done, size_t(bufferAt + held - position));
        std::memcpy(to + done, buffer.data() + (position - bufferAt), n);
        done += n;
        position += n;
        continue;
      }
      if (position >= file->size_) break;
      // A large read goes straight to the caller's memory.
      bool direct = size - done >= buffer.size();
      uint8_t* into = direct ? to + done : buffer.data();
      size_t want = direct ? size - done : buffer.size();
      // The directory is searched for backwards from the end: the whole
      // end of the file at once serves every step of that search.
      uint64_t from = position;
      if (!direct && file->size_ - position < buffer.size()) from = file->size_ > want ? file->size_ - want : 0;
      ssize_t got = pread(file->fd_, into, want, off_t(from));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        failed = got < 0;
        break;
      }
      if (direct) {
        done += size_t(got);
        position += uint64_t(got);
      } else {
        bufferAt = from;
        held = size_t(got);
        if (position >= bufferAt + held) break;
      }
    }
    return done;
  }

  const ZipFile* file;
  std::vector<uint8_t> buffer;
  uint64_t bufferAt = 0;
  size_t held = 0;
  uint64_t position = 0;
  bool failed = false;
};

constexpr size_t kCursorBuffer = size_t(8) << 10;

// The "file name" minizip is given is the file.
voidpf ZCALLBACK OpenCursor(voidpf, const void* file, int) {
  return new (std::nothrow) Cursor(static_cast<const ZipFile*>(file), kCursorBuffer);
}
uLong ZCALLBACK ReadCursor(voidpf, voidpf stream, void* out, uLong size) {
  return uLong(static_cast<Cursor*>(stream)->Read(out, size));
}
uLong ZCALLBACK WriteCursor(voidpf, voidpf, const void*, uLong) { return 0; }
ZPOS64_T ZCALLBACK TellCursor(voidpf, voidpf stream) { return static_cast<Cursor*>(stream)->position; }
long ZCALLBACK SeekCursor(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  auto* c = static_cast<Cursor*>(stream);
  uint64_t base = origin == ZLIB_FILEFUNC_SEEK_CUR   ? c->position
                  : origin == ZLIB_FILEFUNC_SEEK_END ? c->file->size_
                                                     : 0;
  if (offset > UINT64_MAX - base) return -1;
  c->position = base + offset;
  return 0;
}
int ZCALLBACK CloseCursor(voidpf, voidpf stream) {
  delete static_cast<Cursor*>(stream);
  return 0;
}
int ZCALLBACK CursorFailed(voidpf, voidpf stream) { return static_cast<Cursor*>(stream)->failed ? 1 : 0; }

unzFile OpenHandle(const ZipFile* file) {
  zlib_filefunc64_def functions{OpenCursor, ReadCursor,  WriteCursor,  TellCursor,
                                SeekCursor, CloseCursor, CursorFailed, nullptr};
  return unzOpen2_64(file, &functions);
}

struct HandleCloser {
  void operator()(unzFile h) const {
    if (h) unzClose(h);
  }
};
using Handle = std::unique_ptr<std::remove_pointer_t<unzFile>, HandleCloser>;

uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t Get32(const uint8_t* p) { return uint32_t(Get16(p)) | uint32_t(Get16(p + 2)) << 16; }
uint64_t Get64(const uint8_t* p) { return uint64_t(Get32(p)) | uint64_t(Get32(p + 4)) << 32; }

// A directory entry as its bytes say, with the zip64 block read within
// its own size.
// The name goes to *name; the item's own is set by the caller.
bool ReadDirectoryEntry(Cursor* cursor, uint64_t at, ZipItem* item, std::string* name, std::string* why) {
  uint8_t h[kDirectoryEntrySize];
  cursor->position = at;
  if (cursor->Read(h, sizeof h) != sizeof h || Get32(h) != kDirectorySignature) {
    *why = "a directory entry is not where the directory says";
    return false;
  }
  item->flags = Get16(h + 8);
  item->method = Get16(h + 10);
  item->crc = Get32(h + 16);
  item->compressedSize = Get32(h + 20);
  item->size = Get32(h + 24);
  uint16_t nameLength = Get16(h + 28), extraLength = Get16(h + 30);
  item->localAt = Get32(h + 42);
  name->resize(nameLength);
  std::vector<uint8_t> extra(extraLength);
  if (cursor->Read(name->data(), nameLength) != nameLength || cursor->Read(extra.data(), extraLength) != extraLength) {
    *why = "a directory entry ends past the file";
    return false;
  }
  for (size_t p = 0; p + 4 <= extra.size();) {
    uint16_t id = Get16(&extra[p]), length = Get16(&extra[p + 2]);
    if (p + 4 + length > extra.size()) break;
    if (id == 0x0001) {
      size_t q = p + 4, blockEnd = q + length;
      for (uint64_t* field : {&item->size, &item->compressedSize, &item->localAt}) {
        if (*field != kUnknown32) continue;
        if (q + 8 > blockEnd) {
          *why = "the zip64 sizes of " + *name + " are shorter than they must be";
          return false;
        }
        *field = Get64(&extra[q]);
        q += 8;
      }
    }
    p += 4 + size_t(length);
  }
  return true;
}

bool SameEntry(const ZipItem& item, const unz_file_info64& info) {
  return item.flags == info.flag && item.method == info.compression_method && item.crc == info.crc &&
         item.compressedSize == info.compressed_size && item.size == info.uncompressed_size &&
         item.name.size() == info.size_filename;
}

// Reads every directory entry once through minizip and once here.
bool ReadDirectory(unzFile handle, const ZipFile* file, NamePool* names, std::vector<ZipItem>* items,
                   std::string* why) {
  unz_global_info64 global{};
  if (unzGetGlobalInfo64(handle, &global) != UNZ_OK) {
    *why = "its directory cannot be read";
    return false;
  }
  if (global.number_entry == 0) return true;
  Cursor own(file, kCursorBuffer);
  // Kept for the whole job: room for exactly the entries the directory
  // counts (each takes at least an entry's fixed part of the file), not
  // the doubling's up to twice that.
  items->reserve(size_t(std::min<uint64_t>(global.number_entry, file->size_ / kDirectoryEntrySize)));
  std::string name;
  int step = unzGoToFirstFile(handle);
  for (uint64_t n = 0; step == UNZ_OK; ++n) {
    unz_file_info64 info{};
    ZipItem item;
    item.directoryAt = unzGetOffset64(handle);
    item.number = n;
    if (unzGetCurrentFileInfo64(handle, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK ||
        !ReadDirectoryEntry(&own, item.directoryAt, &item, &name, why))
      return false;
    item.name = names->Keep(name);
    if (!SameEntry(item, info)) {
      *why = "the directory entry of " + name + " says two things";
      return false;
    }
    items->push_back(item);
    step = unzGoToNextFile(handle);
  }
  // Past 65,535 entries the count is not kept, and the walk ends at the
  // first place that holds no entry.
  bool uncounted = global.number_entry == 0xFFFF && items->size() >= 0xFFFF;
  if (step != UNZ_END_OF_LIST_OF_FILE && !(uncounted && step == UNZ_BADZIPFILE)) {
    *why = "its directory is damaged";
    return false;
  }
  return true;
}

// No item's header, name or data may reach into the next item or into the
// directory: a package whose items overlap holds parts that are not there.
bool PlaceItems(std::vector<ZipItem>* items, std::string* why) {
  if (items->empty()) return true;
  uint64_t directoryAt = (*items)[0].directoryAt;
  std::vector<ZipItem*> byPlace;
  for (ZipItem& item : *items) byPlace.push_back(&item);
  std::sort(byPlace.begin(), byPlace.end(), [](const ZipItem* a, const ZipItem* b) { return a->localAt < b->localAt; });
  for (size_t i = 0; i < byPlace.size(); ++i) {
    ZipItem& item = *byPlace[i];
    item.end = i + 1 < byPlace.size() ? byPlace[i + 1]->localAt : directoryAt;
    uint64_t least = item.localAt + kLocalHeaderSize + item.name.size();
    if (item.localAt >= directoryAt || item.compressedSize > item.end || least > item.end - item.compressedSize) {
      *why = "item " + std::string(item.name) + " overlaps " +
             (i + 1 < byPlace.size() ? std::string(byPlace[i + 1]->name) : "the directory");
      return false;
    }
  }
  return true;
}

}  // namespace

struct ZipItemReader::State {
  std::shared_ptr<const ZipIn> zip;  // keeps the file open
  int fd = -1;
  uint64_t dataAt = 0, consumed = 0;
  const ZipItem* item = nullptr;
  z_stream z{};
  bool inflating = false, streamEnded = false, ended = false;
  uint8_t raw[kRawPiece];
  uint32_t crc = 0;
  uint64_t total = 0;

  ~State() {
    if (inflating) inflateEnd(&z);
  }

  int64_t Fail(std::string* why, std::string text) {
    *why = std::move(text);
    return -1;
  }

  // The end of the content: its size and its check sum as claimed.
  int64_t End(std::string* why) {
    if (total != item->size) return Fail(why, "its size is not the size it claims");
    if (crc != item->crc) return Fail(why, "CRC error");
    ended = true;
    return 0;
  }

  // The item's compressed bytes, never past the size the directory gives
  // them (which lies before the next item). minizip's own reading copies
  // a byte at a time and sums the compressed bytes as well.
  int64_t RawRead(void* out, size_t size, std::string* why) {
    size_t want = size_t(std::min<uint64_t>(std::min(size, kRawPiece), item->compressedSize - consumed));
    if (want == 0) return 0;
    ssize_t got;
    do {
      got = pread(fd, out, want, off_t(dataAt + consumed));
    } while (got < 0 && errno == EINTR);
    if (got <= 0) return Fail(why, "the package ends before the part does");
    consumed += uint64_t(got);
    return got;
  }

  int64_t Stored(void* out, size_t size, std::string* why) {
    int64_t got = RawRead(out, size, why);
    if (got <= 0) return got < 0 ? got : End(why);
    total += uint64_t(got);
    if (total > item->size) return Fail(why, "its size is not the size it claims");
    crc = uint32_t(crc32(crc, static_cast<Bytef*>(out), uInt(got)));
    return got;
  }

  // One call's worth of inflated bytes: as many as inflate gives from the
  // input it has, reading more only when it gave none.
  int64_t Inflated(void* out, size_t size, std::string* why) {
    if (streamEnded) return End(why);
    const uInt room = uInt(std::min<size_t>(size, size_t(1) << 30));
    z.next_out = static_cast<Bytef*>(out);
    z.avail_out = room;
    bool inputLeft = true;
    for (;;) {
      if (z.avail_in == 0) {
        int64_t got = RawRead(raw, sizeof raw, why);
        if (got < 0) return got;
        z.next_in = raw;
        z.avail_in = uInt(got);
        inputLeft = got > 0;
      }
      int rc = inflate(&z, Z_NO_FLUSH);
      size_t produced = room - z.avail_out;
      if (total + produced > item->size) return Fail(why, "its size is not the size it claims");
      if (rc == Z_STREAM_END) streamEnded = true;
      if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
        return Fail(why, std::string("its compressed data is damaged (") + (z.msg ? z.msg : "inflate failed") + ")");
      }
      if (produced) {
        crc = uint32_t(crc32(crc, static_cast<Bytef*>(out), uInt(produced)));
        total += produced;
        return int64_t(produced);
      }
      if (streamEnded) return End(why);
      if (!inputLeft) return Fail(why, "its size is not the size it claims");
    }
  }
};

ZipItemReader::ZipItemReader(std::unique_ptr<State> state) : state_(std::move(state)) {}
ZipItemReader::~ZipItemReader() = default;

int64_t ZipItemReader::Read(void* out, size_t size, std::string* why) {
  State& s = *state_;
  if (s.ended || size == 0) return 0;
  return s.item->method == 0 ? s.Stored(out, size, why) : s.Inflated(out, size, why);
}

ZipIn::ZipIn() : file_(std::make_shared<ZipFile>()) {}
ZipIn::~ZipIn() {
  for (void* h : idle_) unzClose(h);
}

void* ZipIn::TakeHandle() const {
  {
    std::lock_guard lock(idleLock_);
    if (!idle_.empty()) {
      void* h = idle_.back();
      idle_.pop_back();
      return h;
    }
  }
  return OpenHandle(file_.get());
}

void ZipIn::GiveBack(void* handle) const {
  std::lock_guard lock(idleLock_);
  // More idle handles than this were never in use at once in a job.
  if (idle_.size() < 8) {
    idle_.push_back(handle);
    return;
  }
  unzClose(handle);
}

const std::vector<ZipItem>& ZipIn::Items() const { return items_; }

std::shared_ptr<ZipIn> ZipIn::Open(const std::string& path, HRESULT* hr, std::string* why) {
  std::shared_ptr<ZipIn> zip(new ZipIn());
  // Not blocking: a named pipe would hold the open until someone writes
  // to it, and is refused below as no file.
  zip->file_->fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  struct stat st {};
  bool known = zip->file_->fd_ >= 0 && fstat(zip->file_->fd_, &st) == 0;
  if (!known || !S_ISREG(st.st_mode)) {
    int error = !known ? errno : S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    if (error == ENOENT) {
      *hr = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
      *why = path + ": no such file";
    } else {
      *hr = HRESULT_FROM_WIN32(ERROR_CANTREAD);
      *why = path + ": cannot be read (" + std::strerror(error ? error : EINVAL) + ")";
    }
    return nullptr;
  }
  zip->file_->size_ = uint64_t(st.st_size);
  std::string damage;
  Handle handle(OpenHandle(zip->file_.get()));
  if (!handle) {
    damage = "Not a zip archive";
  } else if (!ReadDirectory(handle.get(), zip->file_.get(), &zip->names_, &zip->items_, &damage) ||
             !PlaceItems(&zip->items_, &damage)) {
    zip->items_.clear();
  }
  if (!damage.empty()) {
    *hr = HRESULT_FROM_WIN32(ERROR_BAD_FORMAT);
    *why = path + " is not an XPS package: not a ZIP file (" + damage + ")";
    return nullptr;
  }
  zip->GiveBack(handle.release());
  return zip;
}

std::unique_ptr<ZipItemReader> ZipIn::OpenItem(size_t index, std::string* why) const {
  const ZipItem& item = items_.at(index);
  if (item.flags & kEncrypted) {
    *why = "No password provided";
    return nullptr;
  }
  if (item.method != 0 && item.method != Z_DEFLATED) {
    *why = "Compression method not supported";
    return nullptr;
  }
  if (item.method == 0 && item.compressedSize != item.size) {
    *why = "its size is not the size it claims";
    return nullptr;
  }
  // minizip reads the local header and checks it against the directory;
  // the handle is free again as soon as it has.
  Handle handle(TakeHandle());
  unz64_file_pos at{item.directoryAt, item.number};
  int method = 0, level = 0;
  if (!handle || unzGoToFilePos64(handle.get(), &at) != UNZ_OK ||
      unzOpenCurrentFile2(handle.get(), &method, &level, 1) != UNZ_OK) {
    *why = "its local header does not match the directory";
    if (handle) GiveBack(handle.release());
    return nullptr;
  }
  // The local header is the directory's: the same name, and the data
  // ending before the next item begins.
  ZPOS64_T dataAt = unzGetCurrentFileZStreamPos64(handle.get());
  int localExtra = unzGetLocalExtrafield(handle.get(), nullptr, 0);
  unzCloseCurrentFile(handle.get());
  GiveBack(handle.release());
  std::string localName(item.name.size(), '\0');
  Cursor cursor(file_.get(), 0);
  cursor.position = item.localAt + kLocalHeaderSize;
  bool sameName = cursor.Read(localName.data(), localName.size()) == localName.size() && localName == item.name;
  if (!sameName || localExtra < 0 ||
      dataAt != item.localAt + kLocalHeaderSize + item.name.size() + size_t(localExtra) || dataAt > item.end ||
      item.compressedSize > item.end - dataAt) {
    *why = "its local header does not match the directory";
    return nullptr;
  }
  // Left as it comes: a value-initialised state zeroed its 64 KiB read
  // buffer for every item opened, most of a small page's reading.
  auto state = std::make_unique_for_overwrite<ZipItemReader::State>();
  state->zip = shared_from_this();
  state->fd = file_->fd_;
  state->dataAt = dataAt;
  state->item = &item;
  if (item.method == Z_DEFLATED) {
    if (inflateInit2(&state->z, -MAX_WBITS) != Z_OK) {
      *why = "out of memory";
      return nullptr;
    }
    state->inflating = true;
  }
  return std::unique_ptr<ZipItemReader>(new ZipItemReader(std::move(state)));
}

}  // namespace winplat::xps
