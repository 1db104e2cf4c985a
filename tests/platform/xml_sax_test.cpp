#include "xml_sax_recorder.h"

#include <win/codepage.h>
#include <win/errorinfo.h>

#include <thread>

namespace {

using namespace xmltest;

class XmlSax : public XmlTest {
 protected:
  void SetUp() override {
    XmlTest::SetUp();
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_SAXXMLReader60, nullptr, CLSCTX_ALL, IID_ISAXXMLReader,
                                     reader_.ReleaseAndGetVoidAddress()));
    ASSERT_EQ(S_OK, reader_->putContentHandler(&recorder_));
  }
  void TearDown() override {
    reader_.Reset();
    EXPECT_EQ(1u, recorder_.refs) << "the reader released its handler";
    XmlTest::TearDown();
  }
  HRESULT ParseStream(const std::string& bytes) {
    auto* stream = new TestStream(bytes, 5);
    HRESULT hr = reader_->parse(UnknownVariant(stream));
    stream->Release();
    return hr;
  }

  Recorder recorder_;
  ComPtr<ISAXXMLReader> reader_;
};

TEST_F(XmlSax, ReportsEventsAsMsxmlDoes) {
  struct Row {
    const char* name;
    const char* xml;
    const char* events;  // after locator and start-document, before end-document
  } rows[] = {
      {"declarations are attributes too", "<p:a xmlns:p='urn:p' xmlns='urn:d' x='1'><b p:y='2'/></p:a>",
       "map p=urn:p\nmap =urn:d\nstart {urn:p}a p:a xmlns:p='urn:p' xmlns='urn:d' x='1'\n"
       "start {urn:d}b b p:y='2'\nend b\nend p:a\nunmap \nunmap p\n"},
      {"entities arrive replaced", "<a t='&amp;&lt;&#65;&quot;'>x &amp; y &lt;&gt; &#x263A;</a>",
       "start {}a a t='&<A\"'\ntext x & y <> \\u9786\nend a\n"},
      {"escaped ampersands in namespace names", "<p:a xmlns:p='urn:a&amp;b' p:x='&#38;'><b xmlns='urn:c&#38;d'/></p:a>",
       "map p=urn:a&b\nstart {urn:a&b}a p:a xmlns:p='urn:a&b' p:x='&'\n"
       "map =urn:c&d\nstart {urn:c&d}b b xmlns='urn:c&d'\nend b\nunmap \nend p:a\nunmap p\n"},
      {"each element has only its own attributes and its prefix's namespace in scope",
       "<p:a xmlns:p='urn:1' x='1' y='2' p:z='3'><p:a xmlns:p='urn:2' x='4'><b/></p:a><p:a y='5'/></p:a>",
       "map p=urn:1\nstart {urn:1}a p:a xmlns:p='urn:1' x='1' y='2' p:z='3'\n"
       "map p=urn:2\nstart {urn:2}a p:a xmlns:p='urn:2' x='4'\nstart {}b b\nend b\nend p:a\nunmap p\n"
       "start {urn:1}a p:a y='5'\nend p:a\nend p:a\nunmap p\n"},
      {"names and values beyond ASCII", "<\xC3\xA9t\xC3\xA9 n='\xF0\x9D\x84\x9E&#x1F600;\xE2\x82\xAC'/>",
       "start {}\\u233t\\u233 \\u233t\\u233 n='\\u55348\\u56606\\u55357\\u56832\\u8364'\nend \\u233t\\u233\n"},
      {"CDATA is text", "<a><![CDATA[<not> &amp;]]></a>", "start {}a a\ntext <not> &amp;\nend a\n"},
      {"white space is text", "<a> <b/>\n</a>", "start {}a a\ntext  \nstart {}b b\nend b\ntext \n\nend a\n"},
      {"instructions but not comments", "<?xml version='1.0'?><a><?go now?><!-- c --></a>",
       "start {}a a\npi go now\nend a\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    for (bool asStream : {true, false}) {
      recorder_.events.clear();
      int units = MultiByteToWideChar(CP_UTF8, 0, row.xml, -1, nullptr, 0);
      std::u16string wide(static_cast<size_t>(units), u'\0');
      MultiByteToWideChar(CP_UTF8, 0, row.xml, -1, wide.data(), units);
      wide.pop_back();
      auto text = ComBstr::Copy(wide);
      ASSERT_EQ(S_OK, asStream ? ParseStream(row.xml) : reader_->parse(StringVariant(text.Get())));
      EXPECT_EQ(std::string("locator\nstart-document\n") + row.events + "end-document\n", Joined(recorder_.events));
    }
  }
}

TEST_F(XmlSax, AttributesByIndexAndName) {
  bool checked = false;
  recorder_.onStart = [&](const std::string& local, ISAXAttributes* a) {
    if (local != "e") return;
    checked = true;
    int index = -1;
    EXPECT_EQ(S_OK, a->getIndexFromName(u"urn:p", 5, u"k", 1, &index));
    EXPECT_EQ(2, index);
    EXPECT_EQ(S_OK, a->getIndexFromQName(u"plain", 5, &index));
    EXPECT_EQ(1, index);
    EXPECT_EQ(E_INVALIDARG, a->getIndexFromName(u"", 0, u"k", 1, &index)) << "k without its namespace";
    struct Row {
      const char* name;
      HRESULT hr;
      const char* value;
      std::function<HRESULT(const WCHAR**, int*)> call;
    } rows[] = {
        {"by name", S_OK, "v&k", [&](auto v, auto n) { return a->getValueFromName(u"urn:p", 5, u"k", 1, v, n); }},
        {"by qualified name", S_OK, "v&k", [&](auto v, auto n) { return a->getValueFromQName(u"p:k", 3, v, n); }},
        {"by index", S_OK, "1", [&](auto v, auto n) { return a->getValue(1, v, n); }},
        {"declaration", S_OK, "urn:p", [&](auto v, auto n) { return a->getValueFromQName(u"xmlns:p", 7, v, n); }},
        {"type", S_OK, "CDATA", [&](auto v, auto n) { return a->getType(2, v, n); }},
        {"local name", S_OK, "k", [&](auto v, auto n) { return a->getLocalName(2, v, n); }},
        {"URI", S_OK, "urn:p", [&](auto v, auto n) { return a->getURI(2, v, n); }},
        {"URI of a plain one", S_OK, "", [&](auto v, auto n) { return a->getURI(1, v, n); }},
        {"missing", E_INVALIDARG, "", [&](auto v, auto n) { return a->getValueFromQName(u"p:none", 6, v, n); }},
        {"past the end", E_INVALIDARG, "", [&](auto v, auto n) { return a->getValue(3, v, n); }},
        {"negative", E_INVALIDARG, "", [&](auto v, auto n) { return a->getQName(-1, v, n); }},
    };
    for (const Row& row : rows) {
      SCOPED_TRACE(row.name);
      const WCHAR* value = nullptr;
      int length = 0;
      EXPECT_EQ(row.hr, row.call(&value, &length));
      if (row.hr == S_OK) {
        EXPECT_EQ(row.value, Narrow(value, length));
      }
    }
  };
  ASSERT_EQ(S_OK, ParseStream("<r><e xmlns:p='urn:p' plain='1' p:k='v&amp;k'/></r>"));
  EXPECT_TRUE(checked);
}

TEST_F(XmlSax, HandlerFailureStopsTheParse) {
  recorder_.failAt = "b";
  EXPECT_EQ(E_FAIL, ParseStream("<a><b/><c/></a>"));
  EXPECT_EQ("locator\nstart-document\nstart {}a a\nstart {}b b\n", Joined(recorder_.events));
  // The reader is usable again afterwards.
  recorder_.failAt.clear();
  recorder_.events.clear();
  EXPECT_EQ(S_OK, ParseStream("<c/>"));
  EXPECT_EQ(5u, recorder_.events.size());
}

TEST_F(XmlSax, MalformedInputFails) {
  const char* rows[] = {"<a><b></a>", "<p:a/>", "", "<a>&undefined;</a>", "<a/><b/>"};
  for (const char* xml : rows) {
    SCOPED_TRACE(xml);
    recorder_.events.clear();
    HRESULT hr = ParseStream(xml);
    EXPECT_TRUE(FAILED(hr));
    for (const std::string& e : recorder_.events) EXPECT_NE("end-document", e);
  }
  EXPECT_EQ(E_INVALIDARG, reader_->parse(IntVariant(3)));
}

TEST_F(XmlSax, DeclarationsCanBeLeftOutOfTheAttributes) {
  VARIANT_BOOL on = VARIANT_FALSE;
  const WCHAR* feature = u"http://xml.org/sax/features/namespace-prefixes";
  ASSERT_EQ(S_OK, reader_->getFeature(feature, &on));
  EXPECT_EQ(VARIANT_TRUE, on);
  ASSERT_EQ(S_OK, reader_->putFeature(feature, VARIANT_FALSE));
  ASSERT_EQ(S_OK, ParseStream("<a xmlns:p='urn:p' p:x='1'/>"));
  EXPECT_EQ("map p=urn:p", recorder_.events[2]);
  EXPECT_EQ("start {}a a p:x='1'", recorder_.events[3]);
  // Unsafe settings are refused.
  EXPECT_TRUE(FAILED(reader_->putFeature(u"prohibit-dtd", VARIANT_FALSE)));
  EXPECT_TRUE(FAILED(reader_->putFeature(u"http://xml.org/sax/features/external-general-entities", VARIANT_TRUE)));
  EXPECT_TRUE(FAILED(reader_->parseURL(u"http://example.com/page.fpage")));
}

// More distinct names than the reader keeps at hand, met again in another
// order and with prefixes; then a second document whose parser's dictionary
// may reuse the first one's memory for other texts.
TEST_F(XmlSax, EveryNameKeepsItsOwnTextAcrossManyNamesAndParses) {
  for (const char* stem : {"n", "m"}) {
    SCOPED_TRACE(stem);
    std::string xml = "<r xmlns:p='urn:p'>", events = "map p=urn:p\nstart {}r r xmlns:p='urn:p'\n";
    auto add = [&](int i, bool prefixed) {
      std::string name = stem + std::to_string(i), attribute = "a" + std::string(stem) + std::to_string(i);
      std::string q = prefixed ? "p:" + name : name;
      xml += "<" + q + " " + attribute + "='" + std::to_string(i) + "'/>";
      events += "start {" + std::string(prefixed ? "urn:p" : "") + "}" + name + " " + q + " " + attribute + "='" +
                std::to_string(i) + "'\nend " + q + "\n";
    };
    for (int i = 0; i < 300; ++i) add(i, false);
    for (int i = 299; i >= 0; --i) add(i, i % 2 == 0);
    xml += "</r>";
    events += "end r\nunmap p\n";
    recorder_.events.clear();
    ASSERT_EQ(S_OK, ParseStream(xml));
    EXPECT_EQ("locator\nstart-document\n" + events + "end-document\n", Joined(recorder_.events));
  }
}

TEST_F(XmlSax, ParsesTheStreamOfADocument) {
  ComPtr<IXMLDOMDocument2> doc;
  NewDocument(doc);
  ASSERT_EQ(VARIANT_TRUE, LoadText(doc.Get(), u"<r xmlns='urn:r'><v>1 &amp; 2</v></r>"));
  ASSERT_EQ(S_OK, reader_->parse(UnknownVariant(doc.Get())));
  EXPECT_EQ("map =urn:r", recorder_.events[2]);
  EXPECT_EQ("text 1 & 2", recorder_.events[5]);
}

// Readers on several threads at once, each with its own handler, as a
// filter rewriting pages side by side runs them: each parse gives the
// events and the failure it gives alone, the refusal's reason included.
TEST_F(XmlSax, ReadersOnSeveralThreadsParseIndependently) {
  const std::string documents[] = {
      "<p:a xmlns:p='urn:p' x='1'><b p:y='2'>t &amp; u</b><c/></p:a>",
      "<a/><b/>",
      "<\xC3\xA9t\xC3\xA9 n='\xE2\x82\xAC'><z/></\xC3\xA9t\xC3\xA9>",
  };
  struct Result {
    HRESULT hr = S_OK;
    std::vector<std::string> events;
    std::string reason;
  };
  auto parseAlone = [](const std::string& xml) {
    Result result;
    Recorder recorder;
    bool joined = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    SetErrorInfo(0, nullptr);
    ComPtr<ISAXXMLReader> reader;
    result.hr = CoCreateInstance(CLSID_SAXXMLReader60, nullptr, CLSCTX_ALL, IID_ISAXXMLReader,
                                 reader.ReleaseAndGetVoidAddress());
    if (SUCCEEDED(result.hr)) result.hr = reader->putContentHandler(&recorder);
    if (SUCCEEDED(result.hr)) {
      auto* stream = new TestStream(xml, 7);
      result.hr = reader->parse(UnknownVariant(stream));
      stream->Release();
      reader->putContentHandler(nullptr);
    }
    result.events = recorder.events;
    ComPtr<IErrorInfo> info;
    BSTR text = nullptr;
    if (GetErrorInfo(0, info.ReleaseAndGetAddressOf()) == S_OK && info && SUCCEEDED(info->GetDescription(&text)) &&
        text) {
      std::u16string wide(text);
      result.reason.assign(wide.begin(), wide.end());
    }
    SysFreeString(text);
    if (joined) CoUninitialize();
    return result;
  };
  std::vector<Result> alone;
  for (const std::string& xml : documents) alone.push_back(parseAlone(xml));
  ASSERT_TRUE(FAILED(alone[1].hr));
  ASSERT_FALSE(alone[1].reason.empty());
  constexpr int kThreads = 6, kRounds = 40;
  std::vector<std::vector<Result>> seen(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) seen[t].push_back(parseAlone(documents[(t + round) % 3]));
    });
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    for (int round = 0; round < kRounds; ++round) {
      const Result& want = alone[(t + round) % 3];
      const Result& got = seen[t][round];
      SCOPED_TRACE("thread " + std::to_string(t) + " round " + std::to_string(round));
      EXPECT_EQ(want.hr, got.hr);
      EXPECT_EQ(want.events, got.events);
      EXPECT_EQ(want.reason, got.reason);
    }
  }
}

}  // namespace
