/*
 * Exercises the spooler's printer calls: opening and closing, reading and writing a printer's
 * record at its different levels, renaming, adding and publishing. A test opens a handle, reads
 * through Level or Info2 into a Sized it owns, changes something through SetPrinterW and reads
 * again to see what was stored. The records point into the Sized they were read into, so that
 * object has to outlive every use of the record. Some tests switch the machine, the user or the
 * process between a change and a read, because the right answer depends on all three.
 */
#include "spooler_fixture.h"

#include <win/kernel_handles.h>
#include <winplat/testctl.h>

#include <gtest/gtest.h>

namespace {

using namespace spooler_test;

// Adds typed access to GetPrinterW and SetPrinterW on top of the fixture. The readers hand failure
// back for the test to judge, while the setters assert for themselves.
class Printers : public SpoolerTest {
 protected:
  // Fits GetPrinterW to the buffer, size and needed arguments that QuerySized works with, so a
  // caller names just the handle and the level.
  bool Level(HANDLE h, DWORD level, Sized* out) {
    return QuerySized([&](BYTE* b, DWORD n, DWORD* need) { return GetPrinterW(h, level, b, n, need); }, out);
  }
  // Returns null when the query fails. Otherwise the record lies inside s->buffer, so s must stay
  // alive and untouched while the pointer is in use.
  PRINTER_INFO_2W* Info2(HANDLE h, Sized* s) {
    return Level(h, 2, s) ? reinterpret_cast<PRINTER_INFO_2W*>(s->buffer.data()) : nullptr;
  }
  // Level 8 sets the default for all users. The bytes are taken by value because the record holds
  // a bare pointer to them, which must stay valid during the call. A failed assertion leaves this
  // helper but not the test that called it.
  void SetLevel8(HANDLE h, std::vector<BYTE> devmode) {
    PRINTER_INFO_8W info{reinterpret_cast<DEVMODEW*>(devmode.data())};
    ASSERT_TRUE(SetPrinterW(h, 8, reinterpret_cast<BYTE*>(&info), 0)) << GetLastError();
  }
  // Level 9 sets the calling user's own default. The argument is a pointer so that null can stand
  // for no DEVMODE, which removes that default again.
  void SetLevel9(HANDLE h, std::vector<BYTE>* devmode) {
    PRINTER_INFO_9W info{devmode ? reinterpret_cast<DEVMODEW*>(devmode->data()) : nullptr};
    ASSERT_TRUE(SetPrinterW(h, 9, reinterpret_cast<BYTE*>(&info), 0)) << GetLastError();
  }
};

TEST_F(Printers, OpenChecksNameAndHandles) {
  HANDLE h = nullptr;
  std::u16string unknown = u"No Such Printer";
  EXPECT_FALSE(OpenPrinterW(unknown.data(), &h, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME));
  EXPECT_EQ(h, nullptr);

  // Printer names are matched without regard to case.
  std::u16string otherCase = u"TEST printer";
  ASSERT_TRUE(OpenPrinterW(otherCase.data(), &h, nullptr));
  // A printer handle is closed by ClosePrinter, not by CloseHandle.
  EXPECT_FALSE(CloseHandle(h));
  // This close succeeds only if the refused CloseHandle above left the printer handle open.
  EXPECT_TRUE(ClosePrinter(h));
  EXPECT_FALSE(ClosePrinter(h));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  DWORD needed = 0;
  // On an open handle a null buffer would end in ERROR_INSUFFICIENT_BUFFER, so this error shows
  // that the closed handle is noticed before any size is worked out.
  EXPECT_FALSE(GetPrinterW(h, 2, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

// The spooler's queries are kept prepared between calls: whichever machine
// and process asks next must be answered from its own database.
TEST_F(Printers, EachMachineAndEachProcessReadsItsOwnPrinters) {
  // The copy gives OpenPrinterW the writable string its signature asks for. The handle is closed
  // at once, since only the outcome of the lookup matters here.
  auto opens = [](const std::u16string& name) {
    HANDLE h = nullptr;
    std::u16string copy = name;
    if (!OpenPrinterW(copy.data(), &h, nullptr)) return false;
    ClosePrinter(h);
    return true;
  };
  ASSERT_TRUE(opens(kPrinter));
  {
    brnt::testing::TempMachine other;
    // The same name was found a moment ago, so an answer left over from the first machine's
    // database would make this open succeed.
    EXPECT_FALSE(opens(kPrinter));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME));
    // Going back and forth while both machines exist catches a query that stays bound to whichever
    // database it was first prepared on.
    winplat::test::SetMachineRoot(machine_.root().string());
    EXPECT_TRUE(opens(kPrinter));
    winplat::test::SetMachineRoot(other.root().string());
    EXPECT_FALSE(opens(kPrinter));
  }
  // Sets the root by name again after the other machine has left scope, so the next open does not
  // depend on what its destruction left behind.
  winplat::test::SetMachineRoot(machine_.root().string());
  EXPECT_TRUE(opens(kPrinter));
  // The child exits with 0 only if the known printer opens and the unknown one does not. The open
  // after it checks that the parent's own queries still work once a child has used the spooler.
  EXPECT_EQ(brnt::testing::RunInChild([&] { return opens(kPrinter) && !opens(u"No Such Printer") ? 0 : 1; }), 0);
  EXPECT_TRUE(opens(kPrinter));
}

// Gives every level in the table something to point at, then checks that the buffer alone holds
// all of it, with no pointer leading into the spooler's own memory.
TEST_F(Printers, EveryLevelAnswersItsSizeQueryAndPacksIntoTheBuffer) {
  HANDLE h = Open(PRINTER_ALL_ACCESS);
  // The two defaults differ in paper and in the number of extra bytes after the DEVMODEW, 40
  // against 12, so the level 2 check at the end can tell which of them was returned.
  SetLevel8(h, MakeDevmode(DMPAPER_A4, 40));
  auto mine = MakeDevmode(DMPAPER_LETTER, 12);
  SetLevel9(h, &mine);
  // Publishing gives the printer a GUID string, which is what the level 7 record points at.
  PRINTER_INFO_7W publish{nullptr, DSPRINT_PUBLISH};
  ASSERT_TRUE(SetPrinterW(h, 7, reinterpret_cast<BYTE*>(&publish), 0));
  // Pairs a level with the size of its fixed record, without the strings and DEVMODEs packed in
  // after it.
  struct Row {
    DWORD level;
    size_t fixed;
  } rows[] = {{1, sizeof(PRINTER_INFO_1W)},
              {2, sizeof(PRINTER_INFO_2W)},
              {7, sizeof(PRINTER_INFO_7W)},
              {8, sizeof(PRINTER_INFO_8W)},
              {9, sizeof(PRINTER_INFO_9W)}};
  for (const auto& row : rows) {
    SCOPED_TRACE("level " + std::to_string(row.level));
    Sized s;
    ASSERT_TRUE(Level(h, row.level, &s));
    EXPECT_GT(s.needed, row.fixed) << "every level here points at something";
    // Every pointer of the record points into the caller's buffer.
    auto* slots = reinterpret_cast<void* const*>(s.buffer.data());
    // Walks the record as an array of pointer-sized slots and skips those that hold numbers. With
    // 8-byte pointers, PRINTER_INFO_2W takes 136 bytes, or 17 slots: 13 pointers in slots 0 to 12,
    // then eight DWORDs that the loop must not read as addresses.
    for (size_t i = 0; i < row.fixed / sizeof(void*); ++i) {
      if (row.level == 1 && i == 0) continue;  // Flags shares the first slot
      if (row.level == 7 && i == 1) continue;  // dwAction
      if (row.level == 2 && i >= 13) break;    // the numbers after the pointers
      EXPECT_TRUE(InBuffer(s, slots[i])) << "slot " << i;
    }
  }
  Sized s2;
  auto* info = Info2(h, &s2);
  ASSERT_TRUE(info);
  ASSERT_TRUE(info->pDevMode);
  // Level 2 shows the user's own default, the one with 12 extra bytes, and those trailing bytes
  // have to lie in the buffer as well.
  EXPECT_TRUE(InBuffer(s2, info->pDevMode, sizeof(DEVMODEW) + 12));
  EXPECT_EQ(reinterpret_cast<uintptr_t>(info->pDevMode) % 8, 0u) << "DEVMODE is aligned";
}

// The right to use a printer is enough to read its settings.
TEST_F(Printers, Level2And1ReportTheSetup) {
  HANDLE h = Open(PRINTER_ACCESS_USE);
  Sized s;
  auto* info = Info2(h, &s);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->pServerName, nullptr);
  EXPECT_EQ(std::u16string(info->pPrinterName), kPrinter);
  EXPECT_EQ(std::u16string(info->pDriverName), kDriver);
  EXPECT_EQ(std::u16string(info->pPortName), u"USB001");
  EXPECT_EQ(std::u16string(info->pComment), u"by the window");
  EXPECT_EQ(std::u16string(info->pDatatype), u"RAW");
  EXPECT_EQ(info->Attributes, static_cast<DWORD>(PRINTER_ATTRIBUTE_LOCAL));
  // No DEVMODE has been set at this point, globally or for the user, and that shows as null rather
  // than as an empty structure.
  EXPECT_EQ(info->pDevMode, nullptr);

  Sized s1;
  ASSERT_TRUE(Level(h, 1, &s1));
  auto* one = reinterpret_cast<PRINTER_INFO_1W*>(s1.buffer.data());
  EXPECT_EQ(std::u16string(one->pName), kPrinter);
  // The level 1 description joins its parts with commas and keeps the last comma even though
  // nothing follows it.
  EXPECT_EQ(std::u16string(one->pDescription), u"Test Printer,Test Driver,");

  DWORD needed = 0;
  // An unsupported level is refused as such, even when the call only asks for the size.
  EXPECT_FALSE(GetPrinterW(h, 3, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_LEVEL));
}

// Tries one change after another through handles without administer rights, then reads the printer
// back to make sure that no refused call left a trace.
TEST_F(Printers, UseHandleCannotChangeThePrinterOrItsData) {
  HANDLE use = Open(PRINTER_ACCESS_USE);
  HANDLE none = Open(0);  // no rights asked for means use
  auto devmode = MakeDevmode(DMPAPER_A4);
  PRINTER_INFO_8W eight{reinterpret_cast<DEVMODEW*>(devmode.data())};
  PRINTER_INFO_7W seven{nullptr, DSPRINT_PUBLISH};
  Sized before;
  ASSERT_TRUE(Info2(use, &before));
  // This copies the record but not its strings, which still point into before.buffer. That is why
  // before has to live until the rows have run.
  PRINTER_INFO_2W two = *reinterpret_cast<PRINTER_INFO_2W*>(before.buffer.data());
  std::u16string newComment = u"changed";
  two.pComment = newComment.data();
  DWORD value = 1;
  FORM_INFO_1W form{FORM_USER, const_cast<LPWSTR>(u"Mine"), {1000, 1000}, {0, 0, 1000, 1000}};

  // The calls that return BOOL are turned into their last error, or 0 on success, so they can be
  // compared with SetPrinterDataW and SetPrinterDataExW, which return the error code directly.
  struct Row {
    const char* what;
    std::function<DWORD()> call;  // the error the call ends with
  } rows[] = {
      {"SetPrinterW 2", [&] { return SetPrinterW(use, 2, reinterpret_cast<BYTE*>(&two), 0) ? 0 : GetLastError(); }},
      {"SetPrinterW 7", [&] { return SetPrinterW(use, 7, reinterpret_cast<BYTE*>(&seven), 0) ? 0 : GetLastError(); }},
      {"SetPrinterW 8", [&] { return SetPrinterW(none, 8, reinterpret_cast<BYTE*>(&eight), 0) ? 0 : GetLastError(); }},
      {"SetPrinterDataW",
       [&] { return SetPrinterDataW(use, const_cast<LPWSTR>(u"X"), REG_DWORD, reinterpret_cast<BYTE*>(&value), 4); }},
      {"SetPrinterDataExW",
       [&] { return SetPrinterDataExW(use, u"Other", u"X", REG_DWORD, reinterpret_cast<BYTE*>(&value), 4); }},
      {"AddFormW", [&] { return AddFormW(use, 1, reinterpret_cast<BYTE*>(&form)) ? 0 : GetLastError(); }},
      {"DeleteFormW", [&] { return DeleteFormW(use, const_cast<LPWSTR>(u"Mine")) ? 0 : GetLastError(); }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(row.call(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  }
  Sized after;
  auto* info = Info2(use, &after);
  ASSERT_TRUE(info);
  EXPECT_EQ(std::u16string(info->pComment), u"by the window");
  EXPECT_EQ(info->pDevMode, nullptr);
  EXPECT_EQ(info->Attributes & PRINTER_ATTRIBUTE_PUBLISHED, 0u);
  DWORD type = 0, needed = 0;
  // The value is missing altogether, so the refused SetPrinterDataW did not create it first and
  // check the rights afterwards.
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND),
            GetPrinterDataW(use, const_cast<LPWSTR>(u"X"), &type, nullptr, 0, &needed));

  // The user's own default is the user's to set.
  auto mine = MakeDevmode(DMPAPER_LETTER);
  SetLevel9(use, &mine);
}

TEST_F(Printers, AdministerHandleChangesLevel2) {
  HANDLE h = Open(PRINTER_ALL_ACCESS);
  Sized before;
  ASSERT_TRUE(Info2(h, &before));
  // Starting from the record just read keeps the fields this test does not touch at their present
  // values, since a level 2 write hands over the whole record.
  PRINTER_INFO_2W two = *reinterpret_cast<PRINTER_INFO_2W*>(before.buffer.data());
  std::u16string comment = u"upstairs", port = u"IP_10.0.0.7";
  auto devmode = MakeDevmode(DMPAPER_A5, 8);
  two.pComment = comment.data();
  two.pPortName = port.data();
  two.pDevMode = reinterpret_cast<DEVMODEW*>(devmode.data());
  two.Attributes = PRINTER_ATTRIBUTE_NETWORK;
  ASSERT_TRUE(SetPrinterW(h, 2, reinterpret_cast<BYTE*>(&two), 0)) << GetLastError();

  Sized after;
  // Reads through a second handle with fewer rights, so the result comes from what was stored for
  // the printer and not from the handle that wrote it.
  auto* info = Info2(Open(PRINTER_ACCESS_USE), &after);
  ASSERT_TRUE(info);
  EXPECT_EQ(std::u16string(info->pComment), comment);
  EXPECT_EQ(std::u16string(info->pPortName), port);
  EXPECT_EQ(info->Attributes, static_cast<DWORD>(PRINTER_ATTRIBUTE_NETWORK));
  ASSERT_TRUE(info->pDevMode);
  // Comparing devmode.size() bytes covers the 8 extra bytes after the DEVMODEW too.
  EXPECT_EQ(0, std::memcmp(info->pDevMode, devmode.data(), devmode.size()));

  // Each row breaks one field of a record that was otherwise accepted, which ties the error to
  // that field.
  struct Row {
    const char* what;
    std::function<void(PRINTER_INFO_2W&)> spoil;
    DWORD error;
  } rows[] = {
      {"unknown driver", [](PRINTER_INFO_2W& p) { p.pDriverName = const_cast<LPWSTR>(u"Nobody's"); },
       ERROR_UNKNOWN_PRINTER_DRIVER},
      {"name with a comma", [](PRINTER_INFO_2W& p) { p.pPrinterName = const_cast<LPWSTR>(u"a,b"); },
       ERROR_INVALID_PRINTER_NAME},
      {"DEVMODE too small",
       [&](PRINTER_INFO_2W& p) {
         // Shrinks the shared bytes in place, and two.pDevMode points at the same bytes. Rows
         // added after this one would find the small dmSize there.
         reinterpret_cast<DEVMODEW*>(devmode.data())->dmSize = 20;
         p.pDevMode = reinterpret_cast<DEVMODEW*>(devmode.data());
       },
       ERROR_INVALID_PARAMETER},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    PRINTER_INFO_2W bad = two;
    // Clears the DEVMODE so that only the row that puts one back is judged by it.
    bad.pDevMode = nullptr;
    row.spoil(bad);
    EXPECT_FALSE(SetPrinterW(h, 2, reinterpret_cast<BYTE*>(&bad), 0));
    EXPECT_EQ(GetLastError(), row.error);
  }
}

// A rename goes through a level 2 write with another pPrinterName. The printer's data must move
// along with it, and the old name must disappear.
TEST_F(Printers, RenameKeepsDataAndRefusesATakenName) {
  winplat::PrinterSetup other;
  other.name = u"Second";
  other.driver = kDriver;
  ASSERT_EQ(ERROR_SUCCESS, winplat::AddLocalPrinter(other));
  HANDLE h = Open(PRINTER_ALL_ACCESS);
  DWORD v = 42;
  ASSERT_EQ(ERROR_SUCCESS, SetPrinterDataW(h, const_cast<LPWSTR>(u"Kept"), REG_DWORD, reinterpret_cast<BYTE*>(&v), 4));
  Sized s;
  ASSERT_TRUE(Info2(h, &s));
  PRINTER_INFO_2W two = *reinterpret_cast<PRINTER_INFO_2W*>(s.buffer.data());
  // Differs from the second printer's name only in case, which is enough to count as taken.
  two.pPrinterName = const_cast<LPWSTR>(u"SECOND");
  EXPECT_FALSE(SetPrinterW(h, 2, reinterpret_cast<BYTE*>(&two), 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PRINTER_ALREADY_EXISTS));
  two.pPrinterName = const_cast<LPWSTR>(u"Renamed");
  ASSERT_TRUE(SetPrinterW(h, 2, reinterpret_cast<BYTE*>(&two), 0)) << GetLastError();
  // Opening by the new name and finding the value 42 there shows that the data followed the
  // printer.
  HANDLE renamed = Open(PRINTER_ACCESS_USE, u"Renamed");
  DWORD got = 0, needed = 0;
  EXPECT_EQ(ERROR_SUCCESS,
            GetPrinterDataW(renamed, const_cast<LPWSTR>(u"Kept"), nullptr, reinterpret_cast<BYTE*>(&got), 4, &needed));
  EXPECT_EQ(got, 42u);
  // The old name is gone, and the refused rename left the second printer as it was. The comparison
  // also fixes the order of the list.
  EXPECT_EQ(winplat::PrinterNames(), (std::vector<std::u16string>{u"Renamed", u"Second"}));
}

// Level 8 reads the global default, level 9 the user's own, and level 2 the one in effect: the
// user's own if there is one, otherwise the global one.
TEST_F(Printers, GlobalAndPerUserDefaults) {
  HANDLE h = Open(PRINTER_ALL_ACCESS);
  SetLevel8(h, MakeDevmode(DMPAPER_A4));
  // Returns -2 when the query fails and -1 when there is no DEVMODE, neither of which is a paper
  // size. Levels 8 and 9 share one cast because both records consist of a single DEVMODE pointer.
  auto paperOf = [&](DWORD level) -> int {
    Sized s;
    if (!Level(h, level, &s)) return -2;
    DEVMODEW* dm = level == 2 ? reinterpret_cast<PRINTER_INFO_2W*>(s.buffer.data())->pDevMode
                              : reinterpret_cast<PRINTER_INFO_8W*>(s.buffer.data())->pDevMode;
    return dm ? dm->dmPaperSize : -1;
  };
  EXPECT_EQ(paperOf(8), DMPAPER_A4);
  EXPECT_EQ(paperOf(9), -1) << "no per-user default yet";
  EXPECT_EQ(paperOf(2), DMPAPER_A4);

  auto mine = MakeDevmode(DMPAPER_LETTER);
  SetLevel9(h, &mine);
  EXPECT_EQ(paperOf(9), DMPAPER_LETTER);
  EXPECT_EQ(paperOf(2), DMPAPER_LETTER) << "the user sees the own default";
  EXPECT_EQ(paperOf(8), DMPAPER_A4);

  // Another user of the machine still sees the global default.
  int childPaper = brnt::testing::RunInChild([&] {
    winplat::test::SetUserName(u"Someone Else");
    return paperOf(2);
  });
  EXPECT_EQ(childPaper, DMPAPER_A4);

  // With the user's own default removed, level 2 falls back to the global A4.
  SetLevel9(h, nullptr);
  EXPECT_EQ(paperOf(9), -1);
  EXPECT_EQ(paperOf(2), DMPAPER_A4);

  // Unlike level 9, level 8 takes no null: the global default can be replaced this way but not
  // removed.
  PRINTER_INFO_8W none{nullptr};
  EXPECT_FALSE(SetPrinterW(h, 8, reinterpret_cast<BYTE*>(&none), 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// Follows the printer through the publishing actions and checks after them what level 7 reports,
// which GUID it carries and whether the level 2 attribute agrees.
TEST_F(Printers, Level7PublishesAndUnpublishes) {
  HANDLE h = Open(PRINTER_ALL_ACCESS);
  // Returns 0 when the query fails, which is none of the DSPRINT actions. A null GUID is stored as
  // an empty string.
  auto state = [&](std::u16string* guid) {
    Sized s;
    if (!Level(h, 7, &s)) return DWORD{0};
    auto* info = reinterpret_cast<PRINTER_INFO_7W*>(s.buffer.data());
    *guid = info->pszObjectGUID ? info->pszObjectGUID : u"";
    return info->dwAction;
  };
  auto act = [&](DWORD action) {
    // The GUID is left null because the spooler assigns it; the caller supplies only the action.
    PRINTER_INFO_7W info{nullptr, action};
    return SetPrinterW(h, 7, reinterpret_cast<BYTE*>(&info), 0);
  };
  auto attributes = [&] {
    Sized s;
    return Info2(h, &s) ? reinterpret_cast<PRINTER_INFO_2W*>(s.buffer.data())->Attributes : 0;
  };
  std::u16string guid;
  EXPECT_EQ(state(&guid), static_cast<DWORD>(DSPRINT_UNPUBLISH));
  EXPECT_TRUE(guid.empty());
  EXPECT_TRUE(act(DSPRINT_UPDATE)) << "updating an unpublished printer is no error";
  EXPECT_EQ(state(&guid), static_cast<DWORD>(DSPRINT_UNPUBLISH));

  ASSERT_TRUE(act(DSPRINT_PUBLISH));
  std::u16string first;
  EXPECT_EQ(state(&first), static_cast<DWORD>(DSPRINT_PUBLISH));
  // A GUID in text form has 32 hex digits and 4 hyphens, and the two braces make it 38 characters.
  EXPECT_EQ(first.size(), 38u);
  EXPECT_EQ(first.front(), u'{');
  EXPECT_TRUE(attributes() & PRINTER_ATTRIBUTE_PUBLISHED);
  // An update keeps the GUID of the published printer, while the republish below has to give it a
  // new one.
  ASSERT_TRUE(act(DSPRINT_UPDATE));
  EXPECT_EQ(state(&guid), static_cast<DWORD>(DSPRINT_PUBLISH));
  EXPECT_EQ(guid, first);
  ASSERT_TRUE(act(DSPRINT_REPUBLISH));
  state(&guid);
  EXPECT_NE(guid, first);

  ASSERT_TRUE(act(DSPRINT_UNPUBLISH));
  EXPECT_EQ(state(&guid), static_cast<DWORD>(DSPRINT_UNPUBLISH));
  EXPECT_FALSE(attributes() & PRINTER_ATTRIBUTE_PUBLISHED);
  EXPECT_FALSE(act(0x40));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// Bad setups are turned away with an error that names the reason, and none of them may leave a
// printer behind.
TEST_F(Printers, AddLocalPrinterChecksItsInput) {
  struct Row {
    const char* what;
    std::u16string name;
    std::u16string driver;
    DWORD error;
  } rows[] = {
      {"taken name in other case", u"test PRINTER", kDriver, ERROR_PRINTER_ALREADY_EXISTS},
      {"unknown driver", u"New", u"Missing Driver", ERROR_UNKNOWN_PRINTER_DRIVER},
      {"empty name", u"", kDriver, ERROR_INVALID_PRINTER_NAME},
      {"backslash", u"\\\\server\\p", kDriver, ERROR_INVALID_PRINTER_NAME},
      {"too long", std::u16string(MAX_PRINTER_NAME + 1, u'p'), kDriver, ERROR_INVALID_PRINTER_NAME},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    winplat::PrinterSetup setup;
    setup.name = row.name;
    setup.driver = row.driver;
    EXPECT_EQ(winplat::AddLocalPrinter(setup), row.error);
  }
  EXPECT_EQ(winplat::PrinterNames(), std::vector<std::u16string>{kPrinter});
}

}  // namespace

// A process may keep what it last read of a printer and its driver; a
// change made by anyone between two reads must show in the second.
TEST_F(Printers, ReadsSeeEveryChangeMadeSinceTheLastOne) {
  // This one handle stays open across all the rows, so anything kept with it or in this process
  // has the chance to go stale.
  HANDLE h = Open(PRINTER_ALL_ACCESS);
  // Runs the change in a child process and returns true if it succeeded. Whatever this process
  // holds in memory cannot be updated by it, so only a look at the stored state reveals the
  // change.
  auto inChild = [&](const std::function<bool()>& change) {
    return brnt::testing::RunInChild([&] { return change() ? 0 : 1; }) == 0;
  };
  // Each change opens its own handle, as another program would.
  auto setComment = [this](const char16_t* text) {
    HANDLE mine = nullptr;
    // All access is asked for because opening without defaults gives the right to use only, and a
    // level 2 write would then be denied.
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    std::u16string name = kPrinter;
    if (!OpenPrinterW(name.data(), &mine, &defaults)) return false;
    Sized s;
    auto* two = Info2(mine, &s);
    bool ok = two != nullptr;
    if (ok) {
      std::u16string comment = text;
      two->pComment = comment.data();
      // Level 2 may have reported the user's own default here. Dropping it keeps that DEVMODE from
      // being written back along with the comment.
      two->pDevMode = nullptr;
      ok = SetPrinterW(mine, 2, reinterpret_cast<BYTE*>(two), 0);
    }
    ClosePrinter(mine);
    return ok;
  };
  // Installs the package under the same driver name with another config file, so the file name in
  // the driver record shows which installation is being read.
  auto reinstall = [this](const char16_t* configFile) {
    winplat::DriverPackage package;
    package.name = kDriver;
    package.driverFile = u"TESTDRV.dll";
    package.configFile = configFile;
    package.dataFile = u"TEST.DAT";
    package.dependentFiles = {u"TEST.CAP", u"TEST.VER"};
    package.defaultDataType = u"RAW";
    winplat::DriverInstallReport report;
    return winplat::InstallDriverPackage(package, {source_.string()}, &report) == ERROR_SUCCESS;
  };
  // The readers return their value as text, and a failed query gives "?", which matches no
  // expected value in the table.
  auto comment = [&] {
    Sized s;
    auto* two = Info2(h, &s);
    return two && two->pComment ? Narrow(two->pComment) : std::string("?");
  };
  auto jobs = [&] {
    Sized s;
    auto* two = Info2(h, &s);
    return two ? std::to_string(two->cJobs) : std::string("?");
  };
  auto userPaper = [&] {
    Sized s;
    if (!Level(h, 9, &s)) return std::string("?");
    auto* nine = reinterpret_cast<PRINTER_INFO_9W*>(s.buffer.data());
    return nine->pDevMode ? std::to_string(nine->pDevMode->dmPaperSize) : std::string("none");
  };
  auto configFile = [&] {
    Sized s;
    if (!QuerySized([&](BYTE* b, DWORD n, DWORD* need) { return GetPrinterDriverW(h, nullptr, 3, b, n, need); }, &s))
      return std::string("?");
    std::string path = Narrow(reinterpret_cast<DRIVER_INFO_3W*>(s.buffer.data())->pConfigFile);
    // Keeps the part after the last backslash. If there is none, npos + 1 wraps to 0 and the whole
    // path is returned.
    return path.substr(path.find_last_of('\\') + 1);
  };
  auto setUserPaper = [this](short paper) {
    HANDLE mine = nullptr;
    std::u16string name = kPrinter;
    // Null defaults are enough here, because setting the user's own default needs no more than the
    // right to use the printer.
    if (!OpenPrinterW(name.data(), &mine, nullptr)) return false;
    auto devmode = MakeDevmode(paper);
    PRINTER_INFO_9W info{reinterpret_cast<DEVMODEW*>(devmode.data())};
    bool ok = SetPrinterW(mine, 9, reinterpret_cast<BYTE*>(&info), 0);
    ClosePrinter(mine);
    return ok;
  };
  auto addJob = [] {
    winplat::JobSetup job;
    job.printer = kPrinter;
    job.document = u"letter";
    return winplat::CreatePrintJob(job) != 0;
  };
  // The rows build on one another and must run in this order: the second job is counted on top of
  // the first, and the last row expects the comment from the third. "at the door" and "at the
  // dock" both have 11 characters, so a check that compares only sizes would miss that change.
  struct Row {
    const char* change;
    std::function<bool()> apply;
    std::function<std::string()> read;
    std::string expected;
  } rows[] = {
      {"comment set in this process", [&] { return setComment(u"in the hall"); }, comment, "in the hall"},
      {"comment set by another process", [&] { return inChild([&] { return setComment(u"at the door"); }); }, comment,
       "at the door"},
      {"same length, by another process", [&] { return inChild([&] { return setComment(u"at the dock"); }); }, comment,
       "at the dock"},
      {"job added by another process", [&] { return inChild(addJob); }, jobs, "1"},
      {"job added in this process", addJob, jobs, "2"},
      {"user's default set by another process", [&] { return inChild([&] { return setUserPaper(DMPAPER_A5); }); },
       userPaper, std::to_string(DMPAPER_A5)},
      {"driver reinstalled by another process", [&] { return inChild([&] { return reinstall(u"OTHERUI.dll"); }); },
       configFile, "OTHERUI.dll"},
      {"driver reinstalled in this process", [&] { return reinstall(u"THIRDUI.dll"); }, configFile, "THIRDUI.dll"},
      {"nothing", [] { return true; }, comment, "at the dock"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.change);
    // Read first, so that what the process may hold is the old state.
    row.read();
    // Stops at the first change that fails, since later rows rely on the state it should have
    // left.
    ASSERT_TRUE(row.apply());
    EXPECT_EQ(row.read(), row.expected);
    // The first read after a change may have refreshed what the process keeps. The second shows
    // that the new state was kept and not the old one.
    EXPECT_EQ(row.read(), row.expected);
  }
}
