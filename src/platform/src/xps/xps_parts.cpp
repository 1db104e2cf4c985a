/*
 * Implements the in-memory objects that a filter pipeline handles: pages, their resource parts and
 * the containers above them. A part keeps its content type, compression and content behind one
 * mutex, the content being either bytes or a stored item opened on demand. New content comes from
 * a write stream, which hands it to the object's ContentSink; a resource part then serves it
 * itself, while a page sets it aside and passes it only to the copy that PageForNextFilter makes.
 * The free functions at the end create the objects and return owning references.
 */
#include "xps/xps_parts.h"

#include "strings/unicode.h"
#include "xps/xps_package.h"
#include "xps/xps_partnames.h"
#include "xps/xps_xml.h"

#include <mutex>

namespace winplat::xps {
namespace {

// Asked for by the consumer to tell this layer's pages from others.
constexpr IID IID_LayerFixedPage = MakeGuid("{B709036E-B31A-4037-A99F-A715A5E78A44}");

const HRESULT kNotFound = HRESULT_FROM_WIN32(ERROR_NOT_FOUND);

// Lets the package writer see a part's content without reading it.
class ContentHolder {
 public:
  virtual ~ContentHolder() = default;
  virtual HeldContent Held() = 0;
  virtual void SetStoredContent(Stored stored) = 0;
};

// Name, content and compression of every part kind but the containers.
template <class Iface>
class PartBaseImpl : public RefCounted<Iface>, public ContentHolder {
 public:
  PartBaseImpl(std::u16string uri, std::string contentType, Bytes content)
      : uri_(std::move(uri)), contentType_(std::move(contentType)), content_(std::move(content)) {}

  STDMETHODIMP GetUri(BSTR* uri) override { return ReturnBstr(uri_, uri); }
  STDMETHODIMP GetStream(IPrintReadStream** stream) override {
    if (!stream) return E_POINTER;
    *stream = nullptr;
    Stored stored;
    {
      std::lock_guard lock(mutex_);
      // The reference is copied under the lock and the stream opened after the lock is released,
      // so opening does not block other callers, and the stored item stays alive even if
      // SetContent drops it meanwhile.
      stored = stored_;
    }
    if (stored) return stored->OpenStream(stream);
    *stream = NewReadStream(Content());
    return S_OK;
  }

  // The first member carries bytes only when the content is in memory; the second refers to
  // whatever holds the content in either case.
  HeldContent Held() override {
    std::lock_guard lock(mutex_);
    if (stored_) return {nullptr, stored_};
    return {content_, content_};
  }
  // Stored content takes precedence over content_, which is not touched here;
  // NewStoredResourcePart creates its part with empty bytes before calling this.
  void SetStoredContent(Stored stored) override {
    std::lock_guard lock(mutex_);
    stored_ = std::move(stored);
  }
  STDMETHODIMP GetPartCompression(EXpsCompressionOptions* compression) override {
    if (!compression) return E_POINTER;
    std::lock_guard lock(mutex_);
    *compression = compression_;
    return S_OK;
  }
  STDMETHODIMP SetPartCompression(EXpsCompressionOptions compression) override {
    if (compression < Compression_NotCompressed || compression > Compression_Fast) return E_INVALIDARG;
    std::lock_guard lock(mutex_);
    compression_ = compression;
    return S_OK;
  }

  // Takes the lock for itself. The mutex is not recursive, so a method that already holds it must
  // read content_ directly, as Held and NextHop do; calling this would deadlock.
  Bytes Content() {
    std::lock_guard lock(mutex_);
    return content_;
  }
  void SetContent(Bytes content) {
    std::lock_guard lock(mutex_);
    content_ = std::move(content);
    // Readers look at stored_ first, so without this reset the part would go on serving its old
    // stored content after a write.
    stored_.reset();
  }

 protected:
  HRESULT ReturnContentType(BSTR* contentType) {
    std::lock_guard lock(mutex_);
    return ReturnBstr(detail::Widen(contentType_), contentType);
  }
  HRESULT SetContentType(LPCWSTR contentType) {
    if (!contentType) return E_POINTER;
    std::lock_guard lock(mutex_);
    contentType_ = detail::Narrow(contentType);
    return S_OK;
  }

  std::mutex mutex_;
  // Fixed at construction, which is why GetUri and the resolving of names read it without the
  // lock.
  const std::u16string uri_;
  std::string contentType_;
  Bytes content_;
  Stored stored_;  // when set, the content (content_ is then empty)
  EXpsCompressionOptions compression_ = Compression_Normal;
};

// A reference that a part lends out and replaces under a lock of its own: a
// PrintTicket or a thumbnail. Asking for one that is not there is
// not-found.
template <class T>
class GuardedRef {
 public:
  GuardedRef() = default;
  explicit GuardedRef(ComPtr<T> held) : held_(std::move(held)) {}

  HRESULT Lend(T** out) const {
    if (!out) return E_POINTER;
    std::lock_guard lock(mutex_);
    held_.CopyTo(out);
    return *out ? S_OK : kNotFound;
  }
  // Null is allowed and clears the reference, after which Lend answers not-found.
  HRESULT Replace(T* value) {
    std::lock_guard lock(mutex_);
    held_ = ComPtr<T>(value);
    return S_OK;
  }
  ComPtr<T> Current() const {
    std::lock_guard lock(mutex_);
    return held_;
  }

 private:
  mutable std::mutex mutex_;
  ComPtr<T> held_;
};

// Lets the content of a new part come from its write stream.
class ContentSink {
 public:
  virtual ~ContentSink() = default;
  virtual void AcceptContent(Bytes content) = 0;
  virtual IUnknown* Unknown() = 0;
};

// Covers the kinds that add no methods of their own to those of PartBaseImpl: MakePart uses it for
// PrintTickets, colour profiles, resource dictionaries and parts of kind Other. Interfaces named
// in More are answered by QueryInterface too.
template <class Iface, class... More>
class SimplePart final : public PartBaseImpl<Iface>, public ContentSink {
 public:
  using PartBaseImpl<Iface>::PartBaseImpl;
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    return this->template AnswerQuery<IPartBase, Iface, More...>(riid, ppv);
  }
  void AcceptContent(Bytes content) override { this->SetContent(std::move(content)); }
  IUnknown* Unknown() override { return this; }
};

class FontPart final : public PartBaseImpl<IPartFont>, public ContentSink {
 public:
  using PartBaseImpl::PartBaseImpl;
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override { return AnswerQuery<IPartBase, IPartFont>(riid, ppv); }
  STDMETHODIMP GetFontProperties(BSTR* contentType, EXpsFontOptions* options) override {
    if (!contentType || !options) return E_POINTER;
    {
      std::lock_guard lock(mutex_);
      *options = options_;
    }
    // The lock above has to be gone by now: ReturnContentType takes the same mutex, and holding it
    // across this call would deadlock.
    return ReturnContentType(contentType);
  }
  STDMETHODIMP SetFontContent(LPCWSTR contentType) override { return SetContentType(contentType); }
  STDMETHODIMP SetFontOptions(EXpsFontOptions options) override {
    if (options != Font_Normal && options != Font_Obfusticate) return E_INVALIDARG;
    std::lock_guard lock(mutex_);
    options_ = options;
    return S_OK;
  }
  void AcceptContent(Bytes content) override { SetContent(std::move(content)); }
  IUnknown* Unknown() override { return this; }

 private:
  EXpsFontOptions options_ = Font_Normal;
};

class ImagePart final : public PartBaseImpl<IPartImage>, public ContentSink {
 public:
  using PartBaseImpl::PartBaseImpl;
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    return AnswerQuery<IPartBase, IPartImage>(riid, ppv);
  }
  STDMETHODIMP GetImageProperties(BSTR* contentType) override { return ReturnContentType(contentType); }
  STDMETHODIMP SetImageContent(LPCWSTR contentType) override { return SetContentType(contentType); }
  void AcceptContent(Bytes content) override { SetContent(std::move(content)); }
  IUnknown* Unknown() override { return this; }
};

class ThumbnailPart final : public PartBaseImpl<IPartThumbnail>, public ContentSink {
 public:
  using PartBaseImpl::PartBaseImpl;
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    return AnswerQuery<IPartBase, IPartThumbnail>(riid, ppv);
  }
  STDMETHODIMP GetThumbnailProperties(BSTR* contentType) override { return ReturnContentType(contentType); }
  STDMETHODIMP SetThumbnailContent(LPCWSTR contentType) override { return SetContentType(contentType); }
  void AcceptContent(Bytes content) override { SetContent(std::move(content)); }
  IUnknown* Unknown() override { return this; }
};

class DiscardControlPart final : public PartBaseImpl<IPartDiscardControl>, public ContentSink {
 public:
  using PartBaseImpl::PartBaseImpl;
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    return AnswerQuery<IPartBase, IPartDiscardControl>(riid, ppv);
  }
  // The first Discard entry of the part.
  STDMETHODIMP GetDiscardProperties(BSTR* sentinelPage, BSTR* partToDiscard) override {
    if (!sentinelPage || !partToDiscard) return E_POINTER;
    *sentinelPage = *partToDiscard = nullptr;
    // Taking the reference once gives the parse one consistent content, even if AcceptContent
    // replaces content_ meanwhile.
    Bytes content = Content();
    std::string error;
    XmlDocument doc = ParseXml(*content, &error);
    xmlNode* root = doc ? RootElement(doc.get(), "DiscardControl") : nullptr;
    // Content that does not parse and a missing DiscardControl root give the same error; a part
    // that has the root but no usable entry ends in kNotFound instead.
    if (!root) return HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
    for (xmlNode* entry : ChildElements(root, "Discard", nullptr)) {
      std::string sentinel, target;
      // An entry that lacks either attribute is passed over, and the first complete one ends the
      // loop.
      if (!GetAttribute(entry, "SentinelPage", &sentinel) || !GetAttribute(entry, "Target", &target)) continue;
      HRESULT hr = ReturnBstr(detail::Widen(sentinel), sentinelPage);
      if (SUCCEEDED(hr)) hr = ReturnBstr(detail::Widen(target), partToDiscard);
      // The caller gets both strings or neither: when the second cannot be returned, the first is
      // freed and cleared. SysFreeString accepts null, so a failure of the first needs no case of
      // its own.
      if (FAILED(hr)) {
        SysFreeString(*sentinelPage);
        *sentinelPage = nullptr;
      }
      return hr;
    }
    return kNotFound;
  }
  void AcceptContent(Bytes content) override { SetContent(std::move(content)); }
  IUnknown* Unknown() override { return this; }
};

// Starts on the first part, so a caller reads Current before calling Next and stops once IsDone is
// true. Only names and references are copied; the parts themselves are shared with the page.
class PartIterator final : public RefCounted<IXpsPartIterator> {
 public:
  explicit PartIterator(std::vector<PageResource> parts) : parts_(std::move(parts)) {}
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override { return AnswerQuery<IXpsPartIterator>(riid, ppv); }
  STDMETHODIMP_(void) Reset() override { position_ = 0; }
  STDMETHODIMP Current(BSTR* uri, IUnknown** part) override {
    if (!uri || !part) return E_POINTER;
    *uri = nullptr;
    *part = nullptr;
    if (position_ >= parts_.size()) return kNotFound;
    HRESULT hr = ReturnBstr(parts_[position_].uri, uri);
    if (FAILED(hr)) return hr;
    parts_[position_].part.CopyTo(part);
    return S_OK;
  }
  STDMETHODIMP_(BOOL) IsDone() override { return position_ >= parts_.size(); }
  STDMETHODIMP_(void) Next() override {
    // The position stops at parts_.size(), so further calls after the end change nothing and
    // Current keeps answering not-found.
    if (position_ < parts_.size()) ++position_;
  }

 private:
  const std::vector<PageResource> parts_;  // a snapshot: later changes to the page do not move it
  size_t position_ = 0;
};

// The page's name, content and compression are those of every part; its
// lock guards its resources and what was written to it too.
class FixedPageObject final : public PartBaseImpl<IFixedPage>, public ContentSink {
 public:
  FixedPageObject(std::u16string uri, Bytes content, ComPtr<IPartPrintTicket> ticket,
                  std::vector<PageResource> resources)
      : PartBaseImpl(std::move(uri), kTypePage, std::move(content)), ticket_(std::move(ticket)) {
    // Goes through AddResource so that of two resources whose names have the same key, such as
    // "/Res/a.ttf" and "/res/A.ttf", only the first is kept.
    for (auto& r : resources) AddResource(std::move(r));
  }

  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    // Hands out the object itself rather than an interface, so the pointer has to be read back as
    // a FixedPageObject, as PageForNextFilter does. The AddRef is the reference that the caller
    // must release.
    if (ppv && riid == IID_LayerFixedPage) {
      AddRef();
      *ppv = this;
      return S_OK;
    }
    return AnswerQuery<IPartBase, IFixedPage>(riid, ppv);
  }

  STDMETHODIMP GetPrintTicket(IPartPrintTicket** ticket) override { return ticket_.Lend(ticket); }
  STDMETHODIMP SetPrintTicket(IPartPrintTicket* ticket) override { return ticket_.Replace(ticket); }

  STDMETHODIMP GetPagePart(LPCWSTR uri, IUnknown** part) override {
    if (!uri || !part) return E_POINTER;
    *part = nullptr;
    // Names are resolved against the page's own: on page "/Pages/1.fpage", "../Res/a.ttf" looks up
    // "/Res/a.ttf".
    auto name = ResolvePartName(uri_, uri);
    if (!name) return E_INVALIDARG;
    std::string key = PartKey(*name);
    std::lock_guard lock(mutex_);
    for (size_t i = 0; i < resources_.size(); ++i) {
      if (keys_[i] == key) {
        resources_[i].part.CopyTo(part);
        return S_OK;
      }
    }
    return kNotFound;
  }

  STDMETHODIMP GetWriteStream(IPrintWriteStream** stream) override {
    if (!stream) return E_POINTER;
    // The callback holds a reference to the page, so the content still has somewhere to go if the
    // filter releases the page before it is done with the stream.
    ComPtr<FixedPageObject> self(this);
    *stream = NewWriteStream([self](Bytes content) { self->AcceptContent(std::move(content)); });
    return S_OK;
  }

  STDMETHODIMP SetPagePart(IUnknown* part) override {
    if (!part) return E_POINTER;
    auto base = QueryAs<IPartBase>(part);
    // The part must implement IPartBase, whose GetUri supplies its name. A page is not a resource
    // of a page, and a PrintTicket goes in through SetPrintTicket instead.
    if (!base || QueryAs<IFixedPage>(part) || QueryAs<IPartPrintTicket>(part)) return E_INVALIDARG;
    ComBstr raw;
    // Asked before the lock is taken: the part may be another implementation's object, and its
    // code should not run under the page's mutex.
    HRESULT hr = base->GetUri(raw.ReleaseAndGetAddressOf());
    if (FAILED(hr)) return hr;
    std::u16string uri = raw.Text();
    auto name = ResolvePartName(uri_, uri);
    if (!name) return E_INVALIDARG;
    std::lock_guard lock(mutex_);
    // A name already on the page keeps its present part, and the call still succeeds; to replace a
    // resource, DeleteResource has to come first.
    AddResource(PageResource{*name, ComPtr<IUnknown>(part)});
    return S_OK;
  }

  STDMETHODIMP DeleteResource(LPCWSTR uri) override {
    if (!uri) return E_POINTER;
    auto name = ResolvePartName(uri_, uri);
    if (!name) return E_INVALIDARG;
    std::string key = PartKey(*name);
    std::lock_guard lock(mutex_);
    for (size_t i = 0; i < resources_.size(); ++i) {
      if (keys_[i] == key) {
        resources_.erase(resources_.begin() + static_cast<std::ptrdiff_t>(i));
        keys_.erase(keys_.begin() + static_cast<std::ptrdiff_t>(i));
        return S_OK;
      }
    }
    return kNotFound;
  }

  STDMETHODIMP GetXpsPartIterator(IXpsPartIterator** iterator) override {
    if (!iterator) return E_POINTER;
    std::lock_guard lock(mutex_);
    *iterator = new PartIterator(resources_);
    return S_OK;
  }

  // The content goes to written_ rather than content_, so GetStream on this page still returns
  // what the page arrived with. A second write replaces the first.
  void AcceptContent(Bytes content) override {
    std::lock_guard lock(mutex_);
    written_ = std::move(content);
  }
  IUnknown* Unknown() override { return static_cast<IFixedPage*>(this); }

  // Makes a new page whose content is what was written to this one, or the present content while
  // written_ is still null. The new page starts with nothing written. The list of resources is
  // copied, but the parts and the ticket are the same objects, so adding or deleting a resource on
  // one page leaves the other page's list alone.
  ComPtr<IFixedPage> NextHop() {
    std::lock_guard lock(mutex_);
    auto* next = new FixedPageObject(*this, written_ ? written_ : content_);
    return ComPtr<IFixedPage>::Adopt(next);
  }

 private:
  // The page as the next filter gets it: its resources are known distinct
  // already, so they go on with their keys. The caller holds from's lock.
  FixedPageObject(const FixedPageObject& from, Bytes content)
      : PartBaseImpl(from.uri_, kTypePage, std::move(content)),
        ticket_(from.ticket_.Current()),
        resources_(from.resources_),
        keys_(from.keys_) {
    compression_ = from.compression_;
  }

  // Caller holds the lock (or is the constructor).
  void AddResource(PageResource resource) {
    std::string key = PartKey(resource.uri);
    for (const auto& k : keys_) {
      if (k == key) return;
    }
    keys_.push_back(std::move(key));
    resources_.push_back(std::move(resource));
  }

  Bytes written_;
  // Guarded by its own mutex, not by the page's. NextHop takes the page's lock first and this one
  // inside it, so no code may take them in the opposite order.
  GuardedRef<IPartPrintTicket> ticket_;
  std::vector<PageResource> resources_;
  // keys_[i] is the PartKey of resources_[i].uri. The two vectors must grow and shrink together,
  // since lookups search keys_ and then use the same index in resources_.
  std::vector<std::string> keys_;
};

// Serves fixed documents and document sequences alike, as both have just a name and a replaceable
// PrintTicket. Since uri_ is const and ticket_ locks for itself, the class needs no mutex of its
// own.
template <class Iface>
class TicketedContainer final : public RefCounted<Iface> {
 public:
  TicketedContainer(std::u16string uri, ComPtr<IPartPrintTicket> ticket)
      : uri_(std::move(uri)), ticket_(std::move(ticket)) {}
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override { return this->template AnswerQuery<Iface>(riid, ppv); }
  STDMETHODIMP GetUri(BSTR* uri) override { return ReturnBstr(uri_, uri); }
  STDMETHODIMP GetPrintTicket(IPartPrintTicket** ticket) override { return ticket_.Lend(ticket); }
  STDMETHODIMP SetPrintTicket(IPartPrintTicket* ticket) override { return ticket_.Replace(ticket); }

 private:
  const std::u16string uri_;
  GuardedRef<IPartPrintTicket> ticket_;
};

class XpsDocumentObject final : public RefCounted<IXpsDocument> {
 public:
  explicit XpsDocumentObject(ComPtr<IPartThumbnail> thumbnail) : thumbnail_(std::move(thumbnail)) {}
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override { return AnswerQuery<IXpsDocument>(riid, ppv); }
  STDMETHODIMP GetThumbnail(IPartThumbnail** thumbnail) override { return thumbnail_.Lend(thumbnail); }
  STDMETHODIMP SetThumbnail(IPartThumbnail* thumbnail) override { return thumbnail_.Replace(thumbnail); }

 private:
  GuardedRef<IPartThumbnail> thumbnail_;
};

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

std::string Lower(std::string s) {
  for (char& c : s) c = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
  return s;
}

// Makes the part; `sink` receives the object's content sink.
ComPtr<IPartBase> MakePart(PartKind kind, std::u16string uri, std::string type, Bytes content, ContentSink** sink) {
  // ContentSink and IPartBase are unrelated bases, so the two pointers can hold different
  // addresses within one object. Both are taken in each case, while the concrete type is still
  // known.
  ContentSink* s = nullptr;
  IPartBase* part = nullptr;
  switch (kind) {
    case PartKind::Font: {
      auto* p = new FontPart(std::move(uri), std::move(type), std::move(content));
      s = p, part = p;
      break;
    }
    case PartKind::Image: {
      auto* p = new ImagePart(std::move(uri), std::move(type), std::move(content));
      s = p, part = p;
      break;
    }
    case PartKind::Thumbnail: {
      auto* p = new ThumbnailPart(std::move(uri), std::move(type), std::move(content));
      s = p, part = p;
      break;
    }
    case PartKind::DiscardControl: {
      auto* p = new DiscardControlPart(std::move(uri), std::move(type), std::move(content));
      s = p, part = p;
      break;
    }
    case PartKind::PrintTicket: {
      auto* p = new SimplePart<IPartPrintTicket>(std::move(uri), std::move(type), std::move(content));
      s = p, part = p;
      break;
    }
    case PartKind::ColorProfile: {
      auto* p = new SimplePart<IPartColorProfile>(std::move(uri), std::move(type), std::move(content));
      s = p, part = p;
      break;
    }
    case PartKind::ResourceDictionary: {
      auto* p = new SimplePart<IPartResourceDictionary>(std::move(uri), std::move(type), std::move(content));
      s = p, part = p;
      break;
    }
    case PartKind::Other: {
      auto* p = new SimplePart<IPartBase>(std::move(uri), std::move(type), std::move(content));
      s = p, part = p;
      break;
    }
  }
  // The sink is a borrowed pointer into the part, valid only while someone holds a reference to
  // the part.
  if (sink) *sink = s;
  return ComPtr<IPartBase>::Adopt(part);
}

}  // namespace

// The type is compared in lower case, so "Image/PNG" is an image. Thumbnail and DiscardControl are
// never returned: a thumbnail's type comes out as Image and a discard control's as Other, so a
// caller that needs either kind must know it from elsewhere.
PartKind ResourceKindOf(const std::string& contentType) {
  std::string t = Lower(contentType);
  if (t == "application/vnd.ms-opentype" || t == "application/vnd.ms-package.obfuscated-opentype" ||
      StartsWith(t, "application/x-font") || StartsWith(t, "font/")) {
    return PartKind::Font;
  }
  if (StartsWith(t, "image/")) return PartKind::Image;
  if (t == "application/vnd.ms-color.iccprofile") return PartKind::ColorProfile;
  if (t == "application/vnd.ms-package.xps-resourcedictionary+xml") return PartKind::ResourceDictionary;
  if (t == "application/vnd.ms-printing.printticket+xml") return PartKind::PrintTicket;
  return PartKind::Other;
}

std::string DefaultContentType(PartKind kind, const std::u16string& name) {
  std::string ext = ExtensionOf(name);
  switch (kind) {
    case PartKind::Font:
      return ext == "odttf" ? "application/vnd.ms-package.obfuscated-opentype" : "application/vnd.ms-opentype";
    case PartKind::Image:
    case PartKind::Thumbnail:
      if (ext == "jpg" || ext == "jpeg") return "image/jpeg";
      if (ext == "tif" || ext == "tiff") return "image/tiff";
      if (ext == "wdp" || ext == "jxr") return "image/vnd.ms-photo";
      // Also the answer for a name without an extension.
      return "image/png";
    case PartKind::ColorProfile:
      return "application/vnd.ms-color.iccprofile";
    case PartKind::ResourceDictionary:
      return "application/vnd.ms-package.xps-resourcedictionary+xml";
    case PartKind::PrintTicket:
      return "application/vnd.ms-printing.printticket+xml";
    case PartKind::DiscardControl:
      return "application/vnd.ms-package.xps-discard-control+xml";
    case PartKind::Other:
      return "application/octet-stream";
  }
  return "application/octet-stream";
}

ComPtr<IPartBase> NewResourcePart(PartKind kind, std::u16string uri, std::string contentType, Bytes content) {
  // Null becomes EmptyBytes, because readers such as GetDiscardProperties dereference the content
  // without a test.
  return MakePart(kind, std::move(uri), std::move(contentType), content ? std::move(content) : EmptyBytes(), nullptr);
}

ComPtr<IPartBase> NewStoredResourcePart(PartKind kind, std::u16string uri, std::string contentType, Stored content) {
  ComPtr<IPartBase> part = MakePart(kind, std::move(uri), std::move(contentType), EmptyBytes(), nullptr);
  // ContentHolder is not a base of IPartBase, so the cast has to go sideways through the complete
  // object, which only dynamic_cast can do here.
  if (auto* holder = dynamic_cast<ContentHolder*>(part.Get())) {
    // Every kind MakePart makes is a PartBaseImpl.
    holder->SetStoredContent(std::move(content));
  }
  return part;
}

// Answers false for null and for an object that is not a ContentHolder, and then leaves *out as it
// was.
bool HeldContentOf(IUnknown* part, HeldContent* out) {
  auto* holder = part ? dynamic_cast<ContentHolder*>(part) : nullptr;
  if (!holder) return false;
  *out = holder->Held();
  return true;
}

ComPtr<IFixedPage> NewFixedPage(std::u16string uri, Bytes content, ComPtr<IPartPrintTicket> ticket,
                                std::vector<PageResource> resources) {
  return ComPtr<IFixedPage>::Adopt(new FixedPageObject(std::move(uri), content ? std::move(content) : EmptyBytes(),
                                                       std::move(ticket), std::move(resources)));
}

ComPtr<IFixedDocument> NewFixedDocument(std::u16string uri, ComPtr<IPartPrintTicket> ticket) {
  return ComPtr<IFixedDocument>::Adopt(new TicketedContainer<IFixedDocument>(std::move(uri), std::move(ticket)));
}

ComPtr<IFixedDocumentSequence> NewFixedDocumentSequence(std::u16string uri, ComPtr<IPartPrintTicket> ticket) {
  return ComPtr<IFixedDocumentSequence>::Adopt(
      new TicketedContainer<IFixedDocumentSequence>(std::move(uri), std::move(ticket)));
}

ComPtr<IXpsDocument> NewXpsDocument(ComPtr<IPartThumbnail> thumbnail) {
  return ComPtr<IXpsDocument>::Adopt(new XpsDocumentObject(std::move(thumbnail)));
}

// A page of this layer is replaced by the copy from NextHop. One that does not answer the layer's
// IID, such as a filter's own implementation, is passed on as the same object, and null stays
// null.
ComPtr<IFixedPage> PageForNextFilter(IFixedPage* page) {
  ComPtr<FixedPageObject> own;
  if (page && SUCCEEDED(page->QueryInterface(IID_LayerFixedPage, own.ReleaseAndGetVoidAddress())) && own) {
    return own->NextHop();
  }
  return ComPtr<IFixedPage>(page);
}

HRESULT NewEmptyPart(LPCWSTR uri, REFIID riid, void** object, IPrintWriteStream** writeStream) {
  // Both outputs are cleared before the arguments are checked, so a caller that passed only one
  // valid pointer still finds null in it.
  if (object) *object = nullptr;
  if (writeStream) *writeStream = nullptr;
  if (!uri || !object || !writeStream) return E_POINTER;
  std::u16string name(uri);
  if (name.empty()) return E_INVALIDARG;
  ComPtr<IUnknown> part;
  ContentSink* sink = nullptr;
  if (riid == IID_IFixedPage) {
    auto* page = new FixedPageObject(name, EmptyBytes(), nullptr, {});
    sink = page;
    part = ComPtr<IUnknown>::Adopt(static_cast<IFixedPage*>(page));
  } else {
    // Only the interfaces listed here can be created empty; others, IPartDiscardControl among
    // them, get E_NOINTERFACE.
    PartKind kind;
    if (riid == IID_IPartFont)
      kind = PartKind::Font;
    else if (riid == IID_IPartImage)
      kind = PartKind::Image;
    else if (riid == IID_IPartThumbnail)
      kind = PartKind::Thumbnail;
    else if (riid == IID_IPartColorProfile)
      kind = PartKind::ColorProfile;
    else if (riid == IID_IPartResourceDictionary)
      kind = PartKind::ResourceDictionary;
    else if (riid == IID_IPartPrintTicket)
      kind = PartKind::PrintTicket;
    else
      return E_NOINTERFACE;
    ComPtr<IPartBase> base = MakePart(kind, name, DefaultContentType(kind, name), EmptyBytes(), &sink);
    part = base;
  }
  // Gives the caller a reference of its own in the interface asked for; the local one goes away on
  // return.
  HRESULT hr = part->QueryInterface(riid, object);
  if (FAILED(hr)) return hr;
  // The callback uses sink, which points into the part, so it carries a reference that keeps the
  // part alive for as long as the callback exists, even when the caller has already released the
  // object.
  ComPtr<IUnknown> keep = part;
  *writeStream = NewWriteStream([keep, sink](Bytes content) { sink->AcceptContent(std::move(content)); });
  return S_OK;
}

}  // namespace winplat::xps
