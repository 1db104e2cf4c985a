// Writes the parts that leave the pipeline into a new XPS package: content
// is spooled to an unnamed file as it arrives, so memory holds only the
// per-part records; libzip builds the package from the spool at the end
// into another unnamed file, which gets its name only when it is whole.
#include "strings/unicode.h"
#include "xps/xps_package.h"
#include "xps/xps_partnames.h"
#include "xps/xps_parts.h"
#include "xps/xps_xml.h"

#include <winplat/pipeline_host.h>

#include <zip.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

namespace winplat::pipeline {
namespace {

using namespace winplat::xps;
using detail::Narrow;
using detail::Widen;

const HRESULT kWriteFault = HRESULT_FROM_WIN32(ERROR_WRITE_FAULT);
const HRESULT kCancelled = HRESULT_FROM_WIN32(ERROR_CANCELLED);

std::string FolderOfPath(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

uint64_t Fnv1a(const std::vector<uint8_t>& bytes) {
  uint64_t h = 1469598103934665603ull;
  for (uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
  return h;
}

struct StoredPart {
  std::string zipName;
  std::string contentType;
  uint64_t offset, length, hash;
};

struct RelationshipOut {
  const char* type;
  std::u16string target;
};

struct DocumentOut {
  std::u16string name;
  std::u16string ticket;
  std::vector<std::u16string> pages;
};

std::string RelationshipsXml(const std::vector<RelationshipOut>& rels) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Relationships xmlns=\"";
  xml += kRelationshipsNamespace;
  xml += "\">";
  int id = 0;
  for (const auto& r : rels) {
    xml += "<Relationship Id=\"R" + std::to_string(++id) + "\" Type=\"" + r.type + "\" Target=\"" +
           EscapeXml(Narrow(r.target)) + "\"/>";
  }
  return xml + "</Relationships>\n";
}

std::vector<uint8_t> ToBytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

class PackageWriter final : public XpsPackageWriter {
 public:
  explicit PackageWriter(std::string path) : path_(std::move(path)) {}

  ~PackageWriter() override {
    if (spool_) std::fclose(spool_);
    if (outFd_ >= 0) ::close(outFd_);
    if (!tempPath_.empty()) ::unlink(tempPath_.c_str());
  }

  HRESULT Start() {
    int fd = OpenUnnamed(nullptr);
    if (fd < 0)
      return Fail(HRESULT_FROM_WIN32(ERROR_CANTWRITE),
                  "cannot create a temporary file beside " + path_ + ": " + std::strerror(errno));
    spool_ = ::fdopen(fd, "w+b");
    if (!spool_) {
      ::close(fd);
      return Fail(HRESULT_FROM_WIN32(ERROR_CANTWRITE), "cannot open the temporary file beside " + path_);
    }
    // libzip reads the spool by name; the process's own link to it is one.
    spoolPath_ = "/proc/self/fd/" + std::to_string(::fileno(spool_));
    return S_OK;
  }

  void Cancel() override { cancelled_.store(true); }

  HRESULT AddPart(IUnknown* part) override {
    if (!part) return E_POINTER;
    if (FAILED(failed_)) return failed_;
    if (auto page = QueryAs<IFixedPage>(part)) return AddPage(page.Get());
    if (auto doc = QueryAs<IFixedDocument>(part)) return AddDocument(doc.Get());
    if (auto seq = QueryAs<IFixedDocumentSequence>(part)) return AddSequence(seq.Get());
    if (auto xps = QueryAs<IXpsDocument>(part)) return AddXpsDocument(xps.Get());
    if (auto discard = QueryAs<IPartDiscardControl>(part)) {
      std::u16string name;
      HRESULT hr = StoreResource(discard.Get(), u"/", &name);
      if (SUCCEEDED(hr)) packageRels_.push_back({kRelDiscardControl, name});
      return hr;
    }
    return S_OK;  // a part of a kind the package has no place for
  }

  HRESULT Commit() override {
    if (FAILED(failed_)) return failed_;
    if (committed_) return E_UNEXPECTED;
    if (cancelled_.load()) return Fail(kCancelled, "the package was not written: the job was stopped");
    if (documents_.empty() || pageCount_ == 0)
      return Fail(HRESULT_FROM_WIN32(ERROR_INVALID_DATA), "no page was sent: nothing to write");
    HRESULT hr = WriteStructure();
    if (SUCCEEDED(hr)) hr = BuildZip();
    if (FAILED(hr)) return hr;
    if (cancelled_.load()) return Fail(kCancelled, "the package was not written: the job was stopped");
    hr = GiveName();
    if (FAILED(hr)) return hr;
    committed_ = true;
    return S_OK;
  }

  const std::string& LastError() const override { return error_; }

 private:
  HRESULT Fail(HRESULT hr, std::string message) {
    if (SUCCEEDED(failed_)) {
      failed_ = hr;
      error_ = std::move(message);
    }
    return failed_;
  }

  // A name no part has yet: the name itself, or with "_2", "_3" ... before
  // its extension. Each name remembers the last number it got, so that a
  // page sent many times costs one try per copy, not one per earlier copy.
  bool Taken(const std::u16string& name) const {
    std::string key = PartKey(name);
    return stored_.count(key) || reservedNames_.count(key);
  }

  std::u16string FreshName(const std::u16string& name) {
    if (!Taken(name)) return name;
    size_t slash = name.rfind(u'/'), dot = name.rfind(u'.');
    if (dot == std::u16string::npos || dot < slash) dot = name.size();
    unsigned& next = nextSuffix_[PartKey(name)];
    if (next < 2) next = 2;
    for (;; ++next) {
      std::u16string candidate = name.substr(0, dot) + u"_" + Widen(std::to_string(next)) + name.substr(dot);
      if (!Taken(candidate)) return candidate;
    }
  }

  // Stores content under the name; the same content under a name already
  // stored is kept once, other content under it is an error.
  HRESULT Store(const std::u16string& name, const std::string& contentType, const std::vector<uint8_t>& bytes) {
    std::string key = PartKey(name);
    uint64_t hash = Fnv1a(bytes);
    auto it = stored_.find(key);
    if (it != stored_.end()) {
      const StoredPart& s = parts_[it->second];
      if (s.length == bytes.size() && s.hash == hash) return S_OK;
      return Fail(HRESULT_FROM_WIN32(ERROR_INVALID_DATA), "two different parts are named " + Narrow(name));
    }
    if (std::fseek(spool_, 0, SEEK_END) != 0)
      return Fail(kWriteFault, "cannot write the temporary file beside " + path_);
    long offset = std::ftell(spool_);
    if (offset < 0 || (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), spool_) != bytes.size())) {
      return Fail(kWriteFault, "cannot write the temporary file beside " + path_ + ": " + std::strerror(errno));
    }
    std::string zipName = Narrow(name).substr(1);
    parts_.push_back({zipName, contentType, uint64_t(offset), bytes.size(), hash});
    stored_[key] = parts_.size() - 1;
    return S_OK;
  }

  HRESULT ReadContent(IPartBase* part, std::vector<uint8_t>* bytes) {
    ComPtr<IPrintReadStream> stream;
    HRESULT hr = part->GetStream(stream.ReleaseAndGetAddressOf());
    if (SUCCEEDED(hr)) hr = ReadWholeStream(stream.Get(), bytes);
    return hr;
  }

  std::string ContentTypeOfResource(IPartBase* part, const std::u16string& name) {
    ComBstr type;
    EXpsFontOptions options;
    if (auto font = QueryAs<IPartFont>(part))
      font->GetFontProperties(type.ReleaseAndGetAddressOf(), &options);
    else if (auto image = QueryAs<IPartImage>(part))
      image->GetImageProperties(type.ReleaseAndGetAddressOf());
    else if (auto thumb = QueryAs<IPartThumbnail>(part))
      thumb->GetThumbnailProperties(type.ReleaseAndGetAddressOf());
    std::string result = Narrow(type.Text());
    if (!result.empty()) return result;
    if (QueryAs<IPartColorProfile>(part)) return DefaultContentType(PartKind::ColorProfile, name);
    if (QueryAs<IPartResourceDictionary>(part)) return DefaultContentType(PartKind::ResourceDictionary, name);
    if (QueryAs<IPartPrintTicket>(part)) return kTypePrintTicket;
    if (QueryAs<IPartDiscardControl>(part)) return kTypeDiscardControl;
    if (QueryAs<IPartFont>(part)) return DefaultContentType(PartKind::Font, name);
    if (QueryAs<IPartImage>(part) || QueryAs<IPartThumbnail>(part)) return DefaultContentType(PartKind::Image, name);
    return DefaultContentType(PartKind::Other, name);
  }

  // Stores a resource, ticket or thumbnail part, named relative to `from`.
  HRESULT StoreResource(IPartBase* part, const std::u16string& from, std::u16string* stored) {
    ComBstr raw;
    HRESULT hr = part->GetUri(raw.ReleaseAndGetAddressOf());
    std::u16string uri = raw.Text();
    if (FAILED(hr)) return Fail(hr, "a part's name cannot be had");
    auto name = ResolvePartName(from, uri);
    if (!name) return Fail(HRESULT_FROM_WIN32(ERROR_BAD_PATHNAME), "part name outside the package: " + Narrow(uri));
    std::vector<uint8_t> bytes;
    hr = ReadContent(part, &bytes);
    if (FAILED(hr)) return Fail(hr, "the content of " + Narrow(*name) + " cannot be read");
    *stored = *name;
    return Store(*name, ContentTypeOfResource(part, *name), bytes);
  }

  template <class T>
  HRESULT StoreTicketOf(T* owner, const std::u16string& from, std::u16string* name) {
    name->clear();
    ComPtr<IPartPrintTicket> ticket;
    HRESULT hr = owner->GetPrintTicket(ticket.ReleaseAndGetAddressOf());
    if (hr == HRESULT_FROM_WIN32(ERROR_NOT_FOUND) || (SUCCEEDED(hr) && !ticket)) return S_OK;
    if (FAILED(hr)) return Fail(hr, "the PrintTicket of " + Narrow(from) + " cannot be had");
    return StoreResource(ticket.Get(), from, name);
  }

  HRESULT AddXpsDocument(IXpsDocument* xps) {
    ComPtr<IPartThumbnail> thumbnail;
    if (FAILED(xps->GetThumbnail(thumbnail.ReleaseAndGetAddressOf())) || !thumbnail) return S_OK;
    std::u16string name;
    HRESULT hr = StoreResource(thumbnail.Get(), u"/", &name);
    if (SUCCEEDED(hr)) packageRels_.push_back({kRelThumbnail, name});
    return hr;
  }

  HRESULT AddSequence(IFixedDocumentSequence* seq) {
    ComBstr raw;
    if (SUCCEEDED(seq->GetUri(raw.ReleaseAndGetAddressOf()))) {
      auto name = ResolvePartName(u"/", raw.Text());
      if (name && sequenceName_.empty()) sequenceName_ = *name;
    }
    return StoreTicketOf(seq, sequenceName_.empty() ? u"/FixedDocumentSequence.fdseq" : sequenceName_,
                         &sequenceTicket_);
  }

  HRESULT AddDocument(IFixedDocument* doc) {
    ComBstr raw;
    std::u16string name;
    if (SUCCEEDED(doc->GetUri(raw.ReleaseAndGetAddressOf()))) {
      if (auto resolved = ResolvePartName(u"/", raw.Text())) name = *resolved;
    }
    if (name.empty()) name = u"/Documents/" + Widen(std::to_string(documents_.size() + 1)) + u"/FixedDocument.fdoc";
    if (reservedNames_.count(PartKey(name)))
      name = FreshName(u"/Documents/" + Widen(std::to_string(documents_.size() + 1)) + u"/FixedDocument.fdoc");
    reservedNames_.insert(PartKey(name));
    documents_.push_back({name, {}, {}});
    return StoreTicketOf(doc, name, &documents_.back().ticket);
  }

  HRESULT AddPage(IFixedPage* page) {
    if (documents_.empty()) {
      documents_.push_back({u"/Documents/1/FixedDocument.fdoc", {}, {}});
      reservedNames_.insert(PartKey(documents_.back().name));
    }
    DocumentOut& doc = documents_.back();
    ComBstr raw;
    HRESULT hr = page->GetUri(raw.ReleaseAndGetAddressOf());
    std::u16string uri = raw.Text();
    if (FAILED(hr)) return Fail(hr, "a page's name cannot be had");
    auto resolved = ResolvePartName(doc.name, uri);
    if (!resolved) return Fail(HRESULT_FROM_WIN32(ERROR_BAD_PATHNAME), "page name outside the package: " + Narrow(uri));
    std::u16string name = FreshName(*resolved);
    std::vector<uint8_t> bytes;
    hr = ReadContent(page, &bytes);
    if (FAILED(hr)) return Fail(hr, "the content of page " + Narrow(name) + " cannot be read");
    hr = Store(name, kTypePage, bytes);
    if (FAILED(hr)) return hr;

    std::vector<RelationshipOut> rels;
    std::u16string ticket;
    hr = StoreTicketOf(page, name, &ticket);
    if (FAILED(hr)) return hr;
    if (!ticket.empty()) rels.push_back({kRelPrintTicket, ticket});
    hr = AddPageResources(page, name, &rels);
    if (FAILED(hr)) return hr;
    if (!rels.empty()) {
      hr = Store(RelationshipsPartName(name), kTypeRelationships, ToBytes(RelationshipsXml(rels)));
      if (FAILED(hr)) return hr;
    }
    doc.pages.push_back(name);
    ++pageCount_;
    return S_OK;
  }

  HRESULT AddPageResources(IFixedPage* page, const std::u16string& name, std::vector<RelationshipOut>* rels) {
    ComPtr<IXpsPartIterator> it;
    HRESULT hr = page->GetXpsPartIterator(it.ReleaseAndGetAddressOf());
    if (FAILED(hr)) return Fail(hr, "the resources of page " + Narrow(name) + " cannot be had");
    for (it->Reset(); !it->IsDone(); it->Next()) {
      ComBstr uri;
      ComPtr<IUnknown> part;
      hr = it->Current(uri.ReleaseAndGetAddressOf(), part.ReleaseAndGetAddressOf());
      if (FAILED(hr)) return Fail(hr, "a resource of page " + Narrow(name) + " cannot be had");
      auto base = QueryAs<IPartBase>(part.Get());
      if (!base) continue;
      std::u16string stored;
      hr = StoreResource(base.Get(), name, &stored);
      if (FAILED(hr)) return hr;
      bool thumbnail = bool(QueryAs<IPartThumbnail>(part.Get()));
      rels->push_back({thumbnail ? kRelThumbnail : kRelRequiredResource, stored});
    }
    return S_OK;
  }

  HRESULT WriteStructure() {
    if (sequenceName_.empty()) sequenceName_ = u"/FixedDocumentSequence.fdseq";
    std::string seq = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<FixedDocumentSequence xmlns=\"";
    seq += kXpsNamespace;
    seq += "\">";
    for (const auto& doc : documents_) {
      if (doc.pages.empty()) continue;
      seq += "<DocumentReference Source=\"" + EscapeXml(Narrow(doc.name)) + "\"/>";
      std::string fdoc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<FixedDocument xmlns=\"";
      fdoc += kXpsNamespace;
      fdoc += "\">";
      for (const auto& page : doc.pages) fdoc += "<PageContent Source=\"" + EscapeXml(Narrow(page)) + "\"/>";
      fdoc += "</FixedDocument>\n";
      HRESULT hr = Store(doc.name, kTypeDocument, ToBytes(fdoc));
      if (SUCCEEDED(hr) && !doc.ticket.empty()) {
        hr = Store(RelationshipsPartName(doc.name), kTypeRelationships,
                   ToBytes(RelationshipsXml({{kRelPrintTicket, doc.ticket}})));
      }
      if (FAILED(hr)) return hr;
    }
    seq += "</FixedDocumentSequence>\n";
    HRESULT hr = Store(sequenceName_, kTypeSequence, ToBytes(seq));
    if (SUCCEEDED(hr) && !sequenceTicket_.empty()) {
      hr = Store(RelationshipsPartName(sequenceName_), kTypeRelationships,
                 ToBytes(RelationshipsXml({{kRelPrintTicket, sequenceTicket_}})));
    }
    if (FAILED(hr)) return hr;
    std::vector<RelationshipOut> rels{{kRelStartPart, sequenceName_}};
    rels.insert(rels.end(), packageRels_.begin(), packageRels_.end());
    hr = Store(u"/_rels/.rels", kTypeRelationships, ToBytes(RelationshipsXml(rels)));
    if (FAILED(hr)) return hr;
    std::string types = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Types xmlns=\"";
    types += kContentTypesNamespace;
    types += "\"><Default Extension=\"rels\" ContentType=\"";
    types += kTypeRelationships;
    types += "\"/>";
    for (const auto& p : parts_) {
      if (p.contentType == kTypeRelationships && ExtensionOf(Widen(p.zipName)) == "rels") continue;
      types +=
          "<Override PartName=\"/" + EscapeXml(p.zipName) + "\" ContentType=\"" + EscapeXml(p.contentType) + "\"/>";
    }
    types += "</Types>\n";
    contentTypes_ = types;
    if (std::fflush(spool_) != 0) return Fail(kWriteFault, "cannot write the temporary file beside " + path_);
    return S_OK;
  }

  // An unnamed file in the folder of `path`, readable and writable, with
  // the mode a new file of this process gets. Where the file system has
  // none, a named one whose name goes to *named (the spool is unlinked at
  // once, since it needs no name).
  int OpenUnnamed(std::string* named) {
    mode_t mask = ::umask(0);
    ::umask(mask);
    int fd = ::open(FolderOfPath(path_).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666 & ~mask);
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
    std::string pattern = path_ + ".partial-XXXXXX";
    fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return fd;
    if (named) {
      ::fchmod(fd, 0666 & ~mask);
      *named = pattern;
    } else {
      ::unlink(pattern.c_str());
    }
    return fd;
  }

  HRESULT BuildZip() {
    outFd_ = OpenUnnamed(&tempPath_);
    if (outFd_ < 0)
      return Fail(HRESULT_FROM_WIN32(ERROR_CANTWRITE),
                  "cannot create a temporary file beside " + path_ + ": " + std::strerror(errno));
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* target = zip_source_function_create(OutputSource, this, &error);
    zip_t* zip = target ? zip_open_from_source(target, ZIP_CREATE | ZIP_TRUNCATE, &error) : nullptr;
    if (!zip) {
      std::string why = zip_error_strerror(&error);
      zip_error_fini(&error);
      if (target) zip_source_free(target);
      return Fail(HRESULT_FROM_WIN32(ERROR_CANTWRITE), "cannot create the package for " + path_ + ": " + why);
    }
    zip_error_fini(&error);
    // A stop while the package is assembled ends the assembly.
    zip_register_cancel_callback_with_state(
        zip, [](zip_t*, void* self) { return static_cast<PackageWriter*>(self)->cancelled_.load() ? 1 : 0; }, nullptr,
        this);
    bool ok =
        AddItem(zip, "[Content_Types].xml", zip_source_buffer(zip, contentTypes_.data(), contentTypes_.size(), 0));
    for (size_t i = 0; ok && i < parts_.size(); ++i) {
      const StoredPart& p = parts_[i];
      zip_source_t* src = p.length ? zip_source_file(zip, spoolPath_.c_str(), p.offset, zip_int64_t(p.length))
                                   : zip_source_buffer(zip, nullptr, 0, 0);
      ok = AddItem(zip, p.zipName, src);
    }
    if (!ok) {
      std::string why = zip_strerror(zip);
      zip_discard(zip);
      return Fail(kWriteFault, "cannot build the package: " + why);
    }
    if (zip_close(zip) != 0) {
      bool cancelled = cancelled_.load();
      std::string why = zip_strerror(zip);
      zip_discard(zip);
      if (cancelled) return Fail(kCancelled, "the package was not written: the job was stopped");
      return Fail(kWriteFault, "cannot write the package for " + path_ + ": " + why);
    }
    return S_OK;
  }

  // The finished package gets its name: linked into place where no file
  // has the name, else linked beside it and renamed over it, so that a
  // reader of `path` sees the old package or the new one, never a part.
  HRESULT GiveName() {
    if (::fsync(outFd_) != 0)
      return Fail(kWriteFault, "cannot write the package for " + path_ + ": " + std::strerror(errno));
    std::string self = "/proc/self/fd/" + std::to_string(outFd_);
    if (tempPath_.empty()) {
      if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path_.c_str(), AT_SYMLINK_FOLLOW) == 0) return S_OK;
      if (errno != EEXIST) return CannotName();
      for (int attempt = 0; attempt < 100 && tempPath_.empty(); ++attempt) {
        std::string candidate = path_ + ".partial-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0)
          tempPath_ = candidate;
        else if (errno != EEXIST)
          return CannotName();
      }
      if (tempPath_.empty()) return CannotName();
    }
    if (std::rename(tempPath_.c_str(), path_.c_str()) != 0) return CannotName();
    tempPath_.clear();
    return S_OK;
  }

  HRESULT CannotName() {
    return Fail(HRESULT_FROM_WIN32(ERROR_CANTWRITE),
                "cannot give the finished package the name " + path_ + ": " + std::strerror(errno));
  }

  // libzip writes the archive through this source into outFd_.
  static zip_int64_t OutputSource(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    auto* self = static_cast<PackageWriter*>(state);
    int fd = self->outFd_;
    auto failed = [&](int code) {
      zip_error_set(&self->sourceError_, code, errno);
      return zip_int64_t(-1);
    };
    switch (command) {
      case ZIP_SOURCE_SUPPORTS:
        return ZIP_SOURCE_SUPPORTS_WRITABLE;
      case ZIP_SOURCE_STAT: {
        auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &self->sourceError_);
        if (!st) return -1;
        zip_stat_init(st);
        struct stat info;
        if (::fstat(fd, &info) != 0) return failed(ZIP_ER_READ);
        st->size = zip_uint64_t(info.st_size);
        st->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
      }
      case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&self->sourceError_, data, length);
      case ZIP_SOURCE_OPEN:
        self->readAt_ = 0;
        return 0;
      case ZIP_SOURCE_READ: {
        ssize_t got = ::pread(fd, data, length, off_t(self->readAt_));
        if (got < 0) return failed(ZIP_ER_READ);
        self->readAt_ += zip_uint64_t(got);
        return got;
      }
      case ZIP_SOURCE_SEEK:
      case ZIP_SOURCE_SEEK_WRITE: {
        struct stat info;
        if (::fstat(fd, &info) != 0) return failed(ZIP_ER_SEEK);
        bool write = command == ZIP_SOURCE_SEEK_WRITE;
        zip_uint64_t current = write ? zip_uint64_t(::lseek(fd, 0, SEEK_CUR)) : self->readAt_;
        zip_int64_t to =
            zip_source_seek_compute_offset(current, zip_uint64_t(info.st_size), data, length, &self->sourceError_);
        if (to < 0) return -1;
        if (!write) {
          self->readAt_ = zip_uint64_t(to);
          return 0;
        }
        return ::lseek(fd, off_t(to), SEEK_SET) < 0 ? failed(ZIP_ER_SEEK) : 0;
      }
      case ZIP_SOURCE_TELL:
        return zip_int64_t(self->readAt_);
      case ZIP_SOURCE_TELL_WRITE: {
        off_t at = ::lseek(fd, 0, SEEK_CUR);
        return at < 0 ? failed(ZIP_ER_TELL) : zip_int64_t(at);
      }
      case ZIP_SOURCE_BEGIN_WRITE:
      case ZIP_SOURCE_ROLLBACK_WRITE:
      case ZIP_SOURCE_REMOVE:
        if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) < 0) return failed(ZIP_ER_WRITE);
        return 0;
      case ZIP_SOURCE_WRITE: {
        const char* bytes = static_cast<const char*>(data);
        zip_uint64_t done = 0;
        while (done < length) {
          ssize_t put = ::write(fd, bytes + done, length - done);
          if (put < 0 && errno == EINTR) continue;
          if (put <= 0) return failed(ZIP_ER_WRITE);
          done += zip_uint64_t(put);
        }
        return zip_int64_t(done);
      }
      case ZIP_SOURCE_CLOSE:
      case ZIP_SOURCE_COMMIT_WRITE:
      case ZIP_SOURCE_FREE:
        return 0;
      default:
        zip_error_set(&self->sourceError_, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
  }

  static bool AddItem(zip_t* zip, const std::string& name, zip_source_t* src) {
    if (!src) return false;
    if (zip_file_add(zip, name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
      zip_source_free(src);
      return false;
    }
    return true;
  }

  const std::string path_;
  std::string spoolPath_, tempPath_;
  std::FILE* spool_ = nullptr;
  HRESULT failed_ = S_OK;
  std::string error_;
  bool committed_ = false;
  std::atomic<bool> cancelled_{false};
  int outFd_ = -1;
  zip_uint64_t readAt_ = 0;
  zip_error_t sourceError_{};
  std::vector<StoredPart> parts_;
  std::unordered_map<std::string, size_t> stored_;
  std::unordered_set<std::string> reservedNames_;
  std::unordered_map<std::string, unsigned> nextSuffix_;
  std::vector<RelationshipOut> packageRels_;
  std::u16string sequenceName_, sequenceTicket_;
  std::vector<DocumentOut> documents_;
  size_t pageCount_ = 0;
  std::string contentTypes_;
};

}  // namespace

HRESULT CreateXpsPackageWriter(const std::string& path, std::unique_ptr<XpsPackageWriter>* writer, std::string* error) {
  if (!writer) return E_POINTER;
  writer->reset();
  auto w = std::make_unique<PackageWriter>(path);
  HRESULT hr = w->Start();
  if (FAILED(hr)) {
    if (error) *error = w->LastError();
    return hr;
  }
  *writer = std::move(w);
  return S_OK;
}

}  // namespace winplat::pipeline
