// What the host reads before a job runs: its command line, the printer and
// its driver's pipeline configuration, the filter modules and the ticket.
#include "pipeline_host_fixture.h"

namespace {

using namespace hosttest;

// Every test starts with a real two-page document in in_, while out_ is only a name. A test that
// finds out_ missing afterwards has therefore shown that the host wrote no output.
class HostSetupTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    in_ = dir_ / "in.xps";
    out_ = dir_ / "out.xps";
    GhostscriptXps(brnt::testing::SourceDir() / "tests/data/xps/two_pages.ps", in_);
  }
  fs::path in_, out_;
};

// Exit code 2 is for a wrong command line, while the other tests here expect 1 when a well-formed
// command fails. Tool passes the arguments just as they are, so a case can leave out the printer.
TEST_F(HostSetupTest, WrongUsageExitsWithTwo) {
  // The job number has to fit in 32 bits and must not be zero: 4294967296 is 2 to the power 32,
  // one more than the largest value. "12x" shows that digits followed by something else are
  // refused as well. Files such as "a" and "b" do not exist, so the complaint about usage must
  // come before any file is opened.
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"in.xps", "out.xps"}, "no printer given"},
      {{"--printer", "P", "in.xps"}, "expected an input and an output file"},
      {{"--printer", "P", "a", "b", "c"}, "expected an input and an output file"},
      {{"--printer", "P", "--job-id", "0", "a", "b"}, "--job-id needs a number"},
      {{"--printer", "P", "--job-id", "4294967296", "a", "b"}, "--job-id needs a number"},
      {{"--printer", "P", "--job-id", "12x", "a", "b"}, "--job-id needs a number"},
      {{"--printer", "P", "--ticket"}, "--ticket needs a file"},
      {{"--printer", "P", "--frobnicate", "a", "b"}, "unknown option --frobnicate"},
      {{"--printer", "P", "--list-filters", "a"}, "--list-filters takes no files"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    Result r = Tool("xpspipeline", c.args);
    EXPECT_EQ(r.rc, 2);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("see xpspipeline --help"), std::string::npos) << r.err;
  }
  // Asking for help is no error: the text goes to standard output and the exit code is 0.
  Result help = Tool("xpspipeline", {"--help"});
  EXPECT_EQ(help.rc, 0);
  EXPECT_EQ(help.out.compare(0, 19, "usage: xpspipeline "), 0) << help.out;
}

TEST_F(HostSetupTest, TheSampleDriverListsItsThreeFiltersInOrder) {
  // With no package folder named, install-driver takes the sample driver, and add-printer without
  // --driver makes a printer that uses it.
  ASSERT_EQ(Tool("printcore", {"install-driver"}).rc, 0);
  ASSERT_EQ(Tool("printcore", {"add-printer", "Sample"}).rc, 0);
  Result r = Tool("xpspipeline", {"--printer", "Sample", "--list-filters"});
  ASSERT_EQ(r.rc, 0) << r.err;
  // The full output is compared, so the numbering, the order, the class IDs and the absence of
  // further lines all count.
  EXPECT_EQ(r.out,
            "1 {998009F4-2426-4337-B721-193E6E30A990} BRNTFilterPreprocess.dll BRNT preprocess\n"
            "2 {706FDC6B-1BA8-42EE-8E28-D289C78C14DC} BRNTFilterFinishing.dll BRNT finishing\n"
            "3 {E4387C57-5DFB-4622-8A67-4DEE306234F7} BRNTFilterRotation.dll BRNT rotation\n");
}

// The filters run are the driver's own, in its folder: a damaged copy there
// is reported, not passed over for a module of the same name elsewhere.
TEST_F(HostSetupTest, TheFiltersAreLoadedFromTheDriversFolder) {
  ASSERT_EQ(Tool("printcore", {"install-driver"}).rc, 0);
  ASSERT_EQ(Tool("printcore", {"add-printer", "Sample"}).rc, 0);
  // An undamaged run comes first. It shows that printer, driver and input work, so the later
  // failure can only come from the module that is overwritten.
  Result good = Tool("xpspipeline", {"--printer", "Sample", in_.string(), out_.string()});
  ASSERT_EQ(good.rc, 0) << good.err;
  // The good run left its output here; it has to go, or the last check would find it.
  fs::remove(out_);
  fs::path finishing =
      machine_.drive() / "Windows" / "System32" / "spool" / "drivers" / "x64" / "3" / "BRNTFilterFinishing.so";
  // The driver names its module .dll, but the file on disk ends in .so. Checking that it is there
  // makes sure that the write replaces the installed module and does not just create a stray file.
  ASSERT_TRUE(fs::is_regular_file(finishing));
  WriteHostFile(finishing, "not a module");
  Result r = Tool("xpspipeline", {"--printer", "Sample", in_.string(), out_.string()});
  EXPECT_EQ(r.rc, 1);
  // The message uses the name from the configuration, with .dll, not the name of the file on disk.
  EXPECT_NE(r.err.find("cannot load module BRNTFilterFinishing.dll"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(out_));
}

TEST_F(HostSetupTest, PrinterAndDriverProblemsAreNamed) {
  fs::path package = dir_ / "plain";
  fs::create_directories(package);
  // This driver names no pipeline configuration among its files. It still installs and gets a
  // printer, so the gap comes to light only when the host is asked to print.
  WriteHostFile(package / "driver.ini",
                "[Driver]\nName=Plain Driver\nDriverFile=mxdwdrv.dll\n[DependentFiles]\nX.CAP\n");
  ASSERT_EQ(Tool("printcore", {"install-driver", package.string()}).rc, 0);
  ASSERT_EQ(Tool("printcore", {"add-printer", "Plain", "--driver", "Plain Driver"}).rc, 0);
  const struct {
    const char* printer;
    const char* message;
  } cases[] = {
      {"Nobody", "cannot open printer 'Nobody': there is no such printer"},
      {"Plain", "driver 'Plain Driver' of printer 'Plain' has no filter pipeline configuration"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.printer);
    Result r = Tool("xpspipeline", {"--printer", c.printer, in_.string(), out_.string()});
    EXPECT_EQ(r.rc, 1);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // Neither failure may leave an output file behind, not even an empty one.
    EXPECT_FALSE(fs::exists(out_));
  }
}

TEST_F(HostSetupTest, BrokenPipelineConfigurationsAreRefused) {
  // The tag is left open on purpose: a case adds "/>" for a bare filter, or ">" and child elements
  // for one that asks for a certain input.
  const std::string filter = "<Filter dll=\"TstFilterA.dll\" clsid=\"{5B0E54A1-7A0C-4F43-9C55-1B1F3C2A0A01}\"";
  // The cases go from the outside in: XML that cannot be read, the wrong root, an empty list,
  // faulty attributes, and last a module or class that cannot be had. The last case names a class
  // ID ending in 02 where the others have 01, so the module loads but refuses the class with
  // 0x80040111.
  const struct {
    const char* name;
    std::string xml;
    const char* message;
  } cases[] = {
      {"not XML", "<Filters><Filter", "is not well-formed XML"},
      {"a document type", "<!DOCTYPE Filters [<!ENTITY e \"x\">]><Filters>" + filter + "/></Filters>",
       "is not well-formed XML"},
      {"another root", "<Pipeline>" + filter + "/></Pipeline>", "has no Filters root element"},
      {"no filters", "<Filters/>", "lists no filters"},
      {"no dll", "<Filters><Filter clsid=\"{5B0E54A1-7A0C-4F43-9C55-1B1F3C2A0A01}\"/></Filters>",
       "filter 1 has no dll attribute"},
      {"a module path",
       "<Filters><Filter dll=\"..\\..\\evil.dll\" clsid=\"{5B0E54A1-7A0C-4F43-9C55-1B1F3C2A0A01}\"/></Filters>",
       "which is not a plain file name"},
      {"a bad class id", "<Filters><Filter dll=\"TstFilterA.dll\" clsid=\"5B0E54A1\"/></Filters>",
       "has no valid clsid attribute"},
      {"another input",
       "<Filters>" + filter + "><Input guid=\"{00000000-0000-0000-0000-000000000001}\"/></Filter></Filters>",
       "Input asks for {00000000-0000-0000-0000-000000000001}"},
      {"a module that is not there",
       "<Filters><Filter dll=\"NoSuchFilter.dll\" clsid=\"{5B0E54A1-7A0C-4F43-9C55-1B1F3C2A0A01}\"/></Filters>",
       "filter 1 (NoSuchFilter.dll): cannot load module NoSuchFilter.dll: 0x8007007E (module not found)"},
      {"a class the module does not serve",
       "<Filters><Filter dll=\"TstFilterA.dll\" clsid=\"{5B0E54A1-7A0C-4F43-9C55-1B1F3C2A0A02}\"/></Filters>",
       "module TstFilterA.dll gives no pipeline filter for its class ID: 0x80040111"},
  };
  fs::path config = dir_ / "test-pipelineconfig.xml";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteHostFile(config, c.xml);
    // The file given here is used in place of the configuration of the printer's own driver.
    Result r = Host({"--pipeline-config", config.string(), in_.string(), out_.string()});
    EXPECT_EQ(r.rc, 1);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // The log file must be missing as well as the output. That check works for every round only
    // because no case gets as far as running a filter.
    EXPECT_FALSE(fs::exists(out_));
    EXPECT_FALSE(fs::exists(log_)) << "no filter ran";
  }
}

TEST_F(HostSetupTest, AnotherConfigurationRunsItsOwnFiltersInItsOrder) {
  // The modules are found where the loader looks when the driver folder
  // lacks them: the host's own folder.
  fs::path config = dir_ / "two-pipelineconfig.xml";
  // The list turns the usual order round, C before A, and leaves B out, so it cannot be mistaken
  // for the driver's own configuration.
  WriteHostFile(config, FilterConfig({"TstFilterC", "TstFilterA"}));
  Result r = Host({"--pipeline-config", config.string(), "--job-id", "7", in_.string(), out_.string()});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_TRUE(Logged("TstFilterC", "part page /Documents/1/Pages/2.fpage"));
  EXPECT_TRUE(Logged("TstFilterA", "part page /Documents/1/Pages/2.fpage"));
  // An empty log for B shows that the given configuration replaces the driver's list and is not
  // added to it.
  EXPECT_TRUE(LogOf("TstFilterB").empty());
  ExpectSameRendering(in_, out_, 2);
}

TEST_F(HostSetupTest, ATicketThatIsNoPrintTicketIsRefused) {
  // Each message is the end of a longer one that starts with the ticket's path. The document type
  // case is refused for having one at all, so its entity is never expanded. In the last case 82 A0
  // is a valid Shift_JIS character, but the bytes after it are not, so the conversion fails midway
  // and not at the start.
  const struct {
    const char* name;
    const char* text;
    const char* message;
  } cases[] = {
      {"not XML", "PageMediaSize=A4", "is not well-formed XML"},
      {"a document type",
       "<!DOCTYPE t [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><psf:PrintTicket "
       "xmlns:psf=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework\">&x;</psf:PrintTicket>",
       "is not well-formed XML"},
      {"another root", "<PrintTicket/>", "is not a PrintTicket"},
      // libxml2 has no converter for it: its words go into the message,
      // not onto standard error by themselves.
      {"an encoding there is no converter for",
       "<?xml version=\"1.0\" encoding=\"x-velnora-7\"?>\n<psf:PrintTicket "
       "xmlns:psf=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework\" version=\"1\"/>",
       "is not well-formed XML"},
      {"bytes the declared encoding cannot convert",
       "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n<psf:PrintTicket "
       "xmlns:psf=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework\" "
       "version=\"1\">\x82\xa0\xff\xfe\x80</psf:PrintTicket>",
       "is not well-formed XML"},
  };
  fs::path ticket = dir_ / "ticket.xml";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteHostFile(ticket, c.text);
    Result r = Host({"--ticket", ticket.string(), in_.string(), out_.string()});
    EXPECT_EQ(r.rc, 1);
    // The path and the reason are matched as one piece of text, so the message must name the very
    // file that was given.
    EXPECT_NE(r.err.find(std::string("PrintTicket ") + ticket.string() + " " + c.message), std::string::npos) << r.err;
    // Exactly one line break means exactly one line on standard error. A parser that also printed
    // its own complaint would make it two or more.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_FALSE(fs::exists(out_));
  }
  // A ticket file that does not exist gets its own message, so it is not confused with one that
  // cannot be parsed.
  Result missing = Host({"--ticket", (dir_ / "none.xml").string(), in_.string(), out_.string()});
  EXPECT_EQ(missing.rc, 1);
  EXPECT_NE(missing.err.find("none.xml: no such file"), std::string::npos) << missing.err;
}

}  // namespace
