// Reads an XPS package into the pipeline's part objects, one part at a
// time in document order. Mark-up is read whole; fonts, images and other
// resources stay in the package and are inflated only as a stream of
// theirs is read, a buffer at a time.
#include "strings/unicode.h"
#include "xps/xps_name_table.h"
#include "xps/xps_openxps.h"
#include "xps/xps_package.h"
#include "xps/xps_partnames.h"
#include "xps/xps_parts.h"
#include "xps/xps_xml.h"
#include "xps/xps_zip_in.h"

#include <winplat/pipeline_host.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

namespace winplat::pipeline {
namespace {

using namespace winplat::xps;
using detail::IsValidUtf8;
using detail::Narrow;
using detail::Widen;

const HRESULT kInvalidData = HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
const HRESULT kOutside = HRESULT_FROM_WIN32(ERROR_BAD_PATHNAME);
// A part larger than this is refused rather than read into memory: far
// beyond what any page, dictionary or ticket needs, and beyond what an
// image or font of a printed page needs.
constexpr uint64_t kMaxMarkupSize = uint64_t(256) << 20;
constexpr uint64_t kMaxResourceSize = uint64_t(1) << 30;
const HRESULT kTooLarge = HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE);
constexpr size_t kReadPiece = size_t(1) << 16;
// A part's claimed size up to this is believed when its buffer is sized.
constexpr uint64_t kTrustedClaim = uint64_t(4) << 20;

bool IsOneOf(const std::string& s, const char* a, const char* b) { return s == a || s == b; }

struct Failure {
  HRESULT hr;
  std::string message;
};

struct Relationship {
  std::string type;
  std::u16string target;  // resolved part name
};

std::string TooLarge(const std::string& name, uint64_t limit) {
  return "part " + name + " is too large: it inflates to more than the " + std::to_string(limit >> 20) +
         " MiB a part may have";
}

// The ZIP items of the package as parts: interleaved pieces joined, names
// matched without regard to case or percent-encoding. Shared by the reader
// and the streams of the parts it made, which may be read on any thread:
// each read of an item has a ZIP handle of its own.
class ZipParts {
 public:
  bool Open(const std::string& path, Failure* f) {
    zip_ = ZipIn::Open(path, &f->hr, &f->message);
    return zip_ && Index(f);
  }

  bool Has(std::u16string_view name) const { return keys_.Has(PartKey(name)); }

  // The number of the part of that name, the same for every name of it;
  // false when the package has no such part.
  bool Number(std::u16string_view name, uint32_t* number) const { return keys_.Find(PartKey(name), number); }

  // The name as the package spells it.
  std::u16string Spelling(std::u16string_view name) const {
    uint32_t number;
    return Number(name, &number) ? SpellingOf(number) : std::u16string(name);
  }
  std::u16string SpellingOf(uint32_t number) const {
    const Entry& e = entries_[number];
    std::string_view zipName = zip_->Items()[e.spelledBy].name;
    if (e.interleaved < 0) return u"/" + Widen(zipName);
    return u"/" + Widen(ParsePieceName(zipName)->partZipName);
  }

  // The content of a part of at most `limit` bytes.
  bool Read(std::u16string_view name, uint64_t limit, std::vector<uint8_t>* out, Failure* f) const {
    std::vector<size_t> items;
    if (!Find(name, &items, f)) return false;
    out->clear();
    for (size_t index : items) {
      if (!ReadItem(index, limit, out, Narrow(name), f)) return false;
    }
    return true;
  }

  // The ZIP items that hold a part, in order. The sizes they claim are not
  // trusted: a part is too large or damaged when its bytes say so.
  bool Find(std::u16string_view name, std::vector<size_t>* items, Failure* f) const {
    uint32_t number;
    if (!Number(name, &number)) {
      *f = {kInvalidData, "part " + Narrow(name) + " is missing from the package"};
      return false;
    }
    items->clear();
    const Entry& e = entries_[number];
    if (e.interleaved < 0) {
      items->push_back(e.spelledBy);
    } else {
      for (const Piece& piece : interleaved_[size_t(e.interleaved)]) items->push_back(piece.index);
    }
    return true;
  }

  size_t PartCount() const { return entries_.size(); }

  const ZipIn& Zip() const { return *zip_; }

 private:
  struct Piece {
    unsigned number;
    bool last;
    size_t index;
  };
  // Kept for every part of the package for the whole job, so a few bytes:
  // the name is the ZIP item's own, and only an interleaved part has a
  // list of pieces.
  struct Entry {
    uint32_t spelledBy;        // the item whose name the part has: its only item, or its last piece
    int32_t interleaved = -1;  // its pieces in interleaved_, or -1: one item
  };

  bool Index(Failure* f) {
    const std::vector<ZipItem>& items = zip_->Items();
    if (items.size() > UINT32_MAX / 2) {
      *f = {kInvalidData, "the package holds more items than a package may"};
      return false;
    }
    entries_.reserve(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
      std::string_view zipName = items[i].name;
      if (zipName.empty() || zipName.back() == '/') continue;
      auto piece = ParsePieceName(zipName);
      std::string partZip(piece ? std::string_view(piece->partZipName) : zipName);
      std::u16string name = u"/" + Widen(partZip);
      // A name of bytes that are not UTF-8, or that hide a NUL, names no
      // part: it would read as another name than the one it holds.
      bool text = IsValidUtf8(zipName) && zipName.find('\0') == std::string::npos;
      if (!text || !ResolvePartName(u"/", name) || !IsValidPartName(name)) {
        std::string shown = text ? std::string(zipName) : Narrow(Widen(zipName));
        *f = {kOutside, "the package holds an item named " + shown + ", which is not a valid part name"};
        return false;
      }
      std::string key = PartKey(name);
      uint32_t number;
      if (!keys_.Find(key, &number)) {
        number = uint32_t(entries_.size());
        keys_.Set(key, number);
        entries_.push_back({uint32_t(i), -1});
        if (piece) {
          entries_.back().interleaved = int32_t(interleaved_.size());
          interleaved_.emplace_back();
        }
      } else if (entries_[number].interleaved < 0 || !piece) {
        *f = {kInvalidData, "the package holds part " + partZip + " more than once"};
        return false;
      }
      Entry& e = entries_[number];
      e.spelledBy = uint32_t(i);
      if (piece) interleaved_[size_t(e.interleaved)].push_back({piece->index, piece->last, i});
    }
    for (const Entry& e : entries_) {
      if (e.interleaved < 0) continue;
      std::vector<Piece>& pieces = interleaved_[size_t(e.interleaved)];
      std::sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) { return a.number < b.number; });
      for (size_t n = 0; n < pieces.size(); ++n) {
        bool shouldBeLast = n + 1 == pieces.size();
        if (pieces[n].number != n || pieces[n].last != shouldBeLast) {
          std::string_view spelled = items[e.spelledBy].name;
          *f = {kInvalidData, "interleaved part /" + ParsePieceName(spelled)->partZipName +
                                  " has missing, repeated or misplaced pieces"};
          return false;
        }
      }
    }
    return true;
  }

  bool ReadItem(size_t index, uint64_t limit, std::vector<uint8_t>* out, const std::string& name, Failure* f) const {
    std::string why;
    std::unique_ptr<ZipItemReader> item = zip_->OpenItem(index, &why);
    if (!item) {
      *f = {kInvalidData, "part " + name + " cannot be read: " + why};
      return false;
    }
    // The size is the package's own claim. Up to kTrustedClaim it sizes the
    // buffer at once, so that a part costs one block of its own size (no
    // doubling, no copy to trim it, and no block past the allocator's
    // mapping threshold for a part far below it); past that the buffer
    // grows only as the bytes arrive, so a part that claims gigabytes it
    // does not hold costs little before it fails, and one that holds more
    // than the limit is refused as it passes the limit. The item itself
    // never gives more than it claims, and ends only where it claims.
    const uint64_t claim = zip_->Items()[index].size;
    size_t start = out->size();
    uint64_t total = 0;
    int64_t got = 0;
    if (claim <= kTrustedClaim && start + claim <= limit) out->reserve(start + size_t(claim));
    for (;;) {
      if (start + total > limit) {
        out->resize(start);
        *f = {kTooLarge, TooLarge(name, limit)};
        return false;
      }
      size_t at = out->size();
      if (total >= claim) {
        uint8_t end;
        got = item->Read(&end, 1, &why);
        if (got == 0) return true;
        break;
      }
      size_t want =
          claim <= kTrustedClaim ? size_t(claim - total) : size_t(std::min<uint64_t>(claim - total, kReadPiece));
      // Doubling, but never past the limit: a part just under the limit
      // must not take twice its size on its last piece.
      if (at + want > out->capacity())
        out->reserve(std::min<size_t>(std::max(out->capacity() * 2, at + want), size_t(limit) + kReadPiece));
      out->resize(at + want);
      got = item->Read(out->data() + at, want, &why);
      out->resize(at + (got > 0 ? size_t(got) : 0));
      if (got <= 0) break;
      total += uint64_t(got);
    }
    out->resize(start);
    *f = {kInvalidData,
          "part " + name + " is damaged (" + (got < 0 ? why : "its size is not the size it claims") + ")"};
    return false;
  }

  std::shared_ptr<ZipIn> zip_;
  NameIndex keys_;  // a part's key to its number in entries_
  std::vector<Entry> entries_;
  std::vector<std::vector<Piece>> interleaved_;
};

// A stream over a part's ZIP items, inflating as it is read. Seeking back
// starts the inflation again; seeking forward reads and drops the bytes
// between (the readers of resources read from the start to the end).
class ItemStream final : public RefCounted<IPrintReadStream> {
 public:
  ItemStream(std::shared_ptr<const ZipParts> zip, std::vector<size_t> items, uint64_t limit)
      : zip_(std::move(zip)), items_(std::move(items)), limit_(limit) {}

  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override { return AnswerQuery<IPrintReadStream>(riid, ppv); }

  STDMETHODIMP Seek(LONGLONG move, DWORD origin, ULONGLONG* newPosition) override {
    std::lock_guard lock(mutex_);
    if (failed_) return failed_;
    ULONGLONG target = 0;
    HRESULT moved = SeekTarget(move, origin, position_, origin == 2 ? ClaimedSize() : 0, &target);
    if (FAILED(moved)) return moved;
    if (target < position_) Rewind();
    uint8_t scratch[4096];
    while (position_ < target && !end_) {
      ULONG got = 0;
      HRESULT hr = ReadLocked(scratch, ULONG(std::min<ULONGLONG>(sizeof scratch, target - position_)), &got);
      if (FAILED(hr)) return hr;
    }
    if (newPosition) *newPosition = position_;
    return S_OK;
  }

  STDMETHODIMP ReadBytes(void* buffer, ULONG requested, ULONG* read, BOOL* endOfFile) override {
    if (read) *read = 0;
    if (!buffer && requested) return E_POINTER;
    std::lock_guard lock(mutex_);
    ULONG done = 0;
    HRESULT hr = S_OK;
    while (done < requested && !end_ && SUCCEEDED(hr)) {
      ULONG got = 0;
      hr = ReadLocked(static_cast<uint8_t*>(buffer) + done, requested - done, &got);
      done += got;
    }
    if (read) *read = done;
    if (endOfFile) *endOfFile = end_ ? TRUE : FALSE;
    return hr;
  }

 private:
  uint64_t ClaimedSize() const {
    uint64_t total = 0;
    for (size_t index : items_) total += zip_->Zip().Items()[index].size;
    return total;
  }

  void Rewind() {
    open_.reset();
    item_ = 0;
    position_ = 0;
    end_ = false;
  }

  // One read of the current item; moves on to the next at its end. The
  // caller holds the stream's lock.
  HRESULT ReadLocked(uint8_t* buffer, ULONG requested, ULONG* got) {
    *got = 0;
    if (item_ >= items_.size()) {
      end_ = true;
      return S_OK;
    }
    std::string why;
    if (!open_) {
      open_ = zip_->Zip().OpenItem(items_[item_], &why);
      if (!open_) return failed_ = kInvalidData;
    }
    // A damaged item: a size that is not the one claimed, a check sum or
    // the deflate data.
    int64_t n = open_->Read(buffer, requested, &why);
    if (n < 0) return failed_ = kInvalidData;
    position_ += uint64_t(n);
    if (position_ > limit_) return failed_ = kTooLarge;
    if (n == 0) {
      open_.reset();
      ++item_;
      end_ = item_ >= items_.size();
    }
    *got = ULONG(n);
    return S_OK;
  }

  const std::shared_ptr<const ZipParts> zip_;
  const std::vector<size_t> items_;
  const uint64_t limit_;
  std::mutex mutex_;
  size_t item_ = 0;
  std::unique_ptr<ZipItemReader> open_;
  uint64_t position_ = 0;
  bool end_ = false;
  HRESULT failed_ = S_OK;
};

class ItemContent final : public StoredContent {
 public:
  ItemContent(std::shared_ptr<const ZipParts> zip, std::vector<size_t> items, uint64_t limit)
      : zip_(std::move(zip)), items_(std::move(items)), limit_(limit) {}
  HRESULT OpenStream(IPrintReadStream** stream) const override {
    if (!stream) return E_POINTER;
    *stream = new (std::nothrow) ItemStream(zip_, items_, limit_);
    return *stream ? S_OK : E_OUTOFMEMORY;
  }

 private:
  const std::shared_ptr<const ZipParts> zip_;
  const std::vector<size_t> items_;
  const uint64_t limit_;
};

class PackageReader final : public XpsPackageReader {
 public:
  HRESULT Open(const std::string& path) {
    if (!zip_->Open(path, &failure_) || !ReadContentTypes() || !ReadStructure()) return failure_.hr;
    return S_OK;
  }

  HRESULT NextPart(IUnknown** part) override {
    if (!part) return E_POINTER;
    *part = nullptr;
    if (FAILED(failure_.hr)) return failure_.hr;
    ComPtr<IUnknown> next;
    try {
      if (!Produce(&next)) return failure_.hr;
    } catch (const std::bad_alloc&) {
      Fail(E_OUTOFMEMORY, "out of memory while reading the package");
      return failure_.hr;
    }
    *part = next.Detach();
    return S_OK;
  }

  const std::string& LastError() const override { return failure_.message; }

 private:
  bool Fail(HRESULT hr, std::string message) {
    failure_ = {hr, std::move(message)};
    return false;
  }

  std::string ContentTypeOf(const std::u16string& name) const {
    uint32_t type;
    if (overrides_.Find(PartKey(name), &type)) return overrideTypes_[type];
    auto def = defaults_.find(ExtensionOf(name));
    return def != defaults_.end() ? def->second : std::string();
  }

  bool ReadXml(const std::u16string& name, const char* what, XmlDocument* doc) {
    std::vector<uint8_t> bytes;
    if (!zip_->Read(name, kMaxMarkupSize, &bytes, &failure_)) {
      if (!zip_->Has(name)) failure_.message = std::string(what) + " " + Narrow(name) + " is missing from the package";
      return false;
    }
    std::string why;
    *doc = ParseXml(bytes, &why);
    if (!*doc) return Fail(kInvalidData, std::string(what) + " " + Narrow(name) + " is malformed: " + why);
    return true;
  }

  bool ReadContentTypes() {
    XmlDocument doc;
    if (!ReadXml(u"/[Content_Types].xml", "content-types part", &doc)) return false;
    xmlNode* root = RootElement(doc.get(), "Types");
    if (!root) return Fail(kInvalidData, "content-types part /[Content_Types].xml is malformed: no Types element");
    for (xmlNode* d : ChildElements(root, "Default", nullptr)) {
      std::string ext, type;
      if (!GetAttribute(d, "Extension", &ext) || !GetAttribute(d, "ContentType", &type)) {
        return Fail(kInvalidData, "content-types part has a Default without Extension or ContentType");
      }
      defaults_[ExtensionOf(u"x." + Widen(ext))] = type;
    }
    for (xmlNode* o : ChildElements(root, "Override", nullptr)) {
      std::string name, type;
      if (!GetAttribute(o, "PartName", &name) || !GetAttribute(o, "ContentType", &type)) {
        return Fail(kInvalidData, "content-types part has an Override without PartName or ContentType");
      }
      // A package may name every part here: each takes its key and the
      // number of its type, not a copy of the type.
      auto known = overrideTypeNumbers_.emplace(type, uint32_t(overrideTypes_.size()));
      if (known.second) overrideTypes_.push_back(type);
      overrides_.Set(PartKey(name), known.first->second);
    }
    return true;
  }

  // The relationships of a part ("/" for the package); a part without a
  // relationships part has none. Only the types the pipeline uses must
  // lead somewhere inside the package.
  bool ReadRelationships(const std::u16string& source, std::vector<Relationship>* out) {
    out->clear();
    std::u16string relsName = RelationshipsPartName(source);
    if (!zip_->Has(relsName)) return true;
    XmlDocument doc;
    if (!ReadXml(relsName, "relationships part", &doc)) return false;
    xmlNode* root = RootElement(doc.get(), "Relationships");
    if (!root) return Fail(kInvalidData, "relationships part " + Narrow(relsName) + " is malformed");
    for (xmlNode* r : ChildElements(root, "Relationship", nullptr)) {
      std::string type, target, mode;
      if (!GetAttribute(r, "Type", &type) || !GetAttribute(r, "Target", &target)) {
        return Fail(kInvalidData,
                    "relationships part " + Narrow(relsName) + " has a Relationship without Type or Target");
      }
      if (GetAttribute(r, "TargetMode", &mode) && mode == "External") continue;
      bool used = IsOneOf(type, kRelStartPart, kRelStartPartOxps) ||
                  IsOneOf(type, kRelRequiredResource, kRelRequiredResourceOxps) ||
                  IsOneOf(type, kRelPrintTicket, kRelPrintTicketOxps) ||
                  IsOneOf(type, kRelDiscardControl, kRelDiscardControlOxps) || type == kRelThumbnail;
      if (!used) continue;
      auto name = ResolvePartName(source, Widen(target));
      if (!name) {
        return Fail(kOutside, "relationship in " + Narrow(relsName) + " leads outside the package: " + target);
      }
      if (!zip_->Has(*name)) {
        return Fail(kInvalidData, "relationship in " + Narrow(relsName) + " leads to nothing: " + target);
      }
      out->push_back({type, zip_->Spelling(*name)});
    }
    return true;
  }

  bool ReadStructure() {
    std::vector<Relationship> rels;
    if (!ReadRelationships(u"/", &rels)) return false;
    for (const auto& r : rels) {
      if (IsOneOf(r.type, kRelStartPart, kRelStartPartOxps) && sequenceName_.empty()) {
        sequenceName_ = r.target;
        openXps_ = r.type == kRelStartPartOxps;
      }
      if (IsOneOf(r.type, kRelDiscardControl, kRelDiscardControlOxps) && discardName_.empty()) discardName_ = r.target;
      if (r.type == kRelThumbnail && thumbnailName_.empty()) thumbnailName_ = r.target;
    }
    if (sequenceName_.empty()) return Fail(kInvalidData, "the package has no fixed-representation start part");
    if (!IsOneOf(ContentTypeOf(sequenceName_), kTypeSequence, kTypeSequenceOxps)) {
      return Fail(kInvalidData, "start part " + Narrow(sequenceName_) + " is not a FixedDocumentSequence");
    }
    openXps_ = openXps_ || ContentTypeOf(sequenceName_) == kTypeSequenceOxps;
    XmlDocument doc;
    if (!ReadXml(sequenceName_, "FixedDocumentSequence", &doc)) return false;
    xmlNode* root = RootElement(doc.get(), "FixedDocumentSequence");
    if (!root) return Fail(kInvalidData, "FixedDocumentSequence " + Narrow(sequenceName_) + " is malformed");
    // A part is one part: a document listed again is not printed again.
    std::unordered_set<std::string> listed;
    for (xmlNode* ref : ChildElements(root, "DocumentReference", nullptr)) {
      std::u16string name;
      if (!ResolveSource(ref, sequenceName_, "FixedDocument", &name)) return false;
      if (listed.insert(PartKey(name)).second) documents_.push_back(name);
    }
    if (documents_.empty())
      return Fail(kInvalidData, "FixedDocumentSequence " + Narrow(sequenceName_) + " lists no documents");
    return true;
  }

  // The Source attribute of a reference, resolved and present.
  bool ResolveSource(xmlNode* element, const std::u16string& from, const char* what, std::u16string* out) {
    std::string source;
    if (!GetAttribute(element, "Source", &source)) {
      return Fail(kInvalidData, Narrow(from) + " has a reference without Source");
    }
    auto name = ResolvePartName(from, Widen(source));
    if (!name) return Fail(kOutside, Narrow(from) + " refers to a part outside the package: " + source);
    if (!zip_->Has(*name)) {
      return Fail(kInvalidData, std::string(what) + " " + Narrow(*name) + " is missing from the package");
    }
    *out = zip_->Spelling(*name);
    return true;
  }

  // Content shared by every part object made from the same part while any
  // of them lives.
  // `convert`: mark-up that an OpenXPS package gives in its own namespaces.
  bool LoadBytes(const std::u16string& name, uint64_t limit, bool convert, Bytes* out) {
    std::string key = PartKey(name);
    auto it = cache_.find(key);
    if (it != cache_.end()) {
      if ((*out = it->second.lock())) return true;
    }
    std::vector<uint8_t> bytes;
    if (!zip_->Read(name, limit, &bytes, &failure_)) return false;
    if (openXps_ && convert) ConvertOpenXpsMarkup(&bytes);
    *out = MakeBytes(std::move(bytes));
    cache_[key] = *out;
    if (cache_.size() > 4096) {
      for (auto c = cache_.begin(); c != cache_.end();) c = c->second.expired() ? cache_.erase(c) : std::next(c);
    }
    return true;
  }

  // The same content for every part made from the part of this name, which
  // lets the package writer know it again without reading it.
  bool LoadStored(const std::u16string& name, Stored* out) {
    std::string key = PartKey(name);
    auto it = stored_.find(key);
    if (it != stored_.end()) {
      *out = it->second;
      return true;
    }
    std::vector<size_t> items;
    if (!zip_->Find(name, &items, &failure_)) return false;
    *out = std::make_shared<ItemContent>(zip_, std::move(items), kMaxResourceSize);
    stored_[key] = *out;
    return true;
  }

  bool LoadPart(PartKind kind, const std::u16string& name, ComPtr<IPartBase>* out) {
    bool markup =
        kind == PartKind::PrintTicket || kind == PartKind::ResourceDictionary || kind == PartKind::DiscardControl;
    std::string type = ContentTypeOf(name);
    if (type.empty()) type = DefaultContentType(kind, name);
    if (!markup) {
      Stored stored;
      if (!LoadStored(name, &stored)) return false;
      *out = NewStoredResourcePart(kind, name, type, std::move(stored));
      return true;
    }
    Bytes bytes;
    if (!LoadBytes(name, kMaxMarkupSize, kind == PartKind::ResourceDictionary, &bytes)) return false;
    *out = NewResourcePart(kind, name, type, std::move(bytes));
    return true;
  }

  bool TicketOf(const std::vector<Relationship>& rels, ComPtr<IPartPrintTicket>* ticket) {
    for (const auto& r : rels) {
      if (!IsOneOf(r.type, kRelPrintTicket, kRelPrintTicketOxps)) continue;
      ComPtr<IPartBase> part;
      if (!LoadPart(PartKind::PrintTicket, r.target, &part)) return false;
      *ticket = QueryAs<IPartPrintTicket>(part.Get());
      return true;
    }
    return true;
  }

  bool Produce(ComPtr<IUnknown>* out) {
    switch (stage_) {
      case Stage::Document: {
        ComPtr<IPartThumbnail> thumbnail;
        if (!thumbnailName_.empty()) {
          ComPtr<IPartBase> part;
          if (!LoadPart(PartKind::Thumbnail, thumbnailName_, &part)) return false;
          thumbnail = QueryAs<IPartThumbnail>(part.Get());
        }
        *out = NewXpsDocument(thumbnail);
        stage_ = discardName_.empty() ? Stage::Sequence : Stage::Discard;
        return true;
      }
      case Stage::Discard: {
        ComPtr<IPartBase> part;
        if (!LoadPart(PartKind::DiscardControl, discardName_, &part)) return false;
        *out = part;
        stage_ = Stage::Sequence;
        return true;
      }
      case Stage::Sequence: {
        std::vector<Relationship> rels;
        ComPtr<IPartPrintTicket> ticket;
        if (!ReadRelationships(sequenceName_, &rels) || !TicketOf(rels, &ticket)) return false;
        *out = NewFixedDocumentSequence(sequenceName_, ticket);
        stage_ = Stage::Pages;
        return true;
      }
      case Stage::Pages:
        return ProducePageOrDocument(out);
      case Stage::End:
        *out = nullptr;
        return true;
    }
    return true;
  }

  bool ProducePageOrDocument(ComPtr<IUnknown>* out) {
    if (pageIndex_ < pages_.size()) {
      ComPtr<IFixedPage> page;
      if (!LoadPage(zip_->SpellingOf(pages_[pageIndex_++]), &page)) return false;
      *out = page;
      return true;
    }
    if (documentIndex_ >= documents_.size()) {
      stage_ = Stage::End;
      *out = nullptr;
      return true;
    }
    const std::u16string& name = documents_[documentIndex_++];
    if (!IsOneOf(ContentTypeOf(name), kTypeDocument, kTypeDocumentOxps)) {
      return Fail(kInvalidData, "document " + Narrow(name) + " is not a FixedDocument");
    }
    XmlDocument doc;
    if (!ReadXml(name, "FixedDocument", &doc)) return false;
    xmlNode* root = RootElement(doc.get(), "FixedDocument");
    if (!root) return Fail(kInvalidData, "FixedDocument " + Narrow(name) + " is malformed");
    pages_.clear();
    pageIndex_ = 0;
    pagesListed_.resize(zip_->PartCount());
    // A part is one part: a page listed again, here or in an earlier
    // document, is not printed again.
    for (xmlNode* content : ChildElements(root, "PageContent", nullptr)) {
      std::u16string page;
      uint32_t number = 0;
      if (!ResolveSource(content, name, "FixedPage", &page)) return false;
      if (!zip_->Number(page, &number))
        return Fail(kInvalidData, "FixedPage " + Narrow(page) + " is missing from the package");
      if (!pagesListed_[number]) {
        pagesListed_[number] = true;
        pages_.push_back(number);
      }
    }
    std::vector<Relationship> rels;
    ComPtr<IPartPrintTicket> ticket;
    if (!ReadRelationships(name, &rels) || !TicketOf(rels, &ticket)) return false;
    *out = NewFixedDocument(name, ticket);
    return true;
  }

  bool AddResources(const std::vector<Relationship>& rels, std::vector<PageResource>* resources, int depth) {
    for (const auto& r : rels) {
      bool thumbnail = r.type == kRelThumbnail;
      if (!thumbnail && !IsOneOf(r.type, kRelRequiredResource, kRelRequiredResourceOxps)) continue;
      PartKind kind = thumbnail ? PartKind::Thumbnail : ResourceKindOf(ContentTypeOf(r.target));
      if (kind == PartKind::PrintTicket) kind = PartKind::Other;
      ComPtr<IPartBase> part;
      if (!LoadPart(kind, r.target, &part)) return false;
      resources->push_back({r.target, part});
      // A remote resource dictionary brings the fonts and images it uses.
      if (kind == PartKind::ResourceDictionary && depth == 0) {
        std::vector<Relationship> nested;
        if (!ReadRelationships(r.target, &nested) || !AddResources(nested, resources, depth + 1)) return false;
      }
    }
    return true;
  }

  bool LoadPage(const std::u16string& name, ComPtr<IFixedPage>* page) {
    if (!IsOneOf(ContentTypeOf(name), kTypePage, kTypePageOxps)) {
      return Fail(kInvalidData, "page " + Narrow(name) + " is not a FixedPage");
    }
    std::vector<uint8_t> bytes;
    if (!zip_->Read(name, kMaxMarkupSize, &bytes, &failure_)) {
      if (!zip_->Has(name)) failure_.message = "FixedPage " + Narrow(name) + " is missing from the package";
      return false;
    }
    // The filters take XPS: the pipeline hands them an OpenXPS page as
    // its XPS twin.
    if (openXps_) ConvertOpenXpsMarkup(&bytes);
    std::vector<Relationship> rels;
    ComPtr<IPartPrintTicket> ticket;
    std::vector<PageResource> resources;
    if (!ReadRelationships(name, &rels) || !TicketOf(rels, &ticket) || !AddResources(rels, &resources, 0)) return false;
    *page = NewFixedPage(name, MakeBytes(std::move(bytes)), ticket, std::move(resources));
    return true;
  }

  enum class Stage { Document, Discard, Sequence, Pages, End };

  std::shared_ptr<ZipParts> zip_ = std::make_shared<ZipParts>();
  Failure failure_{S_OK, {}};
  std::map<std::string, std::string> defaults_;
  NameIndex overrides_;  // a part's key to its type in overrideTypes_
  std::vector<std::string> overrideTypes_;
  std::unordered_map<std::string, uint32_t> overrideTypeNumbers_;
  std::u16string sequenceName_, discardName_, thumbnailName_;
  std::vector<std::u16string> documents_;
  // Of the document being read, by their numbers in the package: a name
  // each would take a few hundred bytes a page for the whole job.
  std::vector<uint32_t> pages_;
  std::vector<bool> pagesListed_;  // by part number
  size_t documentIndex_ = 0, pageIndex_ = 0;
  Stage stage_ = Stage::Document;
  bool openXps_ = false;
  std::unordered_map<std::string, std::weak_ptr<const std::vector<uint8_t>>> cache_;
  std::unordered_map<std::string, Stored> stored_;  // small: where each resource is
};

}  // namespace

HRESULT OpenXpsPackageReader(const std::string& path, std::unique_ptr<XpsPackageReader>* reader, std::string* error) {
  if (!reader) return E_POINTER;
  reader->reset();
  auto r = std::make_unique<PackageReader>();
  HRESULT hr = E_OUTOFMEMORY;
  try {
    hr = r->Open(path);
  } catch (const std::bad_alloc&) {
    if (error) *error = path + ": out of memory while reading the package";
    return hr;
  }
  if (FAILED(hr)) {
    if (error) *error = r->LastError();
    return hr;
  }
  *reader = std::move(r);
  return S_OK;
}

}  // namespace winplat::pipeline
