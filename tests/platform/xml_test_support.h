// Helpers for the XML tests: VARIANT shorthands, a read-only stream over
// test bytes, documents made through CoCreateInstance.
#pragma once

#include <win/comptr.h>
#include <win/stream.h>
#include <win/xml.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace xmltest {

inline VARIANT UnknownVariant(IUnknown* unknown) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_UNKNOWN;
  v.punkVal = unknown;
  return v;
}

inline VARIANT StringVariant(BSTR text) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = text;
  return v;
}

inline VARIANT IntVariant(LONG value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = value;
  return v;
}

// Bytes a test hands to a parser, read in small pieces so that parsers see
// more than one chunk.
class TestStream final : public ISequentialStream {
 public:
  explicit TestStream(std::string bytes, ULONG piece = 7) : bytes_(std::move(bytes)), piece_(piece) {}
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown || riid == IID_ISequentialStream) {
      AddRef();
      *ppv = this;
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
  STDMETHODIMP_(ULONG) Release() override {
    ULONG left = --refs_;
    if (!left) delete this;
    return left;
  }
  STDMETHODIMP Read(void* pv, ULONG cb, ULONG* read) override {
    size_t n = std::min<size_t>({cb, piece_, bytes_.size() - at_});
    std::memcpy(pv, bytes_.data() + at_, n);
    at_ += n;
    *read = static_cast<ULONG>(n);
    return n < cb ? S_FALSE : S_OK;
  }
  STDMETHODIMP Write(const void*, ULONG, ULONG*) override { return STG_E_ACCESSDENIED; }

 private:
  std::string bytes_;
  size_t piece_;
  size_t at_ = 0;
  ULONG refs_ = 1;
};

// Initialises COM for the test's thread.
class XmlTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))); }
  void TearDown() override { CoUninitialize(); }

  static void NewDocument(ComPtr<IXMLDOMDocument2>& doc) {
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_ALL, IID_IXMLDOMDocument2,
                                     doc.ReleaseAndGetVoidAddress()));
    ASSERT_EQ(S_OK, doc->put_async(VARIANT_FALSE));
  }

  static VARIANT_BOOL LoadText(IXMLDOMDocument2* doc, const std::u16string& text) {
    auto xml = ComBstr::Copy(text);
    VARIANT_BOOL ok = VARIANT_TRUE;
    HRESULT hr = doc->loadXML(xml.Get(), &ok);
    EXPECT_EQ(hr, ok ? S_OK : S_FALSE);
    return ok;
  }

  static std::u16string XmlOf(IXMLDOMNode* node) {
    ComBstr xml;
    EXPECT_EQ(S_OK, node->get_xml(xml.ReleaseAndGetAddressOf()));
    return xml.Text();
  }

  static std::u16string NameOf(IXMLDOMNode* node) {
    ComBstr name;
    EXPECT_EQ(S_OK, node->get_nodeName(name.ReleaseAndGetAddressOf()));
    return name.Text();
  }
};

inline constexpr const char16_t* kPsf = u"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework";
inline constexpr const char16_t* kPsk = u"http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords";
inline constexpr const char16_t* kXsi = u"http://www.w3.org/2001/XMLSchema-instance";
inline constexpr const char16_t* kXsd = u"http://www.w3.org/2001/XMLSchema";
inline constexpr const char16_t* kPrivate = u"http://schemas.example.com/printing/private";

// A small PrintTicket as the print core writes one, with the printer's
// private namespace under ns0000.
inline std::u16string TicketFixture(const std::u16string& psf = u"psf", const std::u16string& psk = u"psk") {
  std::u16string f = psf + u":", k = psk + u":";
  return u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + f + u"PrintTicket xmlns:" + psf + u"=\"" + kPsf +
         u"\" xmlns:" + psk + u"=\"" + kPsk + u"\" xmlns:xsi=\"" + kXsi + u"\" xmlns:xsd=\"" + kXsd +
         u"\" xmlns:ns0000=\"" + kPrivate + u"\" version=\"1\">\n"
         u"  <" + f + u"Feature name=\"" + k + u"PageMediaSize\">\n"
         u"    <" + f + u"Option name=\"" + k + u"ISOA4\">\n"
         u"      <" + f + u"ScoredProperty name=\"" + k + u"MediaSizeWidth\">\n"
         u"        <" + f + u"Value xsi:type=\"xsd:integer\">210000</" + f + u"Value>\n"
         u"      </" + f + u"ScoredProperty>\n"
         u"    </" + f + u"Option>\n"
         u"  </" + f + u"Feature>\n"
         u"  <" + f + u"Feature name=\"ns0000:JobLayoutType\">\n"
         u"    <" + f + u"Option name=\"ns0000:Booklet\"/>\n"
         u"  </" + f + u"Feature>\n"
         u"  <" + f + u"ParameterInit name=\"ns0000:JobTitle\">\n"
         u"    <" + f + u"Value xsi:type=\"xsd:string\">Größe &amp; &lt;Maß&gt;</" + f + u"Value>\n"
         u"  </" + f + u"ParameterInit>\n"
         u"</" + f + u"PrintTicket>\n";
}

}  // namespace xmltest
