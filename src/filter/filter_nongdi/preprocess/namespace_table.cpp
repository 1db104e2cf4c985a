#include "namespace_table.h"

#include "markup_text.h"

#include <algorithm>

namespace {

std::u16string_view Text(const WCHAR* p, int n) {
  return p && n > 0 ? std::u16string_view(p, static_cast<size_t>(n)) : std::u16string_view();
}

int KindOfUri(std::u16string_view uri) {
  // Views compare their lengths first: most URIs differ there.
  if (uri == std::u16string_view(kXpsNamespace)) return kKindXps;
  if (uri == std::u16string_view(kKeyNamespace)) return kKindKey;
  if (uri == std::u16string_view(kCompatibilityNamespace)) return kKindCompatibility;
  return kKindOther;
}

std::u16string PrefixOfEntry(const std::u16string& entry) {
  size_t colon = entry.find(u':');
  return colon == std::u16string::npos ? entry : entry.substr(0, colon);
}

template <class Counts>
void Release(Counts* counts, const std::u16string& key) {
  auto it = counts->find(key);
  if (it != counts->end() && --it->second <= 0) counts->erase(it);
}

}  // namespace

bool IsUnderstoodNamespace(std::u16string_view uri) { return KindOfUri(uri) != kKindOther; }

void NamespaceTable::Declare(std::u16string_view prefix, std::u16string_view uri, Frame* frame) {
  int kind = KindOfUri(uri);
  auto it = declarations_.find(prefix);
  if (it == declarations_.end()) it = declarations_.emplace(std::u16string(prefix), std::vector<Declaration>()).first;
  it->second.push_back(Declaration{std::u16string(uri), kind});
  frame->prefixes.emplace_back(prefix);
  if (kind == kKindXps) ++declaredXps_;
  if (kind == kKindKey) ++declaredKey_;
}

HRESULT NamespaceTable::EnterElement(ISAXAttributes* attributes) {
  frames_.emplace_back();
  Frame& frame = frames_.back();
  int n = 0;
  if (attributes && FAILED(attributes->getLength(&n))) return E_FAIL;
  prefixed_.clear();
  for (int i = 0; i < n; ++i) {
    ++operations_;
    const WCHAR *q = nullptr, *v = nullptr;
    int nq = 0, nv = 0;
    if (FAILED(attributes->getQName(i, &q, &nq)) || FAILED(attributes->getValue(i, &v, &nv))) return E_FAIL;
    std::u16string_view qName = Text(q, nq), value = Text(v, nv);
    if (qName == u"xmlns") {
      Declare(u"", value, &frame);
    } else if (qName.starts_with(u"xmlns:")) {
      Declare(qName.substr(6), value, &frame);
    } else if (qName.find(u':') != std::u16string_view::npos) {
      prefixed_.emplace_back(qName, value);
    }
  }
  return prefixed_.empty() ? S_OK : EnterCompatibility(&frame);
}

HRESULT NamespaceTable::EnterCompatibility(Frame* entered) {
  Frame& frame = *entered;
  // Compatibility attributes are known by their prefix, which the element
  // itself may declare; the Ignorable list comes first because the other
  // lists may only name what it lists.
  std::vector<std::pair<std::u16string, std::u16string>> compat;
  std::vector<std::u16string> ignorablePrefixes;
  for (auto [qName, value] : prefixed_) {
    size_t colon = qName.find(u':');
    if (KindOf(qName.substr(0, colon)) != kKindCompatibility) continue;
    std::u16string local(qName.substr(colon + 1));
    if (local == u"Ignorable")
      for (std::u16string& item : SplitOnWhitespace(std::u16string(value)))
        if (!item.empty()) ignorablePrefixes.push_back(std::move(item));
    compat.emplace_back(std::move(local), std::u16string(value));
  }
  HRESULT hr = S_OK;
  for (const std::u16string& prefix : ignorablePrefixes) {
    ++operations_;
    const std::u16string* uri = UriOf(prefix);
    if (!uri) {
      hr = E_FAIL;
      continue;
    }
    if (IsUnderstoodNamespace(*uri)) continue;
    ++ignorable_[*uri];
    frame.ignorableUris.push_back(*uri);
  }
  for (const auto& [local, value] : compat) {
    if (local == u"Ignorable") continue;
    if (FAILED(AddCompatibilityEntries(local, value, ignorablePrefixes, &frame))) hr = E_FAIL;
  }
  return hr;
}

HRESULT NamespaceTable::AddCompatibilityEntries(const std::u16string& local, const std::u16string& value,
                                                const std::vector<std::u16string>& ignorablePrefixes, Frame* frame) {
  bool mustUnderstand = local == u"MustUnderstand";
  bool processContent = local == u"ProcessContent";
  if (!mustUnderstand && !processContent && local != u"PreserveAttributes" && local != u"PreserveElements")
    return E_FAIL;
  HRESULT hr = S_OK;
  for (std::u16string& item : SplitOnWhitespace(std::u16string(value))) {
    if (item.empty()) continue;
    ++operations_;
    if (mustUnderstand) {
      const std::u16string* uri = UriOf(item);
      if (!uri || !IsUnderstoodNamespace(*uri)) hr = E_FAIL;
      continue;
    }
    std::u16string prefix = PrefixOfEntry(item);
    const std::u16string* uri = UriOf(prefix);
    bool listed = std::find(ignorablePrefixes.begin(), ignorablePrefixes.end(), prefix) != ignorablePrefixes.end();
    if (!listed || !uri || IsUnderstoodNamespace(*uri)) hr = E_FAIL;
    if (processContent) {
      ++processContent_[item];
      frame->processContents.push_back(std::move(item));
    }
  }
  return hr;
}

void NamespaceTable::LeaveElement() {
  if (frames_.empty()) return;
  Frame& frame = frames_.back();
  for (const std::u16string& prefix : frame.prefixes) {
    ++operations_;
    auto it = declarations_.find(prefix);
    if (it == declarations_.end() || it->second.empty()) continue;
    int kind = it->second.back().kind;
    if (kind == kKindXps) --declaredXps_;
    if (kind == kKindKey) --declaredKey_;
    it->second.pop_back();
    if (it->second.empty()) declarations_.erase(it);
  }
  for (const std::u16string& uri : frame.ignorableUris) {
    ++operations_;
    Release(&ignorable_, uri);
  }
  for (const std::u16string& entry : frame.processContents) {
    ++operations_;
    Release(&processContent_, entry);
  }
  frames_.pop_back();
}

const std::u16string* NamespaceTable::UriOf(std::u16string_view prefix) const {
  auto it = declarations_.find(prefix);
  return it == declarations_.end() || it->second.empty() ? nullptr : &it->second.back().uri;
}

int NamespaceTable::KindOf(std::u16string_view prefix) const {
  auto it = declarations_.find(prefix);
  if (it == declarations_.end() || it->second.empty()) return kKindOther;
  const Declaration& d = it->second.back();
  if (d.kind == kKindOther && ignorable_.count(d.uri)) return kKindIgnorable;
  return d.kind;
}

bool NamespaceTable::AnyDeclarationOfKind(int kind) const {
  if (kind == kKindXps) return declaredXps_ > 0;
  if (kind == kKindKey) return declaredKey_ > 0;
  return false;
}

bool NamespaceTable::ProcessesContentOf(const std::u16string& prefix, const std::u16string& localName) const {
  return processContent_.count(prefix + u":*") || processContent_.count(prefix + u":" + localName);
}
