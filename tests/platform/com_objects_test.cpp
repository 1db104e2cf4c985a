// COM's rules for every kind of object the platform makes, whichever of its
// interfaces the object is reached through: one identity (the IUnknown
// every interface answers), one reference count, each interface reachable
// from each other, and the failures a caller relies on.
#include "dwrite_support.h"

#include <win/comptr.h>
#include <win/dwrite.h>
#include <win/filterpipeline.h>
#include <win/stream.h>
#include <win/xml.h>
#include <winplat/pipeline_host.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

namespace pl = winplat::pipeline;

// An interface no object here implements.
constexpr IID kForeignIid = MakeGuid("{3C0D8E7A-5B21-4F6E-9A84-1D2C3B4A5F60}");

struct Kind {
  std::string name;
  ComPtr<IUnknown> object;
  std::vector<std::pair<const char*, IID>> interfaces;  // besides IUnknown
};

ComPtr<IUnknown> IdentityOf(IUnknown* reached) {
  ComPtr<IUnknown> identity;
  EXPECT_EQ(reached->QueryInterface(IID_IUnknown, identity.ReleaseAndGetVoidAddress()), S_OK);
  return identity;
}

void ExpectComRules(const Kind& kind) {
  SCOPED_TRACE(kind.name);
  ASSERT_TRUE(kind.object) << "the object was not made";
  IUnknown* object = kind.object.Get();
  EXPECT_EQ(object->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
  void* sentinel = object;
  EXPECT_EQ(object->QueryInterface(kForeignIid, &sentinel), E_NOINTERFACE);
  EXPECT_EQ(sentinel, nullptr) << "a refused query leaves its out-parameter null";

  ComPtr<IUnknown> identity = IdentityOf(object);
  for (const auto& [name, iid] : kind.interfaces) {
    SCOPED_TRACE(name);
    ComPtr<IUnknown> reached;
    ASSERT_EQ(object->QueryInterface(iid, reached.ReleaseAndGetVoidAddress()), S_OK);
    ASSERT_TRUE(reached);
    EXPECT_EQ(IdentityOf(reached.Get()), identity) << "IUnknown through this interface is another object";
    for (const auto& [otherName, otherIid] : kind.interfaces) {
      SCOPED_TRACE(otherName);
      ComPtr<IUnknown> other;
      EXPECT_EQ(reached->QueryInterface(otherIid, other.ReleaseAndGetVoidAddress()), S_OK);
    }
    // References taken through either pointer move the one count.
    ULONG first = identity->AddRef();
    ULONG second = reached->AddRef();
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(identity->Release(), second - 1);
    EXPECT_EQ(reached->Release(), first - 1);
  }
}

class ComObjects : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))); }
  void TearDown() override { CoUninitialize(); }

  template <class T>
  static ComPtr<IUnknown> Created(REFCLSID clsid) {
    ComPtr<T> made;
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, InterfaceId<T>::value, made.ReleaseAndGetVoidAddress()),
              S_OK);
    return ComPtr<IUnknown>(made);
  }
};

TEST_F(ComObjects, XmlObjectsKeepComsRules) {
  ComPtr<IXMLDOMDocument2> doc;
  ASSERT_EQ(
      CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_ALL, IID_IXMLDOMDocument2, doc.ReleaseAndGetVoidAddress()),
      S_OK);
  VARIANT_BOOL loaded = VARIANT_FALSE;
  ASSERT_EQ(doc->loadXML(ComBstr::Copy(u"<a b='1'>text</a>").Get(), &loaded), S_OK);
  ComPtr<IXMLDOMElement> element;
  ASSERT_EQ(doc->get_documentElement(element.ReleaseAndGetAddressOf()), S_OK);
  ComPtr<IXMLDOMNode> text;
  ASSERT_EQ(element->get_firstChild(text.ReleaseAndGetAddressOf()), S_OK);
  ComPtr<IXMLDOMAttribute> attribute;
  ASSERT_EQ(doc->createAttribute(ComBstr::Copy(u"c").Get(), attribute.ReleaseAndGetAddressOf()), S_OK);
  ComPtr<IXMLDOMNodeList> children;
  ASSERT_EQ(element->get_childNodes(children.ReleaseAndGetAddressOf()), S_OK);
  ComPtr<IXMLDOMNamedNodeMap> attributes;
  ASSERT_EQ(element->get_attributes(attributes.ReleaseAndGetAddressOf()), S_OK);
  ComPtr<IXMLDOMParseError> error;
  ASSERT_EQ(doc->get_parseError(error.ReleaseAndGetAddressOf()), S_OK);
  // The document answers IStream with a new stream of its mark-up, an object
  // of its own.
  ComPtr<IStream> markup;
  ASSERT_EQ(doc->QueryInterface(IID_IStream, markup.ReleaseAndGetVoidAddress()), S_OK);

  const std::pair<const char*, IID> node[] = {{"IDispatch", IID_IDispatch}, {"IXMLDOMNode", IID_IXMLDOMNode}};
  auto nodeAnd = [&](std::vector<std::pair<const char*, IID>> more) {
    more.insert(more.begin(), std::begin(node), std::end(node));
    return more;
  };
  const Kind kinds[] = {
      {"document", ComPtr<IUnknown>(doc),
       nodeAnd({{"IXMLDOMDocument", IID_IXMLDOMDocument}, {"IXMLDOMDocument2", IID_IXMLDOMDocument2}})},
      {"element", ComPtr<IUnknown>(element), nodeAnd({{"IXMLDOMElement", IID_IXMLDOMElement}})},
      {"text node", text,
       nodeAnd({{"IXMLDOMCharacterData", IID_IXMLDOMCharacterData}, {"IXMLDOMText", IID_IXMLDOMText}})},
      {"attribute", ComPtr<IUnknown>(attribute), nodeAnd({{"IXMLDOMAttribute", IID_IXMLDOMAttribute}})},
      {"node list",
       ComPtr<IUnknown>(children),
       {{"IDispatch", IID_IDispatch}, {"IXMLDOMNodeList", IID_IXMLDOMNodeList}}},
      {"attribute map",
       ComPtr<IUnknown>(attributes),
       {{"IDispatch", IID_IDispatch}, {"IXMLDOMNamedNodeMap", IID_IXMLDOMNamedNodeMap}}},
      {"parse error",
       ComPtr<IUnknown>(error),
       {{"IDispatch", IID_IDispatch}, {"IXMLDOMParseError", IID_IXMLDOMParseError}}},
      {"document's mark-up stream",
       ComPtr<IUnknown>(markup),
       {{"ISequentialStream", IID_ISequentialStream}, {"IStream", IID_IStream}}},
      {"SAX reader",
       Created<ISAXXMLReader>(CLSID_SAXXMLReader60),
       {{"ISAXXMLReader", IID_ISAXXMLReader}, {"ISAXLocator", IID_ISAXLocator}}},
      {"namespace manager",
       Created<IMXNamespaceManager>(CLSID_MXNamespaceManager60),
       {{"IMXNamespaceManager", IID_IMXNamespaceManager}}},
  };
  for (const Kind& kind : kinds) ExpectComRules(kind);
}

TEST_F(ComObjects, StreamOnGlobalMemoryKeepsComsRules) {
  ComPtr<IStream> stream;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, stream.ReleaseAndGetAddressOf()), S_OK);
  ComPtr<IStream> clone;
  ASSERT_EQ(stream->Clone(clone.ReleaseAndGetAddressOf()), S_OK);
  const std::vector<std::pair<const char*, IID>> interfaces = {{"ISequentialStream", IID_ISequentialStream},
                                                               {"IStream", IID_IStream}};
  const Kind kinds[] = {
      {"stream", ComPtr<IUnknown>(stream), interfaces},
      {"clone", ComPtr<IUnknown>(clone), interfaces},
  };
  for (const Kind& kind : kinds) ExpectComRules(kind);
}

TEST_F(ComObjects, FontObjectsKeepComsRules) {
  ComPtr<IDWriteFactory> factory = dwrite_test::NewFactory();
  ASSERT_TRUE(factory);
  ComPtr<IDWriteGdiInterop> interop;
  ASSERT_EQ(factory->GetGdiInterop(interop.ReleaseAndGetAddressOf()), S_OK);
  ComPtr<IDWriteFont> font;
  LOGFONTW lf = dwrite_test::LogFont(u"DejaVu Sans");
  ASSERT_EQ(interop->CreateFontFromLOGFONT(&lf, font.ReleaseAndGetAddressOf()), S_OK);
  ComPtr<IDWriteFontFace> face;
  ASSERT_EQ(font->CreateFontFace(face.ReleaseAndGetAddressOf()), S_OK);
  ComPtr<IDWriteTextFormat> format;
  ASSERT_EQ(factory->CreateTextFormat(u"DejaVu Sans", nullptr, DWRITE_FONT_WEIGHT_NORMAL, DWRITE_FONT_STYLE_NORMAL,
                                      DWRITE_FONT_STRETCH_NORMAL, 12.0f, u"", format.ReleaseAndGetAddressOf()),
            S_OK);
  ComPtr<IDWriteTextLayout> layout;
  ASSERT_EQ(factory->CreateTextLayout(u"abc", 3, format.Get(), 100.0f, 100.0f, layout.ReleaseAndGetAddressOf()), S_OK);

  const Kind kinds[] = {
      {"factory", ComPtr<IUnknown>(factory), {{"IDWriteFactory", IID_IDWriteFactory}}},
      {"GDI interop", ComPtr<IUnknown>(interop), {{"IDWriteGdiInterop", IID_IDWriteGdiInterop}}},
      {"font", ComPtr<IUnknown>(font), {{"IDWriteFont", IID_IDWriteFont}}},
      {"font face", ComPtr<IUnknown>(face), {{"IDWriteFontFace", IID_IDWriteFontFace}}},
      {"text format", ComPtr<IUnknown>(format), {{"IDWriteTextFormat", IID_IDWriteTextFormat}}},
      {"text layout",
       ComPtr<IUnknown>(layout),
       {{"IDWriteTextFormat", IID_IDWriteTextFormat}, {"IDWriteTextLayout", IID_IDWriteTextLayout}}},
  };
  for (const Kind& kind : kinds) ExpectComRules(kind);
}

TEST_F(ComObjects, PipelineObjectsKeepComsRules) {
  auto in = pl::CreatePartQueue(4), out = pl::CreatePartQueue(4);
  ComPtr<IInterFilterCommunicator> communicator;
  ASSERT_EQ(pl::CreateInterFilterCommunicator(in, out, communicator.ReleaseAndGetAddressOf()), S_OK);
  ComPtr<IXpsDocumentProvider> provider;
  ASSERT_EQ(communicator->RequestReader(provider.ReleaseAndGetVoidAddress()), S_OK);
  ComPtr<IXpsDocumentConsumer> consumer;
  ASSERT_EQ(communicator->RequestWriter(consumer.ReleaseAndGetVoidAddress()), S_OK);
  ComPtr<IFixedPage> page;
  ComPtr<IPrintWriteStream> pageStream;
  ASSERT_EQ(consumer->GetNewEmptyPart(u"/p.fpage", IID_IFixedPage, page.ReleaseAndGetVoidAddress(),
                                      pageStream.ReleaseAndGetAddressOf()),
            S_OK);
  ComPtr<IPartFont> font;
  ComPtr<IPrintWriteStream> fontStream;
  ASSERT_EQ(consumer->GetNewEmptyPart(u"/f.ttf", IID_IPartFont, font.ReleaseAndGetVoidAddress(),
                                      fontStream.ReleaseAndGetAddressOf()),
            S_OK);
  ComPtr<IPartPrintTicket> ticket;
  ComPtr<IPrintWriteStream> ticketStream;
  ASSERT_EQ(consumer->GetNewEmptyPart(u"/t.xml", IID_IPartPrintTicket, ticket.ReleaseAndGetVoidAddress(),
                                      ticketStream.ReleaseAndGetAddressOf()),
            S_OK);
  ASSERT_EQ(page->SetPagePart(font.Get()), S_OK);
  ComPtr<IXpsPartIterator> iterator;
  ASSERT_EQ(page->GetXpsPartIterator(iterator.ReleaseAndGetAddressOf()), S_OK);
  ComPtr<IPrintReadStream> readStream;
  ASSERT_EQ(font->GetStream(readStream.ReleaseAndGetAddressOf()), S_OK);
  ComPtr<IPrintReadStreamFactory> streamFactory;
  ASSERT_EQ(pl::CreateReadStreamFactory({1, 2, 3}, streamFactory.ReleaseAndGetAddressOf()), S_OK);
  ComPtr<IPrintPipelinePropertyBag> bag;
  ASSERT_EQ(pl::CreatePropertyBag(bag.ReleaseAndGetAddressOf()), S_OK);
  ComPtr<IPrintPipelineManagerControl> control;
  ASSERT_EQ(pl::CreateManagerControl({}, control.ReleaseAndGetAddressOf()), S_OK);

  const Kind kinds[] = {
      {"communicator", ComPtr<IUnknown>(communicator), {{"IInterFilterCommunicator", IID_IInterFilterCommunicator}}},
      {"provider", ComPtr<IUnknown>(provider), {{"IXpsDocumentProvider", IID_IXpsDocumentProvider}}},
      {"consumer", ComPtr<IUnknown>(consumer), {{"IXpsDocumentConsumer", IID_IXpsDocumentConsumer}}},
      {"fixed page", ComPtr<IUnknown>(page), {{"IPartBase", IID_IPartBase}, {"IFixedPage", IID_IFixedPage}}},
      {"font part", ComPtr<IUnknown>(font), {{"IPartBase", IID_IPartBase}, {"IPartFont", IID_IPartFont}}},
      {"PrintTicket part",
       ComPtr<IUnknown>(ticket),
       {{"IPartBase", IID_IPartBase}, {"IPartPrintTicket", IID_IPartPrintTicket}}},
      {"part iterator", ComPtr<IUnknown>(iterator), {{"IXpsPartIterator", IID_IXpsPartIterator}}},
      {"page write stream", ComPtr<IUnknown>(pageStream), {{"IPrintWriteStream", IID_IPrintWriteStream}}},
      {"read stream", ComPtr<IUnknown>(readStream), {{"IPrintReadStream", IID_IPrintReadStream}}},
      {"read stream factory",
       ComPtr<IUnknown>(streamFactory),
       {{"IPrintReadStreamFactory", IID_IPrintReadStreamFactory}}},
      {"property bag", ComPtr<IUnknown>(bag), {{"IPrintPipelinePropertyBag", IID_IPrintPipelinePropertyBag}}},
      {"manager control",
       ComPtr<IUnknown>(control),
       {{"IPrintPipelineManagerControl", IID_IPrintPipelineManagerControl}}},
  };
  for (const Kind& kind : kinds) ExpectComRules(kind);
}

}  // namespace
