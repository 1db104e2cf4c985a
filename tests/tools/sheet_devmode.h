// The document sheet of the sample printer "Office" run through printcore
// properties, and the user's DEVMODE it stored read back as bytes: a run's
// result is checked field by field, every other byte as the run found it.
#pragma once

#include "host_fixture.h"
#include "private_devmode.h"
#include "xps_pages.h"

#include <win/devmode.h>
#include <win/spooler.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace brnt::testing {

struct FullDevmode {
  DEVMODEW pub;
  PrivateDevmode part;
};

// One field the run must leave with this value (or text): its place in
// the DEVMODE with its private part behind it, and its width.
struct Field {
  const char* name;
  size_t offset;
  size_t width;
  long long value;
  const char16_t* text = nullptr;
};
#define PUB(field, v) \
  ::brnt::testing::Field { #field, offsetof(DEVMODEW, field), sizeof(DEVMODEW::field), (v) }
#define PRIV(field, v)                                                                             \
  ::brnt::testing::Field {                                                                         \
#field, sizeof(DEVMODEW) + offsetof(PrivateDevmode, field), sizeof(PrivateDevmode::field), (v) \
  }
#define PRIV_AT(field, index, v)                                                      \
  ::brnt::testing::Field {                                                            \
#field "[" #index "]", sizeof(DEVMODEW) + offsetof(PrivateDevmode, field[index]), \
        sizeof(PrivateDevmode::field[0]), (v)                                         \
  }
#define PRIV_TEXT(field, t)                                                                           \
  ::brnt::testing::Field {                                                                            \
#field, sizeof(DEVMODEW) + offsetof(PrivateDevmode, field), sizeof(PrivateDevmode::field), 0, (t) \
  }

inline long long ValueAt(const std::vector<BYTE>& bytes, const Field& field) {
  long long value = 0;
  std::memcpy(&value, bytes.data() + field.offset, field.width);
  if (field.width == 2) return static_cast<short>(value);
  if (field.width == 4) return static_cast<int>(value);
  return value;
}

// A text field in full: the text, then zeros to the field's end.
inline std::u16string FieldText(const std::vector<BYTE>& bytes, const Field& field) {
  std::u16string text(field.width / 2, u'\0');
  std::memcpy(text.data(), bytes.data() + field.offset, field.width);
  return text;
}

// What every change on a page also does: the saved-settings choice
// becomes "current settings".
inline bool IsSavedSettingsChoice(size_t offset) {
  const size_t first = sizeof(DEVMODEW) + offsetof(PrivateDevmode, sSavedSettingIndex);
  const size_t last = sizeof(DEVMODEW) + offsetof(PrivateDevmode, wSavedSettingCount);
  return offset >= first && offset < last;
}

class OfficeSheetHost : public SamplePrinterHost {
 protected:
  std::string Script(const std::string& name, const std::string& text) {
    std::filesystem::path path = machine_.root() / (name + ".txt");
    WriteHostFile(path, text);
    return path.string();
  }
  HostResult Sheet(const std::string& name, const std::string& script, const std::string& env = "") {
    std::filesystem::create_directories(Shots());
    return RunTool("printcore",
                   {"properties", "Office", "--script", Script(name, script), "--snapshot", Shots().string()}, true,
                   env);
  }
  std::filesystem::path Shots() { return machine_.root() / "shots"; }
  // The user's stored DEVMODE with its private part, as bytes.
  std::vector<BYTE> Stored() {
    HANDLE printer = nullptr;
    std::u16string name = u"Office";
    EXPECT_TRUE(OpenPrinterW(name.data(), &printer, nullptr));
    if (!printer) return {};
    DWORD needed = 0;
    GetPrinterW(printer, 9, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed), bytes;
    if (needed && GetPrinterW(printer, 9, buffer.data(), needed, &needed)) {
      const DEVMODEW* dm = reinterpret_cast<PRINTER_INFO_9W*>(buffer.data())->pDevMode;
      if (dm && dm->dmDriverExtra == sizeof(PrivateDevmode))
        bytes.assign(reinterpret_cast<const BYTE*>(dm), reinterpret_cast<const BYTE*>(dm) + sizeof(FullDevmode));
    }
    ClosePrinter(printer);
    return bytes;
  }
  // Makes `bytes` the user's stored DEVMODE again.
  void Restore(std::vector<BYTE> bytes) {
    PutDevmode(9, bytes);
    EXPECT_EQ(Stored(), bytes);
  }
  // The pipeline host prints with the printer's default: makes the user's
  // stored DEVMODE the printer's.
  void StoredBecomesPrinterDefault() {
    std::vector<BYTE> stored = Stored();
    ASSERT_FALSE(stored.empty());
    PutDevmode(8, stored);
  }
  // A snapshot the script wrote, drawn.
  xpspages::Image Shot(const std::string& name) {
    std::vector<xpspages::Image> images = xpspages::Render(Shots() / (name + ".png"));
    EXPECT_EQ(images.size(), 1u) << name;
    return images.empty() ? xpspages::Image{} : images[0];
  }
  // Prints `in` to `out` the way the print core would for the stored
  // DEVMODE: the plug-in turns it into the job's ticket, and the pipeline
  // host runs the printer's filters with that ticket.
  void PrintWithStored(const std::filesystem::path& in, const std::filesystem::path& out) {
    std::vector<BYTE> stored = Stored();
    ASSERT_FALSE(stored.empty());
    std::filesystem::path devmode = machine_.root() / "stored.dm", ticket = machine_.root() / "stored-ticket.xml";
    WriteHostFile(devmode, std::string(stored.begin(), stored.end()));
    HostResult written = Run({"ticket-provider", "Office", "--ticket", devmode.string()});
    ASSERT_EQ(written.rc, 0) << written.err;
    WriteHostFile(ticket, written.out);
    std::filesystem::remove(out);
    HostResult printed =
        RunTool("xpspipeline", {"--printer", "Office", "--ticket", ticket.string(), in.string(), out.string()});
    ASSERT_EQ(printed.rc, 0) << printed.err;
  }
  // Every field of `fields` has its value; every other byte but those of
  // the saved-settings choice is as it was before.
  void ExpectFields(const std::vector<BYTE>& before, const std::vector<BYTE>& after, const std::vector<Field>& fields) {
    ASSERT_EQ(after.size(), sizeof(FullDevmode));
    ASSERT_EQ(before.size(), sizeof(FullDevmode));
    std::set<size_t> expected;
    for (const Field& field : fields) {
      if (field.text) {
        std::u16string wanted(field.text);
        wanted.resize(field.width / 2, u'\0');
        EXPECT_TRUE(FieldText(after, field) == wanted) << field.name;
      } else {
        EXPECT_EQ(ValueAt(after, field), field.value) << field.name;
      }
      for (size_t i = 0; i < field.width; ++i) expected.insert(field.offset + i);
    }
    for (size_t i = 0; i < after.size(); ++i) {
      if (expected.count(i) || IsSavedSettingsChoice(i)) continue;
      EXPECT_EQ(after[i], before[i]) << "byte " << i << " changed (" << (i >= sizeof(DEVMODEW) ? "private " : "public ")
                                     << (i >= sizeof(DEVMODEW) ? i - sizeof(DEVMODEW) : i) << ")";
    }
  }
  static const FullDevmode& View(const std::vector<BYTE>& bytes) {
    return *reinterpret_cast<const FullDevmode*>(bytes.data());
  }

 private:
  // Stores `bytes` as the user's (level 9) or the printer's (level 8)
  // DEVMODE.
  void PutDevmode(DWORD level, std::vector<BYTE> bytes) {
    HANDLE printer = nullptr;
    std::u16string name = u"Office";
    PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer, &access));
    auto* dm = reinterpret_cast<DEVMODEW*>(bytes.data());
    PRINTER_INFO_8W printers{dm};
    PRINTER_INFO_9W users{dm};
    BYTE* info = level == 8 ? reinterpret_cast<BYTE*>(&printers) : reinterpret_cast<BYTE*>(&users);
    EXPECT_TRUE(SetPrinterW(printer, level, info, 0));
    ClosePrinter(printer);
  }
};

}  // namespace brnt::testing
