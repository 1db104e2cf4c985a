// The plug-in core against what a hostile local user can put in its way and
// what many processes at once do to the shared INI file and the model
// caches: one row per fault once found, each with the small fixture that
// showed it.
#include "devmode_fixture.h"
#include "model_custom_forms.h"
#include "model_helpers.h"
#include "module_paths.h"
#include "printer_init.h"
#include "version_text.h"

#include <conversion_model.h>
#include <core_helper.h>
#include <ticket_document.h>

#include <win/com.h>
#include <win/comptr.h>
#include <win/memory.h>
#include <win/process.h>
#include <win/profile.h>
#include <win/regtypes.h>
#include <win/xml.h>
#include <winplat/testctl.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

namespace devmode_test {
namespace {

namespace fs = std::filesystem;
using model_test::kSample;
using model_test::N;
using model_test::W;

ComPtr<IXMLDOMDocument2> LoadTicket(const std::u16string& text) {
  ComPtr<IXMLDOMDocument2> doc;
  if (FAILED(CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_ALL, IID_IXMLDOMDocument2,
                              doc.ReleaseAndGetVoidAddress())))
    return nullptr;
  ComBstr xml(SysAllocString(text.c_str()));
  VARIANT_BOOL ok = VARIANT_FALSE;
  if (doc->loadXML(xml.Get(), &ok) != S_OK || ok != VARIANT_TRUE) return nullptr;
  return doc;
}

std::string Utf16Bytes(std::u16string_view text) {
  std::string bytes("\xFF\xFE", 2);
  for (char16_t c : text) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  return bytes;
}

mode_t ModeOf(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

class HostileUse : public DevmodeTest {
 public:
  // Back to a data folder that holds only an empty UTF-16 shared INI file,
  // an empty model cache and no armed faults.
  void Reset() {
    winplat::test::ResetFaults();
    FreeModelDataCache();
    SetCustomFormBlock(nullptr);
    fs::remove_all(dataDir_);
    fs::create_directories(dataDir_);
    brnt::testing::WriteHostFile(Ini(), std::string("\xFF\xFE", 2));
  }
  fs::path Ini() const { return dataDir_ / "BRNT.ini"; }
  fs::path Outside(const std::string& name) const { return machine_.root() / name; }

  // The printer's initialisation as the print core's event runs it.
  void Initialize(const std::u16string& name) {
    HANDLE printer = Open(name);
    auto* info = reinterpret_cast<PRINTER_INFO_2W*>(AllocPrinterInfo(printer, 2));
    ASSERT_NE(info, nullptr);
    InitializePrinterData(printer, info);
    GlobalFree(info);
  }

  std::u16string Read(const char16_t* section, const char16_t* key) {
    WCHAR text[512] = {};
    GetPrivateProfileStringW(section, key, u"(none)", text, 512, SharedIniPath());
    return text;
  }
  // The key names of a section of the shared INI file, in file order.
  std::vector<std::u16string> Keys(const char16_t* section) {
    std::vector<WCHAR> names(1 << 20);
    DWORD n = GetPrivateProfileStringW(section, nullptr, u"", names.data(), static_cast<DWORD>(names.size()),
                                       SharedIniPath());
    std::vector<std::u16string> keys;
    for (DWORD i = 0; i < n && names[i]; i += static_cast<DWORD>(keys.back().size()) + 1) keys.emplace_back(&names[i]);
    return keys;
  }
  // Whole lines of the watermark section, each "key=value" as the file holds it.
  std::vector<std::u16string> WatermarkLines() {
    std::vector<WCHAR> buffer(1 << 20);
    DWORD n =
        GetPrivateProfileSectionW(u"Watermark", buffer.data(), static_cast<DWORD>(buffer.size()), SharedIniPath());
    std::vector<std::u16string> lines;
    for (DWORD i = 0; i < n && buffer[i]; i += static_cast<DWORD>(lines.back().size()) + 1)
      lines.emplace_back(&buffer[i]);
    return lines;
  }
  // User watermarks W1000000 up, with values that a profile read would
  // change (enclosing quotes) and one outside Windows-1252.
  void PutUserWatermarks(int count) {
    std::u16string text = u"[Generic]\r\nThis=Printer Driver INI File\r\n[Watermark]\r\n";
    for (int i = 0; i < count; ++i) text += UserWatermark(i) + u"\r\n";
    brnt::testing::WriteHostFile(Ini(), Utf16Bytes(text));
  }
  static std::u16string UserWatermark(int i) {
    return u"W" + W(std::to_string(1000000 + i)) + u"=\"USER " + W(std::to_string(i)) + u" \u03A9\"";
  }
  static std::vector<std::u16string> PredefinedWatermarks() {
    return {u"W0000001=72,45,192,0,0,700,0,1,Arial,,CONFIDENTIAL,,,3,0,0",
            u"W0000002=96,45,12632256,0,0,700,0,1,Arial,,DRAFT,,,3,0,0",
            u"W0000003=80,0,8421504,0,0,400,0,1,Arial,,COPY,,,3,0,0"};
  }

  std::vector<std::vector<WORD>> TimeOuts(HANDLE printer) {
    DWORD type = 0, needed = 0;
    std::vector<BYTE> data(64);
    EXPECT_EQ(GetPrinterDataW(printer, const_cast<LPWSTR>(u"TimeOutInfo"), &type, data.data(),
                              static_cast<DWORD>(data.size()), &needed),
              static_cast<DWORD>(ERROR_SUCCESS));
    std::vector<std::vector<WORD>> records;
    for (DWORD at = 0; at + sizeof(TimeOutInfoRecord) <= needed; at += sizeof(TimeOutInfoRecord)) {
      TimeOutInfoRecord r;
      std::memcpy(&r, data.data() + at, sizeof r);
      records.push_back({r.horizontalDpi, r.verticalDpi, r.level, r.timeOut});
    }
    return records;
  }

  std::vector<PrinterPaper>& papers() { return papers_; }
  using DevmodeTest::AddModel;
  using DevmodeTest::Defaults;
  using DevmodeTest::Open;
  using DevmodeTest::Validate;
  using DevmodeTest::WriteDriverFile;
};

TEST_F(HostileUse, EachFaultOnceFound) {
  struct Row {
    const char* name;
    std::function<void()> fixture;
    std::function<void()> check;
  };
  const std::string secret = "[secret]\r\npassword=hunter2\r\n";
  const std::vector<Row> rows = {
      {"the shared INI file is made whole with its mark, or not at all",
       [&] {
         fs::remove(Ini());
         // The first file write, the one of the mark, fails.
         winplat::test::FailCall("WriteFile", 1, ERROR_DISK_FULL);
       },
       [&] {
         Initialize(kOffice);
         std::string bytes = brnt::testing::ReadHostFile(Ini());
         ASSERT_GE(bytes.size(), 2u);
         EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE") << "the file became ANSI";
         ASSERT_TRUE(WritePrivateProfileStringW(u"Watermark", u"W0000100", u"\u03A9", SharedIniPath()));
         EXPECT_EQ(Read(u"Watermark", u"W0000100"), u"\u03A9");
         EXPECT_EQ(Read(u"", u"PaperEntry"), u"1,2,");
       }},
      {"user watermarks are merged in as many writes however many there are", [] {},
       [&] {
         int writesForNone = -1;
         for (int count : {0, 30, 3000}) {
           SCOPED_TRACE(std::to_string(count) + " user watermarks");
           Reset();
           PutUserWatermarks(count);
           LoadModelData(kSample, TRUE);
           // One merge of the papers and one of the watermarks; the second
           // pass over the defaults finds the watermarks in order already.
           int writes = winplat::test::CallCount("IniReplaceFile");
           EXPECT_LE(writes, 2);
           if (writesForNone < 0) writesForNone = writes;
           EXPECT_EQ(writes, writesForNone);
           std::vector<std::u16string> expected = PredefinedWatermarks();
           for (int i = 0; i < count; ++i) expected.push_back(UserWatermark(i));
           EXPECT_EQ(WatermarkLines(), expected);
         }
       }},
      {"a merge stopped at any write leaves the old section or the merged one", [&] { PutUserWatermarks(3); },
       [&] {
         const std::string before = brnt::testing::ReadHostFile(Ini());
         std::vector<std::u16string> old = WatermarkLines(), merged = PredefinedWatermarks();
         for (int i = 0; i < 3; ++i) merged.push_back(UserWatermark(i));
         // How many file writes a load makes when none fails.
         LoadModelData(kSample, TRUE);
         const int writes = winplat::test::CallCount("IniReplaceFile");
         for (int stop = 1; stop <= writes; ++stop) {
           SCOPED_TRACE("writes fail from the " + std::to_string(stop) + ". on");
           brnt::testing::WriteHostFile(Ini(), before);
           FreeModelDataCache();
           winplat::test::ResetFaults();
           winplat::test::FailCallsFrom("IniReplaceFile", stop, ERROR_DISK_FULL);
           LoadModelData(kSample, TRUE);
           winplat::test::ResetFaults();
           std::vector<std::u16string> now = WatermarkLines();
           EXPECT_TRUE(now == old || now == merged);
         }
       }},
      {"a link at the shared INI file's path is neither followed nor replaced",
       [&] {
         brnt::testing::WriteHostFile(Outside("secret.txt"), secret);
         ::chmod(Outside("secret.txt").c_str(), 0600);
         fs::remove(Ini());
         fs::create_symlink(Outside("secret.txt"), Ini());
       },
       [&] {
         Initialize(kOffice);
         LoadModelData(kSample, TRUE);
         EXPECT_TRUE(fs::is_symlink(Ini()));
         EXPECT_EQ(brnt::testing::ReadHostFile(Outside("secret.txt")), secret);
         EXPECT_EQ(ModeOf(Outside("secret.txt")), 0600u) << "the link's target was opened to everyone";
       }},
      {"a link planted at the cache writer's old temporary name is not followed",
       [&] {
         brnt::testing::WriteHostFile(Outside("victim.txt"), "precious");
         fs::create_symlink(Outside("victim.txt"),
                            dataDir_ / ("BRNTS01.cah." + std::to_string(GetCurrentProcessId()) + "~"));
       },
       [&] {
         LoadModelData(kSample, TRUE);
         EXPECT_EQ(brnt::testing::ReadHostFile(Outside("victim.txt")), "precious");
         EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dataDir_ / "BRNTS01.cah")));
         EXPECT_EQ(fs::file_size(dataDir_ / "BRNTS01.cah"), 18220u);
         for (const auto& entry : fs::directory_iterator(dataDir_)) {
           std::string name = entry.path().filename().string();
           EXPECT_TRUE(name.back() != '~' || fs::is_symlink(entry.symlink_status())) << name << " left behind";
         }
       }},
      {"a link at a cache file's own name is neither followed nor replaced",
       [&] {
         brnt::testing::WriteHostFile(Outside("victim.txt"), "precious");
         fs::create_symlink(Outside("victim.txt"), dataDir_ / "BRNTS01.cah");
       },
       [&] {
         LoadModelData(kSample, TRUE);
         EXPECT_EQ(brnt::testing::ReadHostFile(Outside("victim.txt")), "precious");
         EXPECT_TRUE(fs::is_symlink(dataDir_ / "BRNTS01.cah"));
         EXPECT_NE(FindModelRecord(kSample), nullptr);
       }},
      {"a pipe in a cache file's place stops nothing",
       [&] { ASSERT_EQ(mkfifo((dataDir_ / "BRNTCOM1.cah").c_str(), 0666), 0); },
       [&] {
         LoadModelData(kSample, FALSE);
         EXPECT_NE(FindModelRecord(kSample), nullptr);
         EXPECT_EQ(fs::symlink_status(dataDir_ / "BRNTCOM1.cah").type(), fs::file_type::fifo);
       }},
      {"a DriverVer with a long build number loses the whole of it", [] {},
       [&] {
         struct Version {
           const char* driverVer;
           std::u16string text;
         } versions[] = {{"10.0.3.123", u"10.0.3"}, {"6.3.9600.17415", u"6.3.9600"}, {"2.1.2.10", u"2.1.2"}};
         for (const Version& v : versions) {
           SCOPED_TRACE(v.driverVer);
           WriteDriverFile("TEST.VER", std::string("[Version]\nDriverVer=") + v.driverVer + "\n");
           WCHAR text[kVersionTextLength] = {};
           ASSERT_TRUE(ReadVersionStrings(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\TEST.VER", text));
           EXPECT_EQ(std::u16string(text), v.text);
         }
       }},
      {"quality rows without resolution texts keep their time-out records in place",
       [&] {
         AddModel("Quality Rows", "TQUAL.DAT", "");
         WriteDriverFile("TQUAL.DAT", "[VERSION]\nVer=1\n[PRINTERINFO]\nQualityType=4,3,2,1\nTimeOut=10,20,30,40\n");
       },
       [&] {
         LoadModelData(u"Quality Rows", FALSE);
         HANDLE printer = Open(kOffice);
         WriteTimeOutInfo(GetLocalizedPrinterInfo(u"Quality Rows"), printer);
         // Row 4 (600 dpi, flags 32) has no texts and gives zeros.
         EXPECT_EQ(TimeOuts(printer), (std::vector<std::vector<WORD>>{
                                          {0, 0, 0, 10}, {600, 600, 4, 20}, {600, 1200, 2, 30}, {600, 600, 2, 40}}));
       }},
      {"a printer's custom paper is known to validation without a property sheet",
       [&] {
         papers().push_back({u"Postcard XL", 500, 1200, 1800});
       },
       [&] {
         HANDLE printer = Open(kOffice);
         FullDevmode dm = Defaults(printer);
         dm.pub.dmPaperSize = 356;  // the first paper the model does not know
         ASSERT_TRUE(Validate(printer, &dm));
         EXPECT_EQ(dm.pub.dmPaperSize, 356);
         EXPECT_EQ(std::vector<int>({dm.pub.dmPaperWidth, dm.pub.dmPaperLength}), std::vector<int>({1200, 1800}));
         EXPECT_EQ(std::vector<int>({dm.part.wCustomShortEdge, dm.part.wCustomLongEdge}),
                   std::vector<int>({1200, 1800}));
         // An id beyond the printer's custom papers is still no paper.
         dm.pub.dmPaperSize = 357;
         ASSERT_TRUE(Validate(printer, &dm));
         EXPECT_NE(dm.pub.dmPaperSize, 357);
         papers().pop_back();
       }},
      {"a printer's custom paper is known to the PrintTicket conversion without a property sheet",
       [&] {
         papers().push_back({u"Postcard XL", 500, 1200, 1800});
       },
       [&] {
         HANDLE printer = Open(kOffice);
         FullDevmode dm = Defaults(printer);
         dm.pub.dmPaperSize = 356;
         // A ticket of the print core's own features only: the paper is
         // the core's, and the conversion's validation checks it.
         ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
         ComPtr<IXMLDOMDocument2> ticket = LoadTicket(
             u"<psf:PrintTicket xmlns:psf=\"http://schemas.microsoft.com/windows/2003/08/printing/"
             u"printschemaframework\" version=\"1\"/>");
         ASSERT_TRUE(ticket);
         ComPtr<printhost::HostCoreHelper> helper = printhost::NewCoreHelper();
         EXPECT_EQ(ConvertPrintTicketToDevModeWorker(
                       {printer, helper.Get(), ConversionModelOf(*GetLocalizedPrinterInfo(kSample), 0, nullptr, 0)},
                       ticket.Get(), sizeof dm.pub, &dm.pub, sizeof dm.part, &dm.part),
                   S_OK);
         ticket.Reset();
         helper.Reset();
         CoUninitialize();
         EXPECT_EQ(dm.pub.dmPaperSize, 356);
         EXPECT_EQ(std::vector<int>({dm.pub.dmPaperWidth, dm.pub.dmPaperLength}), std::vector<int>({1200, 1800}));
         papers().pop_back();
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Reset();
    row.fixture();
    row.check();
  }
}

}  // namespace
}  // namespace devmode_test
