// Claiming a prefix for a namespace: the namespace that held the prefix
// moves to a generated one, and the namespace's other prefixes give way.
// Names live in element and attribute names and in QName values, so every
// one of those that uses a moved prefix is rewritten.
#include "print_schema_dom.h"

#include "schema_text.h"

#include <keyword_table.h>

#include <win/errors.h>

#include <string>
#include <vector>

using schema_text::Arg;
using schema_text::View;

namespace {

std::u16string NodeText(IXMLDOMNode* node, HRESULT (IXMLDOMNode::*get)(BSTR*)) {
  ComBstr text;
  if (FAILED((node->*get)(text.ReleaseAndGetAddressOf())) || !text.Get()) return {};
  return std::u16string(text.Get(), text.Length());
}

std::u16string PrefixOf(std::u16string_view qname) {
  size_t colon = qname.find(u':');
  return std::u16string(colon == std::u16string_view::npos ? std::u16string_view() : qname.substr(0, colon));
}

std::u16string LocalOf(std::u16string_view qname) {
  size_t colon = qname.find(u':');
  return std::u16string(colon == std::u16string_view::npos ? qname : qname.substr(colon + 1));
}

std::u16string Qualified(const std::u16string& prefix, const std::u16string& local) {
  return prefix.empty() ? local : prefix + u":" + local;
}

bool IsDeclaration(const std::u16string& name) { return name == u"xmlns" || name.starts_with(u"xmlns:"); }

// Every element of the document in document order, the root first.
HRESULT CollectElements(IXMLDOMElement* root, std::vector<ComPtr<IXMLDOMElement>>* out) {
  std::vector<ComPtr<IXMLDOMNode>> pending{ComPtr<IXMLDOMNode>(root)};
  while (!pending.empty()) {
    ComPtr<IXMLDOMNode> node = std::move(pending.back());
    pending.pop_back();
    ComPtr<IXMLDOMElement> element;
    if (FAILED(node->QueryInterface(IID_IXMLDOMElement, element.ReleaseAndGetVoidAddress()))) continue;
    out->push_back(element);
    std::vector<ComPtr<IXMLDOMNode>> children;
    ComPtr<IXMLDOMNode> child;
    HRESULT hr = node->get_firstChild(child.ReleaseAndGetAddressOf());
    while (hr == S_OK && child) {
      DOMNodeType type = NODE_INVALID;
      if (SUCCEEDED(child->get_nodeType(&type)) && type == NODE_ELEMENT) children.push_back(child);
      ComPtr<IXMLDOMNode> next;
      hr = child->get_nextSibling(next.ReleaseAndGetAddressOf());
      child = std::move(next);
    }
    if (FAILED(hr)) return hr;
    for (auto it = children.rbegin(); it != children.rend(); ++it) pending.push_back(std::move(*it));
  }
  return S_OK;
}

struct AttributeText {
  std::u16string name;
  std::u16string uri;
  std::u16string value;
};

// Calls visit(attribute) for each of the element's attributes in order
// until it answers true: S_OK then, S_FALSE when none did.
template <class Visit>
HRESULT VisitAttributes(IXMLDOMElement* element, Visit visit) {
  ComPtr<IXMLDOMNamedNodeMap> map;
  HRESULT hr = element->get_attributes(map.ReleaseAndGetAddressOf());
  if (FAILED(hr) || !map) return FAILED(hr) ? hr : S_FALSE;
  LONG count = 0;
  hr = map->get_length(&count);
  for (LONG i = 0; SUCCEEDED(hr) && i < count; ++i) {
    ComPtr<IXMLDOMNode> attribute;
    hr = map->get_item(i, attribute.ReleaseAndGetAddressOf());
    if (FAILED(hr) || !attribute) break;
    if (visit(attribute.Get())) return S_OK;
  }
  return FAILED(hr) ? hr : S_FALSE;
}

HRESULT AttributesOf(IXMLDOMElement* element, std::vector<AttributeText>* out) {
  HRESULT hr = VisitAttributes(element, [out](IXMLDOMNode* attribute) {
    out->push_back({NodeText(attribute, &IXMLDOMNode::get_nodeName),
                    NodeText(attribute, &IXMLDOMNode::get_namespaceURI), NodeText(attribute, &IXMLDOMNode::get_text)});
    return false;
  });
  return FAILED(hr) ? hr : S_OK;
}

// Whether the element declares a namespace; S_FALSE when it does not.
// Only the names are read: a whole ticket is asked this when attached.
HRESULT DeclaresNamespace(IXMLDOMElement* element) {
  return VisitAttributes(
      element, [](IXMLDOMNode* attribute) { return IsDeclaration(NodeText(attribute, &IXMLDOMNode::get_nodeName)); });
}

HRESULT SetPlainAttribute(IXMLDOMElement* element, const std::u16string& name, const std::u16string& value) {
  Arg n(name), v(value);
  if (!n.ok() || !v.ok()) return E_OUTOFMEMORY;
  VARIANT text;
  VariantInit(&text);
  text.vt = VT_BSTR;
  text.bstrVal = v.Get();
  return element->setAttribute(n.Get(), text);
}

HRESULT RemoveAttribute(IXMLDOMElement* element, const std::u16string& name) {
  Arg n(name);
  if (!n.ok()) return E_OUTOFMEMORY;
  HRESULT hr = element->removeAttribute(n.Get());
  return FAILED(hr) ? hr : S_OK;
}

}  // namespace

// The QName text with the new prefix, when its prefix is the moved one and
// stands for the moved namespace at the element; false when it names
// something else.
bool PrintSchemaDom::RenamedQName(IXMLDOMElement* element, const std::u16string& text, const PrefixMove& move,
                                  std::u16string* renamed) {
  if (PrefixOf(text) != move.from) return false;
  std::u16string bound;
  if (UriOfPrefix(element, move.from, &bound) != S_OK || bound != move.uri) return false;
  *renamed = Qualified(move.to, LocalOf(text));
  return true;
}

HRESULT PrintSchemaDom::RenameQNameValues(IXMLDOMElement* element, const PrefixMove& move) {
  std::vector<AttributeText> attributes;
  HRESULT hr = AttributesOf(element, &attributes);
  if (FAILED(hr)) return hr;
  const std::u16string xsi = XmlSchemaInstanceNamespace;
  bool qnameValue = false;
  for (const AttributeText& a : attributes) {
    if (IsDeclaration(a.name)) continue;
    const bool typeAttribute = a.uri == xsi && LocalOf(a.name) == u"type";
    if (typeAttribute) {
      ComBstr typeUri, typeLocal;
      qnameValue = ResolveQNameText(element, a.name.c_str(), typeUri.ReleaseAndGetAddressOf(),
                                    typeLocal.ReleaseAndGetAddressOf()) == S_OK &&
                   schema_text::Same(typeUri.Get(), XmlSchemaNamespace) && schema_text::Same(typeLocal.Get(), u"QName");
    }
    if (!typeAttribute && !(a.uri.empty() && (a.name == u"name" || a.name == u"constrained"))) continue;
    std::u16string renamed;
    if (RenamedQName(element, a.value, move, &renamed) && FAILED(hr = SetPlainAttribute(element, a.name, renamed)))
      return hr;
  }
  if (!qnameValue || !schema_text::IsFrameworkElement(element, u"Value")) return S_OK;
  std::u16string renamed;
  if (!RenamedQName(element, NodeText(element, &IXMLDOMNode::get_text), move, &renamed)) return S_OK;
  Arg text(renamed);
  return text.ok() ? element->put_text(text.Get()) : E_OUTOFMEMORY;
}

HRESULT PrintSchemaDom::RenameAttributes(IXMLDOMElement* element, const PrefixMove& move) {
  std::vector<AttributeText> attributes;
  HRESULT hr = AttributesOf(element, &attributes);
  for (const AttributeText& a : attributes) {
    if (FAILED(hr)) break;
    if (IsDeclaration(a.name) || a.uri != move.uri || PrefixOf(a.name) != move.from || move.from.empty()) continue;
    hr = RemoveAttribute(element, a.name);
    if (SUCCEEDED(hr))
      hr = SetAttribute(element, Qualified(move.to, LocalOf(a.name)).c_str(), move.uri.c_str(), a.value.c_str());
  }
  return hr;
}

// A new element of the new name takes the old one's attributes and
// children and its place.
HRESULT PrintSchemaDom::RenameElement(IXMLDOMElement* element, const PrefixMove& move) {
  const std::u16string name = NodeText(element, &IXMLDOMNode::get_nodeName);
  if (NodeText(element, &IXMLDOMNode::get_namespaceURI) != move.uri || PrefixOf(name) != move.from) return S_OK;
  Arg qualified(Qualified(move.to, LocalOf(name))), uri(move.uri);
  if (!qualified.ok() || !uri.ok()) return E_OUTOFMEMORY;
  VARIANT kind;
  VariantInit(&kind);
  kind.vt = VT_I4;
  kind.lVal = NODE_ELEMENT;
  ComPtr<IXMLDOMNode> node;
  HRESULT hr = document_->createNode(kind, qualified.Get(), uri.Get(), node.ReleaseAndGetAddressOf());
  ComPtr<IXMLDOMElement> renamed;
  if (SUCCEEDED(hr)) hr = node->QueryInterface(IID_IXMLDOMElement, renamed.ReleaseAndGetVoidAddress());
  std::vector<AttributeText> attributes;
  if (SUCCEEDED(hr)) hr = AttributesOf(element, &attributes);
  for (const AttributeText& a : attributes) {
    if (FAILED(hr)) break;
    hr = IsDeclaration(a.name) ? SetPlainAttribute(renamed.Get(), a.name, a.value)
                               : SetAttribute(renamed.Get(), a.name.c_str(), a.uri.c_str(), a.value.c_str());
  }
  for (;;) {
    if (FAILED(hr)) return hr;
    ComPtr<IXMLDOMNode> child, moved;
    if (element->get_firstChild(child.ReleaseAndGetAddressOf()) != S_OK || !child) break;
    hr = renamed->appendChild(child.Get(), moved.ReleaseAndGetAddressOf());
  }
  ComPtr<IXMLDOMNode> parent, replaced;
  hr = element->get_parentNode(parent.ReleaseAndGetAddressOf());
  if (FAILED(hr) || !parent) return FAILED(hr) ? hr : E_UNEXPECTED;
  if (element != root_.Get()) {
    hr = parent->replaceChild(renamed.Get(), element, replaced.ReleaseAndGetAddressOf());
    return FAILED(hr) ? hr : S_OK;
  }
  // A document holds one element: the old root goes before the new comes.
  ComPtr<IXMLDOMNode> added;
  hr = document_->removeChild(element, replaced.ReleaseAndGetAddressOf());
  if (SUCCEEDED(hr)) hr = document_->appendChild(renamed.Get(), added.ReleaseAndGetAddressOf());
  if (SUCCEEDED(hr)) root_ = renamed;
  return FAILED(hr) ? hr : S_OK;
}

HRESULT PrintSchemaDom::MovePrefix(const PrefixMove& move) {
  std::vector<ComPtr<IXMLDOMElement>> elements;
  HRESULT hr = CollectElements(root_.Get(), &elements);
  for (size_t i = 0; SUCCEEDED(hr) && i < elements.size(); ++i) {
    hr = RenameQNameValues(elements[i].Get(), move);
    if (SUCCEEDED(hr)) hr = RenameAttributes(elements[i].Get(), move);
  }
  // Innermost first, so that each element is renamed with its final
  // children.
  for (size_t i = elements.size(); SUCCEEDED(hr) && i-- > 0;) hr = RenameElement(elements[i].Get(), move);
  if (FAILED(hr)) return hr;
  return RemoveAttribute(root_.Get(), move.from.empty() ? std::u16string(u"xmlns") : u"xmlns:" + move.from);
}

HRESULT PrintSchemaDom::FindDeclarationsBelowRoot() {
  std::vector<ComPtr<IXMLDOMElement>> elements;
  HRESULT hr = CollectElements(root_.Get(), &elements);
  for (size_t i = 1; SUCCEEDED(hr) && i < elements.size(); ++i) {
    hr = DeclaresNamespace(elements[i].Get());
    if (hr == S_OK) return S_OK;
  }
  return FAILED(hr) ? hr : S_FALSE;
}

bool PrintSchemaDom::OnlyRootDeclaresIn(std::u16string_view text) {
  // A declaration's attribute name is written out as it is (no character
  // reference can spell a name), so once past the root's start tag, text
  // without "xmlns" declares nothing. A document type may define entities
  // that do: the document is walked then.
  size_t at = 0;
  for (;;) {
    while (at < text.size() &&
           (text[at] == u' ' || text[at] == u'\t' || text[at] == u'\r' || text[at] == u'\n' || text[at] == u'\uFEFF'))
      ++at;
    std::u16string_view rest = text.substr(at);
    if (rest.starts_with(u"<?") || rest.starts_with(u"<!--")) {
      const std::u16string_view end = rest[1] == u'?' ? u"?>" : u"-->";
      size_t close = rest.find(end, 2);
      if (close == std::u16string_view::npos) return false;
      at += close + end.size();
      continue;
    }
    if (!rest.starts_with(u"<") || rest.starts_with(u"<!")) return false;
    break;
  }
  char16_t quote = 0;
  for (++at; at < text.size(); ++at) {
    const char16_t c = text[at];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == u'"' || c == u'\'') {
      quote = c;
    } else if (c == u'>') {
      return text.find(u"xmlns", at) == std::u16string_view::npos;
    }
  }
  return false;
}

HRESULT PrintSchemaDom::ClaimPrefix(LPCWSTR prefix, LPCWSTR uri) {
  if (!prefix || !*prefix || !uri || !*uri || !Attached()) return E_INVALIDARG;
  // Prefixes move while the claim runs: nothing learnt before or during it
  // holds afterwards. Declarations below the root stay as they were, so
  // what held of them still does.
  struct Suspended {
    PrintSchemaDom* dom;
    bool was;
    ~Suspended() {
      // Renamed elements are new elements.
      dom->ForgetRootIndex();
      dom->prefixOfUri_.clear();
      dom->uriOfPrefix_.clear();
      dom->rootDeclaresAll_ = was;
    }
  } suspended{this, rootDeclaresAll_};
  ForgetRootIndex();
  prefixOfUri_.clear();
  uriOfPrefix_.clear();
  rootDeclaresAll_ = false;
  const std::u16string wanted(prefix), target(uri);
  std::u16string holder;
  HRESULT hr = UriOfPrefix(root_.Get(), wanted, &holder);
  if (FAILED(hr)) return hr;
  if (hr == S_OK && holder != target) {
    ComBstr fresh;
    hr = DeclareNamespacePrefix(root_.Get(), holder.c_str(), fresh.ReleaseAndGetAddressOf());
    if (SUCCEEDED(hr)) hr = MovePrefix({wanted, holder, std::u16string(View(fresh.Get()))});
    if (FAILED(hr)) return hr;
    holder.clear();
  }
  if (holder.empty()) {
    hr = SetPlainAttribute(root_.Get(), u"xmlns:" + wanted, target);
    if (SUCCEEDED(hr)) hr = namespaces_->declarePrefix(prefix, uri);
    if (FAILED(hr)) return hr;
  }
  // The root's other prefixes of the namespace, the default one included.
  std::vector<AttributeText> declarations;
  hr = AttributesOf(root_.Get(), &declarations);
  for (const AttributeText& a : declarations) {
    if (FAILED(hr)) break;
    if (!IsDeclaration(a.name) || a.value != target) continue;
    std::u16string other = a.name == u"xmlns" ? std::u16string() : a.name.substr(6);
    if (other != wanted) hr = MovePrefix({other, target, wanted});
  }
  return FAILED(hr) ? hr : S_OK;
}
