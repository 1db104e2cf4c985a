// Packages made to break the package reader and writer: a part is one part
// however often it is listed, a name no part may have is refused, a part
// too large for any page fails as too large without taking the memory,
// and naming many copies of one page stays in line with their number.
#include "../support/xps_pages.h"
#include "xps_support.h"

#include <win/com.h>
#include <win/comptr.h>
#include <winplat/pipeline_host.h>

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>

namespace {

namespace fs = std::filesystem;
using winplat::pipeline::OpenXpsPackageReader;
using winplat::pipeline::XpsPackageReader;
using xpspages::Items;

const char kPage[] = "<FixedPage xmlns=\"http://schemas.microsoft.com/xps/2005/06\" Width=\"816\" Height=\"1056\"/>";

std::string Sequence(const std::vector<std::string>& documents) {
  std::string seq = "<FixedDocumentSequence xmlns=\"http://schemas.microsoft.com/xps/2005/06\">";
  for (const auto& d : documents) seq += "<DocumentReference Source=\"" + d + "\"/>";
  return seq + "</FixedDocumentSequence>";
}

std::string Document(const std::vector<std::string>& pages) {
  std::string doc = "<FixedDocument xmlns=\"http://schemas.microsoft.com/xps/2005/06\">";
  for (const auto& p : pages) doc += "<PageContent Source=\"" + p + "\"/>";
  return doc + "</FixedDocument>";
}

struct Read {
  HRESULT hr = S_OK;
  std::string error;
  std::vector<std::string> pages;  // the page names in the order read
};

Read ReadAll(const fs::path& file) {
  Read r;
  std::unique_ptr<XpsPackageReader> reader;
  r.hr = OpenXpsPackageReader(file.string(), &reader, &r.error);
  if (FAILED(r.hr)) return r;
  for (;;) {
    ComPtr<IUnknown> part;
    r.hr = reader->NextPart(part.ReleaseAndGetAddressOf());
    if (FAILED(r.hr)) {
      r.error = reader->LastError();
      return r;
    }
    if (!part) return r;
    ComPtr<IFixedPage> page;
    if (SUCCEEDED(part.As(&page))) r.pages.push_back(xpstest::UriOf(page.Get()));
  }
}

// Runs `work` in a child process of its own and checks that it exits with
// 0 (else `what` went wrong) and that its peak memory stays below
// `maxKilobytes`. The thread sanitizer's shadow of every byte touched is
// several times the bytes themselves; the peak means nothing there.
void ExpectInChild(const std::function<bool()>& work, const char* what, long maxKilobytes) {
  fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) _exit(work() ? 0 : 3);
  int status = 0;
  struct rusage usage {};
  ASSERT_EQ(wait4(pid, &status, 0, &usage), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << what;
#ifndef __SANITIZE_THREAD__
  EXPECT_LT(usage.ru_maxrss, maxKilobytes) << "kilobytes at the peak";
#else
  (void)maxKilobytes;
#endif
}

TEST(XpsHostilePackage, APartIsOnePartAndANameNoPartMayHaveIsRefused) {
  struct Row {
    const char* name;
    std::function<void(Items&)> edit;
    HRESULT hr;
    std::vector<std::string> pages;
    const char* message;
  };
  const std::vector<std::string> one = {"/Documents/1/Pages/1.fpage"};
  Row rows[] = {
      {"a page listed twice",
       [](Items& i) {
         i["Documents/1/FixedDocument.fdoc"] = Document({"Pages/1.fpage", "/Documents/1/Pages/1.fpage"});
       },
       S_OK, one, ""},
      {"a page listed again under another spelling",
       [](Items& i) {
         i["Documents/1/FixedDocument.fdoc"] = Document({"Pages/1.fpage", "PAGES/./1.FPAGE"});
       },
       S_OK, one, ""},
      {"a document listed twice",
       [](Items& i) {
         i["FixedDocumentSequence.fdseq"] =
             Sequence({"/Documents/1/FixedDocument.fdoc", "Documents/1/FixedDocument.fdoc"});
       },
       S_OK, one, ""},
      {"a page listed by two documents",
       [](Items& i) {
         i["FixedDocumentSequence.fdseq"] =
             Sequence({"/Documents/1/FixedDocument.fdoc", "/Documents/2/FixedDocument.fdoc"});
         i["Documents/2/FixedDocument.fdoc"] = Document({"/Documents/1/Pages/1.fpage"});
       },
       S_OK, one, ""},
      {"a page listed again through dots, escapes and case",
       [](Items& i) {
         i["Documents/1/FixedDocument.fdoc"] =
             Document({"./Pages/x/../1.fpage", "pages/%31.FPAGE", "../1/Pages/./1.fpage"});
       },
       S_OK, one, ""},
      {"a page of a name beyond ASCII listed again escaped and in capitals",
       [](Items& i) {
         i.erase("Documents/1/Pages/1.fpage");
         i["Documents/1/Pages/\xC3\xA9t\xC3\xA9.fpage"] = kPage;
         i["Documents/1/FixedDocument.fdoc"] =
             Document({"Pages/\xC3\xA9t\xC3\xA9.fpage", "Pages/%C3%A9t%C3%A9.fpage", "PAGES/\xC3\x89T\xC3\x89.FPAGE"});
       },
       S_OK,
       {"/Documents/1/Pages/\xE9t\xE9.fpage"},
       ""},  // the name as UriOf gives it: a byte a character
      {"a reference that climbs above the root",
       [](Items& i) { i["Documents/1/FixedDocument.fdoc"] = Document({"../../../Pages/1.fpage"}); },
       HRESULT_FROM_WIN32(ERROR_BAD_PATHNAME),
       {},
       "outside the package"},
      {"an item whose name escapes a digit",
       [](Items& i) {
         i["Documents/1/Pages/%31.fpage"] = kPage;
         i["Documents/1/FixedDocument.fdoc"] = Document({"Pages/1.fpage", "Pages/%2531.fpage"});
       },
       HRESULT_FROM_WIN32(ERROR_BAD_PATHNAME),
       {},
       "not a valid part name"},
      {"an item whose name is not UTF-8",
       [](Items& i) { i["Documents/1/Resources/caf\xE9.png"] = "x"; },
       HRESULT_FROM_WIN32(ERROR_BAD_PATHNAME),
       {},
       "not a valid part name"},
      {"an item whose name ends with a dot",
       [](Items& i) { i["Documents/1/Resources/font."] = "x"; },
       HRESULT_FROM_WIN32(ERROR_BAD_PATHNAME),
       {},
       "not a valid part name"},
      {"a reference that escapes a slash",
       [](Items& i) { i["Documents/1/FixedDocument.fdoc"] = Document({"Pages%2F1.fpage"}); },
       HRESULT_FROM_WIN32(ERROR_BAD_PATHNAME),
       {},
       "outside the package"},
      {"a reference with a broken escape",
       [](Items& i) { i["Documents/1/FixedDocument.fdoc"] = Document({"Pages/1%G0.fpage"}); },
       HRESULT_FROM_WIN32(ERROR_BAD_PATHNAME),
       {},
       "outside the package"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    xpstest::TempDir dir;
    fs::path file = dir.path / "in.xps";
    Items items = xpspages::PackageItems({{"Documents/1/Pages/1.fpage", kPage}});
    row.edit(items);
    xpstest::BuildPackage(items, file);
    Read r = ReadAll(file);
    EXPECT_EQ(r.hr, row.hr) << r.error;
    EXPECT_EQ(r.pages, row.pages);
    EXPECT_NE(r.error.find(row.message), std::string::npos) << r.error;
  }
}

// A page whose part inflates to 1 GiB of a 1 MiB package: "too large",
// naming the part, with the peak memory below what inflating it whole
// would take (the sanitizers' own bookkeeping included).
TEST(XpsHostilePackage, APartTooLargeForAnyPageFailsAsTooLarge) {
  xpstest::TempDir dir;
  fs::path file = dir.path / "bomb.xps";
  Items items = xpspages::PackageItems({{"Documents/1/Pages/1.fpage", kPage}});
  items.erase("Documents/1/Pages/1.fpage");
  xpstest::BuildPackage(items, file);
  // The page itself, added by Python's zipfile, which deflates as it goes.
  ASSERT_EQ(xpstest::Shell("python3 -c \"import zipfile\nwith zipfile.ZipFile('" + file.string() +
                           "', 'a', zipfile.ZIP_DEFLATED) as z:\n with z.open('Documents/1/Pages/1.fpage', 'w', "
                           "force_zip64=True) as f:\n  [f.write(b' ' * (1 << 20)) for _ in range(1024)]\""),
            0);
  ASSERT_LT(fs::file_size(file), 2u << 20);
  ExpectInChild(
      [&] {
        Read r = ReadAll(file);
        bool named = r.error.find("/Documents/1/Pages/1.fpage") != std::string::npos;
        bool said = r.error.find("too large") != std::string::npos;
        return r.hr == HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE) && named && said;
      },
      "the page did not fail as too large, naming itself", 1024 * 1024);
}

// A package whose image inflates to hundreds of MiB goes through the
// reader and the writer for the memory of a buffer, not of the image: the
// image is inflated as the writer copies it into the new package. One that
// inflates past what a part may have fails as too large, naming itself.
TEST(XpsHostilePackage, AResourceOfHundredsOfMegabytesCostsABufferOfMemory) {
  struct Row {
    const char* name;
    int mebibytes;
    HRESULT hr;
  };
  const Row rows[] = {
      {"an image of 512 MiB is copied through", 512, S_OK},
      {"an image of 1.5 GiB is too large", 1536, HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    xpstest::TempDir dir;
    fs::path file = dir.path / "big.xps", out = dir.path / "out.xps";
    Items items = xpspages::PackageItems({{"Documents/1/Pages/1.fpage", kPage}}, {{"Resources/big.png", "x"}});
    items.erase("Resources/big.png");
    xpstest::BuildPackage(items, file);
    ASSERT_EQ(
        xpstest::Shell("python3 -c \"import zipfile\nwith zipfile.ZipFile('" + file.string() +
                       "', 'a', zipfile.ZIP_DEFLATED, compresslevel=1) as z:\n with z.open('Resources/big.png', 'w', "
                       "force_zip64=True) as f:\n  [f.write(b'\\x89' * (1 << 20)) for _ in range(" +
                       std::to_string(row.mebibytes) + ")]\""),
        0);
    ExpectInChild(
        [&] {
          std::unique_ptr<XpsPackageReader> reader;
          std::unique_ptr<winplat::pipeline::XpsPackageWriter> writer;
          std::string error;
          HRESULT hr = OpenXpsPackageReader(file.string(), &reader, &error);
          if (SUCCEEDED(hr)) hr = winplat::pipeline::CreateXpsPackageWriter(out.string(), &writer, &error);
          while (SUCCEEDED(hr)) {
            ComPtr<IUnknown> part;
            hr = reader->NextPart(part.ReleaseAndGetAddressOf());
            if (FAILED(hr)) error = reader->LastError();
            if (FAILED(hr) || !part) break;
            hr = writer->AddPart(part.Get());
            if (FAILED(hr)) error = writer->LastError();
          }
          if (SUCCEEDED(hr)) {
            hr = writer->Commit();
            error = writer->LastError();
          }
          bool named = SUCCEEDED(hr) || error.find("/Resources/big.png") != std::string::npos;
          if (hr != row.hr || !named) std::fprintf(stderr, "0x%08X %s\n", unsigned(hr), error.c_str());
          return hr == row.hr && named;
        },
        "the package did not end as it should", 256 * 1024);
    if (SUCCEEDED(row.hr)) {
      EXPECT_EQ(xpstest::Shell("python3 -c \"import zipfile,sys\nz=zipfile.ZipFile('" + out.string() +
                               "')\nsys.exit(0 if z.getinfo('Resources/big.png').file_size == " +
                               std::to_string(row.mebibytes) + " << 20 else 1)\""),
                0)
          << "the image did not come out whole";
    }
  }
}

// Memory freed under the address sanitizer waits in its quarantine (256
// MiB by default) before it is used again, and counts in the peak.
#ifdef __SANITIZE_ADDRESS__
constexpr long kQuarantineMiB = 256;
#else
constexpr long kQuarantineMiB = 0;
#endif

// Many resources cost what waits to be written, not what was written: 256
// images of 1 MiB each (a few KiB each in the package) through the reader
// and the writer stay far below the 256 MiB they inflate to.
TEST(XpsHostilePackage, ManyResourcesCostWhatWaitsToBeWrittenNotWhatWasWritten) {
  xpstest::TempDir dir;
  fs::path file = dir.path / "many.xps", out = dir.path / "out.xps";
  {
    // Made and gone before the child starts, which would count them.
    Items extra;
    for (int i = 0; i < 256; ++i)
      extra["Resources/" + std::to_string(i) + ".png"] = std::string(1 << 20, char('a' + i % 26));
    xpstest::BuildPackage(xpspages::PackageItems({{"Documents/1/Pages/1.fpage", kPage}}, std::move(extra)), file);
  }
  malloc_trim(0);
  ExpectInChild(
      [&] {
        std::unique_ptr<XpsPackageReader> reader;
        std::unique_ptr<winplat::pipeline::XpsPackageWriter> writer;
        std::string error;
        HRESULT hr = OpenXpsPackageReader(file.string(), &reader, &error);
        if (SUCCEEDED(hr)) hr = winplat::pipeline::CreateXpsPackageWriter(out.string(), &writer, &error);
        while (SUCCEEDED(hr)) {
          ComPtr<IUnknown> part;
          hr = reader->NextPart(part.ReleaseAndGetAddressOf());
          if (FAILED(hr) || !part) break;
          hr = writer->AddPart(part.Get());
        }
        return SUCCEEDED(hr) && SUCCEEDED(writer->Commit());
      },
      "the package was not written", (160 + kQuarantineMiB) * 1024);
  std::vector<std::string> items = xpstest::ZipItems(out);
  EXPECT_EQ(std::count_if(items.begin(), items.end(), [](const std::string& n) { return n.ends_with(".png"); }), 256);
}

// One page sent 20,000 times (as a filter may send a page again) gets
// 20,000 names. Trying "1_2", "1_3" ... from the start for every copy
// would take minutes; in line with the copies it takes seconds. The bound
// is generous: only the quadratic cost can reach it.
TEST(XpsHostilePackage, ManyCopiesOfOnePageAreNamedInLineWithTheirNumber) {
  xpstest::TempDir dir;
  fs::path file = dir.path / "in.xps";
  xpstest::BuildPackage(xpspages::PackageItems({{"Documents/1/Pages/1.fpage", kPage}}), file);
  std::unique_ptr<XpsPackageReader> reader;
  std::string error;
  ASSERT_EQ(OpenXpsPackageReader(file.string(), &reader, &error), S_OK) << error;
  std::unique_ptr<winplat::pipeline::XpsPackageWriter> writer;
  ASSERT_EQ(winplat::pipeline::CreateXpsPackageWriter((dir.path / "out.xps").string(), &writer, &error), S_OK);
  ComPtr<IFixedPage> page;
  for (;;) {
    ComPtr<IUnknown> part;
    ASSERT_EQ(reader->NextPart(part.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_TRUE(part) << "no page";
    if (SUCCEEDED(part.As(&page))) break;
    ASSERT_EQ(writer->AddPart(part.Get()), S_OK);
  }
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 20000; ++i) ASSERT_EQ(writer->AddPart(page.Get()), S_OK) << writer->LastError();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(120));
  ASSERT_EQ(writer->Commit(), S_OK) << writer->LastError();
  std::vector<std::string> items = xpstest::ZipItems(dir.path / "out.xps");
  EXPECT_EQ(std::count_if(items.begin(), items.end(), [](const std::string& n) { return n.ends_with(".fpage"); }),
            20000);
}

}  // namespace
