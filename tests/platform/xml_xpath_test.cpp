#include "xml_test_support.h"

namespace {

using namespace xmltest;

class XmlXPath : public XmlTest {
 protected:
  void SetUp() override {
    XmlTest::SetUp();
    NewDocument(doc_);
    // The document names the framework f and the keywords k; queries use
    // psf and psk, bound only through SelectionNamespaces.
    ASSERT_EQ(VARIANT_TRUE, LoadText(doc_.Get(), TicketFixture(u"f", u"k")));
    ASSERT_EQ(S_OK, doc_->setProperty(ComBstr::Copy(u"SelectionLanguage").Get(),
                                      StringVariant(ComBstr::Copy(u"XPath").Get())));
    auto ns = ComBstr::Copy(u"xmlns:psf='" + std::u16string(kPsf) + u"'  xmlns:psk=\"" + kPsk + u"\" xmlns:x='" + kXsi +
                            u"'");
    ASSERT_EQ(S_OK, doc_->setProperty(ComBstr::Copy(u"SelectionNamespaces").Get(), StringVariant(ns.Get())));
  }
  // The node's name attribute, or its text when it has none.
  static std::u16string NameAttribute(IXMLDOMNode* node) {
    ComPtr<IXMLDOMElement> element;
    if (FAILED(node->QueryInterface(IID_IXMLDOMElement, element.ReleaseAndGetVoidAddress()))) {
      ComBstr text;
      node->get_text(text.ReleaseAndGetAddressOf());
      return text.Text();
    }
    VARIANT v;
    if (element->getAttribute(ComBstr::Copy(u"name").Get(), &v) != S_OK) {
      ComBstr text;
      node->get_text(text.ReleaseAndGetAddressOf());
      return text.Text();
    }
    std::u16string out = v.bstrVal;
    VariantClear(&v);
    return out;
  }

  ComPtr<IXMLDOMDocument2> doc_;
};

TEST_F(XmlXPath, SelectsWithTheSelectionPrefixes) {
  struct Row {
    const char16_t* query;
    HRESULT hr;
    LONG count;
    const char16_t* first;  // name attribute, or text of a non-element
  } rows[] = {
      {u"//psf:Feature", S_OK, 2, u"k:PageMediaSize"},
      {u"//psf:Feature[@name = \"k:PageMediaSize\"]/psf:Option", S_OK, 1, u"k:ISOA4"},
      {u"//psf:Feature[@name = \"k:JobLayoutType\"]", S_OK, 0, nullptr},
      {u"//psf:Feature[@name = \"k:PageMediaSize\"]/psf:Option | //psf:Feature[@name = \"k:PageMediaSize\"]"
       u"/psf:ScoredProperty[@name = \"k:OptionName\"]/psf:Value",
       S_OK, 1, u"k:ISOA4"},
      {u"//psf:ScoredProperty[@name = \"k:MediaSizeWidth\"]/psf:Value", S_OK, 1, u"210000"},
      {u"//psf:Value[@x:type = 'xsd:string']", S_OK, 1, u"Größe & <Maß>"},
      {u"//psf:Option/@name", S_OK, 2, u"k:ISOA4"},
      {u"//Feature", S_OK, 0, nullptr},
      {u"//f:Feature", E_FAIL, 0, nullptr},
      {u"count(//psf:Feature)", E_FAIL, 0, nullptr},
      {u"//psf:Feature[", E_FAIL, 0, nullptr},
  };
  for (const Row& row : rows) {
    std::u16string q(row.query);
    SCOPED_TRACE(std::string(q.begin(), q.end()));
    ComPtr<IXMLDOMNodeList> list;
    ASSERT_EQ(row.hr, doc_->selectNodes(ComBstr::Copy(row.query).Get(), list.ReleaseAndGetAddressOf()));
    ComPtr<IXMLDOMNode> single;
    HRESULT singleHr = doc_->selectSingleNode(ComBstr::Copy(row.query).Get(), single.ReleaseAndGetAddressOf());
    if (FAILED(row.hr)) {
      EXPECT_EQ(nullptr, list.Get());
      EXPECT_EQ(row.hr, singleHr);
      continue;
    }
    LONG count = -1;
    ASSERT_EQ(S_OK, list->get_length(&count));
    EXPECT_EQ(row.count, count);
    EXPECT_EQ(row.count ? S_OK : S_FALSE, singleHr);
    EXPECT_EQ(row.count != 0, single.Get() != nullptr);
    if (row.first && single) {
      EXPECT_EQ(row.first, NameAttribute(single.Get()));
    }
    // The list hands out its nodes in document order, then runs dry.
    ComPtr<IXMLDOMNode> item;
    for (LONG i = 0; i < count; ++i) EXPECT_EQ(S_OK, list->nextNode(item.ReleaseAndGetAddressOf()));
    EXPECT_EQ(S_FALSE, list->nextNode(item.ReleaseAndGetAddressOf()));
    EXPECT_EQ(nullptr, item.Get());
  }
}

TEST_F(XmlXPath, RelativeQueriesStartAtTheNode) {
  ComPtr<IXMLDOMNode> feature, option, none;
  ASSERT_EQ(S_OK, doc_->selectSingleNode(ComBstr::Copy(u"//psf:Feature[2]").Get(), feature.ReleaseAndGetAddressOf()));
  EXPECT_EQ(S_OK, feature->selectSingleNode(ComBstr::Copy(u"psf:Option").Get(), option.ReleaseAndGetAddressOf()));
  EXPECT_EQ(u"ns0000:Booklet", NameAttribute(option.Get()));
  EXPECT_EQ(S_FALSE,
            feature->selectSingleNode(ComBstr::Copy(u"psf:ScoredProperty").Get(), none.ReleaseAndGetAddressOf()));
  EXPECT_EQ(S_OK, option->selectSingleNode(ComBstr::Copy(u"..").Get(), none.ReleaseAndGetAddressOf()));
  EXPECT_EQ(u"ns0000:JobLayoutType", NameAttribute(none.Get()));
}

TEST_F(XmlXPath, SelectionPropertiesAreChecked) {
  struct Row {
    const char* name;
    const char16_t* property;
    const char16_t* value;
    bool accepted;
  } rows[] = {
      {"XPath", u"SelectionLanguage", u"XPath", true},
      {"XSL patterns are gone", u"SelectionLanguage", u"XSLPattern", false},
      {"two namespaces", u"SelectionNamespaces", u"xmlns:a='urn:a' xmlns:b='urn:b'", true},
      {"no namespaces", u"SelectionNamespaces", u"", true},
      {"missing quote", u"SelectionNamespaces", u"xmlns:a='urn:a", false},
      {"not a declaration", u"SelectionNamespaces", u"a='urn:a'", false},
      {"bad prefix", u"SelectionNamespaces", u"xmlns:1a='urn:a'", false},
      {"empty URI for a prefix", u"SelectionNamespaces", u"xmlns:a=''", false},
      {"unknown property", u"NoSuchProperty", u"x", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    HRESULT hr = doc_->setProperty(ComBstr::Copy(row.property).Get(), StringVariant(ComBstr::Copy(row.value).Get()));
    EXPECT_EQ(row.accepted, SUCCEEDED(hr));
    if (row.accepted) {
      VARIANT back;
      ASSERT_EQ(S_OK, doc_->getProperty(ComBstr::Copy(row.property).Get(), &back));
      EXPECT_EQ(std::u16string(row.value), back.bstrVal);
      VariantClear(&back);
    }
  }
  // After the last accepted value, psf means nothing any more.
  ComPtr<IXMLDOMNode> none;
  EXPECT_EQ(E_FAIL, doc_->selectSingleNode(ComBstr::Copy(u"//psf:Feature").Get(), none.ReleaseAndGetAddressOf()));
}

}  // namespace
