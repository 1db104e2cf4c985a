// The overlay definitions over the shared INI file: the ids new definitions
// get as others come and go, the section a save writes and a fresh load
// reads back, the form numbers and page lists the dialogs accept, a section
// written by hand with every kind of damage, and the job's four in-use
// slots.
#include "overlays_list.h"

#include "machine_fixture.h"

#include <win/memory.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Drives the overlay list, its INI section and the job's in-use slots with tables of inputs.
// Definitions enter a GlobalMemList either through AddOverlayDefinition, which picks a one-bit id,
// or through LoadOverlayList, which parses the section; Entries then flattens the nodes into short
// strings that the tests compare. The file lives on the fixture's test machine, where WriteIni and
// ReadIni reach it from the host side while the code under test uses the path below. The
// normalising functions and the slot functions work on plain arrays and need no list.
constexpr const char16_t* kIni = u"C:\\shared.ini";

// Characters outside ASCII become '?', so damaged names can still be compared and printed.
std::string Narrow(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out += c < 128 ? static_cast<char>(c) : '?';
  return out;
}

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Takes the array by reference so that N and sizeof cover the whole field. Text is cut to N - 1
// characters and the rest is zero, so the field always ends in a null: "abcd" in a field of 4
// becomes "abc".
template <size_t N>
void Set(WCHAR (&to)[N], const std::string& text) {
  std::memset(to, 0, sizeof to);
  std::u16string w = Wide(text.substr(0, N - 1));
  std::memcpy(to, w.data(), w.size() * sizeof(WCHAR));
}

// The id stays 0 here; AddOverlayDefinition hands out the real one and returns it.
OverlayRecord Definition(const std::string& name, const std::string& forms = "1", DWORD mode = 0,
                         const std::string& pages = "") {
  OverlayRecord r{};
  Set(r.name, name);
  Set(r.formNumbers, forms);
  r.pageMode = mode;
  Set(r.customPages, pages);
  return r;
}

class OverlayList : public brnt::testing::MachineTest {
 protected:
  // The node size has to be set before the first definition is added, since the list is otherwise
  // all zero.
  OverlayList() { list_.nodeSize = sizeof(OverlayRecord); }
  ~OverlayList() override { ListClear(&list_); }

  void WriteIni(const std::string& text) { brnt::testing::WriteHostFile(machine_.drive() / "shared.ini", text); }
  // The file keeps the encoding it was written in; its lines as plain text.
  std::string ReadIni() {
    std::string bytes = brnt::testing::ReadHostFile(machine_.drive() / "shared.ini");
    // FF FE marks UTF-16 with the low byte first. The loop then starts after the mark and takes
    // every second byte, so 41 00 gives 'A'; this holds for ASCII text only.
    bool wide = bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE';
    std::string text;
    for (size_t i = wide ? 2 : 0; i < bytes.size(); i += wide ? 2 : 1)
      if (bytes[i] != '\r') text += bytes[i];
    return text;
  }

  // "id name|forms|mode|pages" of every definition, in list order.
  std::vector<std::string> Entries() {
    std::vector<std::string> out;
    for (HGLOBAL node = list_.first; node;) {
      auto* r = static_cast<OverlayRecord*>(GlobalLock(node));
      out.push_back(std::to_string(r->id) + " " + Narrow(r->name) + "|" + Narrow(r->formNumbers) + "|" +
                    std::to_string(r->pageMode) + "|" + Narrow(r->customPages));
      // The next handle is read while the node is still locked, since r may not be used after
      // GlobalUnlock.
      HGLOBAL next = r->links.next;
      GlobalUnlock(node);
      node = next;
    }
    return out;
  }
  // stoul stops at the blank after the id, so "4 Form|1|0|" yields 4.
  std::vector<DWORD> Ids() {
    std::vector<DWORD> ids;
    for (const std::string& e : Entries()) ids.push_back(static_cast<DWORD>(std::stoul(e)));
    return ids;
  }

  GlobalMemList list_{};
};

// New definitions go to the end of the list even when they reuse a low id. Taking 8 and 2 out of
// {1, 2, 4, 8} leaves {1, 4}; the next two get 2 and then 8, giving {1, 4, 2, 8}.
TEST_F(OverlayList, NewDefinitionsTakeTheLowestFreeBit) {
  // "+" adds a definition, "-N" deletes the one with id N.
  struct Row {
    const char* what;
    std::vector<std::string> steps;
    std::vector<DWORD> ids;
  } rows[] = {
      {"four in a row", {"+", "+", "+", "+"}, {1, 2, 4, 8}},
      {"a freed 2 is given again", {"+", "+", "+", "-2", "+"}, {1, 4, 2}},
      {"the lowest free bit first", {"+", "+", "+", "+", "-8", "-2", "+", "+"}, {1, 4, 2, 8}},
      {"the first one freed", {"+", "+", "-1", "+", "+"}, {2, 1, 4}},
      {"deleting an unknown id changes nothing", {"+", "-4", "+"}, {1, 2}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ListClear(&list_);
    for (const std::string& step : row.steps) {
      if (step == "+")
        EXPECT_NE(AddOverlayDefinition(&list_, Definition("Form")), 0u);
      else
        RemoveOverlayDefinition(&list_, static_cast<DWORD>(std::stoul(step.substr(1))));
    }
    EXPECT_EQ(Ids(), row.ids);
  }
}

// An id is one bit of a DWORD, so 32 definitions use them up. The next call returns 0, which is no
// id, and the list does not grow; freeing the top bit makes it available again.
TEST_F(OverlayList, ThirtyTwoDefinitionsFillEveryBit) {
  for (int k = 0; k < kMostOverlayDefinitions; ++k)
    ASSERT_EQ(AddOverlayDefinition(&list_, Definition("F" + std::to_string(k))), DWORD(1) << k);
  EXPECT_EQ(AddOverlayDefinition(&list_, Definition("one too many")), 0u);
  EXPECT_EQ(list_.count, 32u);
  RemoveOverlayDefinition(&list_, 0x80000000u);
  EXPECT_EQ(AddOverlayDefinition(&list_, Definition("last")), 0x80000000u);
}

// Saving replaces the whole section: the old key 16 goes, while [Other] stays as it was. The ids 1
// and 4 keep their gap through save and load.
TEST_F(OverlayList, TheSectionHoldsOneKeyPerDefinitionAndReadsBack) {
  WriteIni("[Other]\r\nkeep=1\r\n[Defined Overlay]\r\n16=Old!1!0!\r\n");
  AddOverlayDefinition(&list_, Definition("Letterhead", "12,7"));
  AddOverlayDefinition(&list_, Definition("Gone"));
  AddOverlayDefinition(&list_, Definition("Invoice", "300", 4, "1,3-5"));
  RemoveOverlayDefinition(&list_, 2);
  SaveOverlayList(&list_, kIni);
  EXPECT_EQ(ReadIni(), "[Other]\nkeep=1\n[Defined Overlay]\n1=Letterhead!12,7!0!\n4=Invoice!300!4!1,3-5\n");

  GlobalMemList fresh{};
  ASSERT_EQ(LoadOverlayList(&fresh, kIni), 0);
  // Entries reads list_, so the loaded list is swapped in. The destructor then frees it, and
  // fresh, now holding the first list, is cleared by hand.
  std::swap(fresh, list_);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"1 Letterhead|12,7|0|", "4 Invoice|300|4|1,3-5"}));
  ListClear(&fresh);
}

// Blanks and commas both separate, and empty places between them are skipped. The limits are 32767
// per number and three numbers; an empty text and one with separators only have different error
// codes.
TEST_F(OverlayList, FormNumbersAreOneToThreeSmallNumbers) {
  struct Row {
    const char* text;
    UINT result;
    const char* normalized;
  } rows[] = {
      {"12 , 7", 0, "12,7"},
      {" 5 ", 0, "5"},
      {"0,32767", 0, "0,32767"},
      {"1,,2,", 0, "1,2"},
      {"007", 0, "7"},
      {"1 2 3", 0, "1,2,3"},
      {"", kFormNumbersEmpty, ""},
      {"12;7", kFormNumbersBadCharacter, ""},
      {"-1", kFormNumbersBadCharacter, ""},
      {"70000", kFormNumberTooLarge, ""},
      {"32768", kFormNumberTooLarge, ""},
      {"99999999999999999999999999", kFormNumberTooLarge, ""},
      {"1,2,3,4", kTooManyFormNumbers, ""},
      {" , ", kNoFormNumber, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    // Zeroed first, because the refused rows expect an empty text.
    WCHAR out[32] = {};
    EXPECT_EQ(NormalizeFormNumbers(Wide(row.text).c_str(), out), row.result);
    EXPECT_EQ(Narrow(out), row.normalized);
  }
}

// Ranges are turned the right way round and sorted, so "5-3, 1" becomes "1,3-5", and an open end
// runs to 999.
TEST_F(OverlayList, CustomPagesArePageListsUpTo999) {
  struct Row {
    const char* text;
    UINT result;
    const char* normalized;
  } rows[] = {
      {"5-3, 1", 0, "1,3-5"},      {"7-", 0, "7-999"},           {"", 0, ""},
      {"1000", kPagesTooHigh, ""}, {"1-x", kPagesBadSyntax, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    WCHAR out[256] = {};
    EXPECT_EQ(NormalizeOverlayPages(Wide(row.text).c_str(), out), row.result);
    EXPECT_EQ(Narrow(out), row.normalized);
  }
  WCHAR out[256] = {};
  EXPECT_EQ(NormalizeOverlayPages(Wide(std::string(300, '1')).c_str(), out), kPagesBadSyntax) << "longer than the box";
}

// A bad key, name or form list drops the entry, while a bad page mode or page list keeps it with
// mode 0. In "1!4!1!2" the page field is "1!2", which is no page list, so E stays with mode 0. The
// key 01 is refused although its value is one bit.
TEST_F(OverlayList, ADamagedSectionIsReadWithinBounds) {
  const std::string longName(200, 'N');
  struct Row {
    const char* what;
    std::string lines;
    std::vector<std::string> entries;
  } rows[] = {
      {"a name past 63 characters is cut", "1=" + longName + "!5!0!\r\n", {"1 " + longName.substr(0, 63) + "|5|0|"}},
      {"keys that are not one bit",
       "3=A!1!0!\r\n0=B!1!0!\r\n-1=C!1!0!\r\nabc=D!1!0!\r\n01=E!1!0!\r\n4294967296=F!1!0!\r\n8=G!1!0!\r\n",
       {"8 G|1|0|"}},
      {"the highest bit is an id", "2147483648=H!9!0!\r\n", {"2147483648 H|9|0|"}},
      {"a second entry with the same id is dropped", "2=First!1!0!\r\n2=Second!2!0!\r\n", {"2 First|1|0|"}},
      {"form numbers the dialog refuses",
       "1=A!70000!0!\r\n2=B!1,2,3,4!0!\r\n4=C!x!0!\r\n8=D!!0!\r\n16=E! 3 , 4 !0!\r\n",
       {"16 E|3,4|0|"}},
      {"an empty name or missing fields", "1=!1!0!\r\n2=B!1\r\n4=C\r\n8=D!1!0\r\n", {"8 D|1|0|"}},
      {"an unknown page mode reads as 0",
       "1=A!1!9!\r\n2=B!1!-1!\r\n4=C!1!3!\r\n",
       {"1 A|1|0|", "2 B|1|0|", "4 C|1|3|"}},
      {"custom pages are normalised or dropped",
       "1=A!1!4!5-3,1\r\n2=B!1!4!1000\r\n4=C!1!4!\r\n8=D!1!2!1-3\r\n16=E!1!4!1!2\r\n",
       {"1 A|1|4|1,3-5", "2 B|1|0|", "4 C|1|0|", "8 D|1|2|", "16 E|1|0|"}},
      {"a value past 511 characters is cut", "1=A!1!4!1," + std::string(600, '2') + "\r\n", {"1 A|1|0|"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    WriteIni("[Defined Overlay]\r\n" + row.lines + "[After]\r\nx=1\r\n");
    // The list is not cleared between rows, so each load has to replace what the previous one
    // left. The [After] section shows that reading stops at the section's end.
    ASSERT_EQ(LoadOverlayList(&list_, kIni), 0);
    EXPECT_EQ(Entries(), row.entries);
  }
}

// A missing file loads as an empty list with result 0, not as an error.
TEST_F(OverlayList, BinaryJunkAndAMissingFileGiveNoDefinitions) {
  EXPECT_EQ(LoadOverlayList(&list_, kIni), 0);
  EXPECT_TRUE(Entries().empty());
  std::string junk = "[Defined Overlay]\r\n";
  // The values run from 1 to 251, so the junk never holds a zero byte that could end the text
  // early.
  for (int k = 0; k < 4000; ++k) junk += static_cast<char>((k * 7919) % 251 + 1);
  WriteIni(junk);
  EXPECT_EQ(LoadOverlayList(&list_, kIni), 0);
  for (const std::string& e : Entries()) EXPECT_LE(e.size(), 400u);
}

// A 0 is an empty slot. Adding fills the first empty slot, even a gap in the middle; taking out
// removes every copy and closes the gaps, so {2, 1, 2, 4} without 2 becomes {1, 4, 0, 0}.
TEST_F(OverlayList, InUseSlotsFillFromTheFront) {
  struct Row {
    const char* what;
    std::vector<DWORD> slots;
    std::string step;  // "+N" puts N into use, "-N" takes it out
    bool put;
    std::vector<DWORD> after;
  } rows[] = {
      {"into the first empty slot", {1, 0, 0, 0}, "+4", true, {1, 4, 0, 0}},
      {"a gap is filled first", {1, 0, 8, 0}, "+4", true, {1, 4, 8, 0}},
      {"an id already in use is not added twice", {1, 4, 0, 0}, "+4", false, {1, 4, 0, 0}},
      {"no fifth slot", {1, 2, 4, 8}, "+16", false, {1, 2, 4, 8}},
      {"later slots move forward", {1, 2, 4, 8}, "-2", true, {1, 4, 8, 0}},
      {"the last one", {1, 2, 4, 8}, "-8", true, {1, 2, 4, 0}},
      {"every copy of a doubled id", {2, 1, 2, 4}, "-2", true, {1, 4, 0, 0}},
      {"an id not in use changes nothing", {1, 2, 0, 0}, "-4", true, {1, 2, 0, 0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    DWORD slots[4] = {row.slots[0], row.slots[1], row.slots[2], row.slots[3]};
    DWORD id = static_cast<DWORD>(std::stoul(row.step.substr(1)));
    if (row.step[0] == '+')
      EXPECT_EQ(PutOverlayInUse(slots, id), row.put);
    else
      TakeOverlayOutOfUse(slots, id);
    EXPECT_EQ(std::vector<DWORD>(slots, slots + 4), row.after);
  }
}

}  // namespace
