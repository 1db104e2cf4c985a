// The resource round trip: tests/modules/roundtrip.rsc, compiled by the
// build into TstRes.so, read back through the resource functions and
// compared with bytes laid out here from the public formats.
#include "machine_fixture.h"

#include <win/errors.h>
#include <win/resource.h>
#include <winplat/testctl.h>

#include <gtest/gtest.h>

#include <elf.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using brnt::testing::BinDir;
using brnt::testing::MachineTest;
typedef std::vector<uint8_t> Bytes;

namespace {

class Layout {
 public:
  Layout& W(uint16_t v) {
    b_.push_back(static_cast<uint8_t>(v & 0xFF));
    b_.push_back(static_cast<uint8_t>(v >> 8));
    return *this;
  }
  Layout& D(uint32_t v) { return W(static_cast<uint16_t>(v)).W(static_cast<uint16_t>(v >> 16)); }
  Layout& B(uint8_t v) {
    b_.push_back(v);
    return *this;
  }
  Layout& Sz(const std::u16string& s) {
    for (char16_t c : s) W(c);
    return W(0);
  }
  Layout& Raw(const Bytes& bytes) {
    b_.insert(b_.end(), bytes.begin(), bytes.end());
    return *this;
  }
  Layout& Align4() {
    while (b_.size() % 4) b_.push_back(0);
    return *this;
  }
  Bytes bytes() const { return b_; }

 private:
  Bytes b_;
};

Bytes InfoHeader(int32_t w, int32_t h, uint16_t bits, uint32_t used, uint32_t imageSize) {
  return Layout().D(40).D(w).D(h).W(1).W(bits).D(0).D(imageSize).D(2835).D(2835).D(used).D(0).bytes();
}

struct Loads {
  const char* name;
  DWORD flags;
};
const Loads kLoads[] = {{"as image", 0}, {"as data file", LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE}};

class ResourceTest : public MachineTest {
 protected:
  ~ResourceTest() override {
    for (HMODULE h : loaded_) FreeLibrary(h);
  }
  HMODULE Load(const char16_t* name, DWORD flags) {
    HMODULE h = LoadLibraryExW(name, nullptr, flags);
    if (h) loaded_.push_back(h);
    return h;
  }
  static Bytes Data(HMODULE h, LPCWSTR type, LPCWSTR name, WORD language = 0) {
    HRSRC info = FindResourceExW(h, type, name, language);
    if (!info) return {};
    const auto* p = static_cast<const uint8_t*>(LockResource(LoadResource(h, info)));
    return p ? Bytes(p, p + SizeofResource(h, info)) : Bytes();
  }
  static std::u16string String(HMODULE h, UINT id) {
    WCHAR buf[256] = {u'#', 0};
    int n = LoadStringW(h, id, buf, 256);
    return n ? std::u16string(buf, n) : std::u16string(buf);
  }
  std::vector<HMODULE> loaded_;
};

TEST_F(ResourceTest, StringsInTheLanguageTheUserWants) {
  struct Row {
    const char* why;
    LANGID ui;
    LCID locale;
    UINT id;
    std::u16string text;
  } rows[] = {
      {"English user", 0x0409, 0x0409, 1, u"One"},
      {"German user", 0x0407, 0x0409, 1, u"Eins"},
      {"Austrian user gets the default sublanguage", 0x0C07, 0x0409, 15, u"Fünfzehn"},
      {"Swiss user gets the neutral sublanguage", 0x0807, 0x0409, 37, u"Siebenunddreißig"},
      {"no Italian: the neutral block", 0x0410, 0x0409, 20, u"twenty (neutral)"},
      {"no Italian: the locale's language", 0x0410, 0x0407, 1, u"Eins"},
      {"no Italian, French locale: English", 0x0410, 0x040C, 15, u"Fifteen"},
      {"none of them: the lowest language", 0x0411, 0x0411, 48, u"简体"},
      {"string 37 is string 5 of block 3", 0x0409, 0x0409, 37, u"Thirty-seven"},
      {"empty string", 0x0409, 0x0409, 2, u""},
      {"unset slot of a block", 0x0409, 0x0409, 3, u""},
      {"no block at all leaves the buffer", 0x0409, 0x0409, 200, u"#"},
  };
  for (const Loads& load : kLoads) {
    HMODULE h = Load(u"TstRes", load.flags);
    ASSERT_NE(h, nullptr) << load.name;
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(load.name) + ": " + row.why);
      winplat::test::SetUserUILanguage(row.ui);
      winplat::test::SetUserLocale(row.locale);
      EXPECT_EQ(String(h, row.id), row.text);
    }
  }
}

TEST_F(ResourceTest, LoadStringCutsAndLends) {
  HMODULE h = Load(u"TstRes", 0);
  ASSERT_NE(h, nullptr);
  winplat::test::SetUserUILanguage(0x0409);
  WCHAR buf[8];
  std::memset(buf, 0xFF, sizeof buf);
  EXPECT_EQ(LoadStringW(h, 15, buf, 4), 3);
  EXPECT_EQ(std::u16string(buf), u"Fif");
  EXPECT_EQ(buf[4], 0xFFFF);

  const WCHAR* lent = nullptr;
  EXPECT_EQ(LoadStringW(h, 15, reinterpret_cast<LPWSTR>(&lent), 0), 7);
  ASSERT_NE(lent, nullptr);
  EXPECT_EQ(std::u16string(lent, 7), u"Fifteen");

  SetLastError(0);
  EXPECT_EQ(LoadStringW(h, 200, buf, 8), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
  EXPECT_EQ(LoadStringW(h, 1, nullptr, 8), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(ResourceTest, FindResourceExFailsAsWindowsDoes) {
  HMODULE h = Load(u"TstRes", 0);
  ASSERT_NE(h, nullptr);
  HMODULE none = Load(u"TstAlpha", 0);
  ASSERT_NE(none, nullptr);
  struct Row {
    const char* why;
    HMODULE module;
    LPCWSTR type;
    LPCWSTR name;
    WORD language;
    DWORD error;
    Bytes data;
  } rows[] = {
      {"named, other case", h, RT_RCDATA, u"TABLE", 0x0409, 0, {1, 2, 3, 4, 5}},
      {"id as #text", h, RT_RCDATA, u"#9", 0, 0, {0xAA}},
      {"type as #text", h, u"#10", MAKEINTRESOURCE(9), 0x0409, 0, {0xAA}},
      {"primary language, neutral sublanguage", h, RT_STRING, MAKEINTRESOURCE(3), 0x0C07, 0, {}},
      {"no such language", h, RT_STRING, MAKEINTRESOURCE(1), 0x040C, ERROR_RESOURCE_LANG_NOT_FOUND, {}},
      {"no such name", h, RT_RCDATA, u"Chair", 0x0409, ERROR_RESOURCE_NAME_NOT_FOUND, {}},
      {"id is no name", h, RT_RCDATA, MAKEINTRESOURCE(10), 0x0409, ERROR_RESOURCE_NAME_NOT_FOUND, {}},
      {"no such type", h, RT_MENU, MAKEINTRESOURCE(1), 0, ERROR_RESOURCE_TYPE_NOT_FOUND, {}},
      {"module without resources", none, RT_RCDATA, MAKEINTRESOURCE(9), 0, ERROR_RESOURCE_DATA_NOT_FOUND, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    SetLastError(0);
    HRSRC info = FindResourceExW(row.module, row.type, row.name, row.language);
    EXPECT_EQ(GetLastError(), row.error);
    EXPECT_EQ(info != nullptr, row.error == 0);
    if (info && !row.data.empty()) {
      EXPECT_EQ(Data(row.module, row.type, row.name, row.language), row.data);
    }
  }
}

BOOL CALLBACK CollectLanguage(HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR param) {
  auto* seen = reinterpret_cast<std::vector<WORD>*>(param);
  seen->push_back(language);
  return seen->size() < 2 || seen->front() != 0xFFFF;
}

// The plug-in's rule for the best language of a resource, as its callback
// applies it to the languages in enumeration order.
struct Match {
  WORD wanted, chosen = 0;
  bool exact = false;
};
BOOL CALLBACK BestLanguage(HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR param) {
  auto* m = reinterpret_cast<Match*>(param);
  if (m->exact) return FALSE;
  if (language == m->wanted) {
    m->chosen = language;
    m->exact = true;
  } else if (PRIMARYLANGID(language) == PRIMARYLANGID(m->wanted)) {
    bool chineseChosen = PRIMARYLANGID(language) == LANG_CHINESE && SUBLANGID(m->chosen) != 0;
    if (!chineseChosen || (language & 0x400) == (m->wanted & 0x400)) m->chosen = language;
  }
  return TRUE;
}

TEST_F(ResourceTest, LanguagesEnumerateInAscendingOrder) {
  HMODULE h = Load(u"TstRes", LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(h, nullptr);
  struct Row {
    UINT block;
    std::vector<WORD> languages;
  } rows[] = {{1, {0x0407, 0x0409}}, {2, {0x0000, 0x0407}}, {3, {0x0007, 0x0409}}, {4, {0x0804, 0x0C04}}};
  for (const Row& row : rows) {
    SCOPED_TRACE("block " + std::to_string(row.block));
    std::vector<WORD> seen;
    EXPECT_TRUE(EnumResourceLanguagesW(h, RT_STRING, MAKEINTRESOURCE(row.block), CollectLanguage,
                                       reinterpret_cast<LONG_PTR>(&seen)));
    EXPECT_EQ(seen, row.languages);
  }
  std::vector<WORD> stopper = {0xFFFF};
  SetLastError(0);
  EXPECT_FALSE(
      EnumResourceLanguagesW(h, RT_STRING, MAKEINTRESOURCE(1), CollectLanguage, reinterpret_cast<LONG_PTR>(&stopper)));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_ENUM_USER_STOP));
  EXPECT_EQ(stopper.size(), 2u) << "the callback's FALSE stops the enumeration";
  EXPECT_FALSE(EnumResourceLanguagesW(h, RT_STRING, MAKEINTRESOURCE(99), CollectLanguage, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));

  // Taiwan's user, with the resource in simplified Chinese and Hong Kong's:
  // the ascending order lets Hong Kong's (traditional) replace the first.
  Match match{0x0404};
  EnumResourceLanguagesW(h, RT_STRING, MAKEINTRESOURCE(4), BestLanguage, reinterpret_cast<LONG_PTR>(&match));
  EXPECT_EQ(match.chosen, 0x0C04);
  EXPECT_FALSE(match.exact);
}

Bytes ExpectedDialog100() {
  Layout l;
  l.W(1).W(0xFFFF).D(5000).D(0x00000400).D(0x80000000 | 0x00C00000 | 0x00080000 | 0x80 | 0x40).W(4);
  l.W(10).W(20).W(200).W(100).W(0).W(0).Sz(u"Über");
  l.W(8).W(700).B(1).B(0).Sz(u"MS Shell Dlg");
  l.Align4().D(0).D(0).D(0x40000000 | 0x10000000 | 0x00010000 | 0x1).W(75).W(80).W(50).W(14).D(1);
  l.W(0xFFFF).W(0x0080).Sz(u"OK").W(0);
  l.Align4().D(77).D(0x00020000).D(0x40000000 | 0x10000000).W(5).W(5).W(100).W(8).D(0xFFFFFFFF);
  l.W(0xFFFF).W(0x0082).Sz(u"Ab").W(0);
  l.Align4().D(0).D(0).D(0x40000000 | 0x0E).W(5).W(20).W(32).W(32).D(1810);
  l.W(0xFFFF).W(0x0082).W(0xFFFF).W(4).W(0);
  l.Align4().D(0).D(0).D(0x40000000 | 0x10000000 | 0x2).W(150).W(5).W(10).W(14).D(1500);
  l.Sz(u"msctls_updown32").Sz(u"").W(0);
  return l.bytes();
}

Bytes ExpectedPlainDialog() {
  Layout l;
  l.W(1).W(0xFFFF).D(0).D(0).D(0x40000000 | 0x400).W(0).W(0).W(0).W(40).W(30);
  l.W(0xFFFF).W(3).Sz(u"PlainClass").Sz(u"");
  return l.bytes();
}

TEST_F(ResourceTest, PicturesDialogsAndIconsByteExact) {
  Bytes rgbRows = {0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 0, 0, 255, 0, 255, 255, 255, 255, 0, 0, 0, 0, 0, 0};
  Bytes rgb24 = Layout().Raw(InfoHeader(3, 2, 24, 0, 24)).Raw(rgbRows).bytes();
  Bytes gap1 = Layout()
                   .Raw(InfoHeader(2, 2, 1, 2, 8))
                   .Raw({255, 0, 255, 0, 0, 0, 0, 0})
                   .Raw({0x80, 0, 0, 0, 0x40, 0, 0, 0})
                   .bytes();
  Bytes image1(40), image2(24);
  for (int i = 0; i < 40; ++i) image1[i] = static_cast<uint8_t>(i);
  for (int i = 0; i < 24; ++i) image2[i] = static_cast<uint8_t>(100 + i);
  Bytes group = Layout()
                    .W(0)
                    .W(1)
                    .W(2)
                    .B(16)
                    .B(16)
                    .B(0)
                    .B(0)
                    .W(1)
                    .W(32)
                    .D(40)
                    .W(1)
                    .B(32)
                    .B(32)
                    .B(16)
                    .B(0)
                    .W(1)
                    .W(4)
                    .D(24)
                    .W(2)
                    .bytes();
  struct Row {
    const char* what;
    LPCWSTR type;
    LPCWSTR name;
    Bytes expected;
  } rows[] = {
      {"24-bit bitmap", RT_BITMAP, MAKEINTRESOURCE(1), rgb24},
      {"bitmap whose file had a gap before the rows", RT_BITMAP, MAKEINTRESOURCE(2), gap1},
      {"dialog with font and four controls", RT_DIALOG, MAKEINTRESOURCE(100), ExpectedDialog100()},
      {"named dialog with menu and class", RT_DIALOG, u"plain", ExpectedPlainDialog()},
      {"icon group", RT_GROUP_ICON, MAKEINTRESOURCE(7), group},
      {"first icon image", RT_ICON, MAKEINTRESOURCE(1), image1},
      {"second icon image", RT_ICON, MAKEINTRESOURCE(2), image2},
  };
  for (const Loads& load : kLoads) {
    HMODULE h = Load(u"TstRes.dll", load.flags);
    ASSERT_NE(h, nullptr);
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(load.name) + ": " + row.what);
      HRSRC info = FindResourceW(h, row.name, row.type);
      ASSERT_NE(info, nullptr);
      const void* data = LockResource(LoadResource(h, info));
      ASSERT_NE(data, nullptr);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(data) % 4, 0u) << "templates are read in DWORDs";
      EXPECT_EQ(Bytes(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + SizeofResource(h, info)),
                row.expected);
      EXPECT_FALSE(FreeResource(LoadResource(h, info)));
    }
  }
}

TEST_F(ResourceTest, ModuleReadsItsOwnStringTable) {
  HMODULE h = Load(u"TstOwnRes", 0);
  ASSERT_NE(h, nullptr);
  auto instance = reinterpret_cast<HINSTANCE (*)()>(GetProcAddress(h, "ModuleInstance"));
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(String(instance(), 2108), u"Notice from the module itself");
  EXPECT_EQ(String(instance(), 1), u"#") << "the library's strings are not the module's";
}

// A module's own resources sit in its resource section, not behind an
// export: its exports stay those of its code, and both loads find them.
TEST_F(ResourceTest, OwnResourcesNeedNoExport) {
  for (const Loads& load : kLoads) {
    SCOPED_TRACE(load.name);
    HMODULE h = Load(u"TstOwnRes", load.flags);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(String(h, 2108), u"Notice from the module itself");
    EXPECT_NE(FindResourceW(h, MAKEINTRESOURCE(2108 / 16 + 1), RT_STRING), nullptr);
  }
  HMODULE image = Load(u"TstOwnRes", 0);
  EXPECT_EQ(GetProcAddress(image, "BrntResourceDirectory"), nullptr);
  const std::string file = brnt::testing::ReadHostFile(BinDir() / "TstOwnRes.so");
  EXPECT_EQ(file.find("BrntResourceDirectory"), std::string::npos) << "no symbol names the block";
}

// The section headers of a module with its own resources, damaged: the
// section's name, type, size or address no longer describe loaded bytes.
// Mapped as data the file then has no resources, and nothing is read wrong.
TEST_F(ResourceTest, DamagedResourceSectionIsNoBlock) {
  const std::string good = brnt::testing::ReadHostFile(BinDir() / "TstOwnRes.so");
  Elf64_Ehdr eh;
  ASSERT_GE(good.size(), sizeof eh);
  std::memcpy(&eh, good.data(), sizeof eh);
  ASSERT_LE(eh.e_shoff + eh.e_shnum * sizeof(Elf64_Shdr), good.size());
  auto header = [&](const std::string& file, int i) {
    Elf64_Shdr sh;
    std::memcpy(&sh, file.data() + eh.e_shoff + i * sizeof sh, sizeof sh);
    return sh;
  };
  const Elf64_Shdr names = header(good, eh.e_shstrndx);
  int section = -1;
  for (int i = 0; i < eh.e_shnum; ++i) {
    if (std::strcmp(good.c_str() + names.sh_offset + header(good, i).sh_name, ".rsrc") == 0) section = i;
  }
  ASSERT_GE(section, 0) << "the module's resources are in their section";
  struct Row {
    const char* what;
    std::function<void(Elf64_Shdr&)> damage;
  } rows[] = {
      {"renamed", [](Elf64_Shdr& sh) { ++sh.sh_name; }},
      {"not loaded", [](Elf64_Shdr& sh) { sh.sh_flags &= ~static_cast<uint64_t>(SHF_ALLOC); }},
      {"no bits", [](Elf64_Shdr& sh) { sh.sh_type = SHT_NOBITS; }},
      {"longer than the file", [](Elf64_Shdr& sh) { sh.sh_size = uint64_t{1} << 40; }},
      {"address outside every segment", [](Elf64_Shdr& sh) { sh.sh_addr = uint64_t{1} << 44; }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::string bad = good;
    Elf64_Shdr sh = header(bad, section);
    row.damage(sh);
    std::memcpy(bad.data() + eh.e_shoff + section * sizeof sh, &sh, sizeof sh);
    brnt::testing::WriteHostFile(machine_.drive() / "Windows/BadSection.so", bad);
    HMODULE h = LoadLibraryExW(u"C:\\Windows\\BadSection.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(FindResourceW(h, MAKEINTRESOURCE(2108 / 16 + 1), RT_STRING), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_DATA_NOT_FOUND));
    FreeLibrary(h);
  }
}

TEST_F(ResourceTest, DamagedLibraryFailsCleanly) {
  std::string bytes = brnt::testing::ReadHostFile(BinDir() / "TstRes.so");
  for (size_t keep : {size_t{0}, size_t{64}, size_t{4096}, bytes.size() / 2}) {
    SCOPED_TRACE("first " + std::to_string(keep) + " bytes");
    brnt::testing::WriteHostFile(machine_.drive() / "Windows/Cut.so", bytes.substr(0, keep));
    HMODULE h = LoadLibraryExW(u"C:\\Windows\\Cut.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!h) {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_EXE_FORMAT));
      continue;
    }
    if (HRSRC info = FindResourceW(h, MAKEINTRESOURCE(1), RT_BITMAP)) {
      EXPECT_LE(SizeofResource(h, info), bytes.size());
    }
    FreeLibrary(h);
  }
}

// The language entries of string block `block` in a library file's resource
// block, found through the block's own offsets: file offsets of each entry.
std::vector<size_t> StringEntries(const std::string& file, uint16_t block) {
  std::vector<size_t> entries;
  size_t base = file.find("BRNTRES1");
  if (base == std::string::npos) return entries;
  auto u32 = [&](size_t at) {
    uint32_t v;
    std::memcpy(&v, file.data() + base + at, 4);
    return v;
  };
  auto u16 = [&](size_t at) {
    uint16_t v;
    std::memcpy(&v, file.data() + base + at, 2);
    return v;
  };
  for (uint32_t t = 0; t < u32(12); ++t) {
    size_t type = u32(16) + 16 * t;
    if (u32(type) != 0 || u16(type + 4) != 6) continue;
    for (uint32_t n = 0; n < u32(type + 8); ++n) {
      size_t name = u32(type + 12) + 16 * n;
      if (u32(name) != 0 || u16(name + 4) != block) continue;
      for (uint32_t l = 0; l < u32(name + 8); ++l) entries.push_back(base + u32(name + 12) + 12 * l);
    }
  }
  return entries;
}

TEST_F(ResourceTest, MisalignedDataIsRefused) {
  // Strings are read as WCHARs and data as structures: a damaged entry that
  // puts them on an odd address is refused, not read misaligned.
  std::string bytes = brnt::testing::ReadHostFile(BinDir() / "TstRes.so");
  std::vector<size_t> entries = StringEntries(bytes, 1);
  ASSERT_FALSE(entries.empty());
  for (size_t entry : entries) {
    uint32_t offset;
    std::memcpy(&offset, bytes.data() + entry + 4, 4);
    ++offset;
    std::memcpy(bytes.data() + entry + 4, &offset, 4);
  }
  brnt::testing::WriteHostFile(machine_.drive() / "Windows/Odd.so", bytes);
  HMODULE h = Load(u"C:\\Windows\\Odd.dll", LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(h, nullptr);
  WCHAR buf[16] = {u'#', 0};
  SetLastError(0);
  EXPECT_EQ(LoadStringW(h, 1, buf, 16), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_DATA_NOT_FOUND));
  const WCHAR* lent = nullptr;
  EXPECT_EQ(LoadStringW(h, 15, reinterpret_cast<LPWSTR>(&lent), 0), 0);
  HRSRC info = FindResourceW(h, MAKEINTRESOURCE(1), RT_STRING);
  ASSERT_NE(info, nullptr) << "the entry is still there";
  EXPECT_EQ(LoadResource(h, info), nullptr);
  EXPECT_EQ(SizeofResource(h, info), 0u);
  EXPECT_EQ(String(h, 37), u"Thirty-seven") << "the other blocks still read";
}

// The dynamic symbol that exports the resource block of a library file.
Elf64_Sym* ResourceSymbol(std::string& file) {
  auto* eh = reinterpret_cast<Elf64_Ehdr*>(file.data());
  auto* sh = reinterpret_cast<Elf64_Shdr*>(file.data() + eh->e_shoff);
  for (int i = 0; i < eh->e_shnum; ++i) {
    if (sh[i].sh_type != SHT_DYNSYM) continue;
    const char* names = file.data() + sh[sh[i].sh_link].sh_offset;
    auto* syms = reinterpret_cast<Elf64_Sym*>(file.data() + sh[i].sh_offset);
    for (size_t n = 0; n < sh[i].sh_size / sizeof(Elf64_Sym); ++n) {
      if (std::strcmp(names + syms[n].st_name, "BrntResourceDirectory") == 0) return &syms[n];
    }
  }
  return nullptr;
}

TEST_F(ResourceTest, MisalignedBlockIsNoBlock) {
  // The block moved one byte on, its symbol with it: every offset in it is
  // still right, but none of its numbers could be read aligned.
  std::string bytes = brnt::testing::ReadHostFile(BinDir() / "TstRes.so");
  size_t block = bytes.find("BRNTRES1");
  Elf64_Sym* sym = ResourceSymbol(bytes);
  ASSERT_NE(block, std::string::npos);
  ASSERT_NE(sym, nullptr);
  size_t size = sym->st_size;
  bytes.insert(block, 1, '\0');
  bytes.erase(block + 1 + size, 1);
  sym = ResourceSymbol(bytes);
  sym->st_value += 1;
  brnt::testing::WriteHostFile(machine_.drive() / "Windows/Shifted.so", bytes);
  HMODULE h = Load(u"C:\\Windows\\Shifted.dll", LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(FindResourceW(h, MAKEINTRESOURCE(1), RT_BITMAP), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_DATA_NOT_FOUND));
  EXPECT_EQ(String(h, 1), u"#");
}

TEST_F(ResourceTest, MisalignedElfTablesAreNotRead) {
  // A table moved one byte on is refused rather than read misaligned: the
  // file then loads without resources, or is no library.
  const std::string good = brnt::testing::ReadHostFile(BinDir() / "TstRes.so");
  auto dynsym = [](std::string& b) -> Elf64_Off& {
    auto* eh = reinterpret_cast<Elf64_Ehdr*>(b.data());
    auto* sh = reinterpret_cast<Elf64_Shdr*>(b.data() + eh->e_shoff);
    for (int i = 0; i < eh->e_shnum; ++i)
      if (sh[i].sh_type == SHT_DYNSYM) return sh[i].sh_offset;
    return eh->e_shoff;
  };
  struct Row {
    const char* name;
    std::function<Elf64_Off&(std::string&)> field;
  } rows[] = {
      {"symbol table", dynsym},
      {"section headers",
       [](std::string& b) -> Elf64_Off& { return reinterpret_cast<Elf64_Ehdr*>(b.data())->e_shoff; }},
      {"program headers",
       [](std::string& b) -> Elf64_Off& { return reinterpret_cast<Elf64_Ehdr*>(b.data())->e_phoff; }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::string bytes = good;
    row.field(bytes) += 1;
    brnt::testing::WriteHostFile(machine_.drive() / "Windows/Skewed.so", bytes);
    HMODULE h = LoadLibraryExW(u"C:\\Windows\\Skewed.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!h) {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_EXE_FORMAT));
      continue;
    }
    EXPECT_EQ(FindResourceW(h, MAKEINTRESOURCE(1), RT_BITMAP), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_DATA_NOT_FOUND));
    EXPECT_EQ(String(h, 1), u"#");
    FreeLibrary(h);
  }
}

using ResourceDeathTest = ResourceTest;

TEST_F(ResourceDeathTest, WritingIntoAResourceFaults) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const Loads& load : kLoads) {
    SCOPED_TRACE(load.name);
    HMODULE h = Load(u"TstRes", load.flags);
    ASSERT_NE(h, nullptr);
    HRSRC info = FindResourceW(h, MAKEINTRESOURCE(1), RT_BITMAP);
    ASSERT_NE(info, nullptr);
    auto* data = static_cast<volatile uint8_t*>(LockResource(LoadResource(h, info)));
    EXPECT_DEATH(data[0] = 0x55, "");
  }
}

// Faults in a source come back as "file:line: error: ..." and no output.
TEST_F(ResourceTest, CompilerRejectsBadSources) {
  fs::path dir = machine_.root() / "src";
  brnt::testing::WriteHostFile(dir / "notes.txt", "this is no picture");
  brnt::testing::WriteHostFile(dir / "part.rsc", "strings { 1 \"a\" }\nmenu 1 {}\n");
  struct Row {
    const char* why;
    std::string source;
    int line;
    std::string message;
    const char* file = "bad.rsc";
  } rows[] = {
      {"unknown statement", "language 0x409\nmenu 1 {}\n", 2, "unknown statement 'menu'"},
      {"unterminated string", "strings {\n 1 \"open\n}\n", 2, "unterminated string"},
      {"string twice", "strings {\n 1 \"a\"\n 1 \"b\"\n}\n", 3, "defined twice"},
      {"resource twice", "rcdata 1 { 1 }\nrcdata 1 { 2 }\n", 2, "defined twice"},
      {"font flag without font", "dialog 1 {\n position 0 0 1 1\n style DS_SETFONT\n}\n", 4, "needs a font"},
      {"no position", "dialog 1 {\n caption \"x\"\n}\n", 3, "without position"},
      {"unknown style", "dialog 1 {\n style WS_SPARKLY\n}\n", 2, "unknown style constant WS_SPARKLY"},
      {"not a BMP", "bitmap 1 \"notes.txt\"\n", 1, "not a BMP file"},
      {"missing file", "bitmap 1 \"absent.bmp\"\n", 1, "cannot read"},
      {"id zero", "rcdata 0 { 1 }\n", 1, "out of range"},
      {"byte too large", "rcdata 1 { 256 }\n", 1, "out of range"},
      {"bad UTF-8", "strings { 1 \"\xC3\x28\" }\n", 1, "not valid UTF-8"},
      {"fault in an included file", "\ninclude \"part.rsc\"\n", 2, "unknown statement 'menu'", "part.rsc"},
      {"missing included file", "include \"absent.rsc\"\n", 1, "cannot read"},
      {"a file including itself", "include \"bad.rsc\"\n", 1, "nested more than 16 deep"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    brnt::testing::WriteHostFile(dir / "bad.rsc", row.source);
    fs::remove(dir / "out.cpp");
    std::string command =
        (BinDir() / "rescomp").string() + " " + (dir / "bad.rsc").string() + " " + (dir / "out.cpp").string() + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char chunk[256];
    while (size_t n = fread(chunk, 1, sizeof chunk, pipe)) output.append(chunk, n);
    int status = pclose(pipe);
    EXPECT_NE(status, 0);
    EXPECT_NE(output.find(std::string(row.file) + ":" + std::to_string(row.line) + ": error: "), std::string::npos)
        << output;
    EXPECT_NE(output.find(row.message), std::string::npos) << output;
    EXPECT_FALSE(fs::exists(dir / "out.cpp"));
  }
}

}  // namespace

namespace {

// The driver's sample libraries answer the ids the plug-in asks for, in both
// of their languages.
TEST_F(ResourceTest, SampleLibrariesCarryTheirIds) {
  HMODULE strings = Load(u"BRNTSLOC.DLL", LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(strings, nullptr);
  for (UINT id : {700u, 1818u, 2001u, 2007u, 3801u, 200u, 211u, 300u, 362u, 1314u, 9000u, 9808u, 20011u, 20025u}) {
    SCOPED_TRACE("string " + std::to_string(id));
    winplat::test::SetUserUILanguage(0x0409);
    std::u16string english = String(strings, id);
    winplat::test::SetUserUILanguage(0x0407);
    std::u16string german = String(strings, id);
    EXPECT_NE(english, u"#");
    EXPECT_NE(german, u"#");
  }
  winplat::test::SetUserUILanguage(0x0409);
  EXPECT_EQ(String(strings, 2211), u"Cancel");
  winplat::test::SetUserUILanguage(0x0407);
  EXPECT_EQ(String(strings, 2211), u"Abbrechen");

  HMODULE dialogs = Load(u"BRNTRLOC.DLL", LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(dialogs, nullptr);
  for (WORD language : {WORD{0x0409}, WORD{0x0407}}) {
    SCOPED_TRACE("dialog 1800 in " + std::to_string(language));
    Bytes dialog = Data(dialogs, RT_DIALOG, MAKEINTRESOURCE(1800), language);
    ASSERT_GE(dialog.size(), 26u);
    EXPECT_EQ(dialog[0] | dialog[1] << 8, 1);
    EXPECT_EQ(dialog[2] | dialog[3] << 8, 0xFFFF);
    EXPECT_EQ(dialog[16] | dialog[17] << 8, 7) << "seven items";
  }
  for (int id : {1, 4}) {
    SCOPED_TRACE("bitmap " + std::to_string(id));
    Bytes dib = Data(dialogs, RT_BITMAP, MAKEINTRESOURCE(id));
    ASSERT_GE(dib.size(), 40u);
    EXPECT_EQ(dib[0], 40) << "BITMAPINFOHEADER first";
    EXPECT_EQ(dib[14], 24) << "24 bits per pixel";
    EXPECT_EQ(dib.size(), 40u + 24 * 48 * 3) << "header and rows, no file header";
  }
}

}  // namespace
