// Finding framework elements and reading their typed values.
#include "print_schema_dom.h"

#include "schema_text.h"

#include <keyword_table.h>

#include <win/errors.h>

#include <string>

using schema_text::Arg;
using schema_text::IsFrameworkElement;
using schema_text::NameText;
using schema_text::Same;
using schema_text::View;

namespace {

// Calls visit(element) for each framework child element of that local name,
// in document order, until it answers true; that element is handed out.
template <class Visit>
HRESULT FindChild(IXMLDOMNode* parent, LPCWSTR localName, IXMLDOMElement** found, Visit visit) {
  // Direct children only, never grandchildren. The caller must have nulled *found, since it is
  // written only on a match.
  ComPtr<IXMLDOMNode> child;
  HRESULT hr = parent->get_firstChild(child.ReleaseAndGetAddressOf());
  while (hr == S_OK && child) {
    if (IsFrameworkElement(child.Get(), localName)) {
      ComPtr<IXMLDOMElement> element;
      if (SUCCEEDED(child->QueryInterface(IID_IXMLDOMElement, element.ReleaseAndGetVoidAddress())) &&
          visit(element.Get())) {
        *found = element.Detach();
        return S_OK;
      }
    }
    // The sibling goes into a pointer of its own: passing child itself to the call would release
    // the node that is being asked for its sibling.
    ComPtr<IXMLDOMNode> next;
    hr = child->get_nextSibling(next.ReleaseAndGetAddressOf());
    child = std::move(next);
  }
  // A failed get_firstChild or get_nextSibling ends the loop and lands here too, so S_FALSE means
  // "nothing handed out" and not strictly "no such child".
  return S_FALSE;
}

}  // namespace

// Compares the local part first and resolves the prefix second, so names match by namespace
// however the ticket spells the prefix.
bool PrintSchemaDom::HasName(IXMLDOMElement* element, LPCWSTR nameUri, LPCWSTR nameLocal) {
  // Most siblings differ in their local name already, which needs no
  // namespace lookup.
  std::u16string name;
  // For "psk:PageMediaSize" the colon is at 3 and the local part starts at 4. Without a colon,
  // find gives npos, and npos + 1 wraps to 0, so the whole name is compared.
  if (!NameText(element, &name) || std::u16string_view(name).substr(name.find(u':') + 1) != View(nameLocal))
    return false;
  ComBstr uri;
  return GetPrefixUri(element, name.c_str(), uri.ReleaseAndGetAddressOf()) == S_OK && Same(uri.Get(), nameUri);
}

// The plain walk over parent's children, with no checks of its own: FindNamedChild tests the
// arguments and nulls *found before it comes here.
HRESULT PrintSchemaDom::SearchNamedChild(IXMLDOMNode* parent, LPCWSTR localName, LPCWSTR nameUri, LPCWSTR nameLocal,
                                         IXMLDOMElement** found) {
  return FindChild(parent, localName, found,
                   [&](IXMLDOMElement* element) { return HasName(element, nameUri, nameLocal); });
}

// Bad arguments and an unattached document give S_FALSE, the same answer as a missing child;
// FindChildElement reports E_INVALIDARG for its bad arguments instead.
HRESULT PrintSchemaDom::FindNamedChild(IXMLDOMNode* parent, LPCWSTR localName, LPCWSTR nameUri, LPCWSTR nameLocal,
                                       IXMLDOMElement** found) {
  if (!found) return S_FALSE;
  *found = nullptr;
  if (!parent || !localName || !nameUri || !nameLocal || !Attached()) return S_FALSE;
  // This compares pointers, so only the very pointer kept in root_ takes the root's own lookup;
  // every other parent is walked child by child.
  if (parent == root_.Get()) return FindRootChild(localName, nameUri, nameLocal, found);
  return SearchNamedChild(parent, localName, nameUri, nameLocal, found);
}

HRESULT PrintSchemaDom::FindFeature(IXMLDOMElement* parent, LPCWSTR uri, LPCWSTR name, IXMLDOMElement** found) {
  if (found) *found = nullptr;
  if (!Attached()) return E_INVALIDARG;
  // A null parent means the root, which is why Attached() has to be tested first. A null found,
  // uri or name comes back from here as S_FALSE.
  return FindNamedChild(parent ? parent : root_.Get(), u"Feature", uri, name, found);
}

HRESULT PrintSchemaDom::FindChildElement(IXMLDOMNode* parent, LPCWSTR localName, IXMLDOMElement** found) {
  if (!found) return E_INVALIDARG;
  *found = nullptr;
  if (!parent || !localName) return E_INVALIDARG;
  // The visitor accepts whatever it is shown, so the first framework child of that local name
  // wins, whatever its name attribute says.
  return FindChild(parent, localName, found, [](IXMLDOMElement*) { return true; });
}

// xsiTypeName is the type attribute's name as this document spells it, such as "xsi:type", while
// xsdType is the bare local name of the wanted schema type, such as "integer".
HRESULT PrintSchemaDom::ReadTypedValue(IXMLDOMElement* element, LPCWSTR xsiTypeName, LPCWSTR xsdType,
                                       IXMLDOMElement** value) {
  if (!value) return S_FALSE;
  *value = nullptr;
  if (!element || !xsiTypeName || !xsdType || !Attached()) return S_FALSE;
  // A Value whose type is missing or different is passed over and the search goes on. With xsdType
  // "integer", a Value typed xsd:string followed by one typed xsd:integer yields the second. The
  // prefix is resolved at the candidate itself, so a declaration there counts.
  return FindChild(element, u"Value", value, [&](IXMLDOMElement* candidate) {
    ComBstr uri, local;
    return ResolveQNameText(candidate, xsiTypeName, uri.ReleaseAndGetAddressOf(), local.ReleaseAndGetAddressOf()) ==
               S_OK &&
           Same(uri.Get(), XmlSchemaNamespace) && Same(local.Get(), xsdType);
  });
}

HRESULT PrintSchemaDom::GetValueText(IXMLDOMElement* element, LPCWSTR xsiTypeName, LPCWSTR xsdType, BSTR* text) {
  if (!text) return E_INVALIDARG;
  *text = nullptr;
  ComPtr<IXMLDOMElement> value;
  // Anything but a match becomes S_FALSE, a null element or type name included.
  // GetScoredPropertyValue relies on that to go on to its parameter reference.
  if (ReadTypedValue(element, xsiTypeName, xsdType, value.ReleaseAndGetAddressOf()) != S_OK) return S_FALSE;
  HRESULT hr = value->get_text(text);
  // Other success codes are folded into S_OK, so that S_FALSE from this method only ever means
  // that no Value of the type was found.
  return FAILED(hr) ? hr : S_OK;
}

HRESULT PrintSchemaDom::GetParameterInitValue(LPCWSTR uri, LPCWSTR name, LPCWSTR xsdType, BSTR* text) {
  if (!text) return E_INVALIDARG;
  *text = nullptr;
  if (!uri || !name || !xsdType || !Attached()) return E_INVALIDARG;
  ComPtr<IXMLDOMElement> init;
  // ParameterInit elements are looked for directly under the root, whatever element held the
  // reference to them.
  if (FindNamedChild(root_.Get(), u"ParameterInit", uri, name, init.ReleaseAndGetAddressOf()) != S_OK) return S_FALSE;
  ComBstr typeName;
  HRESULT hr = GetXsiTypeName(init.Get(), typeName.ReleaseAndGetAddressOf());
  if (FAILED(hr)) return hr;
  // A null typeName needs no test here: ReadTypedValue answers it with S_FALSE.
  return GetValueText(init.Get(), typeName.Get(), xsdType, text);
}

// Tries the property's own Value first, then the ParameterInit that its ParameterRef names. A
// missing property, or one with neither a fitting Value nor a reference, is E_INVALIDARG; a
// reference that leads to no value is S_FALSE.
HRESULT PrintSchemaDom::GetScoredPropertyValue(IXMLDOMElement* option, LPCWSTR uri, LPCWSTR name, LPCWSTR xsdType,
                                               BSTR* text) {
  if (!text) return E_INVALIDARG;
  *text = nullptr;
  if (!option || !uri || !name || !xsdType || !Attached()) return E_INVALIDARG;
  ComPtr<IXMLDOMElement> property;
  if (FindNamedChild(option, u"ScoredProperty", uri, name, property.ReleaseAndGetAddressOf()) != S_OK)
    return E_INVALIDARG;
  ComBstr typeName;
  HRESULT hr = GetXsiTypeName(property.Get(), typeName.ReleaseAndGetAddressOf());
  if (FAILED(hr)) return hr;
  hr = GetValueText(property.Get(), typeName.Get(), xsdType, text);
  // Only S_FALSE goes on to the parameter; a text that was read and a real failure both end here.
  // A Value of another type counts as none, so a property asked for "integer" that holds just an
  // xsd:string also gets this far.
  if (hr != S_FALSE) return hr;
  // A scored property without a value of its own takes a parameter's.
  ComPtr<IXMLDOMElement> reference;
  if (FindChildElement(property.Get(), u"ParameterRef", reference.ReleaseAndGetAddressOf()) != S_OK)
    return E_INVALIDARG;
  ComBstr parameterUri, parameterName;
  hr = GetNameAttribute(reference.Get(), parameterUri.ReleaseAndGetAddressOf(), parameterName.ReleaseAndGetAddressOf());
  if (FAILED(hr)) return hr;
  if (hr != S_OK || !parameterUri.Get()) return S_FALSE;
  return GetParameterInitValue(parameterUri.Get(), parameterName.Get(), xsdType, text);
}

// The feature's first Option child is taken as the selected one. The two strings are required, the
// two elements optional, and whatever is handed out belongs to the caller.
HRESULT PrintSchemaDom::GetSelectedOption(IXMLDOMElement* parent, LPCWSTR featureUri, LPCWSTR featureName,
                                          BSTR* optionUri, BSTR* optionLocal, IXMLDOMElement** feature,
                                          IXMLDOMElement** option) {
  if (feature) *feature = nullptr;
  if (option) *option = nullptr;
  if (!optionUri || !optionLocal) return E_INVALIDARG;
  *optionUri = nullptr;
  *optionLocal = nullptr;
  if (!featureUri || !featureName || !Attached()) return E_INVALIDARG;
  ComPtr<IXMLDOMElement> found, selected;
  if (FindFeature(parent, featureUri, featureName, found.ReleaseAndGetAddressOf()) != S_OK) return S_FALSE;
  if (FindChildElement(found.Get(), u"Option", selected.ReleaseAndGetAddressOf()) != S_OK) return S_FALSE;
  ComBstr uri, local;
  HRESULT hr = GetNameAttribute(selected.Get(), uri.ReleaseAndGetAddressOf(), local.ReleaseAndGetAddressOf());
  // Outputs are filled only after this last step that can fail, so a failing call leaves them all
  // null. Any success code goes on, and the method then answers S_OK.
  if (FAILED(hr)) return hr;
  *optionUri = uri.Detach();
  *optionLocal = local.Detach();
  // Detach passes the reference on; an element the caller did not ask for is released when the
  // local pointer goes out of scope.
  if (feature) *feature = found.Detach();
  if (option) *option = selected.Detach();
  return S_OK;
}
