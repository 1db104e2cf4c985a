// PrintSchema documents for the provider's tests: a fixture that loads a
// document and attaches a PrintSchemaDom to it, with the hosts' core helper,
// which makes MSXML objects from the platform's classes as the print core
// does.
#pragma once

#include <win/comptr.h>
#include "print_schema_dom.h"

#include <core_helper.h>

#include <keyword_table.h>

#include <win/com.h>
#include <win/prcomoem.h>
#include <win/xml.h>

#include <gtest/gtest.h>

#include <string>

namespace brnt::testing {

inline std::u16string Text(BSTR text) { return text ? std::u16string(text, SysStringLen(text)) : std::u16string(); }

// The document's root, declaring the framework and keyword namespaces as
// the print core does; `more` adds further declarations.
inline std::u16string Ticket(const std::u16string& body, const std::u16string& more = u"") {
  return u"<psf:PrintTicket xmlns:psf=\"" + std::u16string(PrintSchemaFrameworkNamespace) + u"\" xmlns:psk=\"" +
         std::u16string(PrintSchemaKeywordsNamespace) + u"\"" + more + u" version=\"1\">" + body +
         u"</psf:PrintTicket>";
}

inline std::u16string Declare(const std::u16string& prefix, LPCWSTR uri) {
  return u" xmlns:" + prefix + u"=\"" + std::u16string(uri) + u"\"";
}

class SchemaTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))); }
  void TearDown() override {
    dom.Detach();
    document.Reset();
    CoUninitialize();
  }

  // A document with that text, or a failed assertion.
  static ComPtr<IXMLDOMDocument2> Load(const std::u16string& text) {
    ComPtr<IXMLDOMDocument2> doc;
    EXPECT_EQ(S_OK, CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_ALL, IID_IXMLDOMDocument2,
                                     doc.ReleaseAndGetVoidAddress()));
    if (!doc) return doc;
    ComBstr xml(SysAllocString(text.c_str()));
    VARIANT_BOOL ok = VARIANT_FALSE;
    EXPECT_EQ(S_OK, doc->loadXML(xml.Get(), &ok));
    EXPECT_EQ(ok, VARIANT_TRUE);
    return doc;
  }

  void Open(const std::u16string& text) {
    document = Load(text);
    ASSERT_TRUE(document);
    ASSERT_EQ(S_OK, dom.Attach(document.Get(), helper.Get()));
  }

  IXMLDOMElement* Root() const { return dom.DocumentElement(); }

  static std::u16string Attribute(IXMLDOMElement* element, LPCWSTR name) {
    ComBstr bname(SysAllocString(name));
    VARIANT value;
    VariantInit(&value);
    if (element->getAttribute(bname.Get(), &value) != S_OK) return u"(none)";
    std::u16string text = Text(value.bstrVal);
    VariantClear(&value);
    return text;
  }

  static std::u16string XmlOf(IXMLDOMNode* node) {
    ComBstr xml;
    EXPECT_EQ(S_OK, node->get_xml(xml.ReleaseAndGetAddressOf()));
    return Text(xml.Get());
  }

  static int CountChildren(IXMLDOMNode* node, LPCWSTR localName) {
    int count = 0;
    ComPtr<IXMLDOMNode> child;
    node->get_firstChild(child.ReleaseAndGetAddressOf());
    while (child) {
      ComBstr name;
      if (child->get_baseName(name.ReleaseAndGetAddressOf()) == S_OK && Text(name.Get()) == localName) ++count;
      ComPtr<IXMLDOMNode> next;
      child->get_nextSibling(next.ReleaseAndGetAddressOf());
      child = std::move(next);
    }
    return count;
  }

  ComPtr<printhost::HostCoreHelper> helper = printhost::NewCoreHelper();
  ComPtr<IXMLDOMDocument2> document;
  PrintSchemaDom dom;
};

}  // namespace brnt::testing
