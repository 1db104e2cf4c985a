// The namespace manager (MXNamespaceManager60): a stack of contexts, each a
// list of prefix bindings; lookups see the innermost binding of a prefix.
#include "xml/xml_dom.h"

#include "strings/unicode.h"

#include <win/xml.h>

#include <algorithm>
#include <cstring>

namespace winplat::xml {
namespace {

using Binding = std::pair<std::u16string, std::u16string>;
using Context = std::vector<Binding>;

const std::u16string kXmlPrefix = u"xml";

// On entry `length` is the buffer's size including the terminator; on return it is the text's
// length without it. A null buffer only asks for the length. For "abc" a size of 3 is too small,
// as 4 are needed: the call fails and sets `length` to 3.
HRESULT CopyOut(const std::u16string& text, WCHAR* buffer, int* length) {
  if (!length) return E_POINTER;
  if (!buffer) {
    *length = static_cast<int>(text.size());
    return S_OK;
  }
  if (*length < 0 || static_cast<size_t>(*length) < text.size() + 1) {
    *length = static_cast<int>(text.size());
    return E_XML_BUFFERTOOSMALL;
  }
  std::copy(text.begin(), text.end(), buffer);
  buffer[text.size()] = 0;
  *length = static_cast<int>(text.size());
  return S_OK;
}

class NamespaceManager final : public RefCounted<IMXNamespaceManager> {
 public:
  // There is at least one context at all times, since declarePrefix writes to the last one. reset
  // puts one back and popContext refuses to remove it.
  NamespaceManager() { contexts_.emplace_back(); }

  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override { return AnswerQuery<IMXNamespaceManager>(riid, ppv); }

  STDMETHODIMP putAllowOverride(VARIANT_BOOL allow) override {
    allowOverride_ = allow != VARIANT_FALSE;
    return S_OK;
  }
  STDMETHODIMP getAllowOverride(VARIANT_BOOL* allow) override {
    if (!allow) return E_POINTER;
    *allow = allowOverride_ ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  STDMETHODIMP reset() override {
    // Only the bindings go; the override setting stays as the caller left it.
    contexts_.assign(1, Context{});
    return S_OK;
  }
  STDMETHODIMP pushContext() override {
    contexts_.emplace_back();
    return S_OK;
  }
  STDMETHODIMP pushNodeContext(IXMLDOMNode* node, VARIANT_BOOL deep) override {
    NodeRef ref;
    TreePtr tree;
    if (!node || !UnwrapNode(node, &ref, &tree)) return E_INVALIDARG;
    Context context;
    for (auto& [prefix, uri] : DeclarationsInScope(ref.node, deep != VARIANT_FALSE)) {
      std::u16string p = detail::Utf8ToUtf16(prefix);
      // The first binding of a prefix wins, so the result relies on declarations nearer the node
      // being listed before those further out.
      bool shadowed = std::any_of(context.begin(), context.end(), [&](const Binding& b) { return b.first == p; });
      if (!shadowed) context.emplace_back(p, detail::Utf8ToUtf16(uri));
    }
    contexts_.push_back(std::move(context));
    return S_OK;
  }
  STDMETHODIMP popContext() override {
    if (contexts_.size() <= 1) return E_FAIL;
    contexts_.pop_back();
    return S_OK;
  }

  STDMETHODIMP declarePrefix(const WCHAR* prefix, const WCHAR* uri) override {
    std::u16string p(ViewOf(prefix));
    std::u16string u(ViewOf(uri));
    if (!uri) return E_INVALIDARG;
    if (p == u"xml" || p == u"xmlns") return E_INVALIDARG;
    // The empty prefix is the default namespace and may be bound to an empty URI, which switches
    // it off. A named prefix must be a valid name and have a URI.
    if (!p.empty() && (!IsNcName(detail::Utf16ToUtf8(p)) || u.empty())) return E_INVALIDARG;
    Context& local = contexts_.back();
    // Only the innermost context is searched. A binding of the same prefix further out is
    // shadowed, not changed, and shows again after popContext.
    for (Binding& b : local) {
      if (b.first != p) continue;
      if (!allowOverride_) return E_FAIL;
      b.second = u;
      // S_FALSE tells the caller that an existing binding was replaced, S_OK that a new one was
      // added.
      return S_FALSE;
    }
    local.emplace_back(p, u);
    return S_OK;
  }

  STDMETHODIMP getDeclaredPrefix(LONG index, WCHAR* prefix, int* length) override {
    if (!length) return E_POINTER;
    // The list is built afresh for each call, so an index holds only until the contexts change.
    // Running past the end gives E_FAIL, which ends a caller's loop.
    std::vector<Binding> visible = Visible();
    if (index < 0 || static_cast<size_t>(index) >= visible.size()) return E_FAIL;
    return CopyOut(visible[index].first, prefix, length);
  }

  STDMETHODIMP getPrefix(const WCHAR* uri, LONG index, WCHAR* prefix, int* length) override {
    if (!length) return E_POINTER;
    std::u16string u(ViewOf(uri));
    if (u.empty()) return E_INVALIDARG;
    LONG seen = 0;
    for (const Binding& b : Visible()) {
      if (b.second != u) continue;
      // The index counts only prefixes bound to this URI. With a and c bound to one URI and b to
      // another, index 1 finds c.
      if (seen++ == index) return CopyOut(b.first, prefix, length);
    }
    return E_FAIL;
  }

  STDMETHODIMP getURI(const WCHAR* prefix, IXMLDOMNode* contextNode, WCHAR* uri, int* length) override {
    if (!length) return E_POINTER;
    std::u16string p(ViewOf(prefix));
    std::vector<Binding> scope;
    // With a node, only the declarations in scope there count and the manager's own contexts are
    // ignored. The xml prefix is added by hand because documents need not declare it.
    if (contextNode) {
      NodeRef ref;
      TreePtr tree;
      if (!UnwrapNode(contextNode, &ref, &tree)) return E_INVALIDARG;
      for (auto& [bp, bu] : DeclarationsInScope(ref.node, true))
        scope.emplace_back(detail::Utf8ToUtf16(bp), detail::Utf8ToUtf16(bu));
      scope.emplace_back(kXmlPrefix, detail::Utf8ToUtf16(kXmlUri));
    } else {
      scope = Visible(true);
    }
    for (const Binding& b : scope) {
      if (b.first != p) continue;
      // The search stops here instead of going on, so that an outer default namespace does not
      // show through the inner one that switched it off.
      if (b.second.empty()) break;  // an undeclared default namespace
      return CopyOut(b.second, uri, length);
    }
    // Not found is S_FALSE with an empty string, written only if the buffer has room for the
    // terminator.
    if (uri && *length > 0) uri[0] = 0;
    *length = 0;
    return S_FALSE;
  }

 private:
  // Every binding in force, innermost first, each prefix once; the default
  // namespace set back to none is left out unless asked for.
  std::vector<Binding> Visible(bool keepUndeclared = false) const {
    std::vector<Binding> out;
    auto seen = [&](const std::u16string& p) {
      return std::any_of(out.begin(), out.end(), [&](const Binding& b) { return b.first == p; });
    };
    for (auto context = contexts_.rbegin(); context != contexts_.rend(); ++context) {
      for (const Binding& b : *context) {
        if (!seen(b.first)) out.push_back(b);
      }
    }
    // Undeclared defaults are dropped only after the walk. Skipped earlier, an inner empty default
    // would not count as seen, and the outer one it cancels would be listed.
    if (!keepUndeclared) {
      out.erase(std::remove_if(out.begin(), out.end(), [](const Binding& b) { return b.second.empty(); }), out.end());
    }
    out.emplace_back(kXmlPrefix, detail::Utf8ToUtf16(kXmlUri));
    return out;
  }

  std::vector<Context> contexts_;
  bool allowOverride_ = true;
};

// The initialiser runs as the library loads, which makes the class known before a caller can ask
// for it.
const bool g_registered = [] {
  winplat::RegisterInprocClass(CLSID_MXNamespaceManager60, detail::CreateInstanceOf<NamespaceManager>);
  return true;
}();

}  // namespace
}  // namespace winplat::xml
