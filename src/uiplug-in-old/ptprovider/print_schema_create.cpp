// Writing framework elements: features, options, properties, parameters.
#include "print_schema_dom.h"

#include "schema_text.h"

#include <keyword_table.h>

#include <win/errors.h>

using schema_text::Arg;

namespace {

void HandOut(ComPtr<IXMLDOMElement>& element, IXMLDOMElement** created) {
  if (created) *created = element.Detach();
}

void ClearOut(IXMLDOMElement** created) {
  if (created) *created = nullptr;
}

// An element just made has no attributes yet: its name is set in one call,
// where making the attribute node, giving it its text and attaching it took
// three times as long.
HRESULT NameFreshElement(IXMLDOMElement* element, BSTR name) {
  Arg attribute(u"name");
  if (!attribute.ok()) return E_OUTOFMEMORY;
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_BSTR;
  value.bstrVal = name;
  return element->setAttribute(attribute.Get(), value);
}

}  // namespace

HRESULT PrintSchemaDom::CreateElement(IXMLDOMNode* parent, LPCWSTR localName, IXMLDOMElement** created) {
  if (!created) return E_INVALIDARG;
  *created = nullptr;
  if (!parent || !localName || !Attached()) return E_INVALIDARG;
  ComBstr qualified;
  HRESULT hr = GetQualifiedName(parent, PrintSchemaFrameworkNamespace, localName, qualified.ReleaseAndGetAddressOf());
  if (FAILED(hr)) return hr;
  Arg uri(PrintSchemaFrameworkNamespace);
  if (!uri.ok()) return E_OUTOFMEMORY;
  VARIANT kind;
  VariantInit(&kind);
  kind.vt = VT_I4;
  kind.lVal = NODE_ELEMENT;
  ComPtr<IXMLDOMNode> node;
  hr = document_->createNode(kind, qualified.Get(), uri.Get(), node.ReleaseAndGetAddressOf());
  if (FAILED(hr)) return hr;
  ComPtr<IXMLDOMNode> appended;
  hr = parent->appendChild(node.Get(), appended.ReleaseAndGetAddressOf());
  if (FAILED(hr)) return hr;
  return appended->QueryInterface(IID_IXMLDOMElement, reinterpret_cast<void**>(created));
}

HRESULT PrintSchemaDom::SetAttribute(IXMLDOMElement* element, LPCWSTR qualifiedName, LPCWSTR uri, LPCWSTR text) {
  if (!element || !qualifiedName || !text || !Attached()) return E_INVALIDARG;
  // A new name, or a new binding of a prefix, may change what any of the
  // root's children is named.
  const std::u16string_view name = schema_text::View(qualifiedName);
  if (name == u"name" || name == u"xmlns" || name.starts_with(u"xmlns:")) ForgetRootIndex();
  return WriteAttribute(element, qualifiedName, uri, text);
}

HRESULT PrintSchemaDom::WriteAttribute(IXMLDOMElement* element, LPCWSTR qualifiedName, LPCWSTR uri, LPCWSTR text) {
  Arg name(qualifiedName), space(uri ? uri : u""), value(text);
  if (!name.ok() || !space.ok() || !value.ok()) return E_OUTOFMEMORY;
  VARIANT kind;
  VariantInit(&kind);
  kind.vt = VT_I4;
  kind.lVal = NODE_ATTRIBUTE;
  ComPtr<IXMLDOMNode> node;
  HRESULT hr = document_->createNode(kind, name.Get(), space.Get(), node.ReleaseAndGetAddressOf());
  if (FAILED(hr)) return hr;
  ComPtr<IXMLDOMAttribute> attribute;
  hr = node->QueryInterface(IID_IXMLDOMAttribute, attribute.ReleaseAndGetVoidAddress());
  if (FAILED(hr)) return hr;
  VARIANT content;
  VariantInit(&content);
  content.vt = VT_BSTR;
  content.bstrVal = value.Get();
  hr = attribute->put_value(content);
  if (FAILED(hr)) return hr;
  ComPtr<IXMLDOMAttribute> replaced;
  hr = element->setAttributeNode(attribute.Get(), replaced.ReleaseAndGetAddressOf());
  return FAILED(hr) ? hr : S_OK;
}

HRESULT PrintSchemaDom::CreateNamedElement(IXMLDOMNode* parent, LPCWSTR localName, LPCWSTR nameUri, LPCWSTR nameLocal,
                                           bool constrained, IXMLDOMElement** created) {
  ClearOut(created);
  ComPtr<IXMLDOMElement> element;
  HRESULT hr = CreateElement(parent, localName, element.ReleaseAndGetAddressOf());
  if (FAILED(hr)) return hr;
  if (nameUri && nameLocal) {
    ComBstr qualified;
    hr = GetQualifiedName(element.Get(), nameUri, nameLocal, qualified.ReleaseAndGetAddressOf());
    if (SUCCEEDED(hr)) hr = NameFreshElement(element.Get(), qualified.Get());
    if (FAILED(hr)) return hr;
    if (parent == root_.Get())
      IndexAppendedRootChild(element.Get(), localName, qualified.Get());
    else if (rootIndexed_ && IsTopElement(parent))
      ForgetRootIndex();
  }
  if (constrained) {
    ComBstr none;
    hr = GetQualifiedName(element.Get(), PrintSchemaKeywordsNamespace, u"None", none.ReleaseAndGetAddressOf());
    if (SUCCEEDED(hr)) hr = SetAttribute(element.Get(), u"constrained", nullptr, none.Get());
    if (FAILED(hr)) return hr;
  }
  HandOut(element, created);
  return S_OK;
}

HRESULT PrintSchemaDom::CreateValue(IXMLDOMNode* parent, LPCWSTR xsdType, IXMLDOMElement** created) {
  ClearOut(created);
  if (!xsdType) return E_INVALIDARG;
  ComPtr<IXMLDOMElement> value;
  HRESULT hr = CreateElement(parent, u"Value", value.ReleaseAndGetAddressOf());
  if (FAILED(hr)) return hr;
  ComBstr typeName, typeValue;
  hr = GetXsiTypeName(value.Get(), typeName.ReleaseAndGetAddressOf());
  if (SUCCEEDED(hr))
    hr = GetQualifiedName(value.Get(), XmlSchemaNamespace, xsdType, typeValue.ReleaseAndGetAddressOf());
  if (SUCCEEDED(hr)) hr = SetAttribute(value.Get(), typeName.Get(), XmlSchemaInstanceNamespace, typeValue.Get());
  if (FAILED(hr)) return hr;
  HandOut(value, created);
  return S_OK;
}

HRESULT PrintSchemaDom::CreateValueWithText(IXMLDOMNode* parent, LPCWSTR xsdType, LPCWSTR valueUri, LPCWSTR text,
                                            IXMLDOMElement** created) {
  ClearOut(created);
  if (!text) return E_INVALIDARG;
  ComPtr<IXMLDOMElement> value;
  HRESULT hr = CreateValue(parent, xsdType, value.ReleaseAndGetAddressOf());
  if (FAILED(hr)) return hr;
  ComBstr content;
  if (valueUri) {
    hr = GetQualifiedName(value.Get(), valueUri, text, content.ReleaseAndGetAddressOf());
  } else {
    *content.ReleaseAndGetAddressOf() = schema_text::NewBstr(schema_text::XmlCarriableText(schema_text::View(text)));
    hr = content.Get() ? S_OK : E_OUTOFMEMORY;
  }
  if (SUCCEEDED(hr)) hr = value->put_text(content.Get());
  if (FAILED(hr)) return hr;
  HandOut(value, created);
  return S_OK;
}

HRESULT PrintSchemaDom::CreateTypedChild(IXMLDOMNode* parent, LPCWSTR elementName, LPCWSTR uri, LPCWSTR name,
                                         LPCWSTR xsdType, LPCWSTR valueUri, LPCWSTR text, IXMLDOMElement** created) {
  ClearOut(created);
  if (!parent || !uri || !name || !xsdType || !text) return E_INVALIDARG;
  ComPtr<IXMLDOMElement> element;
  HRESULT hr = CreateNamedElement(parent, elementName, uri, name, false, element.ReleaseAndGetAddressOf());
  if (SUCCEEDED(hr)) hr = CreateValueWithText(element.Get(), xsdType, valueUri, text);
  if (FAILED(hr)) return hr;
  HandOut(element, created);
  return S_OK;
}

HRESULT PrintSchemaDom::CreateProperty(IXMLDOMNode* parent, LPCWSTR uri, LPCWSTR name, LPCWSTR xsdType,
                                       LPCWSTR valueUri, LPCWSTR text, IXMLDOMElement** created) {
  return CreateTypedChild(parent, u"Property", uri, name, xsdType, valueUri, text, created);
}

HRESULT PrintSchemaDom::CreateScoredProperty(IXMLDOMNode* parent, LPCWSTR uri, LPCWSTR name, LPCWSTR xsdType,
                                             LPCWSTR text, IXMLDOMElement** created) {
  return CreateTypedChild(parent, u"ScoredProperty", uri, name, xsdType, nullptr, text, created);
}

HRESULT PrintSchemaDom::CreateScoredPropertyRef(IXMLDOMNode* parent, LPCWSTR uri, LPCWSTR name, LPCWSTR parameterUri,
                                                LPCWSTR parameterName, IXMLDOMElement** created) {
  ClearOut(created);
  if (!parent || !uri || !name || !parameterUri || !parameterName) return E_INVALIDARG;
  ComPtr<IXMLDOMElement> property, reference;
  HRESULT hr = CreateNamedElement(parent, u"ScoredProperty", uri, name, false, property.ReleaseAndGetAddressOf());
  if (SUCCEEDED(hr))
    hr = CreateNamedElement(property.Get(), u"ParameterRef", parameterUri, parameterName, false,
                            reference.ReleaseAndGetAddressOf());
  if (FAILED(hr)) return hr;
  HandOut(property, created);
  return S_OK;
}

HRESULT PrintSchemaDom::CreateFeature(IXMLDOMElement* parent, LPCWSTR uri, LPCWSTR name, IXMLDOMElement** created) {
  ClearOut(created);
  if (!uri || !name || !Attached()) return E_INVALIDARG;
  IXMLDOMElement* home = parent ? parent : root_.Get();
  ComPtr<IXMLDOMElement> older;
  if (FindFeature(home, uri, name, older.ReleaseAndGetAddressOf()) == S_OK) {
    // Taken out of the element it was found under: a root feature from the
    // root, a nested one from its own parent feature.
    ComPtr<IXMLDOMNode> removed;
    HRESULT hr = home->removeChild(older.Get(), removed.ReleaseAndGetAddressOf());
    if (FAILED(hr)) return hr;
    ForgetChild(home, older.Get());
  }
  return CreateNamedElement(home, u"Feature", uri, name, false, created);
}

HRESULT PrintSchemaDom::CreateDisplayName(IXMLDOMElement* parent, LPCWSTR displayText) {
  return CreateProperty(parent, PrintSchemaKeywordsNamespace, u"DisplayName", u"string", nullptr, displayText);
}

HRESULT PrintSchemaDom::CreateFeatureWithDisplayName(IXMLDOMElement* parent, LPCWSTR uri, LPCWSTR name,
                                                     LPCWSTR displayText, IXMLDOMElement** created) {
  ClearOut(created);
  ComPtr<IXMLDOMElement> feature;
  HRESULT hr = CreateFeature(parent, uri, name, feature.ReleaseAndGetAddressOf());
  if (SUCCEEDED(hr)) hr = CreateDisplayName(feature.Get(), displayText);
  if (FAILED(hr)) return hr;
  HandOut(feature, created);
  return S_OK;
}

HRESULT PrintSchemaDom::CreatePickOneFeature(IXMLDOMElement* parent, LPCWSTR uri, LPCWSTR name, LPCWSTR displayText,
                                             IXMLDOMElement** created) {
  ClearOut(created);
  ComPtr<IXMLDOMElement> feature;
  HRESULT hr = CreateFeature(parent, uri, name, feature.ReleaseAndGetAddressOf());
  if (SUCCEEDED(hr))
    hr = CreateProperty(feature.Get(), PrintSchemaFrameworkNamespace, u"SelectionType", u"QName",
                        PrintSchemaKeywordsNamespace, u"PickOne");
  if (SUCCEEDED(hr)) hr = CreateDisplayName(feature.Get(), displayText);
  if (FAILED(hr)) return hr;
  HandOut(feature, created);
  return S_OK;
}

HRESULT PrintSchemaDom::CreateOption(IXMLDOMElement* feature, LPCWSTR uri, LPCWSTR name, LPCWSTR displayText,
                                     IXMLDOMElement** created) {
  ClearOut(created);
  if (!feature) return E_INVALIDARG;
  ComPtr<IXMLDOMElement> option;
  HRESULT hr = CreateNamedElement(feature, u"Option", uri, name, true, option.ReleaseAndGetAddressOf());
  if (SUCCEEDED(hr)) hr = CreateDisplayName(option.Get(), displayText);
  if (FAILED(hr)) return hr;
  HandOut(option, created);
  return S_OK;
}

HRESULT PrintSchemaDom::RemoveRootNamesake(LPCWSTR localName, LPCWSTR uri, LPCWSTR name) {
  ComPtr<IXMLDOMElement> older;
  if (FindNamedChild(root_.Get(), localName, uri, name, older.ReleaseAndGetAddressOf()) != S_OK) return S_OK;
  return RemoveRootChild(older.Get());
}

HRESULT PrintSchemaDom::CreateParameterDef(LPCWSTR uri, LPCWSTR name, IXMLDOMElement** created) {
  ClearOut(created);
  if (!name || !Attached()) return E_INVALIDARG;
  HRESULT hr = RemoveRootNamesake(u"ParameterDef", uri, name);
  if (FAILED(hr)) return hr;
  return CreateNamedElement(root_.Get(), u"ParameterDef", uri, name, false, created);
}

HRESULT PrintSchemaDom::CreateParameterInit(LPCWSTR uri, LPCWSTR name, LPCWSTR xsdType, LPCWSTR text,
                                            IXMLDOMElement** created) {
  ClearOut(created);
  if (!uri || !name || !xsdType || !text || !Attached()) return E_INVALIDARG;
  HRESULT hr = RemoveRootNamesake(u"ParameterInit", uri, name);
  if (FAILED(hr)) return hr;
  ComPtr<IXMLDOMElement> init;
  hr = CreateNamedElement(root_.Get(), u"ParameterInit", uri, name, false, init.ReleaseAndGetAddressOf());
  if (SUCCEEDED(hr)) hr = CreateValueWithText(init.Get(), xsdType, nullptr, text);
  if (FAILED(hr)) return hr;
  HandOut(init, created);
  return S_OK;
}

HRESULT PrintSchemaDom::RemoveRootChild(IXMLDOMNode* element) {
  if (!element || !Attached()) return E_INVALIDARG;
  ComPtr<IXMLDOMNode> removed;
  HRESULT hr = root_->removeChild(element, removed.ReleaseAndGetAddressOf());
  if (FAILED(hr)) return hr;
  ForgetChild(root_.Get(), element);
  return S_OK;
}

HRESULT PrintSchemaDom::SetChildValue(IXMLDOMElement* parent, LPCWSTR elementName, LPCWSTR uri, LPCWSTR name,
                                      LPCWSTR xsdType, LPCWSTR text) {
  if (!parent || !elementName || !uri || !name || !xsdType || !text || !Attached()) return E_INVALIDARG;
  ComPtr<IXMLDOMElement> child;
  if (FindNamedChild(parent, elementName, uri, name, child.ReleaseAndGetAddressOf()) != S_OK)
    return CreateTypedChild(parent, elementName, uri, name, xsdType, nullptr, text, nullptr);
  ComBstr xsiType;
  HRESULT hr = GetXsiTypeName(child.Get(), xsiType.ReleaseAndGetAddressOf());
  if (FAILED(hr)) return hr;
  ComPtr<IXMLDOMElement> value;
  if (ReadTypedValue(child.Get(), xsiType.Get(), xsdType, value.ReleaseAndGetAddressOf()) != S_OK)
    return CreateValueWithText(child.Get(), xsdType, nullptr, text);
  Arg content(schema_text::XmlCarriableText(schema_text::View(text)));
  if (!content.ok()) return E_OUTOFMEMORY;
  return value->put_text(content.Get());
}
