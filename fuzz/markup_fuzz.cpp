// Page mark-up from outside through the preprocess filter's rewrite. The
// first byte chooses the page's record (orientation, fitting, scaling);
// the rest is the page, put into a one-page package and read back as the
// filter receives it. A page is refused or sent, and every page sent meets
// what the later filters rely on: well-formed UTF-8 in the default XPS
// namespace only (keys as x:Key), no markup compatibility, the target size
// on the FixedPage, absolute resource URIs, and "</FixedPage>" as its last
// twelve bytes.
#include "fuzz_support.h"

#include <canvas_stack.h>
#include <fixed_page_sax_handler.h>
#include <page_parse.h>

#include <win/codepage.h>
#include <winplat/pipeline_host.h>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <zip.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using fuzz::Machine;
namespace pl = winplat::pipeline;

const char kXps[] = "http://schemas.microsoft.com/xps/2005/06";
const char kKey[] = "http://schemas.microsoft.com/xps/2005/06/resourcedictionary-key";

// Collects what the rewrite writes.
class Collector final : public IPrintWriteStream {
 public:
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = riid == IID_IUnknown || riid == IID_IPrintWriteStream ? this : nullptr;
    return *ppv ? S_OK : E_NOINTERFACE;
  }
  // References are not counted, because the harness keeps its Collector on the stack: the fixed
  // answers never reach zero, and QueryInterface hands the pointer out without an AddRef. The
  // object must outlive everything that was given its address.
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  // Takes the whole block and reports it as written, so the rewrite meets no short write and no
  // failing stream here.
  STDMETHODIMP WriteBytes(const void* data, ULONG n, ULONG* written) override {
    bytes.append(static_cast<const char*>(data), n);
    if (written) *written = n;
    return S_OK;
  }
  STDMETHODIMP_(void) Close() override {}
  std::string bytes;
};

void Add(zip_t* zip, const char* name, const std::string& bytes) {
  // libzip does not take an empty buffer over, so an empty part gets none.
  void* copy = nullptr;
  if (!bytes.empty()) {
    copy = std::malloc(bytes.size());
    FUZZ_CHECK(copy);
    std::memcpy(copy, bytes.data(), bytes.size());
  }
  // The last argument lets libzip free the copy, which is why it comes from malloc. A copy is
  // needed at all because libzip reads the bytes at zip_close, when the caller's string may be
  // gone.
  zip_source_t* src = zip_source_buffer(zip, copy, bytes.size(), copy != nullptr);
  FUZZ_CHECK(src && zip_file_add(zip, name, src, ZIP_FL_OVERWRITE) >= 0);
}

// The one-page package around the page.
std::string Package(const std::string& page) {
  std::string path = (Machine::Get().root() / "page.xps").string();
  int error = 0;
  // Every input reuses this path; ZIP_TRUNCATE drops what the input before left there.
  zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  FUZZ_CHECK(zip);
  Add(zip, "[Content_Types].xml",
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Default Extension=\"fdseq\" ContentType=\"application/vnd.ms-package.xps-fixeddocumentsequence+xml\"/>"
      "<Default Extension=\"fdoc\" ContentType=\"application/vnd.ms-package.xps-fixeddocument+xml\"/>"
      "<Default Extension=\"fpage\" ContentType=\"application/vnd.ms-package.xps-fixedpage+xml\"/>"
      "<Default Extension=\"dict\" ContentType=\"application/vnd.ms-package.xps-resourcedictionary+xml\"/></Types>");
  Add(zip, "_rels/.rels",
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
      "Id=\"R1\" Type=\"http://schemas.microsoft.com/xps/2005/06/fixedrepresentation\" "
      "Target=\"/FixedDocumentSequence.fdseq\"/></Relationships>");
  Add(zip, "FixedDocumentSequence.fdseq",
      std::string("<FixedDocumentSequence xmlns=\"") + kXps +
          "\"><DocumentReference Source=\"/Documents/1/FixedDocument.fdoc\"/></FixedDocumentSequence>");
  Add(zip, "Documents/1/FixedDocument.fdoc",
      std::string("<FixedDocument xmlns=\"") + kXps + "\"><PageContent Source=\"Pages/1.fpage\"/></FixedDocument>");
  Add(zip, "Documents/1/Pages/1.fpage", page);
  // A dictionary the page may name, so that remote dictionaries are met.
  Add(zip, "Documents/1/Resources/r.dict",
      std::string("<ResourceDictionary xmlns=\"") + kXps + "\" xmlns:x=\"" + kKey +
          "\"><SolidColorBrush x:Key=\"b\" Color=\"#FF00FF00\"/></ResourceDictionary>");
  Add(zip, "Documents/1/Pages/_rels/1.fpage.rels",
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
      "Id=\"R1\" Type=\"http://schemas.microsoft.com/xps/2005/06/required-resource\" "
      "Target=\"../Resources/r.dict\"/></Relationships>");
  // The added parts reach the disk only here, so the path may be opened only after this has
  // succeeded.
  FUZZ_CHECK(zip_close(zip) == 0);
  return path;
}

// Sizes are in dots at 600 per inch. Bit 0 turns the page to landscape, bit 1 halves the scaling,
// bit 2 fits it to a smaller target; higher bits change nothing. Choice 5, for example, gives
// landscape with a target of 3496 by 4960, for which CheckSentPage expects a Width of 793.6 and a
// Height of 559.36.
PageProperty Record(uint8_t choice) {
  PageProperty r{};
  r.mediaWidth = r.targetWidth = 4960;
  r.mediaHeight = r.targetHeight = 7014;
  r.mediaMarginX = r.mediaMarginY = r.targetMarginX = r.targetMarginY = 100;
  r.portrait = choice & 1 ? 0 : 1;
  r.resolutionX = 600;
  r.scalingPercent = choice & 2 ? 50 : 100;
  if (choice & 4) {
    r.fitToPage = 1;
    r.targetWidth = 3496;
    r.targetHeight = 4960;
  }
  r.pageNumber = 1;
  return r;
}

// The attributes that name a resource part: a remote dictionary's Source
// (none may be left) and the fonts and images.
bool IsUri(const std::string& element, const std::string& name) {
  return name == "FontUri" || name == "ImageSource" || (element == "ResourceDictionary" && name == "Source");
}

// Walks siblings in the loop and children by recursion, so the whole tree below the first call is
// covered. Text and comments are skipped; each element must be in the XPS namespace without a
// prefix.
void CheckNode(xmlNode* node) {
  for (; node; node = node->next) {
    if (node->type != XML_ELEMENT_NODE) continue;
    FUZZ_CHECK(node->ns && std::strcmp(reinterpret_cast<const char*>(node->ns->href), kXps) == 0 && !node->ns->prefix);
    // Looks at the declarations themselves, so a foreign namespace is caught even where no element
    // or attribute uses it.
    for (xmlNs* ns = node->nsDef; ns; ns = ns->next) {
      const char* href = reinterpret_cast<const char*>(ns->href);
      bool plain = !ns->prefix && std::strcmp(href, kXps) == 0;
      bool key = ns->prefix && std::strcmp(reinterpret_cast<const char*>(ns->prefix), "x") == 0 &&
                 std::strcmp(href, kKey) == 0;
      FUZZ_CHECK(plain || key);
    }
    for (xmlAttr* a = node->properties; a; a = a->next) {
      std::string name = reinterpret_cast<const char*>(a->name);
      // A default namespace does not apply to attributes, so only prefixed ones have a namespace
      // here. The xml prefix is built in and needs no declaration, which is why xml:lang is
      // allowed although the loop above knows nothing of it.
      if (a->ns) {
        std::string href = reinterpret_cast<const char*>(a->ns->href);
        FUZZ_CHECK((href == kKey && name == "Key") ||
                   (href == "http://www.w3.org/XML/1998/namespace" && name == "lang"));
        continue;
      }
      xmlChar* v = xmlNodeGetContent(reinterpret_cast<xmlNode*>(a));
      std::string value = v ? reinterpret_cast<const char*>(v) : "";
      xmlFree(v);
      // Leading white space is passed over before the first character is judged: " /a.png" holds,
      // "../a.png" does not. Blank values are let through, and so is a value with a brace, which
      // may be a resource reference instead of a URI.
      size_t start = value.find_first_not_of(" \t\r\n");
      if (IsUri(reinterpret_cast<const char*>(node->name), name) && value.find('{') == std::string::npos &&
          start != std::string::npos)
        FUZZ_CHECK(value[start] == '/' || value[start] == '\\');
    }
    CheckNode(node->children);
  }
}

// What every page sent must meet.
void CheckSentPage(const std::string& page, const PageProperty& r) {
  // With no output buffer the call returns the length needed, and zero for a malformed sequence or
  // an empty page, so both stop the run.
  FUZZ_CHECK(
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, page.data(), static_cast<int>(page.size()), nullptr, 0) > 0);
  // The length is tested first, as the subtraction would wrap around on a shorter page.
  FUZZ_CHECK(page.size() >= 12 && page.compare(page.size() - 12, 12, "</FixedPage>") == 0);
  FUZZ_CHECK(page.find("markup-compatibility") == std::string::npos);
  // XML_PARSE_HUGE lifts the parser's built-in limits, so that a large or deeply nested page is
  // not taken for a malformed one. NONET keeps it from fetching anything over the network.
  xmlDoc* doc = xmlReadMemory(page.data(), static_cast<int>(page.size()), "page.xml", nullptr,
                              XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE);
  FUZZ_CHECK(doc);
  xmlNode* root = xmlDocGetRootElement(doc);
  FUZZ_CHECK(root && std::strcmp(reinterpret_cast<const char*>(root->name), "FixedPage") == 0);
  // Turns dots at 600 per inch into XPS units of 1/96 inch: 4960 dots become 793.6. The record
  // holds portrait sizes, so landscape swaps the two afterwards. The scaling percentage has no
  // part in the expected size.
  double w = (r.fitToPage ? r.targetWidth : r.mediaWidth) * 96.0 / 600;
  double h = (r.fitToPage ? r.targetHeight : r.mediaHeight) * 96.0 / 600;
  if (!r.portrait) std::swap(w, h);
  for (auto [attr, want] : {std::pair{"Width", w}, std::pair{"Height", h}}) {
    xmlChar* v = xmlGetProp(root, reinterpret_cast<const xmlChar*>(attr));
    FUZZ_CHECK(v);
    double got = std::atof(reinterpret_cast<const char*>(v));
    xmlFree(v);
    FUZZ_CHECK(std::fabs(got - want) < 0.01);
  }
  CheckNode(root);
  xmlFreeDoc(doc);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first byte must exist for Record to read it; above 1 MiB the input is skipped.
  if (size < 1 || size > (size_t{1} << 20)) return 0;
  static const bool apartment = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
  FUZZ_CHECK(apartment);
  PageProperty record = Record(data[0]);
  std::string path = Package(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
  std::unique_ptr<pl::XpsPackageReader> reader;
  std::string error;
  FUZZ_CHECK(pl::OpenXpsPackageReader(path, &reader, &error) == S_OK);
  ComPtr<IFixedPage> page;
  // Parts that do not answer to IFixedPage are passed over until the page comes. If the reader
  // ends or fails before that, the check stops the run, so the loop cannot spin.
  for (;;) {
    ComPtr<IUnknown> part;
    FUZZ_CHECK(reader->NextPart(part.ReleaseAndGetAddressOf()) == S_OK && part);
    if (SUCCEEDED(part.As(&page))) break;
  }
  // The writer is given the address of out, and the canvas stack that of the writer. Declared in
  // this order, they are destroyed in reverse, each before what it was built on.
  Collector out;
  BufferedStreamWriter writer(&out, true);
  FUZZ_CHECK(writer.Allocate(1 << 16) == S_OK);
  CanvasStack canvases(&writer);
  JobProperty job{};
  auto handler = ComPtr<FixedPageSaxHandler>::Adopt(
      new FixedPageSaxHandler(&writer, page.Get(), &canvases, &job, &record, FixedPageSaxHandler::kPageMode));
  // The folder of the page part in the package, set before parsing so that a relative
  // "../Resources/r.dict" can be made absolute.
  handler->SetBaseFolder(u"/Documents/1/Pages/");
  ComPtr<IPrintReadStream> in;
  FUZZ_CHECK(page->GetStream(in.ReleaseAndGetAddressOf()) == S_OK);
  // Each step runs only if the one before succeeded, and a failure in any of them counts as a
  // refusal. The collected bytes are judged only after the flush and ClosePage, when the page is
  // complete.
  HRESULT hr = ParseWithHandler(in.Get(), handler.Get());
  if (SUCCEEDED(hr)) hr = writer.FlushUtf8();
  if (SUCCEEDED(hr)) hr = canvases.ClosePage();
  // A refusal is an answer; a page that goes on must be sound.
  if (SUCCEEDED(hr)) CheckSentPage(out.bytes, record);
  return 0;
}
