// Tickets and page mark-up come from outside: what a hostile document may
// try must fail before anything outside the input is touched.
#include "xml_sax_recorder.h"

#include "machine_fixture.h"

#include <fstream>

namespace {

using namespace xmltest;

std::string Nested(int depth) {
  std::string out;
  for (int i = 0; i < depth; ++i) out += "<e>";
  for (int i = 0; i < depth; ++i) out += "</e>";
  return out;
}

class XmlSafety : public XmlTest {
 protected:
  void SetUp() override {
    XmlTest::SetUp();
    NewDocument(doc_);
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_SAXXMLReader60, nullptr, CLSCTX_ALL, IID_ISAXXMLReader,
                                     reader_.ReleaseAndGetVoidAddress()));
    ASSERT_EQ(S_OK, reader_->putContentHandler(&recorder_));
    secret_ = ::testing::TempDir() + "xml_safety_secret.txt";
    std::ofstream(secret_) << "SECRET-CONTENT";
  }
  void TearDown() override {
    reader_.Reset();
    std::remove(secret_.c_str());
    XmlTest::TearDown();
  }
  // Loads through loadXML and through a stream; both must agree.
  bool DomLoads(const std::string& xml) {
    auto text = ComBstr::Copy(std::u16string(xml.begin(), xml.end()));
    VARIANT_BOOL fromText = VARIANT_TRUE, fromStream = VARIANT_TRUE;
    doc_->loadXML(text.Get(), &fromText);
    auto* stream = new TestStream(xml, 4096);
    doc_->load(UnknownVariant(stream), &fromStream);
    stream->Release();
    EXPECT_EQ(fromText, fromStream);
    return fromStream == VARIANT_TRUE;
  }
  bool SaxParses(const std::string& xml) {
    recorder_.events.clear();
    auto* stream = new TestStream(xml, 4096);
    HRESULT hr = reader_->parse(UnknownVariant(stream));
    stream->Release();
    return SUCCEEDED(hr);
  }

  ComPtr<IXMLDOMDocument2> doc_;
  Recorder recorder_;
  ComPtr<ISAXXMLReader> reader_;
  std::string secret_;
};

TEST_F(XmlSafety, DocumentTypeDeclarationsAreRefused) {
  std::string file = "file://" + secret_;
  struct Row {
    const char* name;
    std::string xml;
  } rows[] = {
      {"empty internal subset", "<!DOCTYPE a []><a/>"},
      {"bare doctype", "<!DOCTYPE a><a/>"},
      {"external subset", "<!DOCTYPE a SYSTEM \"http://127.0.0.1:9/t.dtd\"><a/>"},
      {"external entity", "<!DOCTYPE a [<!ENTITY s SYSTEM \"" + file + "\">]><a>&s;</a>"},
      {"entity expansion", "<!DOCTYPE a [<!ENTITY x \"xxxxxxxxxx\"><!ENTITY y \"&x;&x;&x;&x;&x;&x;&x;&x;\">]>"
                           "<a>&y;&y;&y;&y;</a>"},
      {"parameter entity", "<!DOCTYPE a [<!ENTITY % p SYSTEM \"" + file + "\"> %p;]><a/>"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_FALSE(DomLoads(row.xml));
    ComPtr<IXMLDOMElement> root;
    EXPECT_EQ(S_FALSE, doc_->get_documentElement(root.ReleaseAndGetAddressOf()));
    ComPtr<IXMLDOMParseError> error;
    ASSERT_EQ(S_OK, doc_->get_parseError(error.ReleaseAndGetAddressOf()));
    LONG code = 0;
    error->get_errorCode(&code);
    EXPECT_TRUE(FAILED(code));
    EXPECT_FALSE(SaxParses(row.xml));
    for (const std::string& e : recorder_.events) {
      EXPECT_EQ(std::string::npos, e.find("SECRET")) << e;
      EXPECT_EQ(std::string::npos, e.find("start {}a")) << "no element of a refused document reaches the handler";
    }
  }
  VARIANT allow;
  VariantInit(&allow);
  allow.vt = VT_BOOL;
  allow.boolVal = VARIANT_FALSE;
  EXPECT_TRUE(FAILED(doc_->setProperty(ComBstr::Copy(u"ProhibitDTD").Get(), allow)));
  EXPECT_TRUE(FAILED(doc_->put_resolveExternals(VARIANT_TRUE)));
}

TEST_F(XmlSafety, NestingIsBounded) {
  struct Row {
    int depth;
    bool accepted;
  } rows[] = {{1, true}, {256, true}, {257, false}, {5000, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.depth);
    EXPECT_EQ(row.accepted, DomLoads(Nested(row.depth)));
    EXPECT_EQ(row.accepted, SaxParses(Nested(row.depth)));
  }
  // A caller may ask for less, never for more.
  ASSERT_EQ(S_OK, doc_->setProperty(ComBstr::Copy(u"MaxElementDepth").Get(), IntVariant(8)));
  EXPECT_TRUE(DomLoads(Nested(8)));
  EXPECT_FALSE(DomLoads(Nested(9)));
  EXPECT_TRUE(FAILED(doc_->setProperty(ComBstr::Copy(u"MaxElementDepth").Get(), IntVariant(0))));
  EXPECT_TRUE(FAILED(doc_->setProperty(ComBstr::Copy(u"MaxElementDepth").Get(), IntVariant(100000))));
  ASSERT_EQ(S_OK, reader_->putProperty(u"max-element-depth", IntVariant(3)));
  EXPECT_TRUE(SaxParses(Nested(3)));
  EXPECT_FALSE(SaxParses(Nested(4)));
}

}  // namespace
