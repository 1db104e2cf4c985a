#include "xml_test_support.h"

namespace {

using namespace xmltest;

class XmlNamespaceManager : public XmlTest {
 protected:
  void SetUp() override {
    XmlTest::SetUp();
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_MXNamespaceManager60, nullptr, CLSCTX_ALL, IID_IMXNamespaceManager,
                                     manager_.ReleaseAndGetVoidAddress()));
  }
  // The URI bound to `prefix`, "-" when none; the HRESULT must agree.
  std::u16string Uri(const char16_t* prefix, IXMLDOMNode* context = nullptr) {
    WCHAR buffer[200];
    int length = 200;
    HRESULT hr = manager_->getURI(prefix, context, buffer, &length);
    EXPECT_TRUE(hr == S_OK || hr == S_FALSE);
    return hr == S_OK ? std::u16string(buffer, length) : u"-";
  }
  std::u16string Prefix(const char16_t* uri, LONG index = 0) {
    WCHAR buffer[200];
    int length = 200;
    HRESULT hr = manager_->getPrefix(uri, index, buffer, &length);
    return hr == S_OK ? std::u16string(buffer, length) : u"-";
  }

  ComPtr<IMXNamespaceManager> manager_;
};

TEST_F(XmlNamespaceManager, ContextsShadowAndPop) {
  EXPECT_EQ(std::u16string(u"http://www.w3.org/XML/1998/namespace"), Uri(u"xml"));
  EXPECT_EQ(S_OK, manager_->declarePrefix(u"a", u"urn:one"));
  EXPECT_EQ(S_OK, manager_->declarePrefix(u"b", u"urn:one"));
  EXPECT_EQ(S_OK, manager_->pushContext());
  EXPECT_EQ(S_OK, manager_->declarePrefix(u"a", u"urn:two"));
  EXPECT_EQ(S_OK, manager_->declarePrefix(u"", u"urn:default"));
  struct Row {
    const char16_t* prefix;
    const char16_t* inner;
    const char16_t* outer;
  } rows[] = {
      {u"a", u"urn:two", u"urn:one"},
      {u"b", u"urn:one", u"urn:one"},
      {u"", u"urn:default", u"-"},
      {u"c", u"-", u"-"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.prefix, row.prefix + std::char_traits<char16_t>::length(row.prefix)));
    EXPECT_EQ(row.inner, Uri(row.prefix));
  }
  // A shadowed binding is not found by URI.
  EXPECT_EQ(u"b", Prefix(u"urn:one"));
  EXPECT_EQ(u"-", Prefix(u"urn:one", 1));
  EXPECT_EQ(S_OK, manager_->popContext());
  for (const Row& row : rows) EXPECT_EQ(row.outer, Uri(row.prefix));
  EXPECT_EQ(u"a", Prefix(u"urn:one", 0));
  EXPECT_EQ(u"b", Prefix(u"urn:one", 1));
  EXPECT_EQ(E_FAIL, manager_->popContext()) << "the bottom context stays";
  EXPECT_EQ(S_OK, manager_->reset());
  EXPECT_EQ(u"-", Uri(u"a"));
}

TEST_F(XmlNamespaceManager, DeclarationsAreChecked) {
  struct Row {
    const char* name;
    const char16_t* prefix;
    const char16_t* uri;
    HRESULT expected;
  } rows[] = {
      {"plain", u"p", u"urn:p", S_OK},
      {"redeclared in the same context", u"p", u"urn:q", S_FALSE},
      {"xml is fixed", u"xml", u"urn:x", E_INVALIDARG},
      {"xmlns is reserved", u"xmlns", u"urn:x", E_INVALIDARG},
      {"not a name", u"1p", u"urn:x", E_INVALIDARG},
      {"prefix without a URI", u"e", u"", E_INVALIDARG},
      {"no URI at all", u"e", nullptr, E_INVALIDARG},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.expected, manager_->declarePrefix(row.prefix, row.uri));
  }
  EXPECT_EQ(u"urn:q", Uri(u"p"));
  VARIANT_BOOL allow = VARIANT_FALSE;
  EXPECT_EQ(S_OK, manager_->getAllowOverride(&allow));
  EXPECT_EQ(VARIANT_TRUE, allow);
  EXPECT_EQ(S_OK, manager_->putAllowOverride(VARIANT_FALSE));
  EXPECT_EQ(E_FAIL, manager_->declarePrefix(u"p", u"urn:r"));
  EXPECT_EQ(u"urn:q", Uri(u"p"));
}

TEST_F(XmlNamespaceManager, BuffersFollowTheLengthProtocol) {
  ASSERT_EQ(S_OK, manager_->declarePrefix(u"longprefix", u"urn:long"));
  int length = 0;
  EXPECT_EQ(S_OK, manager_->getPrefix(u"urn:long", 0, nullptr, &length));
  EXPECT_EQ(10, length);
  WCHAR small[10];
  length = 10;
  EXPECT_EQ(E_XML_BUFFERTOOSMALL, manager_->getPrefix(u"urn:long", 0, small, &length)) << "no room for the NUL";
  WCHAR fits[11];
  length = 11;
  EXPECT_EQ(S_OK, manager_->getPrefix(u"urn:long", 0, fits, &length));
  EXPECT_EQ(std::u16string(u"longprefix"), fits);
  EXPECT_EQ(E_POINTER, manager_->getPrefix(u"urn:long", 0, fits, nullptr));
  EXPECT_EQ(E_INVALIDARG, manager_->getPrefix(u"", 0, fits, &length));
  EXPECT_EQ(E_FAIL, manager_->getPrefix(u"urn:none", 0, fits, &length));
  length = 11;
  EXPECT_EQ(S_OK, manager_->getDeclaredPrefix(0, fits, &length));
  EXPECT_EQ(std::u16string(u"longprefix"), fits);
  length = 11;
  EXPECT_EQ(S_OK, manager_->getDeclaredPrefix(1, fits, &length));
  EXPECT_EQ(std::u16string(u"xml"), fits);
  EXPECT_EQ(E_FAIL, manager_->getDeclaredPrefix(2, fits, &length));
}

TEST_F(XmlNamespaceManager, NodeContextsComeFromTheDocument) {
  ComPtr<IXMLDOMDocument2> doc;
  NewDocument(doc);
  ASSERT_EQ(VARIANT_TRUE,
            LoadText(doc.Get(), u"<r xmlns:a='urn:a' xmlns='urn:d'><c xmlns:a='urn:inner' xmlns:b='urn:b'/></r>"));
  ComPtr<IXMLDOMElement> root;
  ASSERT_EQ(S_OK, doc->get_documentElement(root.ReleaseAndGetAddressOf()));
  ComPtr<IXMLDOMNode> child;
  ASSERT_EQ(S_OK, root->get_firstChild(child.ReleaseAndGetAddressOf()));
  struct Row {
    const char* name;
    bool deep;
    const char16_t *a, *b, *def;
  } rows[] = {
      {"deep", true, u"urn:inner", u"urn:b", u"urn:d"},
      {"the node alone", false, u"urn:inner", u"urn:b", u"-"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_EQ(S_OK, manager_->pushNodeContext(child.Get(), row.deep ? VARIANT_TRUE : VARIANT_FALSE));
    EXPECT_EQ(row.a, Uri(u"a"));
    EXPECT_EQ(row.b, Uri(u"b"));
    EXPECT_EQ(row.def, Uri(u""));
    EXPECT_EQ(u"-", Prefix(u"urn:a")) << "the outer a is shadowed, or not pushed";
    EXPECT_EQ(S_OK, manager_->popContext());
  }
  // With a context node, lookups read the node's scope and leave the stack.
  EXPECT_EQ(u"urn:inner", Uri(u"a", child.Get()));
  EXPECT_EQ(u"urn:a", Uri(u"a", root.Get()));
  EXPECT_EQ(u"-", Uri(u"b", root.Get()));
  EXPECT_EQ(u"-", Uri(u"a"));
  EXPECT_EQ(E_INVALIDARG, manager_->pushNodeContext(nullptr, VARIANT_TRUE));
}

}  // namespace
