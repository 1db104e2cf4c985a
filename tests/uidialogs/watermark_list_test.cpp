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

// The program's name for the INI file. WriteIni and ReadIni reach the same file from the host side
// as shared.ini on the fixture's drive, so the two spellings must change together.
constexpr const char16_t* kIni = u"C:\\shared.ini";

// Zeroes the whole array first because the copy leaves out the terminator; a shorter text then has
// only zeros behind it. The caller must keep to 63 characters, so that the last unit stays zero.
void SetText(WCHAR (&to)[64], const std::u16string& text) {
  std::memset(to, 0, sizeof to);
  std::memcpy(to, text.c_str(), text.size() * sizeof(WCHAR));
}

// The tests write the file, let LoadWatermarkList fill list_ from it and source_, then compare the
// entries or the saved file. gtest builds a new fixture for each test, so records don't carry over
// between tests, but rows inside one test share list_.
class WatermarkList : public brnt::testing::MachineTest {
 protected:
  WatermarkList() {
    // Must be set before the first load: Entries casts a locked node to WatermarkRecord, so a node
    // has to be at least that large.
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
    // The link is copied while the node is still locked, since r must not be used after
    // GlobalUnlock. Narrowing each unit to char keeps only ASCII intact, which is what the test
    // texts use.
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

// The last field of W0000999, 4103, is 0x1007, the style the fixture gives its built-in entry.
// That line sits in the middle so that a load has to move it to the front.
const char kThree[] =
    "[Other]\r\nkeep=1\r\n"
    "[Watermark]\r\n"
    "W0000497=72,-45,12632256,0,0,700,0,1,Arial,,Draft,,,3,0,0\r\n"
    "W0000999=50,0,0,0,0,400,0,1,Arial,,Job,,,3,0,4103\r\n"
    "W0001000=36,30,255,10,-10,400,1,1,Arial,,Copy,,,6,2,0\r\n";

// The rows load into the same list_ without clearing it, so a load must replace what the row
// before left. The id W0001505 is the sum of the text's code units: 283 for "Job", 32 for the
// space and 1190 for "information".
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

// The file holds W0000010 to W0000029. The first sixteen end at W0000025 and follow the
// no-watermark entry, which makes 17 entries with the last at index 16. builtInAllowed is still
// false, so no built-in entry adds to the count.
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
  // The records of kThree with the built-in one moved to the front. The no-watermark entry has no
  // line here, so a save must leave it out, and it must also keep the [Other] section.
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

// In kThree, 4103 occurs only as the built-in entry's style, so not finding it shows that the line
// is gone. The load drops the entry from the list, and the save must then remove it from the file
// too.
TEST_F(WatermarkList, ABuiltInEntryLeavesTheFileWhenNoLongerAllowed) {
  WriteIni(kThree);
  source_.builtInAllowed = false;
  ASSERT_EQ(LoadWatermarkList(&list_, source_), 0);
  SaveWatermarkList(&list_, kIni);
  EXPECT_EQ(ReadIni().find("4103"), std::string::npos);
}

// The rows build on each other and must stay in this order. "ab" sums to 97 + 98 = 195; "ba" has
// the same sum, finds that id taken and gets 196. "abc" sums to 294 but keeps W0000195, because an
// existing record is updated under its old id.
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
    // The size is the same in each row and the other settings stay zero, so only the text can make
    // a record with a known id count as changed.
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
  // The no-watermark entry is missing as well, so the load gave up before adding it. A caller that
  // gets 1 can't rely on that entry being first.
  EXPECT_EQ(Entries(), (std::vector<std::string>{"W0000497:Draft"})) << "the records read so far stay";
}

}  // namespace

namespace {

// Both rows expect the same settings in the private part: turning the watermark off clears only
// bit 0x0001 of the flags and still copies the record. Bit 0x0002 survives either way.
TEST(WatermarkSelection, TheRecordReachesThePrivatePart) {
  WatermarkRecord r{};
  r.fontSize = 72;
  r.angle = -45;
  // Three different bytes, so a swap of colour channels would show.
  r.color = 0x123456;
  r.xOffset = -12;
  r.yOffset = 300;
  SetText(r.id, u"W0123456789012345678901234");  // longer than the part's 19
  SetText(r.text, u"Draft");
  r.weight = 700;
  r.italic = 1;
  r.charSet = 2;
  r.position = 6;
  r.trim = 3;
  r.style = 0x1007;
  struct Row {
    const char* what;
    bool first;
    WORD flagsBefore, flagsAfter;
  } rows[] = {{"a watermark turns it on and keeps first-page-only", false, 0x0002, 0x0003},
              {"the no-watermark entry turns it off", true, 0x0003, 0x0002}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    PrivateDevmode dm;
    // The fill makes a field that the call leaves unwritten fail its check, and it shows whether
    // the text is zeroed up to its end. The flags are set afterwards because their old value
    // matters.
    std::memset(&dm, 0xCD, sizeof dm);
    dm.wWatermarkFlags = row.flagsBefore;
    SelectWatermarkIntoDevmode(r, row.first, dm);
    EXPECT_EQ(dm.wWatermarkFlags, row.flagsAfter);
    EXPECT_EQ(std::u16string(dm.szWatermarkId), u"W012345678901234567");
    EXPECT_EQ(std::u16string(dm.szWatermarkText), u"Draft");
    EXPECT_EQ(dm.szWatermarkText[63], 0) << "the text was not zero-filled";
    EXPECT_EQ(dm.szWatermarkFace[31], 0);
    EXPECT_EQ(dm.wWatermarkSize, 72);
    EXPECT_EQ(dm.sWatermarkAngle, -45);
    EXPECT_EQ(dm.crWatermarkColor, 0x123456u);
    // The offset is stored in 16 bits, and the cast reads them as signed: 0xFFF4 is -12.
    EXPECT_EQ(static_cast<SHORT>(dm.wWatermarkAdjustX), -12);
    EXPECT_EQ(dm.wWatermarkAdjustY, 300);
    EXPECT_EQ(dm.dwWatermarkWeight, 700u);
    EXPECT_EQ(dm.bWatermarkItalic, 1);
    EXPECT_EQ(dm.bWatermarkCharSet, 2);
    EXPECT_EQ(dm.wWatermarkPosition, 6);
    // The record's trim goes into the part's frame field. Its 3 differs from the position's 6, so
    // mixing up the two would show.
    EXPECT_EQ(dm.wWatermarkFrame, 3);
    EXPECT_EQ(dm.wWatermarkStyle, 0x1007);
  }
}

}  // namespace
