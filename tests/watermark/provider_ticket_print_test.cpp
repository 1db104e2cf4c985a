// The plug-in's own job ticket printed by the sample printer. Whatever namespaces the core's part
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
    // The sample driver whose pipeline is the logging pass-through filter,
    // the real preprocess filter and the stand-ins after it.
    fs::path package = dir_ / "provider-package";
    fs::copy(brnt::testing::SourceDir() / "data" / "driver", package, fs::copy_options::recursive);
    std::string ini = ReadHostFile(package / "driver.ini");
    ini.replace(ini.find("BRNTFilterPreprocess.dll\n"), 25,
                "BRNTFilterPreprocess.dll\nTstFilterA.dll\nTstStandInFinishing.dll\nTstStandInRotation.dll\n");
    WriteHostFile(package / "driver.ini", ini);
    std::string logged = hosttest::FilterConfig({"TstFilterA"});
    logged = logged.substr(logged.find("<Filter "), logged.find("</Filters>") - logged.find("<Filter "));
    std::string config = SourceConfig("data/samples/standin-pipelineconfig.xml");
    config.insert(config.find("<Filter "), logged);
    WriteHostFile(package / "BRNT-pipelineconfig.xml", config);
    ASSERT_EQ(Tool("printcore", {"install-driver", package.string()}).rc, 0);
    ASSERT_EQ(Tool("printcore", {"add-printer", kPrinter, "--driver", "Velnora BRNT Sample"}).rc, 0);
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
    hosttest::Result r = Host({"--ticket", file.string(), in_.string(), out.string()}, "", kPrinter);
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

// The names of the root's features and parameter values, in order.
std::vector<std::string> RootNames(const std::string& ticket) {
  std::vector<std::string> names;
  int depth = 0;
  for (size_t at = ticket.find('<'); at != std::string::npos; at = ticket.find('<', at + 1)) {
    const size_t end = ticket.find('>', at);
    if (end == std::string::npos) break;
    const std::string tag = ticket.substr(at + 1, end - at - 1);
    const bool closing = tag.starts_with("/psf:Feature") || tag.starts_with("/psf:ParameterInit");
    const bool opening = tag.starts_with("psf:Feature ") || tag.starts_with("psf:ParameterInit ");
    if (closing) --depth;
    if (!opening) continue;
    const size_t name = tag.find("name=\"");
    if (depth == 0 && name != std::string::npos)
      names.push_back(tag.substr(name + 6, tag.find('"', name + 6) - name - 6));
    if (!tag.ends_with("/")) ++depth;
  }
  return names;
}

// Without a ticket of the user's, the pipeline host hands the filters the
// provider's ticket of the printer's default DEVMODE: every feature and
// parameter value the plug-in writes, in the order it writes them, for the
// sample printer with its finisher.
TEST_F(ProviderTicketPrintTest, TheHostsDefaultTicketCarriesEveryFeatureOfThePlugin) {
  hosttest::Result r = Host({in_.string(), (dir_ / "out.xps").string()}, "", kPrinter);
  ASSERT_EQ(r.rc, 0) << r.err;
  const std::string log = ReadHostFile(log_);
  const size_t at = log.find(" ticket=");
  ASSERT_NE(at, std::string::npos) << log;
  const std::vector<std::string> expected = {
      "psk:PageInputBin", "psk:PageMediaType", "ns0000:JobFitToPage", "ns0000:JobAutoTraySwitch",
      "ns0000:JobMediaCheck", "ns0000:JobMediaCheckMPT", "ns0000:JobManualFeedFromMPT", "ns0000:JobLongEdgeFeedFromMPT",
      "ns0000:JobPrint1stPageAsCoverPage", "psk:JobNUpAllDocumentsContiguously", "psk:JobBindAllDocuments",
      "ns0000:JobBookletAllDocumentsContiguously", "ns0000:PagePoster",
      // The sample's default poster has crop marks and overlap on.
      "ns0000:PagePosterCropMarksColor", "ns0000:PagePosterOverlappedMargin", "psk:JobDuplexAllDocumentsContiguously",
      "ns0000:PageResolution", "psk:JobCollateAllDocuments", "psk:JobCopiesAllDocuments", "psk:PageOrientation",
      "ns0000:PagePortraitDirection", "ns0000:PageLandscapeDirection", "ns0000:PageScaling", "ns0000:PageWatermark",
      "psk:PageOutputColor", "ns0000:JobTonerSave", "ns0000:JobOutputBin", "psk:JobStapleAllDocuments",
      "psk:JobHolePunch", "ns0000:JobLayoutType", "ns0000:JobOverWriteTraySettings", "ns0000:JobTextColorIsBlack",
      "ns0000:JobDisableGrayscalePrinting", "ns0000:JobPageLeftOffset", "ns0000:JobPageTopOffset",
      "ns0000:JobPrinterDarkness", "ns0000:JobPrinterDarknessLevel", "ns0000:JobMonochromeDitheringPattern",
      "ns0000:JobMonochromeDitheringTexture", "ns0000:JobAdjustUltraFineLine", "ns0000:JobColorBrightness",
      "ns0000:JobColorSaturation", "ns0000:JobGrayScaleBrightness", "ns0000:JobGrayScaleContrast",
      "ns0000:JobDeviceOption", "ns0000:JobSourceOption"};
  EXPECT_EQ(RootNames(log.substr(at + 8)), expected);
}

}  // namespace
