#include "xml_test_support.h"

#include <vector>

namespace {

using namespace xmltest;

class XmlDom : public XmlTest {
 protected:
  void SetUp() override {
    XmlTest::SetUp();
    NewDocument(doc_);
  }
  void SelectPsf() {
    auto ns = ComBstr::Copy(u"xmlns:psf='" + std::u16string(kPsf) + u"' xmlns:psk='" + kPsk + u"'");
    ASSERT_EQ(S_OK, doc_->setProperty(ComBstr::Copy(u"SelectionNamespaces").Get(), StringVariant(ns.Get())));
  }
  void Select(const char16_t* query, ComPtr<IXMLDOMNode>& node) {
    ASSERT_EQ(S_OK, doc_->selectSingleNode(ComBstr::Copy(query).Get(), node.ReleaseAndGetAddressOf()))
        << std::string(query, query + 0);
  }
  void Root(ComPtr<IXMLDOMElement>& root) { ASSERT_EQ(S_OK, doc_->get_documentElement(root.ReleaseAndGetAddressOf())); }

  ComPtr<IXMLDOMDocument2> doc_;
};

TEST_F(XmlDom, AnswersItsInterfacesOnly) {
  struct Row {
    const char* name;
    IID iid;
    HRESULT expected;
  } rows[] = {
      {"IUnknown", IID_IUnknown, S_OK},         {"IDispatch", IID_IDispatch, S_OK},
      {"IXMLDOMNode", IID_IXMLDOMNode, S_OK},   {"IXMLDOMDocument", IID_IXMLDOMDocument, S_OK},
      {"IXMLDOMDocument2", IID_IXMLDOMDocument2, S_OK}, {"IStream", IID_IStream, S_OK},
      {"IXMLDOMElement", IID_IXMLDOMElement, E_NOINTERFACE}, {"IClassFactory", IID_IClassFactory, E_NOINTERFACE},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ComPtr<IUnknown> answer;
    EXPECT_EQ(row.expected, doc_->QueryInterface(row.iid, answer.ReleaseAndGetVoidAddress()));
    EXPECT_EQ(row.expected == S_OK, answer.Get() != nullptr);
  }
  LONG state = 0;
  EXPECT_EQ(S_OK, doc_->get_readyState(&state));
  EXPECT_EQ(4, state);
}

TEST_F(XmlDom, LoadXmlAcceptsOnlyWellFormedDocuments) {
  struct Row {
    const char* name;
    const char16_t* text;
    bool loads;
  } rows[] = {
      {"plain", u"<a><b/></a>", true},
      {"declaration in another encoding", u"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>é</a>", true},
      {"unclosed element", u"<a><b></a>", false},
      {"undeclared prefix", u"<p:a/>", false},
      {"two roots", u"<a/><b/>", false},
      {"empty", u"", false},
      {"text only", u"hello", false},
      {"undefined entity", u"<a>&nbsp;</a>", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_EQ(VARIANT_TRUE, LoadText(doc_.Get(), u"<old/>"));
    EXPECT_EQ(row.loads ? VARIANT_TRUE : VARIANT_FALSE, LoadText(doc_.Get(), row.text));
    ComPtr<IXMLDOMElement> root;
    EXPECT_EQ(row.loads ? S_OK : S_FALSE, doc_->get_documentElement(root.ReleaseAndGetAddressOf()));
    ComPtr<IXMLDOMParseError> error;
    ASSERT_EQ(S_OK, doc_->get_parseError(error.ReleaseAndGetAddressOf()));
    LONG code = 0;
    EXPECT_EQ(S_OK, error->get_errorCode(&code));
    EXPECT_EQ(row.loads, code == 0);
    ComBstr reason;
    error->get_reason(reason.ReleaseAndGetAddressOf());
    EXPECT_EQ(row.loads, reason.Text().empty());
  }
  ASSERT_EQ(VARIANT_TRUE, LoadText(doc_.Get(), u"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>é</a>"));
  ComPtr<IXMLDOMElement> root;
  Root(root);
  ComBstr text;
  ASSERT_EQ(S_OK, root->get_text(text.ReleaseAndGetAddressOf()));
  EXPECT_EQ(u"é", text.Text());
}

TEST_F(XmlDom, NodeNamesAndNamespaces) {
  ASSERT_EQ(VARIANT_TRUE, LoadText(doc_.Get(), TicketFixture(u"f", u"k")));
  SelectPsf();
  struct Row {
    const char16_t* query;
    DOMNodeType type;
    const char16_t *name, *base, *prefix, *uri;
  } rows[] = {
      {u"/psf:PrintTicket", NODE_ELEMENT, u"f:PrintTicket", u"PrintTicket", u"f", kPsf},
      {u"//psf:Value/@xsi:type", NODE_ATTRIBUTE, u"xsi:type", u"type", u"xsi", kXsi},
      {u"/psf:PrintTicket/@version", NODE_ATTRIBUTE, u"version", u"version", u"", u""},
      {u"//psf:Value/text()", NODE_TEXT, u"#text", u"", u"", u""},
  };
  auto xsi = ComBstr::Copy(u"xmlns:psf='" + std::u16string(kPsf) + u"' xmlns:xsi='" + kXsi + u"'");
  ASSERT_EQ(S_OK, doc_->setProperty(ComBstr::Copy(u"SelectionNamespaces").Get(), StringVariant(xsi.Get())));
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.query, row.query + std::char_traits<char16_t>::length(row.query)));
    ComPtr<IXMLDOMNode> node;
    ASSERT_EQ(S_OK, doc_->selectSingleNode(ComBstr::Copy(row.query).Get(), node.ReleaseAndGetAddressOf()));
    DOMNodeType type = NODE_INVALID;
    EXPECT_EQ(S_OK, node->get_nodeType(&type));
    EXPECT_EQ(row.type, type);
    ComBstr base, prefix, uri;
    EXPECT_EQ(row.name, NameOf(node.Get()));
    node->get_baseName(base.ReleaseAndGetAddressOf());
    node->get_prefix(prefix.ReleaseAndGetAddressOf());
    node->get_namespaceURI(uri.ReleaseAndGetAddressOf());
    EXPECT_EQ(row.base, base.Text());
    EXPECT_EQ(row.prefix, prefix.Text());
    EXPECT_EQ(row.uri, uri.Text());
  }
}

TEST_F(XmlDom, EscapedAmpersandsInNamespaceNamesReadAsWritten) {
  // Both spellings of an ampersand name the same namespace, through every
  // round of get_xml and loadXML.
  std::u16string text = u"<p:a xmlns:p='urn:x?a=1&amp;b=2' xmlns='urn:y&#38;z' p:at='1'><b/></p:a>";
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    ASSERT_EQ(VARIANT_TRUE, LoadText(doc_.Get(), text));
    ComPtr<IXMLDOMElement> root;
    Root(root);
    ComPtr<IXMLDOMNode> child, attribute;
    ASSERT_EQ(S_OK, root->get_firstChild(child.ReleaseAndGetAddressOf()));
    ComPtr<IXMLDOMNamedNodeMap> attributes;
    ASSERT_EQ(S_OK, root->get_attributes(attributes.ReleaseAndGetAddressOf()));
    ASSERT_EQ(S_OK, attributes->getNamedItem(ComBstr::Copy(u"p:at").Get(), attribute.ReleaseAndGetAddressOf()));
    ComBstr rootUri, childUri, attributeUri;
    root->get_namespaceURI(rootUri.ReleaseAndGetAddressOf());
    child->get_namespaceURI(childUri.ReleaseAndGetAddressOf());
    attribute->get_namespaceURI(attributeUri.ReleaseAndGetAddressOf());
    EXPECT_EQ(u"urn:x?a=1&b=2", rootUri.Text());
    EXPECT_EQ(u"urn:x?a=1&b=2", attributeUri.Text());
    EXPECT_EQ(u"urn:y&z", childUri.Text());
    text = XmlOf(doc_.Get());
  }
}

TEST_F(XmlDom, DeclarationsAreAttributesOfTheirElement) {
  ASSERT_EQ(VARIANT_TRUE, LoadText(doc_.Get(), TicketFixture(u"f", u"k")));
  ComPtr<IXMLDOMElement> root;
  Root(root);
  ComPtr<IXMLDOMNamedNodeMap> attributes;
  ASSERT_EQ(S_OK, root->get_attributes(attributes.ReleaseAndGetAddressOf()));
  LONG length = 0;
  ASSERT_EQ(S_OK, attributes->get_length(&length));
  std::vector<std::u16string> names;
  std::u16string psfPrefix;
  for (LONG i = 0; i < length; ++i) {
    ComPtr<IXMLDOMNode> item;
    ASSERT_EQ(S_OK, attributes->get_item(i, item.ReleaseAndGetAddressOf()));
    VARIANT value;
    ASSERT_EQ(S_OK, item->get_nodeValue(&value));
    std::u16string name = NameOf(item.Get());
    names.push_back(name);
    if (std::u16string(value.bstrVal) == kPsf && name.rfind(u"xmlns:", 0) == 0) psfPrefix = name.substr(6);
    VariantClear(&value);
  }
  EXPECT_EQ(6, length);
  EXPECT_EQ(u"f", psfPrefix);
  ComPtr<IXMLDOMNode> none;
  EXPECT_EQ(S_FALSE, attributes->get_item(length, none.ReleaseAndGetAddressOf()));
  EXPECT_EQ(nullptr, none.Get());

  // A prefix declared through setAttribute binds names created later.
  ASSERT_EQ(S_OK,
            root->setAttribute(ComBstr::Copy(u"xmlns:ns0001").Get(), StringVariant(ComBstr::Copy(u"urn:other").Get())));
  VARIANT value;
  ASSERT_EQ(S_OK, root->getAttribute(ComBstr::Copy(u"xmlns:ns0001").Get(), &value));
  EXPECT_EQ(std::u16string(u"urn:other"), value.bstrVal);
  VariantClear(&value);
  EXPECT_EQ(S_FALSE, root->getAttribute(ComBstr::Copy(u"missing").Get(), &value));
  EXPECT_EQ(VT_NULL, value.vt);
  EXPECT_EQ(S_OK, root->setAttribute(ComBstr::Copy(u"ns0001:flag").Get(), StringVariant(ComBstr::Copy(u"1").Get())));
  ComPtr<IXMLDOMNode> flag;
  ASSERT_EQ(S_OK, attributes->getQualifiedItem(ComBstr::Copy(u"flag").Get(), ComBstr::Copy(u"urn:other").Get(),
                                               flag.ReleaseAndGetAddressOf()));
  EXPECT_EQ(u"ns0001:flag", NameOf(flag.Get()));
  EXPECT_TRUE(
      FAILED(root->setAttribute(ComBstr::Copy(u"nobody:flag").Get(), StringVariant(ComBstr::Copy(u"1").Get()))));
  // Rebinding a prefix in use would rename names silently.
  EXPECT_TRUE(
      FAILED(root->setAttribute(ComBstr::Copy(u"xmlns:f").Get(), StringVariant(ComBstr::Copy(u"urn:else").Get()))));
}

TEST_F(XmlDom, PrintTicketRoundTripsThroughLoadXmlAndXml) {
  for (auto [psf, psk] : {std::pair{u"psf", u"psk"}, std::pair{u"f", u"k"}}) {
    SCOPED_TRACE(std::string(1, static_cast<char>(psf[0])));
    ASSERT_EQ(VARIANT_TRUE, LoadText(doc_.Get(), TicketFixture(psf, psk)));
    std::u16string first = XmlOf(doc_.Get());
    EXPECT_EQ(0u, first.find(u"<?xml version=\"1.0\"?>\r\n<")) << "declaration kept, without its encoding";
    EXPECT_NE(std::u16string::npos, first.find(u"xmlns:ns0000=\"" + std::u16string(kPrivate) + u"\""));
    EXPECT_NE(std::u16string::npos, first.find(u"Größe &amp; &lt;Maß&gt;"));
    EXPECT_EQ(std::u16string::npos, first.find(u"\n  <")) << "white space between elements is dropped";
    EXPECT_EQ(u"\r\n", first.substr(first.size() - 2));

    ComPtr<IXMLDOMDocument2> second;
    NewDocument(second);
    ASSERT_EQ(VARIANT_TRUE, LoadText(second.Get(), first));
    EXPECT_EQ(first, XmlOf(second.Get()));

    ComPtr<IXMLDOMElement> root;
    Root(root);
    ComBstr text;
    ASSERT_EQ(S_OK, root->get_text(text.ReleaseAndGetAddressOf()));
    EXPECT_EQ(u"210000Größe & <Maß>", text.Text());
  }
}

TEST_F(XmlDom, StreamOfTheDocumentLoadsTheSameDocument) {
  ASSERT_EQ(VARIANT_TRUE, LoadText(doc_.Get(), TicketFixture()));
  ComPtr<IStream> a, b;
  ASSERT_EQ(S_OK, doc_->QueryInterface(IID_IStream, a.ReleaseAndGetVoidAddress()));
  ASSERT_EQ(S_OK, doc_->QueryInterface(IID_IStream, b.ReleaseAndGetVoidAddress()));
  char buffer[64] = {};
  ULONG read = 0;
  ASSERT_EQ(S_OK, a->Read(buffer, 38, &read));
  EXPECT_EQ(std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"), std::string(buffer, read));
  // Each stream is fresh: the second one starts at the beginning too.
  LARGE_INTEGER zero{};
  ASSERT_EQ(S_OK, b->Seek(zero, STREAM_SEEK_SET, nullptr));
  ComPtr<IXMLDOMDocument2> copy;
  NewDocument(copy);
  VARIANT_BOOL ok = VARIANT_FALSE;
  ASSERT_EQ(S_OK, copy->load(UnknownVariant(b.Get()), &ok));
  ASSERT_EQ(VARIANT_TRUE, ok);
  std::u16string original = XmlOf(doc_.Get());
  std::u16string copied = XmlOf(copy.Get());
  EXPECT_EQ(original.substr(original.find(u"<psf:")), copied.substr(copied.find(u"<psf:")));

  // load also takes a plain sequential stream, read in small pieces.
  auto* bytes = new TestStream("<a x='1'>\xC3\xA9</a>", 3);
  ASSERT_EQ(S_OK, copy->load(UnknownVariant(bytes), &ok));
  bytes->Release();
  ASSERT_EQ(VARIANT_TRUE, ok);
  EXPECT_EQ(u"<a x=\"1\">é</a>\r\n", XmlOf(copy.Get()));
  // Names of files and URLs are not fetched.
  EXPECT_EQ(S_FALSE, copy->load(StringVariant(ComBstr::Copy(u"http://example.com/t.xml").Get()), &ok));
  EXPECT_EQ(VARIANT_FALSE, ok);
}

TEST_F(XmlDom, CreatedNodesDeclareTheirNamespacesWhenNeeded) {
  struct Row {
    const char* name;
    const char16_t* qname;
    const char16_t* uri;
    const char16_t* markup;
  } rows[] = {
      {"prefix bound as in the root", u"psf:Feature", kPsf, u"<psf:Feature/>"},
      {"other prefix for the same namespace", u"f:Feature", kPsf,
       u"<f:Feature xmlns:f=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework\"/>"},
      {"no namespace under no default", u"Plain", u"", u"<Plain/>"},
      {"new namespace", u"ns0000:Extra", kPrivate, u"<ns0000:Extra/>"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_EQ(VARIANT_TRUE, LoadText(doc_.Get(), TicketFixture()));
    ComPtr<IXMLDOMElement> root;
    Root(root);
    ComPtr<IXMLDOMNode> created, appended;
    ASSERT_EQ(S_OK, doc_->createNode(IntVariant(NODE_ELEMENT), ComBstr::Copy(row.qname).Get(),
                                     ComBstr::Copy(row.uri).Get(), created.ReleaseAndGetAddressOf()));
    ASSERT_EQ(S_OK, root->appendChild(created.Get(), appended.ReleaseAndGetAddressOf()));
    EXPECT_EQ(created.Get(), appended.Get());
    std::u16string markup = XmlOf(doc_.Get());
    EXPECT_NE(std::u16string::npos, markup.find(row.markup)) << std::string(markup.begin(), markup.end());
    // Read back, the element has the namespace it was made with.
    ComPtr<IXMLDOMDocument2> again;
    NewDocument(again);
    ASSERT_EQ(VARIANT_TRUE, LoadText(again.Get(), markup));
    ComPtr<IXMLDOMElement> againRoot;
    ASSERT_EQ(S_OK, again->get_documentElement(againRoot.ReleaseAndGetAddressOf()));
    ComPtr<IXMLDOMNode> last;
    ASSERT_EQ(S_OK, againRoot->get_lastChild(last.ReleaseAndGetAddressOf()));
    ComBstr uri;
    last->get_namespaceURI(uri.ReleaseAndGetAddressOf());
    EXPECT_EQ(row.uri, uri.Text());
  }
  // An attribute made in a namespace joins its element under its prefix.
  ComPtr<IXMLDOMElement> root;
  Root(root);
  ComPtr<IXMLDOMNode> attribute;
  ASSERT_EQ(S_OK, doc_->createNode(IntVariant(NODE_ATTRIBUTE), ComBstr::Copy(u"xsi:type").Get(),
                                   ComBstr::Copy(kXsi).Get(), attribute.ReleaseAndGetAddressOf()));
  ASSERT_EQ(S_OK, attribute->put_text(ComBstr::Copy(u"xsd:string").Get()));
  ComPtr<IXMLDOMNamedNodeMap> map;
  ASSERT_EQ(S_OK, root->get_attributes(map.ReleaseAndGetAddressOf()));
  ComPtr<IXMLDOMNode> set;
  ASSERT_EQ(S_OK, map->setNamedItem(attribute.Get(), set.ReleaseAndGetAddressOf()));
  VARIANT value;
  ASSERT_EQ(S_OK, root->getAttribute(ComBstr::Copy(u"xsi:type").Get(), &value));
  EXPECT_EQ(std::u16string(u"xsd:string"), value.bstrVal);
  VariantClear(&value);
  EXPECT_TRUE(FAILED(doc_->createNode(IntVariant(NODE_ELEMENT), ComBstr::Copy(u"p:x").Get(), ComBstr::Copy(u"").Get(),
                                      set.ReleaseAndGetAddressOf())));
  EXPECT_TRUE(FAILED(doc_->createNode(IntVariant(NODE_ELEMENT), ComBstr::Copy(u"1x").Get(), ComBstr::Copy(u"").Get(),
                                      set.ReleaseAndGetAddressOf())));
}

TEST_F(XmlDom, RemovedAndReloadedNodesStayUsable) {
  ASSERT_EQ(VARIANT_TRUE, LoadText(doc_.Get(), TicketFixture()));
  SelectPsf();
  ComPtr<IXMLDOMNode> feature, parent, removed, value;
  Select(u"//psf:Feature[@name='ns0000:JobLayoutType']", feature);
  Select(u"//psf:Value", value);
  ASSERT_EQ(S_OK, feature->get_parentNode(parent.ReleaseAndGetAddressOf()));
  ASSERT_EQ(S_OK, parent->removeChild(feature.Get(), removed.ReleaseAndGetAddressOf()));
  EXPECT_EQ(feature.Get(), removed.Get());
  ComPtr<IXMLDOMNode> none;
  EXPECT_EQ(S_FALSE, feature->get_parentNode(none.ReleaseAndGetAddressOf()));
  EXPECT_EQ(E_INVALIDARG, parent->removeChild(feature.Get(), none.ReleaseAndGetAddressOf())) << "no longer a child";
  EXPECT_EQ(std::u16string::npos, XmlOf(doc_.Get()).find(u"JobLayoutType"));
  // Taken out of its document, the subtree still declares what it uses.
  EXPECT_EQ(u"<psf:Feature xmlns:psf=\"" + std::u16string(kPsf) +
                u"\" name=\"ns0000:JobLayoutType\"><psf:Option name=\"ns0000:Booklet\"/></psf:Feature>",
            XmlOf(feature.Get()));

  // A new load replaces the tree; nodes of the old one stay readable.
  ASSERT_EQ(VARIANT_TRUE, LoadText(doc_.Get(), u"<other/>"));
  parent.Reset();
  ComBstr text;
  ASSERT_EQ(S_OK, value->get_text(text.ReleaseAndGetAddressOf()));
  EXPECT_EQ(u"210000", text.Text());
  ComPtr<IXMLDOMDocument> owner;
  ASSERT_EQ(S_OK, feature->get_ownerDocument(owner.ReleaseAndGetAddressOf()));
  // The removed node can go back in.
  ComPtr<IXMLDOMElement> root;
  Root(root);
  EXPECT_EQ(E_INVALIDARG, root->appendChild(feature.Get(), none.ReleaseAndGetAddressOf()))
      << "it belongs to the old tree";
  doc_.Reset();
  owner.Reset();
  EXPECT_EQ(u"Feature", [&] {
    ComBstr base;
    feature->get_baseName(base.ReleaseAndGetAddressOf());
    return base.Text();
  }());
}

TEST_F(XmlDom, TreeEditsKeepOrderAndRefuseCycles) {
  ASSERT_EQ(VARIANT_TRUE, LoadText(doc_.Get(), u"<r><a/><c/></r>"));
  ComPtr<IXMLDOMElement> root;
  Root(root);
  ComPtr<IXMLDOMNode> a, c, b, none;
  ASSERT_EQ(S_OK, root->get_firstChild(a.ReleaseAndGetAddressOf()));
  ASSERT_EQ(S_OK, root->get_lastChild(c.ReleaseAndGetAddressOf()));
  ASSERT_EQ(S_OK,
            doc_->createNode(IntVariant(NODE_ELEMENT), ComBstr::Copy(u"b").Get(), nullptr, b.ReleaseAndGetAddressOf()));
  ASSERT_EQ(S_OK, root->insertBefore(b.Get(), UnknownVariant(c.Get()), none.ReleaseAndGetAddressOf()));
  EXPECT_EQ(u"<r><a/><b/><c/></r>", XmlOf(root.Get()));
  EXPECT_EQ(E_FAIL, b->appendChild(root.Get(), none.ReleaseAndGetAddressOf())) << "a node under its own descendant";
  EXPECT_EQ(E_FAIL, a->appendChild(a.Get(), none.ReleaseAndGetAddressOf()));
  ComPtr<IXMLDOMNode> second;
  ASSERT_EQ(S_OK, doc_->createNode(IntVariant(NODE_ELEMENT), ComBstr::Copy(u"s").Get(), nullptr,
                                   second.ReleaseAndGetAddressOf()));
  EXPECT_EQ(E_FAIL, doc_->appendChild(second.Get(), none.ReleaseAndGetAddressOf())) << "a second document element";
  // Moving a child within its parent.
  ASSERT_EQ(S_OK, root->appendChild(a.Get(), none.ReleaseAndGetAddressOf()));
  EXPECT_EQ(u"<r><b/><c/><a/></r>", XmlOf(root.Get()));
  ComPtr<IXMLDOMNodeList> children;
  ASSERT_EQ(S_OK, root->get_childNodes(children.ReleaseAndGetAddressOf()));
  LONG length = 0;
  ASSERT_EQ(S_OK, children->get_length(&length));
  EXPECT_EQ(3, length);
  ASSERT_EQ(S_OK, root->removeChild(b.Get(), none.ReleaseAndGetAddressOf()));
  ASSERT_EQ(S_OK, children->get_length(&length));
  EXPECT_EQ(2, length) << "child lists are live";
}

TEST_F(XmlDom, TextReadsUnescapedAndWritesReplaceChildren) {
  ASSERT_EQ(VARIANT_TRUE, LoadText(doc_.Get(), u"<r a=\"x &amp; &quot;y&quot;\">  <b>one &lt; two</b> <c/>tail  </r>"));
  ComPtr<IXMLDOMElement> root;
  Root(root);
  ComBstr text;
  ASSERT_EQ(S_OK, root->get_text(text.ReleaseAndGetAddressOf()));
  EXPECT_EQ(u"one < twotail", text.Text()) << "the blank between elements is dropped";
  VARIANT a;
  ASSERT_EQ(S_OK, root->getAttribute(ComBstr::Copy(u"a").Get(), &a));
  EXPECT_EQ(std::u16string(u"x & \"y\""), a.bstrVal);
  VariantClear(&a);
  ComPtr<IXMLDOMNode> b, oldText;
  ASSERT_EQ(S_OK, root->get_firstChild(b.ReleaseAndGetAddressOf()));
  ASSERT_EQ(S_OK, b->get_firstChild(oldText.ReleaseAndGetAddressOf()));
  ASSERT_EQ(S_OK, b->put_text(ComBstr::Copy(u"new & <improved>").Get()));
  EXPECT_EQ(u"<b>new &amp; &lt;improved&gt;</b>", XmlOf(b.Get()));
  // The text node the write replaced is still there for its holder.
  ComBstr old;
  ASSERT_EQ(S_OK, oldText->get_text(old.ReleaseAndGetAddressOf()));
  EXPECT_EQ(u"one < two", old.Text());
  EXPECT_EQ(u"<r a=\"x &amp; &quot;y&quot;\"><b>new &amp; &lt;improved&gt;</b><c/>tail  </r>", XmlOf(root.Get()));
  VARIANT typed;
  ASSERT_EQ(S_OK, b->get_nodeTypedValue(&typed));
  EXPECT_EQ(VT_BSTR, typed.vt);
  EXPECT_EQ(std::u16string(u"new & <improved>"), typed.bstrVal);
  VariantClear(&typed);
}

// Text and attribute values escape different characters; each row puts the
// characters at a run's start, middle and end.
TEST_F(XmlDom, TextAndAttributesEscapeTheirOwnCharacters) {
  struct Row {
    const char* name;
    const char16_t* value;
    const char16_t* asText;
    const char16_t* asAttribute;
  } rows[] = {
      {"nothing to escape", u"plain run", u"plain run", u"plain run"},
      {"ampersand and less-than", u"&a<b", u"&amp;a&lt;b", u"&amp;a&lt;b"},
      {"greater-than", u"a>b>", u"a&gt;b&gt;", u"a>b>"},
      {"quote", u"\"a\"", u"\"a\"", u"&quot;a&quot;"},
      {"carriage return", u"a\rb", u"a&#13;b", u"a&#13;b"},
      {"line feed and tab", u"\na\tb\n", u"\na\tb\n", u"&#10;a&#9;b&#10;"},
      {"every one in a row", u"&<>\"\r\n\t", u"&amp;&lt;&gt;\"&#13;\n\t", u"&amp;&lt;>&quot;&#13;&#10;&#9;"},
      {"beyond ASCII", u"\u00e9<\u4e2d", u"\u00e9&lt;\u4e2d", u"\u00e9&lt;\u4e2d"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_EQ(VARIANT_TRUE, LoadText(doc_.Get(), u"<r/>"));
    ComPtr<IXMLDOMElement> root;
    Root(root);
    ASSERT_EQ(S_OK, root->put_text(ComBstr::Copy(row.value).Get()));
    EXPECT_EQ(std::u16string(u"<r>") + row.asText + u"</r>", XmlOf(root.Get()));
    ASSERT_EQ(VARIANT_TRUE, LoadText(doc_.Get(), u"<r/>"));
    Root(root);
    ASSERT_EQ(S_OK, root->setAttribute(ComBstr::Copy(u"a").Get(), StringVariant(ComBstr::Copy(row.value).Get())));
    EXPECT_EQ(std::u16string(u"<r a=\"") + row.asAttribute + u"\"/>", XmlOf(root.Get()));
  }
}

TEST_F(XmlDom, WhiteSpaceIsKeptOnlyWhenAskedFor) {
  const char16_t* text = u"<r>\n  <a/>\n  <b xml:space=\"preserve\"> <c/> </b>\n</r>";
  for (bool preserve : {false, true}) {
    SCOPED_TRACE(preserve ? "preserved" : "dropped");
    ASSERT_EQ(S_OK, doc_->put_preserveWhiteSpace(preserve ? VARIANT_TRUE : VARIANT_FALSE));
    ASSERT_EQ(VARIANT_TRUE, LoadText(doc_.Get(), text));
    ComPtr<IXMLDOMElement> root;
    Root(root);
    ComPtr<IXMLDOMNodeList> children;
    ASSERT_EQ(S_OK, root->get_childNodes(children.ReleaseAndGetAddressOf()));
    LONG length = 0;
    children->get_length(&length);
    EXPECT_EQ(preserve ? 5 : 2, length);
    EXPECT_NE(std::u16string::npos, XmlOf(root.Get()).find(u"<b xml:space=\"preserve\"> <c/> </b>"));
  }
}

}  // namespace
