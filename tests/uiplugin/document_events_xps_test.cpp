// Document events of the XPS print path: the job PrintTicket of the
// sequence-PrintTicket event comes back completed with the job information
// of the sample job-information library, in a reply of the handler's own
// that the post event frees.
#include "base64_text.h"
#include "document_events.h"
#include "printer_fixture.h"
#include "schema_fixture.h"

#include <host_text.h>
#include <win/memory.h>
#include <winplat/testctl.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace printer_test {
namespace {

using brnt::testing::Declare;
using brnt::testing::Ticket;

// Tickets built here use these prefixes in their bodies. ns0000 is bound to the private namespace,
// the one under which JobInfoOf() looks up JobInfoPJL.
const std::u16string kDeclarations = Declare(u"ns0000", PrivateNamespace) +
                                     Declare(u"xsi", XmlSchemaInstanceNamespace) + Declare(u"xsd", XmlSchemaNamespace);

// Writes the layout type and the N-up count as two independent features, so a test can pair a
// booklet with a count of 4. The count is passed as text to allow a value that is no number.
std::u16string Layout(const char16_t* type, const char16_t* pages) {
  return std::u16string(u"<psf:Feature name=\"ns0000:JobLayoutType\"><psf:Option name=\"ns0000:") + type +
         u"\"/></psf:Feature><psf:Feature name=\"psk:JobNUpAllDocumentsContiguously\"><psf:Option>"
         u"<psf:ScoredProperty name=\"psk:PagesPerSheet\"><psf:Value xsi:type=\"xsd:integer\">" +
         pages + u"</psf:Value></psf:ScoredProperty></psf:Option></psf:Feature>";
}

// Runs the whole chain: the capability file leads from the model to the job-information library,
// the library builds its text from the job, and the handler puts that text into the ticket. The
// tests see only the ticket that comes back.
class XpsDocumentEventsTest : public PrinterTest {
 protected:
  void SetUp() override {
    PrinterTest::SetUp();
    fs::copy_file(brnt::testing::BinDir() / "BRNTJINF.so", driverDir_ / "BRNTJINF.so");
    WriteDriverFile("TEST.CAP", "[Capability]\nModel A=CAP_A\n[CAP_A]\nJobInfoDll=BRNTJINF.DLL\n");
    // The template behind the expected texts: {job}, {pages} and {application} are filled in, and
    // the backslash-n that stands in the file comes out as a line end. A job 3 with four pages per
    // sheet gives "job 3, 4 up, by Pad" and a line end. The Refusing section is there for the
    // second printer, whose tickets get no job information.
    WriteDriverFile("BRNTJINF.INI",
                    "[All printers]\nJobInfo=job {job}, {pages} up, by {application}\\n\n[Application]\nName=Pad\n"
                    "[Refusing]\nRefuses=1\n");
    printer_ = AddPrinter(u"Office", kModelA, u"LPT1:");
    refusing_ = AddPrinter(u"Refusing", kModelA, u"LPT2:");
    // COM must be running before the helper is made, and TearDown goes the other way round: the
    // helper is released before CoUninitialize, because a COM pointer must not be released after
    // it.
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    helper_ = printhost::NewCoreHelper();
  }
  void TearDown() override {
    helper_.Reset();
    CoUninitialize();
    winplat::test::ResetFaults();
    PrinterTest::TearDown();
  }

  // Returns the id that the tests pass as JobIdentifier. The job belongs to one printer, so a test
  // for the refusing printer creates its own.
  DWORD Job(const std::u16string& printer) {
    winplat::JobSetup job;
    job.printer = printer;
    job.document = u"report";
    job.status = JOB_STATUS_SPOOLING;
    return winplat::CreatePrintJob(job);
  }

  // Sends the pre event with the ticket as the print core does (UTF-8 with
  // a byte-order mark), then the post event with the reply. Returns the
  // reply's ticket, or "<none>" when there was no reply.
  std::string Complete(HANDLE printer, DWORD jobId, const std::string& ticket, bool withTicket = true) {
    // The property below points into this string and does not copy it, so the string has to live
    // until the pre event returns.
    std::string bytes = "\xEF\xBB\xBF" + ticket;
    PrintNamedProperty properties[2] = {};
    properties[0].propertyName = const_cast<WCHAR*>(u"JobIdentifier");
    properties[0].propertyValue.ePropertyType = kPropertyTypeInt32;
    properties[0].propertyValue.value.propertyInt32 = static_cast<LONG>(jobId);
    // Without a ticket only the property's name changes; the same bytes are still sent. The
    // handler therefore has to go by the name and not by position or type.
    properties[1].propertyName = const_cast<WCHAR*>(withTicket ? u"PrintTicket" : u"SomethingElse");
    properties[1].propertyValue.ePropertyType = kPropertyTypeBuffer;
    properties[1].propertyValue.value.propertyBlob = {static_cast<DWORD>(bytes.size()), bytes.data()};
    PrintPropertiesCollection in{2, properties};
    PrintPropertiesCollection* reply = nullptr;
    INT result = -5;
    EXPECT_EQ(HandleDocumentEvent(printer, kXpsPathDc, DOCUMENTEVENT_XPS_ADDFIXEDDOCUMENTSEQUENCEPRINTTICKETPRE,
                                  sizeof in, &in, sizeof reply, &reply, &result, helper_.Get()),
              S_OK);
    EXPECT_EQ(result, DOCUMENTEVENT_SUCCESS);
    std::string text = "<none>";
    if (reply) {
      EXPECT_EQ(reply->numberOfProperties, 1u);
      const PrintNamedProperty& p = reply->propertiesCollection[0];
      EXPECT_EQ(std::u16string(p.propertyName), u"PrintTicket");
      EXPECT_EQ(p.propertyValue.ePropertyType, kPropertyTypeBuffer);
      const auto& blob = p.propertyValue.value.propertyBlob;
      // The blob has a length and no promised terminator, so the text is built from both pointer
      // and length. It is copied here because the post event below frees the reply.
      std::string got(static_cast<const char*>(blob.pBuf), blob.cbBuf);
      EXPECT_EQ(got.compare(0, 3, "\xEF\xBB\xBF"), 0) << "a byte-order mark first";
      text = got.substr(3);
    }
    // The post event is sent even when there was no reply, so the handler must also accept a null
    // collection and report success.
    result = -5;
    EXPECT_EQ(HandleDocumentEvent(printer, kXpsPathDc, DOCUMENTEVENT_XPS_ADDFIXEDDOCUMENTSEQUENCEPRINTTICKETPOST,
                                  sizeof reply, reply, 0, nullptr, &result, helper_.Get()),
              S_OK);
    EXPECT_EQ(result, DOCUMENTEVENT_SUCCESS);
    return text;
  }

  // The decoded JobInfoPJL of a ticket, "<none>" without one.
  std::string JobInfoOf(const std::string& ticket) {
    ComPtr<IXMLDOMDocument2> doc;
    EXPECT_EQ(CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_ALL, IID_IXMLDOMDocument2,
                               doc.ReleaseAndGetVoidAddress()),
              S_OK);
    ComBstr xml = ComBstr::Copy(printhost::Utf16(ticket).c_str());
    VARIANT_BOOL loaded = VARIANT_FALSE;
    if (FAILED(doc->loadXML(xml.Get(), &loaded)) || loaded != VARIANT_TRUE) return "<not XML>";
    PrintSchemaDom dom;
    EXPECT_EQ(dom.Attach(doc.Get(), helper_.Get()), S_OK);
    ComBstr value;
    // The value is stored as Base64 text and decoded before it is returned, so rows can state the
    // plain text.
    if (dom.GetParameterInitValue(PrivateNamespace, u"JobInfoPJL", u"string", value.ReleaseAndGetAddressOf()) != S_OK)
      return "<none>";
    return brnt::testing::DecodedBase64(brnt::testing::Text(value.Get()));
  }

  HANDLE printer_ = nullptr;
  HANDLE refusing_ = nullptr;
  ComPtr<printhost::HostCoreHelper> helper_;
};

// The count in the ticket is used only when the layout type is PagesPerSheet: 4 gives "4 up"
// there, but "1 up" for a booklet, and "four" falls back to 1 as well. In the last two rows the
// ticket still comes back, only without job information.
TEST_F(XpsDocumentEventsTest, TheJobTicketComesBackWithTheJobInformation) {
  const DWORD job = Job(u"Office");
  // The id is assigned when the job is created, so the expected text is put together at run time.
  const std::string by = "job " + std::to_string(job);
  const std::u16string existing =
      u"<psf:ParameterInit name=\"ns0000:JobInfoPJL\"><psf:Value xsi:type=\"xsd:string\">"
      u"T1dO</psf:Value></psf:ParameterInit>";
  struct Row {
    const char* name;
    HANDLE printer;
    DWORD job;
    std::u16string body;
    std::string jobInfo;
  } rows[] = {
      {"no layout: one page per sheet", printer_, job, u"", by + ", 1 up, by Pad\n"},
      {"pages per sheet: the N-up's count", printer_, job, Layout(u"PagesPerSheet", u"4"), by + ", 4 up, by Pad\n"},
      {"a booklet: one page per sheet", printer_, job, Layout(u"Booklet", u"4"), by + ", 1 up, by Pad\n"},
      {"a count that is no number: one", printer_, job, Layout(u"PagesPerSheet", u"four"), by + ", 1 up, by Pad\n"},
      {"a ticket that has it keeps its own", printer_, job, existing, "OWN"},
      {"the library gives nothing for the printer", refusing_, Job(u"Refusing"), u"", "<none>"},
      {"no such job", printer_, 9999, u"", "<none>"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string ticket = printhost::Utf8(Ticket(row.body, kDeclarations).c_str());
    const std::string completed = Complete(row.printer, row.job, ticket);
    ASSERT_NE(completed, "<none>") << "every loadable ticket is answered";
    EXPECT_EQ(JobInfoOf(completed), row.jobInfo) << completed;
  }
}

// No reply means that the caller's ticket stays in use. Complete() also checks that both events
// report success, so none of these cases may surface as an error.
TEST_F(XpsDocumentEventsTest, ATicketThatCannotBeCompletedIsNotReplaced) {
  // The job exists and its printer has a working library, so only the ticket or the armed fault of
  // a row can be the reason for a missing reply.
  const DWORD job = Job(u"Office");
  const std::string ticket = printhost::Utf8(Ticket(u"", kDeclarations).c_str());
  struct Row {
    const char* name;
    std::string ticket;
    bool withTicket;
    std::function<void()> arm;
  } rows[] = {
      {"not XML", "<psf:PrintTicket", true, [] {}},
      {"no PrintTicket property", ticket, false, [] {}},
      {"not UTF-8", "\xFF\xFE<x/>", true, [] {}},
      {"no memory", ticket, true, [] { winplat::test::FailAllocation(1); }},
      {"no conversion", ticket, true,
       [] { winplat::test::FailCallsFrom("MultiByteToWideChar", 1, ERROR_NO_UNICODE_TRANSLATION); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    row.arm();
    EXPECT_EQ(Complete(printer_, job, row.ticket, row.withTicket), "<none>");
    winplat::test::ResetFaults();
  }
  // Events the handler does not want still succeed, and change nothing.
  PrintPropertiesCollection* untouched = reinterpret_cast<PrintPropertiesCollection*>(0x1234);
  INT result = -5;
  EXPECT_EQ(HandleDocumentEvent(printer_, kXpsPathDc, DOCUMENTEVENT_XPS_ADDFIXEDPAGEPRINTTICKETPRE, 0, nullptr,
                                sizeof untouched, &untouched, &result, helper_.Get()),
            S_OK);
  EXPECT_EQ(result, DOCUMENTEVENT_SUCCESS);
  // The address is only compared, never followed. If the handler wrote to the output for an event
  // it does not handle, even a null, the value would differ.
  EXPECT_EQ(untouched, reinterpret_cast<PrintPropertiesCollection*>(0x1234));
}

}  // namespace
}  // namespace printer_test
