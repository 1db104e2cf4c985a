// The index of the root's named children.
#include "print_schema_dom.h"

#include "schema_text.h"

#include <keyword_table.h>

#include <string>

using schema_text::NameText;
using schema_text::View;

namespace {

// XML text holds no U+0000, nor does a terminated argument, so the
// separators keep every key apart.
std::u16string KeyOf(std::u16string_view localName, std::u16string_view uri, std::u16string_view name) {
  std::u16string key;
  key.reserve(localName.size() + uri.size() + name.size() + 2);
  key.append(localName).push_back(u'\0');
  key.append(uri).push_back(u'\0');
  key.append(name);
  return key;
}

std::u16string NodeString(IXMLDOMNode* node, HRESULT (STDMETHODCALLTYPE IXMLDOMNode::*get)(BSTR*)) {
  ComBstr text;
  if ((node->*get)(text.ReleaseAndGetAddressOf()) != S_OK || !text.Get()) return {};
  return std::u16string(text.Get(), SysStringLen(text.Get()));
}

}  // namespace

bool PrintSchemaDom::IsTopElement(IXMLDOMNode* node) {
  ComPtr<IXMLDOMNode> parent;
  DOMNodeType type = NODE_INVALID;
  return node->get_parentNode(parent.ReleaseAndGetAddressOf()) == S_OK && parent &&
         SUCCEEDED(parent->get_nodeType(&type)) && type == NODE_DOCUMENT;
}

void PrintSchemaDom::ForgetRootIndex() {
  rootIndexed_ = false;
  rootHasUnboundNames_ = false;
  rootChildren_.clear();
}

void PrintSchemaDom::IndexRootChild(IXMLDOMElement* element, std::u16string_view localName,
                                    const std::u16string& nameText) {
  ComBstr uri;
  const HRESULT hr = GetPrefixUri(element, nameText.c_str(), uri.ReleaseAndGetAddressOf());
  if (hr != S_OK) {
    if (SUCCEEDED(hr)) rootHasUnboundNames_ = true;
    // A child the index cannot place would be missed: searched without it.
    if (FAILED(hr)) ForgetRootIndex();
    return;
  }
  const std::u16string_view name = std::u16string_view(nameText).substr(nameText.find(u':') + 1);
  std::u16string key = KeyOf(localName, View(uri.Get()), name);
  auto it = rootChildren_.find(key);
  // Not operator[]: it takes std::piecewise_construct by reference, and a
  // build that does not inline it then exports that object from the plug-in.
  if (it == rootChildren_.end())
    it = rootChildren_.emplace(std::move(key), std::vector<ComPtr<IXMLDOMElement>>()).first;
  it->second.emplace_back(element);
}

HRESULT PrintSchemaDom::IndexRoot() {
  ForgetRootIndex();
  rootIndexed_ = true;
  ComPtr<IXMLDOMNode> child;
  HRESULT hr = root_->get_firstChild(child.ReleaseAndGetAddressOf());
  while (hr == S_OK && child && rootIndexed_) {
    DOMNodeType type = NODE_INVALID;
    ComPtr<IXMLDOMElement> element;
    std::u16string name;
    if (SUCCEEDED(child->get_nodeType(&type)) && type == NODE_ELEMENT &&
        NodeString(child.Get(), &IXMLDOMNode::get_namespaceURI) == PrintSchemaFrameworkNamespace &&
        SUCCEEDED(child->QueryInterface(IID_IXMLDOMElement, element.ReleaseAndGetVoidAddress())) &&
        NameText(element.Get(), &name))
      IndexRootChild(element.Get(), NodeString(child.Get(), &IXMLDOMNode::get_baseName), name);
    ComPtr<IXMLDOMNode> next;
    hr = child->get_nextSibling(next.ReleaseAndGetAddressOf());
    child = std::move(next);
  }
  if (FAILED(hr) || !rootIndexed_) {
    ForgetRootIndex();
    return FAILED(hr) ? hr : E_FAIL;
  }
  return S_OK;
}

HRESULT PrintSchemaDom::FindRootChild(LPCWSTR localName, LPCWSTR nameUri, LPCWSTR nameLocal, IXMLDOMElement** found) {
  if (!rootIndexed_ && FAILED(IndexRoot())) return SearchNamedChild(root_.Get(), localName, nameUri, nameLocal, found);
  auto it = rootChildren_.find(KeyOf(View(localName), View(nameUri), View(nameLocal)));
  if (it == rootChildren_.end() || it->second.empty()) return S_FALSE;
  IXMLDOMElement* first = it->second.front().Get();
  // Changed behind this object's back: what the index says of it no
  // longer holds, nor perhaps of the rest.
  ComPtr<IXMLDOMNode> parent;
  if (first->get_parentNode(parent.ReleaseAndGetAddressOf()) != S_OK || !parent || !IsTopElement(parent.Get()) ||
      !HasName(first, nameUri, nameLocal)) {
    ForgetRootIndex();
    return SearchNamedChild(root_.Get(), localName, nameUri, nameLocal, found);
  }
  first->AddRef();
  *found = first;
  return S_OK;
}

void PrintSchemaDom::IndexAppendedRootChild(IXMLDOMElement* element, LPCWSTR localName, BSTR nameText) {
  if (!rootIndexed_) return;
  IndexRootChild(element, View(localName), std::u16string(View(nameText)));
}

void PrintSchemaDom::ForgetChild(IXMLDOMNode* parent, IXMLDOMNode* element) {
  if (!rootIndexed_) return;
  if (parent != root_.Get()) {
    if (IsTopElement(parent)) ForgetRootIndex();
    return;
  }
  for (auto& [key, elements] : rootChildren_) {
    for (auto it = elements.begin(); it != elements.end(); ++it) {
      if (static_cast<IXMLDOMNode*>(it->Get()) != element) continue;
      elements.erase(it);
      return;
    }
  }
  // Perhaps indexed through another wrapper of the same node.
  ForgetRootIndex();
}
