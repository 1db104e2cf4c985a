// Page mark-up and tickets from outside, through the XML services as the
// filters use them: the DOM (load, serialise, XPath) and the SAX reader with
// a handler that reads every string it is given. A document the DOM
// serialises (as text, or saved to a stream) must load again the same; the
// DOM and the SAX reader must agree on whether the input is well-formed,
// given as text or as bytes.
#include "fuzz_support.h"

#include <win/codepage.h>
#include <win/errors.h>
#include <win/stream.h>
#include <win/xml.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Reads every character it is given, so that a string past its end shows.
class Recorder final : public ISAXContentHandler {
 public:
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown || riid == IID_ISAXContentHandler) {
      AddRef();
      *ppv = this;
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
  STDMETHODIMP_(ULONG) Release() override { return --refs; }
  STDMETHODIMP putDocumentLocator(ISAXLocator*) override { return S_OK; }
  STDMETHODIMP startDocument() override { return S_OK; }
  STDMETHODIMP endDocument() override {
    ended = true;
    return S_OK;
  }
  STDMETHODIMP startPrefixMapping(const WCHAR* p, int cp, const WCHAR* u, int cu) override {
    Take(p, cp), Take(u, cu);
    return S_OK;
  }
  STDMETHODIMP endPrefixMapping(const WCHAR* p, int cp) override {
    Take(p, cp);
    return S_OK;
  }
  STDMETHODIMP startElement(const WCHAR* u, int cu, const WCHAR* l, int cl, const WCHAR* q, int cq,
                            ISAXAttributes* attributes) override {
    Take(u, cu), Take(l, cl), Take(q, cq);
    ++depth;
    int n = -1;
    FUZZ_CHECK(attributes && attributes->getLength(&n) == S_OK && n >= 0);
    for (int i = 0; i < n; ++i) {
      const WCHAR *au, *al, *aq, *v;
      int cau, cal, caq, cv;
      FUZZ_CHECK(attributes->getName(i, &au, &cau, &al, &cal, &aq, &caq) == S_OK);
      FUZZ_CHECK(attributes->getValue(i, &v, &cv) == S_OK);
      Take(au, cau), Take(al, cal), Take(aq, caq), Take(v, cv);
      int index = -1;
      FUZZ_CHECK(attributes->getIndexFromQName(aq, caq, &index) == S_OK);
      FUZZ_CHECK(index >= 0 && index <= i);  // the first of duplicate names
    }
    const WCHAR* none;
    int cnone;
    FUZZ_CHECK(FAILED(attributes->getValue(n, &none, &cnone)));
    return S_OK;
  }
  STDMETHODIMP endElement(const WCHAR* u, int cu, const WCHAR* l, int cl, const WCHAR* q, int cq) override {
    Take(u, cu), Take(l, cl), Take(q, cq);
    FUZZ_CHECK(--depth >= 0);
    return S_OK;
  }
  STDMETHODIMP characters(const WCHAR* c, int cc) override {
    Take(c, cc);
    return S_OK;
  }
  STDMETHODIMP ignorableWhitespace(const WCHAR* c, int cc) override {
    Take(c, cc);
    return S_OK;
  }
  STDMETHODIMP processingInstruction(const WCHAR* t, int ct, const WCHAR* d, int cd) override {
    Take(t, ct), Take(d, cd);
    return S_OK;
  }
  STDMETHODIMP skippedEntity(const WCHAR* n, int cn) override {
    Take(n, cn);
    return S_OK;
  }

  void Take(const WCHAR* text, int length) {
    FUZZ_CHECK(length >= 0 && (text || length == 0));
    for (int i = 0; i < length; ++i) sum += text[i];
  }

  ULONG refs = 1;
  int depth = 0;
  bool ended = false;
  unsigned sum = 0;
};

// Bytes read in pieces of a few bytes, so that the parser sees many chunks.
class PieceStream final : public ISequentialStream {
 public:
  PieceStream(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown || riid == IID_ISequentialStream) {
      AddRef();
      *ppv = this;
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
  STDMETHODIMP_(ULONG) Release() override { return --refs; }
  STDMETHODIMP Read(void* pv, ULONG cb, ULONG* read) override {
    size_t n = std::min<size_t>({cb, 13, size_ - at_});
    if (n) std::memcpy(pv, data_ + at_, n);
    at_ += n;
    if (read) *read = static_cast<ULONG>(n);
    return n < cb ? S_FALSE : S_OK;
  }
  STDMETHODIMP Write(const void*, ULONG, ULONG*) override { return STG_E_ACCESSDENIED; }
  ULONG refs = 1;

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

std::u16string FromUtf8(const uint8_t* data, size_t size) {
  if (!size) return {};
  const auto* text = reinterpret_cast<const char*>(data);
  int n = MultiByteToWideChar(CP_UTF8, 0, text, static_cast<int>(size), nullptr, 0);
  FUZZ_CHECK(n > 0);
  std::u16string out(static_cast<size_t>(n), u'\0');
  FUZZ_CHECK(MultiByteToWideChar(CP_UTF8, 0, text, static_cast<int>(size), out.data(), n) == n);
  return out;
}

VARIANT Variant(BSTR text) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = text;
  return v;
}

void NewDocument(ComPtr<IXMLDOMDocument2>& doc) {
  FUZZ_CHECK(CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_ALL, IID_IXMLDOMDocument2,
                              doc.ReleaseAndGetVoidAddress()) == S_OK);
  doc->put_async(VARIANT_FALSE);
  auto language = ComBstr::Copy(u"SelectionLanguage");
  auto xpath = ComBstr::Copy(u"XPath");
  auto namespaces = ComBstr::Copy(u"SelectionNamespaces");
  auto bound = ComBstr::Copy(
      u"xmlns:psf='http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework' "
      u"xmlns:psk='http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords' "
      u"xmlns:x='http://schemas.microsoft.com/xps/2005/06'");
  FUZZ_CHECK(doc->setProperty(language.Get(), Variant(xpath.Get())) == S_OK);
  FUZZ_CHECK(doc->setProperty(namespaces.Get(), Variant(bound.Get())) == S_OK);
}

bool Load(IXMLDOMDocument2* doc, const std::u16string& text) {
  auto xml = ComBstr::Copy(text);
  VARIANT_BOOL ok = VARIANT_FALSE;
  HRESULT hr = doc->loadXML(xml.Get(), &ok);
  FUZZ_CHECK(hr == (ok ? S_OK : S_FALSE));
  if (!ok) {
    ComPtr<IXMLDOMParseError> error;
    FUZZ_CHECK(doc->get_parseError(error.ReleaseAndGetAddressOf()) == S_OK);
    LONG code = 0;
    error->get_errorCode(&code);
    FUZZ_CHECK(code != 0);
    ComBstr reason;
    error->get_reason(reason.ReleaseAndGetAddressOf());
  }
  return ok;
}

std::u16string XmlOf(IXMLDOMNode* node) {
  ComBstr xml;
  FUZZ_CHECK(node->get_xml(xml.ReleaseAndGetAddressOf()) == S_OK);
  return xml.Text();
}

// Everything a reader of a node asks of it.
void Visit(IXMLDOMNode* node) {
  ComBstr name, text, ns, base;
  FUZZ_CHECK(node->get_nodeName(name.ReleaseAndGetAddressOf()) == S_OK);
  node->get_text(text.ReleaseAndGetAddressOf());
  node->get_namespaceURI(ns.ReleaseAndGetAddressOf());
  node->get_baseName(base.ReleaseAndGetAddressOf());
  XmlOf(node);
  ComPtr<IXMLDOMNamedNodeMap> attributes;
  if (node->get_attributes(attributes.ReleaseAndGetAddressOf()) == S_OK && attributes) {
    LONG n = 0;
    FUZZ_CHECK(attributes->get_length(&n) == S_OK && n >= 0);
    for (LONG i = 0; i < n && i < 64; ++i) {
      ComPtr<IXMLDOMNode> attribute;
      FUZZ_CHECK(attributes->get_item(i, attribute.ReleaseAndGetAddressOf()) == S_OK);
      ComBstr an, av;
      attribute->get_nodeName(an.ReleaseAndGetAddressOf());
      attribute->get_text(av.ReleaseAndGetAddressOf());
      ComPtr<IXMLDOMNode> same;
      FUZZ_CHECK(SUCCEEDED(attributes->getNamedItem(an.Get(), same.ReleaseAndGetAddressOf())));
    }
  }
}

void Select(IXMLDOMDocument2* doc, const std::u16string& query) {
  auto q = ComBstr::Copy(query);
  ComPtr<IXMLDOMNodeList> list;
  HRESULT hr = doc->selectNodes(q.Get(), list.ReleaseAndGetAddressOf());
  if (FAILED(hr)) return;
  LONG n = -1;
  FUZZ_CHECK(list->get_length(&n) == S_OK && n >= 0);
  for (LONG i = 0; i < n && i < 64; ++i) {
    ComPtr<IXMLDOMNode> node;
    FUZZ_CHECK(list->get_item(i, node.ReleaseAndGetAddressOf()) == S_OK && node);
    Visit(node.Get());
  }
  ComPtr<IXMLDOMNode> past;
  FUZZ_CHECK(list->get_item(n, past.ReleaseAndGetAddressOf()) == S_FALSE && !past);
  ComPtr<IXMLDOMNode> single;
  hr = doc->selectSingleNode(q.Get(), single.ReleaseAndGetAddressOf());
  FUZZ_CHECK(hr == (n ? S_OK : S_FALSE));
}

bool CheckDom(const std::u16string& text) {
  ComPtr<IXMLDOMDocument2> doc;
  NewDocument(doc);
  if (!Load(doc.Get(), text)) return false;
  std::u16string xml = XmlOf(doc.Get());
  for (const char16_t* query : {u"//*", u"//@*", u"//psf:Feature[@name]/psf:Option", u"/*/*[1]", u"//text()",
                                u"//x:Glyphs/@UnicodeString", u"//*[last()]", u"//comment()"}) {
    Select(doc.Get(), query);
  }
  // The first line of the input as a query of its own.
  Select(doc.Get(), text.substr(0, std::min(text.find_first_of(u"\r\n"), size_t{200})));
  ComPtr<IXMLDOMDocument2> again;
  NewDocument(again);
  FUZZ_CHECK(Load(again.Get(), xml));
  FUZZ_CHECK(XmlOf(again.Get()) == xml);
  return true;
}

VARIANT Unknown(IUnknown* unknown) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_UNKNOWN;
  v.punkVal = unknown;
  return v;
}

// Saves to a new stream, left at its start; returns what was saved.
std::string Save(IXMLDOMDocument2* doc, ComPtr<IStream>& stream) {
  FUZZ_CHECK(CreateStreamOnHGlobal(nullptr, TRUE, stream.ReleaseAndGetAddressOf()) == S_OK);
  FUZZ_CHECK(doc->save(Unknown(stream.Get())) == S_OK);
  LARGE_INTEGER zero{};
  FUZZ_CHECK(stream->Seek(zero, STREAM_SEEK_SET, nullptr) == S_OK);
  std::string out;
  char buf[4096];
  ULONG got = 0;
  while (SUCCEEDED(stream->Read(buf, sizeof buf, &got)) && got) out.append(buf, got);
  FUZZ_CHECK(stream->Seek(zero, STREAM_SEEK_SET, nullptr) == S_OK);
  return out;
}

// The document from raw bytes, as a filter loads a part's stream; what it
// saves to a stream loads again as the same document.
bool CheckDomFromBytes(const uint8_t* data, size_t size) {
  ComPtr<IXMLDOMDocument2> doc;
  NewDocument(doc);
  PieceStream source(data, size);
  VARIANT_BOOL ok = VARIANT_FALSE;
  HRESULT hr = doc->load(Unknown(&source), &ok);
  FUZZ_CHECK(hr == (ok ? S_OK : S_FALSE));
  FUZZ_CHECK(source.refs == 1);
  if (!ok) return false;
  ComPtr<IStream> saved;
  std::string bytes = Save(doc.Get(), saved);
  ComPtr<IXMLDOMDocument2> again;
  NewDocument(again);
  ok = VARIANT_FALSE;
  FUZZ_CHECK(again->load(Unknown(saved.Get()), &ok) == S_OK && ok);
  // (get_xml may differ: a loaded declaration is kept, as MSXML keeps it.)
  ComPtr<IStream> resaved;
  FUZZ_CHECK(Save(again.Get(), resaved) == bytes);
  return true;
}

HRESULT ParseSax(VARIANT input, Recorder& recorder) {
  ComPtr<ISAXXMLReader> reader;
  FUZZ_CHECK(CoCreateInstance(CLSID_SAXXMLReader60, nullptr, CLSCTX_ALL, IID_ISAXXMLReader,
                              reader.ReleaseAndGetVoidAddress()) == S_OK);
  FUZZ_CHECK(reader->putContentHandler(&recorder) == S_OK);
  HRESULT hr = reader->parse(input);
  reader.Reset();
  FUZZ_CHECK(recorder.refs == 1);
  if (SUCCEEDED(hr)) FUZZ_CHECK(recorder.ended && recorder.depth == 0);
  return hr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool com = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
  FUZZ_CHECK(com);
  std::u16string text = FromUtf8(data, size);
  bool domOk = CheckDom(text);

  auto bstr = ComBstr::Copy(text);
  Recorder fromText;
  HRESULT textHr = ParseSax(Variant(bstr.Get()), fromText);
  FUZZ_CHECK(SUCCEEDED(textHr) == domOk);

  bool bytesOk = CheckDomFromBytes(data, size);
  PieceStream stream(data, size);
  Recorder fromBytes;
  HRESULT bytesHr = ParseSax(Unknown(&stream), fromBytes);
  FUZZ_CHECK(stream.refs == 1);
  FUZZ_CHECK(SUCCEEDED(bytesHr) == bytesOk);
  return 0;
}
