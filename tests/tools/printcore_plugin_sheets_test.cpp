// printcore properties on the sample printer with the real plug-in: the
// document sheet's four pages and the device sheet's one, in their order
// with their templates, flags and titles, each written to PNG; OK stores
// the DEVMODE the sheet committed as the user's default, Cancel stores
// nothing.
#include "host_fixture.h"

#include <win/spooler.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using brnt::testing::SamplePrinterHost;
using brnt::testing::WriteHostFile;

namespace {

// The width and height a PNG file says it has; 0 x 0 when it is none.
std::pair<unsigned, unsigned> PngSize(const fs::path& path) {
  std::string bytes = brnt::testing::ReadHostFile(path);
  // Twenty-four bytes are the least that hold both numbers: 8 of signature, 8 of the first chunk's
  // length and type, then 4 of width and 4 of height. The size test comes first so that word(20),
  // which reads as far as bytes[23], stays inside the string.
  if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return {0, 0};
  // PNG stores its numbers with the high byte first, so 00 00 01 2C gives 300. The cast to
  // unsigned char keeps a byte of 0x80 or more from being sign-extended over the bits already
  // gathered.
  auto word = [&](size_t at) {
    unsigned v = 0;
    for (size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
    return v;
  };
  return {word(16), word(20)};
}

class PluginSheets : public SamplePrinterHost {
 protected:
  // Returns the path of the script it wrote, so that a call can stand inside an argument list. The
  // name becomes the file name, which is why scripts in the same test carry different names.
  std::string Script(const std::string& name, const std::string& text) {
    fs::path path = machine_.root() / (name + ".txt");
    WriteHostFile(path, text);
    return path.string();
  }
  // The user's stored DEVMODE with its private part, as bytes; empty when
  // there is none.
  std::vector<BYTE> StoredUserDevmode() {
    HANDLE printer = nullptr;
    // OpenPrinterW takes a pointer to non-const characters, hence a string variable and not a
    // literal.
    std::u16string name = u"Office";
    EXPECT_TRUE(OpenPrinterW(name.data(), &printer, nullptr));
    if (!printer) return {};
    DWORD needed = 0;
    // Asked with no buffer, the call stores nothing and only reports in needed how many bytes
    // level 9, the user's own default, takes. The second call below fills a buffer of that size.
    GetPrinterW(printer, 9, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed);
    std::vector<BYTE> bytes;
    if (needed && GetPrinterW(printer, 9, buffer.data(), needed, &needed)) {
      // pDevMode points into buffer, so the bytes are copied out before buffer goes. The private
      // part follows the public one directly, which makes the length dmSize plus dmDriverExtra.
      const DEVMODEW* dm = reinterpret_cast<PRINTER_INFO_9W*>(buffer.data())->pDevMode;
      if (dm)
        bytes.assign(reinterpret_cast<const BYTE*>(dm),
                     reinterpret_cast<const BYTE*>(dm) + dm->dmSize + dm->dmDriverExtra);
    }
    ClosePrinter(printer);
    return bytes;
  }
};

TEST_F(PluginSheets, TheSheetsShowTheirPagesInOrderAndEachIsDrawn) {
  fs::path shots = machine_.root() / "shots";
  fs::create_directories(shots);
  struct Row {
    const char* what;
    std::vector<std::string> args;
    std::string pages;
    std::vector<std::string> snapshots;
  } rows[] = {
      {"document sheet",
       {"properties", "Office", "--script",
        Script("document",
               "snapshot setup\ntab 1\nsnapshot job-options\ntab 2\nsnapshot colour\ntab 3\nsnapshot info\ncancel\n"),
        "--snapshot", shots.string()},
       "page 1: template 100, flags 0x28, title Setup\n"
       "page 2: template 200, flags 0x28, title Job Options\n"
       "page 3: template 301, flags 0x28, title Colour\n"
       "page 4: template 800, flags 0x22, title (the template's), with an icon\n"
       "pages: 4 (info header title: OEM UI Page)\n",
       {"setup", "job-options", "colour", "info"}},
      {"device sheet",
       {"properties", "Office", "--device", "--script", Script("device", "snapshot device\ncancel\n"), "--snapshot",
        shots.string()},
       "page 1: template 400, flags 0x08, title Device Settings\n"
       "pages: 1 (info header title: OEM UI Page)\n",
       {"device"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    auto r = Run(row.args);
    ASSERT_EQ(r.rc, 0) << r.err;
    // Comparing from position 0 pins the page list to the very start of the output, so an extra,
    // missing or reordered page fails. What the script prints afterwards is left free here.
    EXPECT_EQ(r.out.compare(0, row.pages.size(), row.pages), 0) << r.out;
    for (const std::string& shot : row.snapshots) {
      SCOPED_TRACE(shot);
      EXPECT_NE(r.out.find("snapshot: " + shot + ".png\n"), std::string::npos) << r.out;
      auto [width, height] = PngSize(shots / (shot + ".png"));
      EXPECT_GT(width, 300u) << "the whole sheet, pages and buttons";
      EXPECT_GT(height, 300u);
    }
    EXPECT_NE(r.out.find("sheet closed: cancel\n"), std::string::npos) << r.out;
  }
}

TEST_F(PluginSheets, OkStoresTheCommittedDevmodeAndCancelStoresNothing) {
  // This may be empty when the user has no default yet; the comparisons below hold either way.
  std::vector<BYTE> before = StoredUserDevmode();

  auto cancelled = Run({"properties", "Office", "--script", Script("cancel", "tab 2\ncancel\n")});
  ASSERT_EQ(cancelled.rc, 0) << cancelled.err;
  EXPECT_EQ(cancelled.out.find("stored as"), std::string::npos) << cancelled.out;
  EXPECT_EQ(StoredUserDevmode(), before) << "Cancel stored something";

  // The script changes no control: visiting the second page and pressing OK is enough for a
  // DEVMODE that differs from the one before.
  auto ok = Run({"properties", "Office", "--script", Script("ok", "tab 1\nok\n")});
  ASSERT_EQ(ok.rc, 0) << ok.err;
  EXPECT_NE(ok.out.find("set result: CPSUI_OK\nstored as the user's default\n"), std::string::npos) << ok.out;
  EXPECT_NE(ok.out.find("sheet closed: ok\n"), std::string::npos) << ok.out;
  std::vector<BYTE> stored = StoredUserDevmode();
  // This has to be fatal, since the memcpy below reads a whole DEVMODEW from the vector.
  ASSERT_GE(stored.size(), sizeof(DEVMODEW));
  EXPECT_NE(stored, before);
  DEVMODEW pub;
  std::memcpy(&pub, stored.data(), sizeof pub);
  EXPECT_NE(pub.dmFields & DM_COLLATE, 0u) << "what Apply committed";
  EXPECT_GT(pub.dmDriverExtra, 0u) << "with the private part";

  // The second cancel runs with a default already stored, so it shows that Cancel leaves an
  // existing one alone, byte for byte.
  auto again = Run({"properties", "Office", "--script", Script("again", "cancel\n")});
  ASSERT_EQ(again.rc, 0) << again.err;
  EXPECT_EQ(StoredUserDevmode(), stored) << "a cancelled sheet changed what OK stored";
}

}  // namespace
