#include "namespace_table.h"

#include "markup_text.h"

#include <algorithm>

namespace {

std::u16string Text(const WCHAR* p, int n) { return p && n > 0 ? std::u16string(p, static_cast<size_t>(n)) : u""; }

int KindOfUri(const std::u16string& uri) {
  if (uri == kXpsNamespace) return kKindXps;
  if (uri == kKeyNamespace) return kKindKey;
  if (uri == kCompatibilityNamespace) return kKindCompatibility;
  return kKindOther;
}

std::u16string PrefixOfEntry(const std::u16string& entry) {
  size_t colon = entry.find(u':');
  return colon == std::u16string::npos ? entry : entry.substr(0, colon);
}

void Release(std::unordered_map<std::u16string, int>* counts, const std::u16string& key) {
  auto it = counts->find(key);
  if (it != counts->end() && --it->second <= 0) counts->erase(it);
}

}  // namespace

bool IsUnderstoodNamespace(const std::u16string& uri) { return KindOfUri(uri) != kKindOther; }

void SplitQName(const std::u16string& qName, std::u16string* prefix, std::u16string* localName) {
  size_t colon = qName.find(u':');
  if (colon == std::u16string::npos) {
    prefix->clear();
    *localName = qName;
  } else {
    prefix->assign(qName, 0, colon);
    localName->assign(qName, colon + 1);
  }
}

void NamespaceTable::Declare(const std::u16string& prefix, const std::u16string& uri, Frame* frame) {
  declarations_[prefix].push_back(uri);
  frame->prefixes.push_back(prefix);
  int kind = KindOfUri(uri);
  if (kind == kKindXps) ++declaredXps_;
  if (kind == kKindKey) ++declaredKey_;
}

HRESULT NamespaceTable::EnterElement(ISAXAttributes* attributes) {
  frames_.emplace_back();
  Frame& frame = frames_.back();
  int n = 0;
  if (attributes && FAILED(attributes->getLength(&n))) return E_FAIL;
  std::vector<std::pair<std::u16string, std::u16string>> prefixed;
  for (int i = 0; i < n; ++i) {
    ++operations_;
    const WCHAR *q = nullptr, *v = nullptr;
    int nq = 0, nv = 0;
    if (FAILED(attributes->getQName(i, &q, &nq)) || FAILED(attributes->getValue(i, &v, &nv))) return E_FAIL;
    std::u16string qName = Text(q, nq), value = Text(v, nv);
    if (qName == u"xmlns") {
      Declare(u"", value, &frame);
    } else if (qName.starts_with(u"xmlns:")) {
      Declare(qName.substr(6), value, &frame);
    } else if (qName.find(u':') != std::u16string::npos) {
      prefixed.emplace_back(std::move(qName), std::move(value));
    }
  }
  // Compatibility attributes are known by their prefix, which the element
  // itself may declare; the Ignorable list comes first because the other
  // lists may only name what it lists.
  std::vector<std::pair<std::u16string, std::u16string>> compat;
  std::vector<std::u16string> ignorablePrefixes;
  for (auto& [qName, value] : prefixed) {
    std::u16string prefix, local;
    SplitQName(qName, &prefix, &local);
    if (KindOf(prefix) != kKindCompatibility) continue;
    if (local == u"Ignorable")
      for (std::u16string& item : SplitOnWhitespace(value))
        if (!item.empty()) ignorablePrefixes.push_back(std::move(item));
    compat.emplace_back(std::move(local), std::move(value));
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
  for (std::u16string& item : SplitOnWhitespace(value)) {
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
    int kind = KindOfUri(it->second.back());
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

const std::u16string* NamespaceTable::UriOf(const std::u16string& prefix) const {
  auto it = declarations_.find(prefix);
  return it == declarations_.end() || it->second.empty() ? nullptr : &it->second.back();
}

int NamespaceTable::KindOf(const std::u16string& prefix) const {
  const std::u16string* uri = UriOf(prefix);
  if (!uri) return kKindOther;
  int kind = KindOfUri(*uri);
  if (kind == kKindOther && ignorable_.count(*uri)) return kKindIgnorable;
  return kind;
}

bool NamespaceTable::AnyDeclarationOfKind(int kind) const {
  if (kind == kKindXps) return declaredXps_ > 0;
  if (kind == kKindKey) return declaredKey_ > 0;
  return false;
}

bool NamespaceTable::ProcessesContentOf(const std::u16string& prefix, const std::u16string& localName) const {
  return processContent_.count(prefix + u":*") || processContent_.count(prefix + u":" + localName);
}
