// The plug-in's own job ticket printed. Whatever namespaces the core's part
// of the ticket declares, and under whatever prefix, the ticket that the
// PrintTicket provider writes for a DEVMODE with a watermark (as printcore
// ticket-provider shows it) carries the watermark through the pipeline host
// onto the pages that MuPDF draws; and the preprocess filter finds the
// driver's settings under any prefix a ticket gives their namespace.
#include "../preprocess/preprocess_support.h"
#include "pipeline_host_fixture.h"

#include <private_devmode.h>

#include <win/devmode.h>

#include <cstring>

namespace {

namespace fs = std::filesystem;
using brnt::testing::ReadHostFile;
using brnt::testing::WriteHostFile;

const char kPrinter[] = "Provider";
const char kPrivate[] = "http://schemas.velnora.com/print/2008/03/xps";
const char kFramework[] = "http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework";
const char kKeywords[] = "http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords";

std::string Root(const std::string& declarations, const std::string& body = "") {
  return "<psf:PrintTicket xmlns:psf=\"" + std::string(kFramework) + "\" " + declarations + " version=\"1\">" + body +
         "</psf:PrintTicket>";
}

// The same text with every `from` replaced.
std::string ReplacedAll(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

class ProviderTicketPrintTest : public hosttest::HostTest {
 protected:
  void SetUp() override {
    hosttest::HostTest::SetUp();
    // The sample driver whose pipeline is the real preprocess filter with
    // the stand-ins after it.
    fs::path package = dir_ / "provider-package";
    fs::copy(brnt::testing::SourceDir() / "data" / "driver", package, fs::copy_options::recursive);
    std::string ini = ReadHostFile(package / "driver.ini");
    ini.replace(ini.find("Name=Velnora BRNT Sample"), 24, "Name=Provider Driver");
    ini.replace(ini.find("BRNTFilterPreprocess.dll\n"), 25,
                "BRNTFilterPreprocess.dll\nTstStandInFinishing.dll\nTstStandInRotation.dll\n");
    WriteHostFile(package / "driver.ini", ini);
    WriteHostFile(package / "BRNT-pipelineconfig.xml", SourceConfig("data/samples/standin-pipelineconfig.xml"));
    ASSERT_EQ(Tool("printcore", {"install-driver", package.string()}).rc, 0);
    ASSERT_EQ(Tool("printcore", {"add-printer", kPrinter, "--driver", "Provider Driver"}).rc, 0);
    in_ = dir_ / "in.xps";
    hosttest::GhostscriptXps(brnt::testing::SourceDir() / "data" / "samples" / "sample.ps", in_);
  }

  // The printer's defaults with a watermark, as a DEVMODE file: the public
  // part, then the private part.
  fs::path WatermarkDevmode() {
    DEVMODEW pub{};
    pub.dmSpecVersion = DM_SPECVERSION;
    pub.dmSize = sizeof pub;
    fs::path in = dir_ / "public.dm", full = dir_ / "full.dm", merged = dir_ / "merged.dm";
    fs::path marked = dir_ / "watermark.dm";
    WriteHostFile(in, std::string(reinterpret_cast<const char*>(&pub), sizeof pub));
    // The plug-in's defaults go behind the public part, then the two merge.
    Tool("printcore", {"devmode-validate", kPrinter, in.string(), "--out", full.string()});
    hosttest::Result r = Tool("printcore", {"devmode-validate", kPrinter, full.string(), "--out", merged.string()});
    EXPECT_EQ(r.rc, 0) << r.err;
    std::string bytes = ReadHostFile(merged);
    EXPECT_EQ(bytes.size(), sizeof(DEVMODEW) + sizeof(PrivateDevmode));
    if (bytes.size() != sizeof(DEVMODEW) + sizeof(PrivateDevmode)) return marked;
    PrivateDevmode part;
    std::memcpy(&part, bytes.data() + sizeof(DEVMODEW), sizeof part);
    auto put = [](WCHAR* field, const char16_t* text) {
      std::memcpy(field, text, (std::char_traits<char16_t>::length(text) + 1) * sizeof(WCHAR));
    };
    part.wWatermarkFlags = 0x1;
    put(part.szWatermarkText, u"CONFIDENTIAL");
    put(part.szWatermarkFace, u"DejaVu Sans");
    put(part.szWatermarkId, u"WM1");
    part.wWatermarkSize = 72, part.sWatermarkAngle = 45, part.crWatermarkColor = 0x000000FF;
    part.dwWatermarkWeight = 700, part.wWatermarkPosition = 3, part.wWatermarkFrame = 2;
    std::memcpy(bytes.data() + sizeof(DEVMODEW), &part, sizeof part);
    WriteHostFile(marked, bytes);
    return marked;
  }

  // The ticket the provider writes into the core's part, and what
  // printcore said.
  std::string ProviderTicket(const std::string& core, const fs::path& devmode, const std::string& name) {
    fs::path into = dir_ / (name + "-core.xml");
    WriteHostFile(into, core);
    std::vector<std::string> args{"ticket-provider", kPrinter, "--ticket"};
    if (!devmode.empty()) args.push_back(devmode.string());
    args.insert(args.end(), {"--into", into.string()});
    hosttest::Result r = Tool("printcore", args);
    EXPECT_EQ(r.rc, 0) << r.err;
    return r.out;
  }

  std::vector<pptest::Image> Print(const std::string& ticket, const std::string& name) {
    fs::path file = dir_ / (name + ".xml"), out = dir_ / (name + ".xps");
    WriteHostFile(file, ticket);
    hosttest::Result r = Tool(
        "xpspipeline", {"--printer", kPrinter, "--ticket", file.string(), in_.string(), out.string()}, "timeout 300");
    EXPECT_EQ(r.rc, 0) << r.err;
    return pptest::Render(out);
  }

  fs::path in_;
};

// Pixels of the first page that differ between the two drawings.
size_t Changed(const std::vector<pptest::Image>& plain, const std::vector<pptest::Image>& marked) {
  if (plain.empty() || marked.empty() || plain[0].width != marked[0].width || plain[0].height != marked[0].height)
    return 0;
  size_t changed = 0;
  for (int y = 0; y < plain[0].height; ++y)
    for (int x = 0; x < plain[0].width; ++x)
      if (std::memcmp(plain[0].Pixel(x, y), marked[0].Pixel(x, y), 3) != 0) ++changed;
  return changed;
}

TEST_F(ProviderTicketPrintTest, TheWatermarkPrintsWhateverTheTicketDeclares) {
  const std::string keywords = "xmlns:psk=\"" + std::string(kKeywords) + "\"";
  const std::string schema =
      keywords +
      " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"";
  struct Case {
    const char* name;
    std::string core;
    // What else the written ticket must still say.
    std::string keeps;
  } cases[] = {
      {"the core's usual declarations", Root(schema), ""},
      {"a bare ticket declaring the framework alone", Root(""), ""},
      {"ns0000 bound to another namespace",
       Root(keywords + " xmlns:ns0000=\"http://example.com/other\"",
            "<psf:Feature name=\"ns0000:Other\"><psf:Option "
            "name=\"ns0000:Kept\"/></psf:Feature>"),
       "=\"http://example.com/other\""},
      {"the driver's namespace under a prefix of its own",
       Root(schema + " xmlns:vn=\"" + kPrivate + "\"",
            "<psf:Feature name=\"vn:JobLayoutType\"><psf:Option name=\"vn:PagesPerSheet\"/></psf:Feature>"),
       ""},
  };
  const fs::path devmode = WatermarkDevmode();
  const std::vector<pptest::Image> plain = Print(ProviderTicket(Root(schema), {}, "plain"), "plain");
  ASSERT_FALSE(plain.empty());
  std::string usual;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string ticket = ProviderTicket(c.core, devmode, "marked");
    EXPECT_NE(ticket.find("xmlns:ns0000=\"" + std::string(kPrivate) + "\""), std::string::npos) << ticket;
    EXPECT_NE(ticket.find("<psf:Option name=\"ns0000:Text\">"), std::string::npos) << ticket;
    if (!c.keeps.empty()) {
      EXPECT_NE(ticket.find(c.keeps), std::string::npos) << ticket;
    }
    if (usual.empty()) usual = ticket;
    EXPECT_GT(Changed(plain, Print(ticket, "marked")), 1000u) << "no watermark drawn";
  }
  // A producer other than the provider may give the driver's namespace any
  // prefix: the filter still finds the watermark.
  SCOPED_TRACE("the written ticket under prefix drv");
  const std::string renamed = ReplacedAll(usual, "ns0000", "drv");
  ASSERT_EQ(renamed.find("ns0000"), std::string::npos);
  EXPECT_GT(Changed(plain, Print(renamed, "renamed")), 1000u) << "no watermark drawn";
}

}  // namespace
