/*
 * Lets a printer's plug-in rewrite the job's PrintTicket before the filters see it. Start makes
 * the plug-in object, asks which document events it wants and keeps it only if the pre event is
 * among them. Complete does nothing until that has succeeded; it then sends the ticket out as a
 * property collection, puts a returned ticket into the sequence as a new part, and closes the
 * exchange with the post event.
 */
#include "sequence_ticket.h"

#include <printhost.h>
#include <win/comptr.h>
#include <win/printoem.h>
#include <winplat/pipeline_host.h>

#include <vector>

namespace xpspipeline {
namespace {

// Stands in for a device context in each DocumentEvent call here.
const HDC kXpsPath = reinterpret_cast<HDC>(static_cast<INT_PTR>(-1));
// Where a sequence without a ticket of its own gets the job's.
const char16_t kJobTicketPart[] = u"/Metadata/Job_PT.xml";

// Appends the part's stream to bytes in chunks of up to 16384. On failure, bytes may already hold
// the chunks read so far.
bool ReadPart(IPartBase* part, std::string* bytes) {
  ComPtr<IPrintReadStream> stream;
  if (FAILED(part->GetStream(stream.ReleaseAndGetAddressOf())) || !stream) return false;
  char chunk[16384];
  for (;;) {
    ULONG read = 0;
    BOOL end = FALSE;
    if (FAILED(stream->ReadBytes(chunk, sizeof chunk, &read, &end))) return false;
    bytes->append(chunk, read);
    // A read of zero bytes also counts as the end, so a stream that never sets the flag cannot
    // loop forever.
    if (end || read == 0) return true;
  }
}

}  // namespace

struct SequenceTicketEvents::Plugin {
  ComPtr<IPrintOemUI2> object;
};

SequenceTicketEvents::SequenceTicketEvents() = default;
SequenceTicketEvents::~SequenceTicketEvents() {
  if (plugin_) plugin_->object.Reset();
}

bool SequenceTicketEvents::Start(printhost::ConfigModule& config, HANDLE printer, DWORD jobId) {
  auto plugin = std::make_unique<Plugin>();
  if (FAILED(config.Make(IID_IPrintOemUI2, plugin->object.ReleaseAndGetVoidAddress()))) return false;
  ComPtr<printhost::HostCoreHelper> helper = printhost::NewCoreHelper();
  // The plug-in gets its helper before the first event, since it may call back through it while
  // handling one.
  plugin->object->PublishDriverInterface(helper.Get());
  // Four DWORDs for the structure's leading fields and 16 for event slots make 20, so cbSize is 80
  // bytes. The zero fill means a plug-in that writes nothing reports no events.
  std::vector<DWORD> storage(4 + 16, 0);
  auto* filter = reinterpret_cast<DOCEVENT_FILTER*>(storage.data());
  filter->cbSize = static_cast<UINT>(storage.size() * sizeof(DWORD));
  filter->cElementsAllocated = 16;
  INT result = 0;
  if (FAILED(plugin->object->DocumentEvent(printer, kXpsPath, DOCUMENTEVENT_QUERYFILTER, 0, nullptr, filter->cbSize,
                                           filter, &result)))
    return false;
  bool wanted = false;
  // The second bound keeps the loop inside the 16 slots even if the plug-in reports a larger
  // count.
  for (UINT i = 0; i < filter->cElementsReturned && i < 16; ++i)
    wanted = wanted || filter->aDocEventCall[i] == DOCUMENTEVENT_XPS_ADDFIXEDDOCUMENTSEQUENCEPRINTTICKETPRE;
  if (!wanted) return false;
  // Stored only now, so after any earlier return plugin_ is not replaced.
  plugin_ = std::move(plugin);
  printer_ = printer;
  jobId_ = jobId;
  return true;
}

void SequenceTicketEvents::Complete(IFixedDocumentSequence* sequence, const std::string& fallback) {
  if (!plugin_ || !sequence) return;
  // This name stands unless the sequence's own ticket part supplies one.
  std::u16string uri = kJobTicketPart;
  std::string ticket;
  ComPtr<IPartPrintTicket> own;
  if (SUCCEEDED(sequence->GetPrintTicket(own.ReleaseAndGetAddressOf())) && own) {
    ComBstr name;
    if (SUCCEEDED(own->GetUri(name.ReleaseAndGetAddressOf())) && name) uri = name.Get();
    // A ticket that exists but cannot be read ends the exchange before any event is sent; the
    // fallback is not used in its place.
    if (!ReadPart(own.Get(), &ticket)) return;
  } else {
    ticket = fallback;
  }
  // The print core hands the ticket over as UTF-8 behind a byte-order mark.
  if (ticket.compare(0, 3, "\xEF\xBB\xBF") != 0) ticket.insert(0, "\xEF\xBB\xBF");
  PrintNamedProperty properties[2] = {};
  properties[0].propertyName = const_cast<WCHAR*>(u"JobIdentifier");
  properties[0].propertyValue.ePropertyType = kPropertyTypeInt32;
  properties[0].propertyValue.value.propertyInt32 = static_cast<LONG>(jobId_);
  properties[1].propertyName = const_cast<WCHAR*>(u"PrintTicket");
  properties[1].propertyValue.ePropertyType = kPropertyTypeBuffer;
  // The property points into ticket's own buffer, so ticket must not change from here until the
  // pre event returns. That is why the mark is inserted beforehand.
  properties[1].propertyValue.value.propertyBlob = {static_cast<DWORD>(ticket.size()), ticket.data()};
  PrintPropertiesCollection in{2, properties};
  PrintPropertiesCollection* reply = nullptr;
  INT result = 0;
  HRESULT hr =
      plugin_->object->DocumentEvent(printer_, kXpsPath, DOCUMENTEVENT_XPS_ADDFIXEDDOCUMENTSEQUENCEPRINTTICKETPRE,
                                     sizeof in, &in, sizeof reply, &reply, &result);
  if (SUCCEEDED(hr) && reply) {
    for (ULONG i = 0; i < reply->numberOfProperties; ++i) {
      const PrintNamedProperty& p = reply->propertiesCollection[i];
      const auto& blob = p.propertyValue.value.propertyBlob;
      if (!p.propertyName || std::u16string(p.propertyName) != u"PrintTicket" ||
          p.propertyValue.ePropertyType != kPropertyTypeBuffer || !blob.pBuf)
        continue;
      // Copied, because the reply goes back to the plug-in below while the new part lives on.
      std::vector<uint8_t> bytes(static_cast<const uint8_t*>(blob.pBuf),
                                 static_cast<const uint8_t*>(blob.pBuf) + blob.cbBuf);
      // Undoes the mark on the way back: a reply of 103 bytes that starts with it becomes a part
      // of 100.
      if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
        bytes.erase(bytes.begin(), bytes.begin() + 3);
      ComPtr<IPartPrintTicket> completed;
      if (SUCCEEDED(
              winplat::pipeline::CreatePrintTicketPart(uri, std::move(bytes), completed.ReleaseAndGetAddressOf())))
        sequence->SetPrintTicket(completed.Get());
      // Only the first usable PrintTicket property counts, even if no part could be made from it.
      break;
    }
  }
  // Sent whether or not a new ticket was set. The reply must not be read after this call.
  plugin_->object->DocumentEvent(printer_, kXpsPath, DOCUMENTEVENT_XPS_ADDFIXEDDOCUMENTSEQUENCEPRINTTICKETPOST,
                                 sizeof reply, reply, 0, nullptr, &result);
}

}  // namespace xpspipeline
