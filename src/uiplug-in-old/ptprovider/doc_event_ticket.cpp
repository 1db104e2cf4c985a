// The XPS path's sequence-PrintTicket events: the job ticket comes in a
// print property collection, is completed with the job information and
// goes back in a collection of the handler's own, freed at the post event.
#include "document_events.h"
#include "job_info.h"
#include "print_schema_dom.h"

#include <keyword_table.h>

#include <win/codepage.h>
#include <win/com.h>
#include <win/comptr.h>
#include <win/memory.h>
#include <win/xml.h>

#include <cstring>
#include <string_view>

namespace {

constexpr BYTE kUtf8Mark[] = {0xEF, 0xBB, 0xBF};
// These names are arrays, not pointers, so that sizeof counts the closing zero:
// BuildPrintTicketProperty allocates and copies 24 bytes for the 11 letters and the zero.
constexpr WCHAR kTicketProperty[] = u"PrintTicket";
constexpr WCHAR kJobIdProperty[] = u"JobIdentifier";

bool Named(const PrintNamedProperty& p, std::u16string_view name) {
  return p.propertyName && std::u16string_view(p.propertyName) == name;
}

// UTF-8 bytes (a byte-order mark skipped) as zero-terminated UTF-16 in a
// new global block; null for text that is not UTF-8.
LPWSTR WidenTicket(const BYTE* bytes, DWORD size) {
  // The size is tested first so that a buffer shorter than the mark is not read past its end.
  if (size >= sizeof kUtf8Mark && std::memcmp(bytes, kUtf8Mark, sizeof kUtf8Mark) == 0) {
    bytes += sizeof kUtf8Mark;
    size -= sizeof kUtf8Mark;
  }
  // The conversion takes its length as an int, hence the upper limit. A buffer holding just the
  // three mark bytes is empty by now and gives null.
  if (size == 0 || size > 0x7FFFFFFF) return nullptr;
  const auto* text = reinterpret_cast<LPCCH>(bytes);
  const int length = MultiByteToWideChar(CP_UTF8, 0, text, static_cast<int>(size), nullptr, 0);
  if (length <= 0) return nullptr;
  // With an explicit length the conversion writes no closing zero; the extra character, zeroed by
  // GPTR, supplies it.
  auto* wide = static_cast<LPWSTR>(GlobalAlloc(GPTR, (static_cast<size_t>(length) + 1) * sizeof(WCHAR)));
  if (wide && MultiByteToWideChar(CP_UTF8, 0, text, static_cast<int>(size), wide, length) != length) {
    GlobalFree(wide);
    return nullptr;
  }
  return wide;
}

// The pages per sheet that the job information reports: those of the
// ticket's N-up when its private layout is pages per sheet, else 1.
DWORD GetPagesPerSheetForJobInfo(PrintSchemaDom& dom) {
  ComBstr uri, local;
  // The option's namespace is compared as well as its local name, so a PagesPerSheet option from
  // another namespace does not count.
  if (dom.GetSelectedOption(nullptr, PrivateNamespace, u"JobLayoutType", uri.ReleaseAndGetAddressOf(),
                            local.ReleaseAndGetAddressOf()) != S_OK ||
      !uri || !local || std::u16string_view(uri.Get()) != PrivateNamespace ||
      std::u16string_view(local.Get()) != u"PagesPerSheet")
    return 1;
  ComPtr<IXMLDOMElement> option;
  ComBstr nupUri, nupLocal, value;
  if (dom.GetSelectedOption(nullptr, PrintSchemaKeywordsNamespace, u"JobNUpAllDocumentsContiguously",
                            nupUri.ReleaseAndGetAddressOf(), nupLocal.ReleaseAndGetAddressOf(), nullptr,
                            option.ReleaseAndGetAddressOf()) != S_OK ||
      !option ||
      dom.GetScoredPropertyValue(option.Get(), PrintSchemaKeywordsNamespace, u"PagesPerSheet", u"integer",
                                 value.ReleaseAndGetAddressOf()) != S_OK ||
      !value)
    return 1;
  DWORD pages = 0;
  for (const WCHAR* c = value.Get(); *c; ++c) {
    // The limit is tested before multiplying, so the number cannot pass 1000009 and the DWORD
    // cannot overflow. "16" goes through 1 to 16; a sign, a space or a letter gives 1.
    if (*c < u'0' || *c > u'9' || pages > 100000) return 1;
    pages = pages * 10 + static_cast<DWORD>(*c - u'0');
  }
  // An empty value or "0" also reports one page per sheet.
  return pages ? pages : 1;
}

HRESULT AddJobInfoParameter(PrintSchemaDom& dom, HANDLE printer, DWORD jobId) {
  // A ticket that already carries the parameter keeps it unchanged, so a second pass adds no
  // duplicate.
  ComPtr<IXMLDOMElement> existing;
  if (dom.FindNamedChild(dom.DocumentElement(), u"ParameterInit", PrivateNamespace, u"JobInfoPJL",
                         existing.ReleaseAndGetAddressOf()) == S_OK)
    return S_OK;
  DWORD size = 0;
  LPWSTR text = GetJobInfoCommand(printer, &jobId, GetPagesPerSheetForJobInfo(dom), &size);
  // Having no job information counts as success, and the ticket goes on without the parameter.
  if (!text) return S_OK;
  HRESULT hr = dom.CreateParameterInit(PrivateNamespace, u"JobInfoPJL", u"string", text);
  GlobalFree(text);
  return hr;
}

// The document's text as UTF-8 behind a byte-order mark, in a new global
// block.
LPBYTE SerializeTicket(IXMLDOMDocument2* document, DWORD* size) {
  ComBstr xml;
  if (FAILED(document->get_xml(xml.ReleaseAndGetAddressOf())) || !xml) return nullptr;
  // The length comes from the BSTR, so neither conversion counts or writes a closing zero.
  const int length = static_cast<int>(SysStringLen(xml.Get()));
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, xml.Get(), length, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return nullptr;
  // The block has no closing zero, and the size handed back includes the mark: 500 bytes of text
  // give 503.
  auto* out = static_cast<LPBYTE>(GlobalAlloc(GPTR, sizeof kUtf8Mark + static_cast<size_t>(bytes)));
  if (!out) return nullptr;
  std::memcpy(out, kUtf8Mark, sizeof kUtf8Mark);
  WideCharToMultiByte(CP_UTF8, 0, xml.Get(), length, reinterpret_cast<LPSTR>(out + sizeof kUtf8Mark), bytes, nullptr,
                      nullptr);
  *size = static_cast<DWORD>(bytes) + sizeof kUtf8Mark;
  return out;
}

}  // namespace

// The ticket handed back is a global block that the caller must free. Without a matching property
// the id stays 0 and the ticket null.
void ReadDocEventProperties(const PrintPropertiesCollection* in, DWORD* jobId, LPWSTR* ticket) {
  *jobId = 0;
  *ticket = nullptr;
  if (!in || !in->propertiesCollection) return;
  for (ULONG i = 0; i < in->numberOfProperties; ++i) {
    const PrintNamedProperty& p = in->propertiesCollection[i];
    if (Named(p, kJobIdProperty) && p.propertyValue.ePropertyType == kPropertyTypeInt32)
      *jobId = static_cast<DWORD>(p.propertyValue.value.propertyInt32);
    // This only binds a reference into the union; its fields are read below after the type has
    // proved to be a buffer.
    const auto& blob = p.propertyValue.value.propertyBlob;
    // The first ticket that converts is kept. If one fails to convert, the pointer is still null
    // and a later property gets its turn; of several job ids, the last wins.
    if (Named(p, kTicketProperty) && p.propertyValue.ePropertyType == kPropertyTypeBuffer && blob.pBuf && !*ticket)
      *ticket = WidenTicket(static_cast<const BYTE*>(blob.pBuf), blob.cbBuf);
  }
}

// On success the reply takes over the text block, and FreeDocEventReply frees it. On null the
// block is untouched and still belongs to the caller.
PrintPropertiesCollection* BuildPrintTicketProperty(DWORD size, LPBYTE utf8) {
  auto* reply = static_cast<PrintPropertiesCollection*>(GlobalAlloc(GPTR, sizeof(PrintPropertiesCollection)));
  auto* property = static_cast<PrintNamedProperty*>(GlobalAlloc(GPTR, sizeof(PrintNamedProperty)));
  auto* name = static_cast<LPWSTR>(GlobalAlloc(GPTR, sizeof kTicketProperty));
  // The three blocks are checked together, so a failure of one releases whichever of the others
  // were made.
  if (!reply || !property || !name) {
    for (void* block : {static_cast<void*>(reply), static_cast<void*>(property), static_cast<void*>(name)})
      if (block) GlobalFree(block);
    return nullptr;
  }
  std::memcpy(name, kTicketProperty, sizeof kTicketProperty);
  property->propertyName = name;
  property->propertyValue.ePropertyType = kPropertyTypeBuffer;
  property->propertyValue.value.propertyBlob.cbBuf = size;
  property->propertyValue.value.propertyBlob.pBuf = utf8;
  reply->numberOfProperties = 1;
  reply->propertiesCollection = property;
  return reply;
}

// This fits just the collections from BuildPrintTicketProperty: it frees one property and takes
// its value for a buffer without looking at the type. The inner blocks go first, since the outer
// ones hold the pointers to them.
void FreeDocEventReply(PrintPropertiesCollection* reply) {
  if (!reply) return;
  if (PrintNamedProperty* property = reply->propertiesCollection) {
    if (property->propertyName) GlobalFree(property->propertyName);
    if (property->propertyValue.value.propertyBlob.pBuf) GlobalFree(property->propertyValue.value.propertyBlob.pBuf);
    GlobalFree(property);
  }
  reply->numberOfProperties = 0;
  reply->propertiesCollection = nullptr;
  GlobalFree(reply);
}

// COM must already be initialized on the calling thread. The result is a new global block for the
// caller to free; on failure it is null and the size stays 0.
LPBYTE AddJobInfoToPrintTicket(HANDLE printer, DWORD jobId, LPCWSTR ticket, IPrintCoreHelper* helper, DWORD* size) {
  *size = 0;
  ComPtr<IXMLDOMDocument2> document;
  if (FAILED(CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument2,
                              document.ReleaseAndGetVoidAddress())))
    return nullptr;
  ComBstr text = ComBstr::Copy(ticket);
  VARIANT_BOOL loaded = VARIANT_FALSE;
  // Loading is made synchronous so that the tree is complete when loadXML returns. Malformed XML
  // makes it return S_FALSE, which FAILED does not catch, so the loaded flag is tested too.
  if (!text || FAILED(document->put_async(VARIANT_FALSE)) || FAILED(document->loadXML(text.Get(), &loaded)) ||
      loaded != VARIANT_TRUE)
    return nullptr;
  PrintSchemaDom dom;
  if (FAILED(dom.Attach(document.Get(), helper, ticket))) return nullptr;
  // A parameter that cannot be added leaves the ticket as it came.
  AddJobInfoParameter(dom, printer, jobId);
  // The text is taken from the same document that the DOM helper was attached to, so it has to
  // follow the step that adds the parameter.
  LPBYTE out = SerializeTicket(document.Get(), size);
  dom.Detach();
  return out;
}
