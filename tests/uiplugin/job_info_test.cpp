// Job information for the rest of the driver: Base64 of the bytes the
// job-information library (the sample's stand-in, loaded by the path the
// capability file names) gives for a spooler job; raw spooling jobs; and
// the ticket parameter that carries it, added once per job id.
#include "job_info.h"
#include "base64_text.h"
#include "printer_fixture.h"
#include "schema_fixture.h"
#include "ticket_document.h"

#include <win/memory.h>

#include <gtest/gtest.h>

#include <string>

namespace printer_test {
namespace {

std::string Narrow(LPCWSTR text) {
  std::string out;
  for (; text && *text; ++text) out += static_cast<char>(*text);
  return out;
}

// The Base64 text of the bytes, taken out of its global block.
std::string Encoded(const std::string& bytes) {
  LPWSTR text = Base64EncodeToWide(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size()));
  std::string out = Narrow(text);
  GlobalFree(text);
  return out;
}

TEST(JobInfoBase64, TheStandardAlphabetUpToTheFirstZeroByte) {
  struct Row {
    const char* name;
    std::string bytes;
    const char* text;
  } rows[] = {
      {"nothing", "", ""},
      {"one byte", "M", "TQ=="},
      {"two bytes", "Ma", "TWE="},
      {"three bytes", "Man", "TWFu"},
      {"four bytes", "Many", "TWFueQ=="},
      {"the top of the alphabet", "\xFB\xFF\xBF", "+/+/"},
      {"a zero fourth byte ends the text after three", std::string("Man\0y", 5), "TWFu"},
      {"a zero second byte pads as for one byte", std::string("M\0n", 3), "TQ=="},
      {"a zero third byte pads as for two", std::string("Ma\0", 3), "TWE="},
      {"a zero first byte gives nothing", std::string("\0Man", 4), ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Encoded(row.bytes), row.text);
  }
  EXPECT_EQ(Base64Char(0), u'A');
  EXPECT_EQ(Base64Char(62), u'+');
  EXPECT_EQ(Base64Char(63), u'/');
  EXPECT_EQ(Base64Char(64), u'=');
  EXPECT_EQ(Base64Char(255), u'=');
}

class JobInfoTest : public PrinterTest {
 protected:
  void SetUp() override {
    PrinterTest::SetUp();
    for (const char* library : {"BRNTJINF", "TstJobInfoNoApp"})
      fs::copy_file(brnt::testing::BinDir() / (std::string(library) + ".so"),
                    driverDir_ / (std::string(library) + ".so"));
    WriteDriverFile("TEST.CAP",
                    "[Capability]\nModel A=CAP_A\nModel B=CAP_B\n[CAP_A]\nJobInfoDll=BRNTJINF.DLL\n[CAP_B]\n");
    for (const char* library : {"BRNTJINF", "TstJobInfoNoApp"})
      WriteDriverFile(std::string(library) + ".INI",
                      "[All printers]\nJobInfo=job {job}, {pages} up, by {application}\\n\n[Application]\nName=Pad\n"
                      "[Refusing]\nRefuses=1\n");
    printer_ = AddPrinter(u"Office", kModelA, u"LPT1:");
    LoadModelData(kModelA, FALSE);
  }

  DWORD Job(const std::u16string& printer, const std::u16string& datatype, DWORD status) {
    winplat::JobSetup job;
    job.printer = printer;
    job.document = u"report";
    job.datatype = datatype;
    job.status = status;
    DWORD id = winplat::CreatePrintJob(job);
    EXPECT_NE(id, 0u);
    return id;
  }

  std::string JobInfo(HANDLE printer, DWORD jobId, DWORD pages, DWORD* size = nullptr) {
    DWORD reported = 0;
    LPWSTR text = GetJobInfoCommand(printer, &jobId, pages, &reported);
    if (size) *size = reported;
    if (!text) return "<none>";
    std::string decoded = brnt::testing::DecodedBase64(Narrow(text));
    GlobalFree(text);
    return decoded;
  }

  HANDLE printer_ = nullptr;
};

TEST_F(JobInfoTest, RawJobsBeingSpooled) {
  struct Row {
    const char* name;
    std::u16string datatype;
    DWORD status;
    BOOL raw;
  } rows[] = {
      {"raw and spooling", u"RAW", JOB_STATUS_SPOOLING, TRUE},
      {"raw, spooling and paused", u"RAW", JOB_STATUS_SPOOLING | JOB_STATUS_PAUSED, TRUE},
      {"lower-case letters", u"raw", JOB_STATUS_SPOOLING, FALSE},
      {"another data type", u"NT EMF 1.008", JOB_STATUS_SPOOLING, FALSE},
      {"raw but printing", u"RAW", JOB_STATUS_PRINTING, FALSE},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    DWORD id = Job(u"Office", row.datatype, row.status);
    EXPECT_EQ(IsRawJobSpooling(printer_, &id), row.raw);
  }
  DWORD unknown = 9999;
  EXPECT_FALSE(IsRawJobSpooling(printer_, &unknown));
  EXPECT_FALSE(IsRawJobSpooling(nullptr, &unknown));
  EXPECT_FALSE(IsRawJobSpooling(printer_, nullptr));
}

TEST_F(JobInfoTest, TheLibraryGivesTheBytesOfTheJob) {
  HANDLE refusing = AddPrinter(u"Refusing", kModelA, u"LPT2:");
  HANDLE withoutLibrary = AddPrinter(u"Plain", kModelB, u"LPT3:");
  const DWORD office = Job(u"Office", u"RAW", JOB_STATUS_SPOOLING);
  DWORD size = 0;
  EXPECT_EQ(JobInfo(printer_, office, 4, &size), "job " + std::to_string(office) + ", 4 up, by Pad\n");
  EXPECT_EQ(size, ("job " + std::to_string(office) + ", 4 up, by Pad\n").size());

  // Without GetPrintingApplication the request carries no application.
  WriteDriverFile("TEST.CAP", "[Capability]\nModel A=CAP_A\n[CAP_A]\nJobInfoDll=TstJobInfoNoApp.dll\n");
  EXPECT_EQ(JobInfo(printer_, office, 1), "job " + std::to_string(office) + ", 1 up, by \n");

  struct Row {
    const char* name;
    HANDLE printer;
    DWORD job;
  } rows[] = {
      {"the library gives nothing for the printer", refusing, Job(u"Refusing", u"RAW", JOB_STATUS_SPOOLING)},
      {"the capability file names no library", withoutLibrary, Job(u"Plain", u"RAW", JOB_STATUS_SPOOLING)},
      {"no such job", printer_, 9999},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(JobInfo(row.printer, row.job, 1), "<none>");
  }
  WriteDriverFile("TEST.CAP", "[Capability]\nModel A=CAP_A\n[CAP_A]\nJobInfoDll=Missing.dll\n");
  EXPECT_EQ(JobInfo(printer_, office, 1), "<none>") << "a library that is not there";
}

// The ticket's root parameter JobInfoPJL: written for a raw job being
// spooled whose id the process has not seen yet.
TEST_F(JobInfoTest, TheTicketCarriesTheJobInformationOncePerJob) {
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  auto helper = printhost::NewCoreHelper();
  ConversionModel model{};
  model.quality[0] = 0, model.quality[1] = -1, model.quality[2] = -1, model.quality[3] = -1;
  auto convert = [&](HANDLE printer, DWORD stamp, DWORD layout, const std::u16string& body = u"") {
    ComPtr<IXMLDOMDocument2> doc;
    EXPECT_EQ(CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_ALL, IID_IXMLDOMDocument2,
                               doc.ReleaseAndGetVoidAddress()),
              S_OK);
    ComBstr xml = ComBstr::Copy(brnt::testing::Ticket(body, brnt::testing::Declare(u"xsi", XmlSchemaInstanceNamespace) +
                                                                brnt::testing::Declare(u"xsd", XmlSchemaNamespace))
                                    .c_str());
    VARIANT_BOOL loaded = VARIANT_FALSE;
    EXPECT_EQ(doc->loadXML(xml.Get(), &loaded), S_OK);
    DEVMODEW devmode{};
    devmode.dmSize = sizeof devmode;
    devmode.dmCopies = 1;
    PrivateDevmode part{};
    part.dwJobIdStamp = stamp, part.dwLayoutType = layout, part.dwPagesPerSheet = 6, part.sScaling = 100;
    EXPECT_TRUE(SUCCEEDED(ConvertDevModeToPrintTicketWorker({printer, helper.Get(), model}, sizeof devmode, &devmode,
                                                            sizeof part, &part, doc.Get())));
    PrintSchemaDom dom;
    EXPECT_EQ(dom.Attach(doc.Get(), helper.Get()), S_OK);
    ComBstr text;
    HRESULT hr = dom.GetParameterInitValue(PrivateNamespace, u"JobInfoPJL", u"string", text.ReleaseAndGetAddressOf());
    return hr == S_OK ? brnt::testing::DecodedBase64(Narrow(text.Get())) : std::string("<none>");
  };
  const DWORD raw = Job(u"Office", u"RAW", JOB_STATUS_SPOOLING);
  const DWORD another = Job(u"Office", u"RAW", JOB_STATUS_SPOOLING);
  const DWORD emf = Job(u"Office", u"NT EMF 1.008", JOB_STATUS_SPOOLING);
  // Whatever an earlier test of this process left as the last job id.
  convert(nullptr, 0xFFFFFFF0, kLayoutPagesPerSheet);
  const std::string first = "job " + std::to_string(raw) + ", 6 up, by Pad\n";
  EXPECT_EQ(convert(printer_, raw, kLayoutPagesPerSheet), first);
  EXPECT_EQ(LastJobIdSeen(), raw);
  EXPECT_EQ(convert(printer_, raw, kLayoutPagesPerSheet), "<none>") << "the same job id a second time";
  EXPECT_EQ(convert(printer_, another, kLayoutBooklet), "job " + std::to_string(another) + ", 1 up, by Pad\n")
      << "one page per sheet for a booklet";
  EXPECT_EQ(convert(printer_, emf, kLayoutPagesPerSheet), "<none>") << "not a raw job";
  EXPECT_EQ(LastJobIdSeen(), emf) << "every new id is taken, written or not";
  // A ticket that already carries the job information keeps it.
  const DWORD third = Job(u"Office", u"RAW", JOB_STATUS_SPOOLING);
  EXPECT_EQ(convert(printer_, third, kLayoutPagesPerSheet,
                    u"<psf:ParameterInit name=\"p:JobInfoPJL\" xmlns:p=\"" + std::u16string(PrivateNamespace) +
                        u"\"><psf:Value xsi:type=\"xsd:string\">S2VwdA==</psf:Value></psf:ParameterInit>"),
            "Kept");
  helper.Reset();
  CoUninitialize();
}

}  // namespace
}  // namespace printer_test
