// The watermark list over the shared INI file: its order after a load, the
// built-in entry's rules, the sixteen-entry limit, new ids, and a save that
// gives back the file it read.
#include "watermark_list.h"

#include "machine_fixture.h"

#include <win/memory.h>
#include <winplat/testctl.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char16_t* kIni = u"C:\\shared.ini";

void SetText(WCHAR (&to)[64], const std::u16string& text) {
  std::memset(to, 0, sizeof to);
  std::memcpy(to, text.c_str(), text.size() * sizeof(WCHAR));
}

class WatermarkList : public brnt::testing::MachineTest {
 protected:
  WatermarkList() {
    list_.nodeSize = sizeof(WatermarkRecord);
    source_.iniPath = kIni;
    source_.noWatermark.fontSize = 48;
    source_.builtIn.fontSize = 50;
    source_.builtIn.style = 0x1007;
    SetText(source_.builtIn.text, u"Job information");
  }
  ~WatermarkList() override { ListClear(&list_); }

  void WriteIni(const std::string& text) { brnt::testing::WriteHostFile(machine_.drive() / "shared.ini", text); }
  std::string ReadIni() { return brnt::testing::ReadHostFile(machine_.drive() / "shared.ini"); }

  // "id:text" of every entry, in list order; "-" for the no-watermark one.
  std::vector<std::string> Entries() {
    std::vector<std::string> out;
    for (HGLOBAL node = list_.first; node;) {
      auto* r = static_cast<WatermarkRecord*>(GlobalLock(node));
      std::u16string id(r->id), text(r->text);
      out.push_back(id.empty() ? "-" : std::string(id.begin(), id.end()) + ":" + std::string(text.begin(), text.end()));
      HGLOBAL next = r->links.next;
      GlobalUnlock(node);
      node = next;
    }
    return out;
  }

  GlobalMemList list_{};
  WatermarkListSource source_{};
};

const char kThree[] =
    "[Other]\r\nkeep=1\r\n"
    "[Watermark]\r\n"
    "W0000497=72,-45,12632256,0,0,700,0,1,Arial,,Draft,,,3,0,0\r\n"
    "W0000999=50,0,0,0,0,400,0,1,Arial,,Job,,,3,0,4103\r\n"
    "W0001000=36,30,255,10,-10,400,1,1,Arial,,Copy,,,6,2,0\r\n";

TEST_F(WatermarkList, OrderAndTheBuiltInEntry) {
  struct Row {
    const char* what;
    std::string file;
    bool allowed;
    std::vector<std::string> entries;
  } rows[] = {
      {"the file's built-in entry goes to the front",
       kThree,
       true,
       {"-", "W0000999:Job", "W0000497:Draft", "W0001000:Copy"}},
      {"a built-in entry the model does not allow is dropped", kThree, false, {"-", "W0000497:Draft", "W0001000:Copy"}},
      {"no section: a new built-in entry under its text's id",
       "[Other]\r\nkeep=1\r\n",
       true,
       {"-", "W0001505:Job information"}},
      {"no section and none allowed: only the no-watermark entry", "", false, {"-"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    WriteIni(row.file);
    source_.builtInAllowed = row.allowed;
    ASSERT_EQ(LoadWatermarkList(&list_, source_), 0);
    EXPECT_EQ(Entries(), row.entries);
  }
}

TEST_F(WatermarkList, OnlyTheFirstSixteenKeysAreRead) {
  std::string file = "[Watermark]\r\n";
  for (int k = 0; k < 20; ++k) file += "W00000" + std::to_string(10 + k) + "=10,0,0,0,0,400,0,1,A,,T,,,3,0,0\r\n";
  WriteIni(file);
  ASSERT_EQ(LoadWatermarkList(&list_, source_), 0);
  std::vector<std::string> entries = Entries();
  ASSERT_EQ(entries.size(), 17u);
  EXPECT_EQ(entries[1], "W0000010:T");
  EXPECT_EQ(entries[16], "W0000025:T");
}

// A file in the order the list keeps (the built-in entry first) comes back
// byte for byte; one in another order comes back in list order, and then
// stays as it is.
TEST_F(WatermarkList, SavingGivesBackTheFileItRead) {
  const std::string inListOrder =
      "[Other]\r\nkeep=1\r\n"
      "[Watermark]\r\n"
      "W0000999=50,0,0,0,0,400,0,1,Arial,,Job,,,3,0,4103\r\n"
      "W0000497=72,-45,12632256,0,0,700,0,1,Arial,,Draft,,,3,0,0\r\n"
      "W0001000=36,30,255,10,-10,400,1,1,Arial,,Copy,,,6,2,0\r\n";
  source_.builtInAllowed = true;
  struct Row {
    const char* what;
    std::string file;
  } rows[] = {{"in list order", inListOrder}, {"the built-in entry in the middle", kThree}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    WriteIni(row.file);
    ASSERT_EQ(LoadWatermarkList(&list_, source_), 0);
    SaveWatermarkList(&list_, kIni);
    EXPECT_EQ(ReadIni(), inListOrder);
    ASSERT_EQ(LoadWatermarkList(&list_, source_), 0);
    SaveWatermarkList(&list_, kIni);
    EXPECT_EQ(ReadIni(), inListOrder) << "a second load and save changed the file";
  }
}

TEST_F(WatermarkList, ABuiltInEntryLeavesTheFileWhenNoLongerAllowed) {
  WriteIni(kThree);
  source_.builtInAllowed = false;
  ASSERT_EQ(LoadWatermarkList(&list_, source_), 0);
  SaveWatermarkList(&list_, kIni);
  EXPECT_EQ(ReadIni().find("4103"), std::string::npos);
}

TEST_F(WatermarkList, StoringUpdatesOrAddsUnderANewId) {
  WriteIni("");
  ASSERT_EQ(LoadWatermarkList(&list_, source_), 0);
  struct Row {
    const char* what;
    std::u16string id, text;
    int changed;
    std::u16string idAfter;
  } rows[] = {
      {"a new text gets its sum as id", u"", u"ab", 1, u"W0000195"},
      {"the same sum next gets the sum plus one", u"", u"ba", 1, u"W0000196"},
      {"an unchanged record changes nothing", u"W0000195", u"ab", 0, u"W0000195"},
      {"a changed text updates the record", u"W0000195", u"abc", 1, u"W0000195"},
      {"an unknown id changes nothing", u"W7777777", u"x", 0, u"W7777777"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    WatermarkRecord r{};
    r.fontSize = 10;
    SetText(r.id, row.id);
    SetText(r.text, row.text);
    EXPECT_EQ(StoreWatermarkRecord(&list_, r), row.changed);
    EXPECT_EQ(std::u16string(r.id), row.idAfter);
  }
  EXPECT_EQ(Entries(), (std::vector<std::string>{"-", "W0000195:abc", "W0000196:ba"}));
}

TEST_F(WatermarkList, AFailedAllocationStopsTheLoad) {
  WriteIni(kThree);
  winplat::test::FailAllocation(2);
  EXPECT_EQ(LoadWatermarkList(&list_, source_), 1);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"W0000497:Draft"})) << "the records read so far stay";
}

}  // namespace
