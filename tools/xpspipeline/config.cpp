#include "config.h"

#include "text.h"

#include <win/comptr.h>
#include <win/errors.h>
#include <win/filterpipeline.h>
#include <win/memory.h>
#include <win/stream.h>
#include <win/xmldom.h>

namespace xpspipeline {
namespace {

// More filters than any driver needs means a broken file, not a job.
constexpr long kMaxFilters = 32;

std::u16string Text(const ComBstr& b) { return b ? std::u16string(b.Get(), b.Length()) : std::u16string(); }

bool LoadDocument(const std::string& bytes, IXMLDOMDocument2* doc, std::string* why) {
  ComPtr<IStream> stream;
  HRESULT hr = CreateStreamOnHGlobal(nullptr, TRUE, stream.ReleaseAndGetAddressOf());
  ULONG written = 0;
  if (SUCCEEDED(hr)) hr = stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
  LARGE_INTEGER zero{};
  if (SUCCEEDED(hr)) hr = stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  if (FAILED(hr)) {
    *why = "cannot be buffered: " + DescribeHresult(hr);
    return false;
  }
  VARIANT source;
  VariantInit(&source);
  source.vt = VT_UNKNOWN;
  source.punkVal = stream.Get();
  VARIANT_BOOL ok = VARIANT_FALSE;
  doc->put_async(VARIANT_FALSE);
  hr = doc->load(source, &ok);
  if (SUCCEEDED(hr) && ok == VARIANT_TRUE) return true;
  ComPtr<IXMLDOMParseError> error;
  ComBstr reason;
  LONG line = 0;
  if (SUCCEEDED(doc->get_parseError(error.ReleaseAndGetAddressOf())) && error) {
    error->get_reason(reason.ReleaseAndGetAddressOf());
    error->get_line(&line);
  }
  *why = "is not well-formed XML";
  if (line > 0) *why += " (line " + std::to_string(line) + ")";
  std::string text = Narrow(Text(reason));
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  if (!text.empty()) *why += ": " + text;
  return false;
}

bool Attribute(IXMLDOMElement* element, const char16_t* name, std::u16string* value) {
  ComBstr attr = ComBstr::Copy(name);
  VARIANT v;
  VariantInit(&v);
  bool found = attr && SUCCEEDED(element->getAttribute(attr.Get(), &v)) && v.vt == VT_BSTR && v.bstrVal;
  if (found) *value = std::u16string(v.bstrVal, SysStringLen(v.bstrVal));
  VariantClear(&v);
  return found;
}

bool ParseGuid(const std::u16string& text, GUID* guid) {
  return text.size() == 38 && SUCCEEDED(CLSIDFromString(text.c_str(), guid));
}

// An Input or Output child, when present, must name `expected`.
bool CheckInterface(IXMLDOMElement* filter, const char16_t* child, const IID& expected, const std::string& what,
                    std::string* why) {
  ComBstr query = ComBstr::Copy(child);
  ComPtr<IXMLDOMNode> node;
  if (filter->selectSingleNode(query.Get(), node.ReleaseAndGetAddressOf()) != S_OK || !node) return true;
  ComPtr<IXMLDOMElement> element;
  if (FAILED(node.As(&element))) return true;
  std::u16string text;
  GUID guid{};
  if (!Attribute(element.Get(), u"guid", &text) || !ParseGuid(text, &guid)) {
    *why = Narrow(child) + " has no valid guid attribute";
    return false;
  }
  if (!(guid == expected)) {
    *why = Narrow(child) + " asks for " + Narrow(text) + ", but this pipeline carries only " + what;
    return false;
  }
  return true;
}

bool ReadFilter(IXMLDOMNode* node, FilterEntry* entry, std::string* why) {
  ComPtr<IXMLDOMElement> element;
  if (FAILED(node->QueryInterface(IID_PPV_ARGS(element.ReleaseAndGetAddressOf())))) {
    *why = "is not an element";
    return false;
  }
  std::u16string clsid, name;
  if (!Attribute(element.Get(), u"dll", &entry->dll) || entry->dll.empty()) {
    *why = "has no dll attribute";
    return false;
  }
  // The module is loaded from the driver's folder: a name that leads
  // anywhere else is refused rather than followed.
  if (entry->dll.find_first_of(u"\\/:") != std::u16string::npos || entry->dll == u"." || entry->dll == u"..") {
    *why = "names the module " + Narrow(entry->dll) + ", which is not a plain file name";
    return false;
  }
  if (!Attribute(element.Get(), u"clsid", &clsid) || !ParseGuid(clsid, &entry->clsid)) {
    *why = "has no valid clsid attribute ({XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX})";
    return false;
  }
  entry->name = Attribute(element.Get(), u"name", &name) && !name.empty() ? Narrow(name) : Narrow(entry->dll);
  return CheckInterface(element.Get(), u"Input", IID_IXpsDocumentProvider, "XPS parts in", why) &&
         CheckInterface(element.Get(), u"Output", IID_IXpsDocumentConsumer, "XPS parts out", why);
}

}  // namespace

bool ParsePipelineConfig(const std::string& bytes, const std::string& source, std::vector<FilterEntry>* filters,
                         std::string* error) {
  filters->clear();
  auto fail = [&](const std::string& why) {
    *error = "pipeline configuration " + source + (why[0] == ':' ? "" : " ") + why;
    return false;
  };
  ComPtr<IXMLDOMDocument2> doc;
  HRESULT hr =
      CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(doc.ReleaseAndGetAddressOf()));
  if (FAILED(hr)) return fail("cannot be read: no XML document object (" + DescribeHresult(hr) + ")");
  std::string why;
  if (!LoadDocument(bytes, doc.Get(), &why)) return fail(why);
  ComPtr<IXMLDOMElement> root;
  ComBstr rootName;
  if (doc->get_documentElement(root.ReleaseAndGetAddressOf()) != S_OK || !root ||
      FAILED(root->get_nodeName(rootName.ReleaseAndGetAddressOf())) || Text(rootName) != u"Filters") {
    return fail("has no Filters root element");
  }
  ComBstr query = ComBstr::Copy(u"Filter");
  ComPtr<IXMLDOMNodeList> list;
  LONG count = 0;
  if (!query || FAILED(root->selectNodes(query.Get(), list.ReleaseAndGetAddressOf())) || !list ||
      FAILED(list->get_length(&count))) {
    return fail("cannot be searched for its filters");
  }
  if (count == 0) return fail("lists no filters");
  if (count > kMaxFilters) return fail("lists " + std::to_string(count) + " filters, more than a pipeline runs");
  for (LONG i = 0; i < count; ++i) {
    ComPtr<IXMLDOMNode> node;
    FilterEntry entry;
    if (FAILED(list->get_item(i, node.ReleaseAndGetAddressOf())) || !node)
      return fail("cannot be read at filter " + std::to_string(i + 1));
    if (!ReadFilter(node.Get(), &entry, &why)) return fail(": filter " + std::to_string(i + 1) + " " + why);
    filters->push_back(std::move(entry));
  }
  return true;
}

bool CheckPrintTicket(const std::string& bytes, const std::string& source, std::string* error) {
  auto fail = [&](const std::string& why) {
    *error = "PrintTicket " + source + " " + why;
    return false;
  };
  ComPtr<IXMLDOMDocument2> doc;
  HRESULT hr =
      CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(doc.ReleaseAndGetAddressOf()));
  if (FAILED(hr)) return fail("cannot be read: no XML document object (" + DescribeHresult(hr) + ")");
  std::string why;
  if (!LoadDocument(bytes, doc.Get(), &why)) return fail(why);
  ComPtr<IXMLDOMElement> root;
  ComBstr name, uri;
  if (doc->get_documentElement(root.ReleaseAndGetAddressOf()) != S_OK || !root ||
      FAILED(root->get_baseName(name.ReleaseAndGetAddressOf())) ||
      FAILED(root->get_namespaceURI(uri.ReleaseAndGetAddressOf())) || Text(name) != u"PrintTicket" ||
      Text(uri) != u"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework") {
    return fail("is not a PrintTicket: its root is not psf:PrintTicket");
  }
  return true;
}

}  // namespace xpspipeline
