// Writes the parts that leave the pipeline into a new XPS package while
// they arrive: each part goes into the package's unnamed file as it comes
// (deflated on worker threads, written in order), so memory holds only the
// per-part records and what waits to be written, and the package is whole
// a moment after its last page; it gets its name only then.
#include "strings/unicode.h"
#include "xps/xps_name_table.h"
#include "xps/xps_package.h"
#include "xps/xps_partnames.h"
#include "xps/xps_parts.h"
#include "xps/xps_xml.h"
#include "xps/xps_zip_out.h"

#include <winplat/pipeline_host.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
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

// Content up to this size is read whole and deflated on a worker thread;
// larger content is copied through a buffer at a time.
constexpr size_t kWholeContent = size_t(8) << 20;
// As the package reader allows a resource.
constexpr uint64_t kMaxPartSize = uint64_t(1) << 30;

// A few bytes a part: a job of thousands of pages keeps one of these for
// each until its package is done.
struct StoredPart {
  std::string_view zipName;  // kept in the writer's pool of names
  unsigned type;             // in the writer's list of content types
  size_t item;               // its number in the package
  // The content it was stored from: the same content again is recognised
  // without reading it. Weak, so that it does not keep the content alive;
  // an expired one still owns its control block, so no other content can
  // take its place.
  std::weak_ptr<const void> identity;
};

bool SameOwner(const std::weak_ptr<const void>& a, const std::shared_ptr<const void>& b) {
  return b && !a.owner_before(b) && !b.owner_before(a);
}

// The check sum and size of what a stream holds, read a buffer at a time.
HRESULT SumOfStream(IPrintReadStream* stream, ZipItemSum* sum) {
  std::vector<uint8_t> buffer(size_t(1) << 16);
  uLong crc = 0;
  uint64_t size = 0;
  for (;;) {
    ULONG read = 0;
    BOOL end = FALSE;
    HRESULT hr = stream->ReadBytes(buffer.data(), ULONG(buffer.size()), &read, &end);
    if (FAILED(hr)) return hr;
    crc = crc32_z(crc, buffer.data(), read);
    size += read;
    if (end || read == 0) break;
  }
  *sum = {true, uint32_t(crc), size};
  return S_OK;
}

struct RelationshipOut {
  const char* type;
  std::u16string target;
};

struct DocumentOut {
  std::u16string name;
  std::u16string ticket;
  std::vector<uint32_t> pages;  // the parts of its pages, in order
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

// Mark-up as content; the text goes at once, so that the listing of a
// long job is not held twice over.
Bytes ToBytes(std::string&& s) {
  std::vector<uint8_t> bytes(s.begin(), s.end());
  std::string().swap(s);
  return MakeBytes(std::move(bytes));
}

// Mark-up written straight into the content it becomes: the listings of a
// long job (its pages, its parts' types) are never held twice over, as a
// text and as its copy.
class MarkupBytes {
 public:
  explicit MarkupBytes(size_t expected) { bytes_.reserve(expected); }
  MarkupBytes& operator<<(std::string_view text) {
    bytes_.insert(bytes_.end(), text.begin(), text.end());
    return *this;
  }
  Bytes Take() { return MakeBytes(std::move(bytes_)); }

 private:
  std::vector<uint8_t> bytes_;
};

class PackageWriter final : public XpsPackageWriter {
 public:
  explicit PackageWriter(std::string path) : path_(std::move(path)) {}

  ~PackageWriter() override {
    zip_.reset();  // its threads end before the file goes
    if (outFd_ >= 0) ::close(outFd_);
    if (!tempPath_.empty()) ::unlink(tempPath_.c_str());
  }

  HRESULT Start() {
    outFd_ = OpenUnnamed(&tempPath_);
    if (outFd_ < 0)
      return Fail(HRESULT_FROM_WIN32(ERROR_CANTWRITE),
                  "cannot create a temporary file beside " + path_ + ": " + std::strerror(errno));
    zip_ = std::make_unique<ZipOut>();
    std::string why;
    if (!zip_->Open(outFd_, &why)) return Fail(HRESULT_FROM_WIN32(ERROR_CANTWRITE), why + " for " + path_);
    return S_OK;
  }

  void Cancel() override {
    cancelled_.store(true);
    zip_->Cancel();
  }

  HRESULT AddPart(IUnknown* part) override {
    if (!part) return E_POINTER;
    if (FAILED(failed_)) return failed_;
    if (FAILED(TakeZipFailure())) return failed_;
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
    if (FAILED(hr)) return hr;
    std::string why;
    if (!zip_->Finish(&hr, &why)) return Fail(hr, hr == kCancelled ? why : why + " (" + path_ + ")");
    if (cancelled_.load()) return Fail(kCancelled, "the package was not written: the job was stopped");
    hr = GiveName();
    if (FAILED(hr)) return hr;
    committed_ = true;
    return S_OK;
  }

  const std::string& LastError() const override { return error_; }

 private:
  HRESULT TakeZipFailure() {
    HRESULT hr = S_OK;
    std::string why;
    if (zip_->Failed(&hr, &why)) return Fail(hr, why);
    return S_OK;
  }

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
    return stored_.Has(key) || reservedNames_.count(key);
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

  // Stores content under a name no part has yet.
  HRESULT Store(const std::u16string& name, const std::string& contentType, Bytes bytes) {
    return Record(name, contentType, zip_->Add(Narrow(name).substr(1), std::move(bytes)), nullptr);
  }

  HRESULT Record(const std::u16string& name, const std::string& contentType, size_t item,
                 const std::shared_ptr<const void>& identity) {
    if (parts_.size() >= UINT32_MAX) return Fail(E_OUTOFMEMORY, "the package would hold more parts than it may");
    std::string zipName = Narrow(name).substr(1);
    parts_.push_back({names_.Keep(zipName), TypeNumber(contentType), item, identity});
    stored_.Set(PartKey(name), uint32_t(parts_.size() - 1));
    return TakeZipFailure();
  }

  // Parts of a job have a handful of content types between them.
  unsigned TypeNumber(const std::string& contentType) {
    auto it = std::find(types_.begin(), types_.end(), contentType);
    if (it != types_.end()) return unsigned(it - types_.begin());
    types_.push_back(contentType);
    return unsigned(types_.size() - 1);
  }

  // A resource under a name already stored: the same content is kept once
  // (known without reading it when it is the very content stored), other
  // content under the name is an error.
  HRESULT StoreAgain(const StoredPart& stored, IPartBase* part, const HeldContent& held, const std::u16string& name) {
    if (SameOwner(stored.identity, held.identity)) return S_OK;
    ZipItemSum mine, theirs = zip_->SumOf(stored.item);
    ComPtr<IPrintReadStream> stream;
    HRESULT hr = part->GetStream(stream.ReleaseAndGetAddressOf());
    if (SUCCEEDED(hr)) hr = SumOfStream(stream.Get(), &mine);
    if (FAILED(hr)) return Unreadable(hr, name);
    if (!theirs.known) return FAILED(TakeZipFailure()) ? failed_ : Fail(kWriteFault, "cannot write " + Narrow(name));
    if (mine.crc == theirs.crc && mine.size == theirs.size) return S_OK;
    return Fail(HRESULT_FROM_WIN32(ERROR_INVALID_DATA), "two different parts are named " + Narrow(name));
  }

  // A new resource: content in memory goes as it is; a stream is read
  // whole when it is small, else copied through by the package's writing
  // thread.
  HRESULT StoreNew(IPartBase* part, const HeldContent& held, const std::u16string& name, const std::string& type) {
    std::string zipName = Narrow(name).substr(1);
    if (held.bytes) return Record(name, type, zip_->Add(zipName, held.bytes), held.identity);
    ComPtr<IPrintReadStream> stream;
    HRESULT hr = part->GetStream(stream.ReleaseAndGetAddressOf());
    std::vector<uint8_t> head;
    bool whole = false;
    if (SUCCEEDED(hr)) hr = ReadHead(stream.Get(), &head, &whole);
    if (FAILED(hr)) return Unreadable(hr, name);
    Bytes bytes = MakeBytes(std::move(head));
    auto item = whole ? zip_->Add(zipName, std::move(bytes))
                      : zip_->AddStreamed(zipName, std::move(bytes), std::move(stream), kMaxPartSize);
    return Record(name, type, std::move(item), held.identity);
  }

  // A part whose stream failed: one from a package fails as too large or
  // damaged when its bytes are read.
  HRESULT Unreadable(HRESULT hr, const std::u16string& name) {
    if (hr == HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE)) return Fail(hr, "part " + Narrow(name) + " is too large");
    if (hr == HRESULT_FROM_WIN32(ERROR_INVALID_DATA)) return Fail(hr, "part " + Narrow(name) + " is damaged");
    return Fail(hr, "the content of " + Narrow(name) + " cannot be read");
  }

  // Up to kWholeContent bytes of a stream; *whole when that was all.
  static HRESULT ReadHead(IPrintReadStream* stream, std::vector<uint8_t>* out, bool* whole) {
    *whole = false;
    out->clear();
    size_t piece = size_t(1) << 16;
    while (out->size() < kWholeContent) {
      size_t at = out->size();
      out->resize(at + piece);
      ULONG read = 0;
      BOOL end = FALSE;
      HRESULT hr = stream->ReadBytes(out->data() + at, ULONG(piece), &read, &end);
      out->resize(at + (SUCCEEDED(hr) ? read : 0));
      if (FAILED(hr)) return hr;
      if (end || read == 0) {
        *whole = true;
        break;
      }
    }
    return S_OK;
  }

  HRESULT ReadContent(IPartBase* part, Bytes* bytes) {
    HeldContent held;
    if (HeldContentOf(part, &held) && held.bytes) {
      *bytes = held.bytes;
      return S_OK;
    }
    ComPtr<IPrintReadStream> stream;
    std::vector<uint8_t> content;
    HRESULT hr = part->GetStream(stream.ReleaseAndGetAddressOf());
    if (SUCCEEDED(hr)) hr = ReadWholeStream(stream.Get(), &content);
    if (SUCCEEDED(hr)) *bytes = MakeBytes(std::move(content));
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
    *stored = *name;
    HeldContent held;
    HeldContentOf(part, &held);
    uint32_t known;
    if (stored_.Find(PartKey(*name), &known)) return StoreAgain(parts_[known], part, held, *name);
    return StoreNew(part, held, *name, ContentTypeOfResource(part, *name));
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
    Bytes bytes;
    hr = ReadContent(page, &bytes);
    if (FAILED(hr)) return Fail(hr, "the content of page " + Narrow(name) + " cannot be read");
    hr = Store(name, kTypePage, std::move(bytes));
    if (FAILED(hr)) return hr;
    size_t pagePart = parts_.size() - 1;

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
    doc.pages.push_back(uint32_t(pagePart));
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
    for (auto& doc : documents_) {
      if (doc.pages.empty()) continue;
      seq += "<DocumentReference Source=\"" + EscapeXml(Narrow(doc.name)) + "\"/>";
      size_t length = 200;
      for (uint32_t page : doc.pages) length += 25 + parts_[page].zipName.size();
      MarkupBytes fdoc(length);
      fdoc << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<FixedDocument xmlns=\"" << kXpsNamespace << "\">";
      for (uint32_t page : doc.pages) fdoc << "<PageContent Source=\"/" << EscapeXml(parts_[page].zipName) << "\"/>";
      std::vector<uint32_t>().swap(doc.pages);
      fdoc << "</FixedDocument>\n";
      HRESULT hr = Store(doc.name, kTypeDocument, fdoc.Take());
      if (SUCCEEDED(hr) && !doc.ticket.empty()) {
        hr = Store(RelationshipsPartName(doc.name), kTypeRelationships,
                   ToBytes(RelationshipsXml({{kRelPrintTicket, doc.ticket}})));
      }
      if (FAILED(hr)) return hr;
    }
    seq += "</FixedDocumentSequence>\n";
    HRESULT hr = Store(sequenceName_, kTypeSequence, ToBytes(std::move(seq)));
    if (SUCCEEDED(hr) && !sequenceTicket_.empty()) {
      hr = Store(RelationshipsPartName(sequenceName_), kTypeRelationships,
                 ToBytes(RelationshipsXml({{kRelPrintTicket, sequenceTicket_}})));
    }
    if (FAILED(hr)) return hr;
    std::vector<RelationshipOut> rels{{kRelStartPart, sequenceName_}};
    rels.insert(rels.end(), packageRels_.begin(), packageRels_.end());
    hr = Store(u"/_rels/.rels", kTypeRelationships, ToBytes(RelationshipsXml(rels)));
    if (FAILED(hr)) return hr;
    size_t length = 300;
    for (const auto& p : parts_) length += 39 + p.zipName.size() + types_[p.type].size();
    MarkupBytes types(length);
    types << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Types xmlns=\"" << kContentTypesNamespace
          << "\"><Default Extension=\"rels\" ContentType=\"" << kTypeRelationships << "\"/>";
    for (const auto& p : parts_) {
      const std::string& type = types_[p.type];
      if (type == kTypeRelationships && ExtensionOf(Widen(p.zipName)) == "rels") continue;
      types << "<Override PartName=\"/" << EscapeXml(p.zipName) << "\" ContentType=\"" << EscapeXml(type) << "\"/>";
    }
    types << "</Types>\n";
    zip_->Add("[Content_Types].xml", types.Take());
    return TakeZipFailure();
  }

  // An unnamed file in the folder of `path`, readable and writable, with
  // the mode a new file of this process gets. Where the file system has
  // none, a named one whose name goes to *named.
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

  const std::string path_;
  std::string tempPath_;
  std::unique_ptr<ZipOut> zip_;
  HRESULT failed_ = S_OK;
  std::string error_;
  bool committed_ = false;
  std::atomic<bool> cancelled_{false};
  int outFd_ = -1;
  std::deque<StoredPart> parts_;  // grows without a copy of what it holds
  std::vector<std::string> types_;
  NamePool names_;    // of parts_
  NameIndex stored_;  // a part's key to its place in parts_
  std::unordered_set<std::string> reservedNames_;
  std::unordered_map<std::string, unsigned> nextSuffix_;
  std::vector<RelationshipOut> packageRels_;
  std::u16string sequenceName_, sequenceTicket_;
  std::vector<DocumentOut> documents_;
  size_t pageCount_ = 0;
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
