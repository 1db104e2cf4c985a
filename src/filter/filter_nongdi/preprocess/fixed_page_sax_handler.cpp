#include "fixed_page_sax_handler.h"

#include "markup_text.h"
#include "page_parse.h"

#include <failure_reason.h>
#include <page_geometry.h>

#include <win/comptr.h>
#include <win/trace.h>

#include <cmath>
#include <new>

namespace {

constexpr ULONGLONG kTraceMarkup = 0x20;
// Far beyond any paper (about 260 m), yet small enough that every length
// derived from it prints as a plain number.
constexpr double kMaxPageLength = 1e6;

std::u16string_view Text(const WCHAR* p, int n) {
  return p && n > 0 ? std::u16string_view(p, static_cast<size_t>(n)) : std::u16string_view();
}

// "p:local" as its prefix ("" when there is none) and local name.
void Split(std::u16string_view qName, std::u16string_view* prefix, std::u16string_view* local) {
  size_t colon = qName.find(u':');
  *prefix = colon == std::u16string_view::npos ? std::u16string_view() : qName.substr(0, colon);
  *local = colon == std::u16string_view::npos ? qName : qName.substr(colon + 1);
}

std::string Narrow(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

// Attributes whose value may be a colour with its own profile.
bool IsBrushValued(std::u16string_view name) {
  return name == u"Color" || name == u"Fill" || name == u"Stroke" || name == u"OpacityMask";
}

std::vector<std::u16string> Items(std::u16string_view value) {
  std::vector<std::u16string> items;
  for (std::u16string& item : SplitOnWhitespace(value))
    if (!item.empty()) items.push_back(std::move(item));
  return items;
}

bool ParseBox(std::u16string_view text, double box[4]) {
  int n = 0;
  size_t at = 0;
  while (true) {
    size_t comma = text.find(u',', at);
    std::u16string_view item = text.substr(at, comma == std::u16string_view::npos ? comma : comma - at);
    if (n == 4 || !ParseMarkupNumber(item, &box[n]) || std::fabs(box[n]) > kMaxPageLength) return false;
    ++n;
    if (comma == std::u16string_view::npos) break;
    at = comma + 1;
  }
  return n == 4;
}

const FixedPageSaxHandler::Attribute* Find(const std::vector<FixedPageSaxHandler::Attribute>& attributes,
                                           std::u16string_view qName);

}  // namespace

FixedPageSaxHandler::FixedPageSaxHandler(BufferedStreamWriter* writer, IFixedPage* page, CanvasStack* canvases,
                                         const JobProperty* job, const PageProperty* record, int mode)
    : ComObjectBase(IID_ISAXContentHandler),
      writer_(writer),
      page_(page),
      mode_(mode),
      canvases_(canvases),
      job_(job),
      record_(record) {}

HRESULT FixedPageSaxHandler::Fail(const char* why) {
  TRACE_ERROR(kTraceMarkup, "page mark-up refused: %s", why);
  // A nested dictionary's reason is the one that counts.
  if (PeekFailureReason().empty()) SetFailureReason(std::string("page mark-up refused: ") + why);
  return E_FAIL;
}

HRESULT FixedPageSaxHandler::Write(std::u16string_view text) {
  if (!output_ || text.empty()) return S_OK;
  return writer_->WriteWide(text.data(), text.size() * sizeof(char16_t));
}

HRESULT FixedPageSaxHandler::WriteTag(std::u16string_view open, std::u16string_view name, std::u16string_view close) {
  if (!output_) return S_OK;
  tagText_.assign(open);
  tagText_ += name;
  tagText_ += close;
  return Write(tagText_);
}

HRESULT FixedPageSaxHandler::WriteAttributeText(std::u16string_view name, std::u16string_view value) {
  if (!output_) return S_OK;
  attributeText_.assign(u" ");
  attributeText_ += name;
  attributeText_ += u"=\"";
  AppendEscapedAttributeValue(value, &attributeText_);
  attributeText_ += u'"';
  return Write(attributeText_);
}

HRESULT FixedPageSaxHandler::endDocument() {
  if (!rootSeen_) return Fail("no FixedPage or ResourceDictionary root");
  return S_OK;
}

HRESULT FixedPageSaxHandler::startElement(const WCHAR*, int, const WCHAR*, int, const WCHAR* qName, int qNameLength,
                                          ISAXAttributes* attributes) {
  if (skipDepth_ > 0) {
    namespaces_.EnterSkipped();
    ++skipDepth_;
    return S_OK;
  }
  if (FAILED(namespaces_.EnterElement(attributes))) return Fail("markup-compatibility attributes");
  int n = 0;
  if (attributes && FAILED(attributes->getLength(&n))) return E_FAIL;
  // The list keeps its room from element to element.
  std::vector<Attribute>& list = attributes_;
  try {
    if (list.size() < static_cast<size_t>(n)) list.resize(static_cast<size_t>(n));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  for (int i = 0; i < n; ++i) {
    const WCHAR *q = nullptr, *v = nullptr;
    int nq = 0, nv = 0;
    if (FAILED(attributes->getQName(i, &q, &nq)) || FAILED(attributes->getValue(i, &v, &nv))) return E_FAIL;
    Attribute& a = list[static_cast<size_t>(i)];
    a.qName = Text(q, nq);
    a.value = Text(v, nv);
    a.colon = a.qName.find(u':');
  }
  list.resize(static_cast<size_t>(n));
  std::u16string_view prefix, local;
  Split(Text(qName, qNameLength), &prefix, &local);
  try {
    switch (namespaces_.KindOf(prefix)) {
      case kKindCompatibility:
        return StartCompatibility(local, list);
      case kKindIgnorable:
        return StartIgnorable(prefix, local, list);
      case kKindXps:
        return StartXps(local, list);
      default:
        return Fail("element outside the XPS namespace");
    }
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT FixedPageSaxHandler::endElement(const WCHAR*, int, const WCHAR*, int, const WCHAR* qName, int qNameLength) {
  if (skipDepth_ > 0) {
    --skipDepth_;
    namespaces_.LeaveElement();
    return S_OK;
  }
  std::u16string_view prefix, local;
  Split(Text(qName, qNameLength), &prefix, &local);
  // The kind is taken before the element's own declarations go out of scope.
  int kind = namespaces_.KindOf(prefix);
  namespaces_.LeaveElement();
  try {
    switch (kind) {
      case kKindCompatibility:
        if (compat_.empty()) return E_FAIL;
        if (local == u"AlternateContent")
          compat_.pop_back();
        else
          compat_.back().expected = true;
        return S_OK;
      case kKindIgnorable:
        return S_OK;
      case kKindXps:
        return EndXps(local);
      default:
        return Fail("element outside the XPS namespace");
    }
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT FixedPageSaxHandler::ValidateCompatibilityAttributes(const std::vector<Attribute>& attributes, bool isChoice) {
  for (const Attribute& a : attributes) {
    if (a.qName == u"xml:lang" || a.qName == u"xml:space") return Fail("xml:lang or xml:space on compatibility");
    if (a.qName.starts_with(u"xmlns")) continue;
    if (!a.Prefix().empty()) {
      if (a.Prefix() == u"xml") continue;
      int kind = namespaces_.KindOf(a.Prefix());
      if (kind != kKindXps && kind != kKindCompatibility && kind != kKindKey && kind != kKindIgnorable)
        return Fail("foreign attribute on compatibility element");
      continue;
    }
    if (!(isChoice && a.qName == u"Requires")) return Fail("unexpected attribute on compatibility element");
  }
  return S_OK;
}

HRESULT FixedPageSaxHandler::StartCompatibility(std::u16string_view local, const std::vector<Attribute>& attrs) {
  if (local == u"AlternateContent") {
    if (FAILED(ValidateCompatibilityAttributes(attrs, false))) return E_FAIL;
    if (!compat_.empty() && compat_.back().expected) return Fail("AlternateContent directly in AlternateContent");
    compat_.push_back(Compat{});
    return S_OK;
  }
  bool isChoice = local == u"Choice";
  if (!isChoice && local != u"Fallback") return Fail("unknown compatibility element");
  if (compat_.empty() || !compat_.back().expected) return Fail("Choice or Fallback outside AlternateContent");
  Compat& state = compat_.back();
  if (FAILED(ValidateCompatibilityAttributes(attrs, isChoice))) return E_FAIL;
  if (isChoice) {
    if (state.fallbackSeen) return Fail("Choice after Fallback");
    if (state.selected) {
      skipDepth_ = 1;
      return S_OK;
    }
    state.choiceSeen = true;
    const Attribute* required = Find(attrs, u"Requires");
    if (!required) return Fail("Choice without Requires");
    bool understood = true;
    for (const std::u16string& prefix : Items(required->value)) {
      const std::u16string* uri = namespaces_.UriOf(prefix);
      if (!uri) return Fail("Choice requires an undeclared prefix");
      if (!IsUnderstoodNamespace(*uri)) understood = false;
    }
    if (understood) {
      state.selected = true;
      state.expected = false;
    } else {
      skipDepth_ = 1;
    }
    return S_OK;
  }
  if (!state.choiceSeen || state.fallbackSeen) return Fail("Fallback without Choice, or twice");
  state.fallbackSeen = true;
  if (state.selected)
    skipDepth_ = 1;
  else
    state.expected = false;
  return S_OK;
}

HRESULT FixedPageSaxHandler::StartIgnorable(std::u16string_view prefix, std::u16string_view local,
                                            const std::vector<Attribute>& attrs) {
  if (!namespaces_.ProcessesContentOf(std::u16string(prefix), std::u16string(local))) {
    skipDepth_ = 1;
    return S_OK;
  }
  if (Find(attrs, u"xml:lang") || Find(attrs, u"xml:space")) return Fail("xml:lang on a processed-content element");
  return S_OK;
}

HRESULT FixedPageSaxHandler::StartXps(std::u16string_view local, const std::vector<Attribute>& attrs) {
  if (!compat_.empty() && compat_.back().expected) return Fail("content directly in AlternateContent");
  if (!rootSeen_ && local != (mode_ == kPageMode ? u"FixedPage" : u"ResourceDictionary"))
    return Fail("unexpected root element");
  // The dictionary part takes the place of the referencing element, so
  // that element's end tag must be the next one.
  if (inlining_) return Fail("content inside a ResourceDictionary that names a Source");
  if (rootSeen_ && local == u"ResourceDictionary" && Find(attrs, u"Source")) {
    inlining_ = true;
    output_ = false;
  }
  // The page is written with Canvas elements that only the page's own end
  // tag closes: a second page or resource block would leave them open.
  if (rootSeen_ && local == u"FixedPage") return Fail("FixedPage inside a FixedPage");
  std::u16string_view name = local;
  if (local == u"FixedPage.Resources") {
    if (mode_ != kPageMode || resourcesCanvas_ || openXps_ != 1)
      return Fail("misplaced or repeated FixedPage.Resources");
    name = u"Canvas><Canvas.Resources";
    resourcesCanvas_ = true;
  }
  HRESULT hr = WriteTag(u"<", name, u"");
  bool isRoot = !rootSeen_ && output_;
  if (isRoot) {
    if (SUCCEEDED(hr)) hr = WriteRootDeclarations(attrs);
    rootSeen_ = true;
  }
  for (const Attribute& a : attrs) {
    if (FAILED(hr)) return hr;
    hr = WriteAttribute(local, a, isRoot);
  }
  if (FAILED(hr)) return hr;
  hr = isRoot && mode_ == kPageMode ? EndPageStartTag() : Write(u">");
  if (!inlining_ || local != u"ResourceDictionary") ++openXps_;
  output_ = true;
  return hr;
}

HRESULT FixedPageSaxHandler::WriteRootDeclarations(const std::vector<Attribute>& attrs) {
  HRESULT hr = S_OK;
  if (namespaces_.AnyDeclarationOfKind(kKindXps)) hr = Write(u" xmlns=\"" + std::u16string(kXpsNamespace) + u"\" ");
  if (SUCCEEDED(hr) && namespaces_.AnyDeclarationOfKind(kKindKey))
    hr = Write(u" xmlns:x=\"" + std::u16string(kKeyNamespace) + u"\" ");
  if (const Attribute* lang = Find(attrs, u"xml:lang"); lang && SUCCEEDED(hr)) {
    std::u16string value(lang->value);
    EscapeAttributeValue(&value);
    hr = Write(u"xml:lang=\"" + value + u"\" ");
  }
  return hr;
}

HRESULT FixedPageSaxHandler::WriteAttribute(std::u16string_view element, const Attribute& a, bool isRoot) {
  if (a.qName.starts_with(u"xmlns")) {
    if (isRoot || a.value != kKeyNamespace) return S_OK;
    return Write(u" xmlns:x=\"" + std::u16string(kKeyNamespace) + u"\"");
  }
  std::u16string_view prefix = a.Prefix(), local = a.LocalName();
  if (prefix == u"xml") {
    if (local != u"lang") return Fail("xml attribute other than xml:lang");
    if (isRoot) return S_OK;
    return WriteAttributeText(u"xml:lang", a.value);
  }
  int kind = namespaces_.KindOf(prefix);
  if (kind == kKindIgnorable || kind == kKindCompatibility) return S_OK;
  if (kind == kKindKey && !prefix.empty()) {
    if (local != u"Key" || (inlining_ && element == u"ResourceDictionary")) return Fail("misplaced key");
    return WriteAttributeText(u"x:Key", a.value);
  }
  if (!prefix.empty()) return Fail("prefixed attribute");
  if (inlining_ && local == u"Source") {
    output_ = true;
    if (mode_ == kDictionaryMode) return Fail("remote dictionary inside a remote dictionary");
    HRESULT hr = ProcessRemoteDictionary(std::u16string(a.value));
    output_ = false;
    return FAILED(hr) ? Fail("remote dictionary") : S_OK;
  }
  if (isRoot) return WriteRootAttribute(a);
  return WriteResolvedValue(a);
}

HRESULT FixedPageSaxHandler::WriteRootAttribute(const Attribute& a) {
  std::u16string_view local = a.LocalName();
  if (mode_ == kPageMode) {
    if (local == u"Width" || local == u"Height") {
      double* size = local == u"Width" ? &sourceWidth_ : &sourceHeight_;
      if (!ParseMarkupNumber(a.value, size) || !(*size > 0) || *size > kMaxPageLength) return Fail("page size");
      return S_OK;
    }
    if (local == u"ContentBox" || local == u"BleedBox") {
      bool content = local == u"ContentBox";
      if (!ParseBox(a.value, content ? contentBox_ : bleedBox_)) return Fail("box needs four numbers");
      (content ? hasContentBox_ : hasBleedBox_) = true;
      return S_OK;
    }
  }
  return WriteAttributeText(a.qName, a.value);
}

HRESULT FixedPageSaxHandler::Resolve(std::u16string_view value, std::u16string* out) {
  HRESULT hr = ResolveRelativeUri(baseFolder_, std::u16string(value), out);
  if (hr == S_FALSE) *out = value;
  return FAILED(hr) ? Fail("URI above the package root") : S_OK;
}

// The page goes out with the resources it has relationships to, and no
// others: a font or image it names without one would be missing from the
// print while the page still pointed at it.
HRESULT FixedPageSaxHandler::RequireResource(const std::u16string& uri) {
  if (!page_) return S_OK;
  std::u16string name = TrimLeadingWhitespace(uri);
  if (size_t cut = name.find_first_of(u"#?}"); cut != std::u16string::npos) name.resize(cut);
  if (name.empty() || name[0] != u'/') return S_OK;  // left relative only without a folder to resolve against
  if (foundResources_.contains(name)) return S_OK;
  ComPtr<IUnknown> part;
  HRESULT hr = page_->GetPagePart(name.c_str(), part.ReleaseAndGetAddressOf());
  if (SUCCEEDED(hr) && part) {
    foundResources_.insert(std::move(name));
    return S_OK;
  }
  std::string message = "the page names " + Narrow(name) + ", which is not among its resources";
  return Fail(message.c_str());
}

HRESULT FixedPageSaxHandler::ResolveRequired(std::u16string_view value, std::u16string* out) {
  if (auto it = resolvedUris_.find(value); it != resolvedUris_.end()) {
    *out = it->second;
    return S_OK;
  }
  HRESULT hr = Resolve(value, out);
  if (SUCCEEDED(hr)) hr = RequireResource(*out);
  // A failure ends the page, so only what succeeded is worth keeping.
  if (SUCCEEDED(hr)) resolvedUris_.emplace(value, *out);
  return hr;
}

HRESULT FixedPageSaxHandler::WriteResolvedValue(const Attribute& a) {
  // Most attributes name no part and go out as they came.
  std::u16string_view local = a.LocalName();
  bool named = local == u"FontUri" || local == u"ImageSource" || IsBrushValued(local);
  if (baseFolder_.empty() || !named) return WriteAttributeText(a.qName, a.value);
  std::u16string value(a.value);
  HRESULT hr = S_OK;
  if (local == u"FontUri") {
    hr = ResolveRequired(a.value, &value);
  } else if (local == u"ImageSource") {
    if (a.value.find(u'{') == std::u16string_view::npos) {
      hr = ResolveRequired(a.value, &value);
    } else if (std::vector<std::u16string> items = Items(a.value); items.size() == 3) {
      std::u16string image, profile;
      hr = Resolve(items[1], &image);
      if (SUCCEEDED(hr)) hr = Resolve(items[2], &profile);
      if (SUCCEEDED(hr)) hr = RequireResource(image);
      if (SUCCEEDED(hr)) hr = RequireResource(profile);
      value = items[0] + u" " + image + u" " + profile;
    }
  } else if (IsBrushValued(local) && a.value.find(u"ContextColor") != std::u16string_view::npos) {
    if (std::vector<std::u16string> items = Items(a.value); items.size() >= 2) {
      std::u16string profile;
      hr = Resolve(items[1], &profile);
      if (SUCCEEDED(hr)) hr = RequireResource(profile);
      value = items[0] + u" " + profile;
      for (size_t i = 2; i < items.size(); ++i) value += u" " + items[i];
    }
  }
  if (FAILED(hr)) return hr;
  return WriteAttributeText(a.qName, value);
}

HRESULT FixedPageSaxHandler::EndPageStartTag() {
  if (!canvases_ || !job_ || !record_) return E_UNEXPECTED;
  if (!(sourceWidth_ > 0 && sourceHeight_ > 0)) return Fail("FixedPage without Width and Height");
  HRESULT hr = S_OK;
  const double* bb = bleedBox_;
  if (hasBleedBox_ && (bb[0] > 0 || bb[1] > 0 || sourceWidth_ > bb[0] + bb[2] || sourceHeight_ > bb[1] + bb[3]))
    hr = Write(u" BleedBox=\"1,0,0,0\"");
  const double* cb = contentBox_;
  if (SUCCEEDED(hr) && hasContentBox_ &&
      (cb[0] < 0 || cb[1] < 0 || sourceWidth_ < cb[0] + cb[2] || sourceHeight_ < cb[1] + cb[3]))
    hr = Write(u" ContentBox=\"-1,0,0,0\"");
  if (FAILED(hr)) return hr;
  const PageProperty& r = *record_;
  // A fit whose target could not be read leaves the page at its own size,
  // as the layout does.
  bool fit = r.fitToPage && r.targetWidth > 0 && r.targetHeight > 0;
  double w = From600Dpi(fit ? r.targetWidth : r.mediaWidth);
  double h = From600Dpi(fit ? r.targetHeight : r.mediaHeight);
  if (r.portrait == 0) std::swap(w, h);
  hr = writer_->WriteFormat(u" Width=\"%f\" Height=\"%f\">", w, h);
  if (SUCCEEDED(hr)) hr = WriteLayoutCanvas(canvases_, writer_, job_, record_, sourceHeight_, sourceWidth_);
  return hr;
}

HRESULT FixedPageSaxHandler::EndXps(std::u16string_view local) {
  if (inlining_ && local == u"ResourceDictionary") {
    inlining_ = false;
    return S_OK;
  }
  --openXps_;
  if (local == u"FixedPage.Resources") return Write(u"</Canvas.Resources>");
  if (local == u"FixedPage" && mode_ == kPageMode) {
    HRESULT hr = resourcesCanvas_ ? Write(u"</Canvas>") : S_OK;
    return SUCCEEDED(hr) ? Write(u"</Canvas>") : hr;
  }
  return WriteTag(u"</", local, u">");
}

HRESULT FixedPageSaxHandler::ProcessRemoteDictionary(const std::u16string& source) {
  if (!page_) return E_UNEXPECTED;
  // The value is the part's name as the mark-up gave it, before any
  // escaping for output, seen from the page's own folder.
  std::u16string name;
  HRESULT hr = ResolveRelativeUri(baseFolder_.empty() ? u"/" : baseFolder_, source, &name);
  if (FAILED(hr)) return hr;
  if (hr == S_FALSE) name = TrimLeadingWhitespace(source);
  ComPtr<IUnknown> part;
  hr = page_->GetPagePart(name.c_str(), part.ReleaseAndGetAddressOf());
  if (FAILED(hr) || !part) return FAILED(hr) ? hr : E_FAIL;
  ComPtr<IPartBase> base;
  hr = part.As(&base);
  if (FAILED(hr)) return hr;
  ComPtr<IPrintReadStream> stream;
  hr = base->GetStream(stream.ReleaseAndGetAddressOf());
  if (FAILED(hr)) return hr;
  auto handler = ComPtr<FixedPageSaxHandler>::Adopt(
      new (std::nothrow) FixedPageSaxHandler(writer_, page_, nullptr, nullptr, nullptr, kDictionaryMode));
  if (!handler) return E_OUTOFMEMORY;
  size_t slash = name.find_last_of(u'/');
  handler->SetBaseFolder(slash == std::u16string::npos ? u"/" : name.substr(0, slash + 1));
  TRACE_VERBOSE(kTraceMarkup, "copying remote dictionary %s", Narrow(name).c_str());
  return ParseWithHandler(stream.Get(), handler.Get());
}

namespace {

const FixedPageSaxHandler::Attribute* Find(const std::vector<FixedPageSaxHandler::Attribute>& attributes,
                                           std::u16string_view qName) {
  for (const auto& a : attributes)
    if (a.qName == qName) return &a;
  return nullptr;
}

}  // namespace
