// Document events of the GDI print path: the printer's device contexts and
// their DEVMODE copies as the named mapping holds them between events, the
// job id stamped once into the private part of a copy and the device
// context reset with it; and the events' results whatever fails inside.
#include "document_events.h"
#include "doc_event_table.h"
#include "printer_fixture.h"
#include "private_devmode.h"

#include <win/gdi.h>
#include <win/mapping.h>
#include <win/process.h>
#include <winplat/testctl.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace printer_test {
namespace {

// A full DEVMODE of a printer: the public part naming the device, the
// private part behind it.
struct FullDevmode {
  DEVMODEW pub{};
  PrivateDevmode part{};

  // A stamp of 0 stands for a copy that has no job id yet, which a STARTDOCPOST event may fill in.
  // A test that passes another number, such as 5, gets a DEVMODE that arrives already stamped.
  FullDevmode(const std::u16string& device, DWORD stamp = 0, short orientation = DMORIENT_PORTRAIT) {
    // Copies the characters without a terminator and relies on the zeroed public part to end the
    // name. The device name must therefore stay shorter than the 32 characters of dmDeviceName.
    std::char_traits<char16_t>::copy(pub.dmDeviceName, device.c_str(), device.size());
    pub.dmSpecVersion = DM_SPECVERSION;
    pub.dmDriverVersion = 0x0600;
    // The two sizes are kept apart: dmSize covers the public part alone and dmDriverExtra the
    // private part alone, so their sum is the length of the whole object. One of the pre-event
    // rows changes only dmDriverExtra to get its DEVMODE refused.
    pub.dmSize = sizeof pub;
    pub.dmDriverExtra = sizeof part;
    pub.dmFields = DM_ORIENTATION;
    pub.dmOrientation = orientation;
    part.dwSize = kPrivateDevmodeSize;
    part.dwSignature = kPrivateDevmodeSignature;
    part.dwVersion = kPrivateDevmodeVersion;
    part.dwJobIdStamp = stamp;
  }
  PDEVMODEW get() { return &pub; }
  // Copies the object byte for byte, both parts in one run, which is the flat form SetUp hands to
  // AddPrinter as the printer's DEVMODE.
  std::vector<BYTE> Bytes() const {
    const auto* p = reinterpret_cast<const BYTE*>(this);
    return std::vector<BYTE>(p, p + sizeof *this);
  }
};
// Proves that there is no padding between or behind the two parts. Bytes() and the casts in
// Published() and DcStamp() treat a flat run of bytes as a FullDevmode, and would read the private
// fields at wrong offsets if this did not hold.
static_assert(sizeof(FullDevmode) == sizeof(DEVMODEW) + kPrivateDevmodeSize);

// One entry of the published table: which device context, and the job id
// stamp and orientation of its copy.
struct Seen {
  // An index into dcs_, not a handle, so that expected tables can be written as plain numbers. It
  // is -1 when the entry's handle is not, or no longer, in dcs_.
  int dc;
  DWORD stamp;
  short orientation;
  // Member-wise equality lets the tests compare whole vectors, so the order of the entries is
  // checked along with their contents.
  bool operator==(const Seen&) const = default;
};

// Only feeds failure messages. "(no table)" stands both for a missing mapping and for one with a
// count of 0, because Published() returns an empty vector in either case.
std::string Describe(const std::vector<Seen>& table) {
  std::string text;
  for (const Seen& s : table)
    text += "{dc" + std::to_string(s.dc) + " job " + std::to_string(s.stamp) + " orient " +
            std::to_string(s.orientation) + "} ";
  return text.empty() ? "(no table)" : text;
}

// Sends the events straight to HandleDocumentEvent for one printer, "Office", and reads the result
// back from outside through the named mapping. Creating a device context with NewDc() does not
// list it; a test has to send DOCUMENTEVENT_CREATEDCPOST itself.
class DocumentEventsTest : public PrinterTest {
 protected:
  void SetUp() override {
    PrinterTest::SetUp();
    printer_ = AddPrinter(u"Office", kModelA, u"LPT1:", false, FullDevmode(u"Office").Bytes());
  }
  // Armed faults are cleared first so that they cannot hit the clean-up. Each device context still
  // alive gets its DELETEDC event before it is deleted, and null slots are skipped because the
  // test has already deleted those. The base class goes last, since the events still use printer_.
  void TearDown() override {
    winplat::test::ResetFaults();
    for (HDC dc : dcs_)
      if (dc) Event(DOCUMENTEVENT_DELETEDC, dc), DeleteDC(dc);
    PrinterTest::TearDown();
  }

  // Takes the DEVMODE by value, so the device context is created from a private copy and the
  // caller's object can be used again. The position in dcs_ is the index that Seen::dc reports,
  // which makes the order of the calls matter.
  HDC NewDc(FullDevmode dm) {
    HDC dc = CreateDCW(nullptr, u"Office", nullptr, dm.get());
    EXPECT_NE(dc, nullptr);
    dcs_.push_back(dc);
    return dc;
  }

  // Sends an event with a pointer-sized input and output, as the print
  // core does for the GDI path; returns the event's result.
  INT Event(INT event, HDC dc, PVOID in = nullptr, ULONG inSize = 0, PVOID out = nullptr, ULONG outSize = 0) {
    // None of the expected results is -5, so a handler that returns S_OK without writing the
    // result does not pass unnoticed.
    INT result = -5;
    EXPECT_EQ(HandleDocumentEvent(printer_, dc, event, inSize, in, outSize, out, &result, nullptr), S_OK);
    return result;
  }
  // The event's input is the address of a DEVMODE pointer, not the DEVMODE itself, so the size is
  // that of a pointer. The parameter dm lives until the call returns, which is as long as its
  // address is needed here.
  INT WithDevmode(INT event, HDC dc, PDEVMODEW dm) { return Event(event, dc, &dm, sizeof dm); }
  INT StartDocPost(HDC dc, LONG job) { return Event(DOCUMENTEVENT_STARTDOCPOST, dc, &job, sizeof job); }

  // The table as the mapping holds it, read by the name the printer and
  // this process give it; empty when there is no mapping.
  std::vector<Seen> Published() {
    // The process id follows the printer name with nothing between them: process 4321 gives
    // "ZemDocEvent.Office4321".
    std::u16string name = u"ZemDocEvent.Office";
    for (char c : std::to_string(GetCurrentProcessId())) name += static_cast<char16_t>(c);
    HANDLE mapping = OpenFileMappingW(FILE_MAP_READ, FALSE, name.c_str());
    if (!mapping) return {};
    // A length of 0 maps the whole object, so the table's current size need not be known. The view
    // may be null; the loop condition and the unmapping both check for that, and the result is
    // then an empty table.
    auto* head = static_cast<const DocEventTableHeader*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
    std::vector<Seen> seen;
    const auto* entries = reinterpret_cast<const DocEventEntry*>(head + 1);
    for (DWORD i = 0; head && i < head->count; ++i) {
      // Handles are turned back into indices. A slot set to null after DeleteDC matches nothing,
      // so an entry that outlived its device context shows up as -1 and fails the comparison
      // instead of passing as the old one.
      int index = -1;
      for (size_t d = 0; d < dcs_.size(); ++d)
        if (dcs_[d] == entries[i].dc) index = static_cast<int>(d);
      const auto* copy = reinterpret_cast<const FullDevmode*>(entries[i].devmode);
      seen.push_back({index, copy->part.dwJobIdStamp, copy->pub.dmOrientation});
    }
    if (head) UnmapViewOfFile(head);
    CloseHandle(mapping);
    return seen;
  }

  // The job id stamp of the DEVMODE the device context works with.
  static DWORD DcStamp(HDC dc) {
    // Asks the test platform for the DEVMODE bytes of the device context. Any size other than a
    // FullDevmode gives 0xDEADBEEF, which no test expects as a stamp, rather than a read past the
    // end.
    std::vector<BYTE> bytes = winplat::test::PrinterDcDevmode(dc);
    if (bytes.size() != sizeof(FullDevmode)) return 0xDEADBEEF;
    return reinterpret_cast<const FullDevmode*>(bytes.data())->part.dwJobIdStamp;
  }

  HANDLE printer_ = nullptr;
  // Kept in order of creation. A test that deletes a device context itself must set its slot to
  // null or clear the vector, or TearDown would delete the same handle again.
  std::vector<HDC> dcs_;
};

// The device context argument selects the list: null asks for the GDI events, kXpsPathDc for the
// XPS ones. The answer is all or nothing. With room for one of six events the filter reports 6
// needed and 0 returned, not a shortened list.
TEST_F(DocumentEventsTest, TheFilterAsksForTheSixGdiEventsOrTheTwoXpsOnes) {
  struct Row {
    const char* name;
    HDC dc;
    UINT room;
    std::vector<DWORD> expected;
    UINT needed;
  } rows[] = {
      {"GDI path with room for six", nullptr, 6, {1, 2, 3, 4, 10, 13}, 0},
      {"GDI path with room for one", nullptr, 1, {}, 6},
      {"XPS path with room for two", kXpsPathDc, 2, {7, 12}, 0},
      {"XPS path with room for one", kXpsPathDc, 1, {}, 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Twelve DWORDs: four for the fixed fields of the filter and eight for event numbers, more
    // than any row's list needs. The 0xAA pattern makes a write into the array visible, even
    // behind the room the row claims.
    std::vector<DWORD> storage(4 + 8, 0xAAAAAAAA);
    auto* filter = reinterpret_cast<DOCEVENT_FILTER*>(storage.data());
    filter->cbSize = static_cast<UINT>(storage.size() * sizeof(DWORD));
    filter->cElementsAllocated = row.room;
    filter->cElementsNeeded = 0;
    // Starts at a wrong count so that a returned count of 0 must have been written by the handler.
    filter->cElementsReturned = 99;
    EXPECT_EQ(Event(DOCUMENTEVENT_QUERYFILTER, row.dc, nullptr, 0, filter, filter->cbSize), DOCUMENTEVENT_SUCCESS);
    EXPECT_EQ(filter->cElementsReturned, row.expected.size());
    EXPECT_EQ(filter->cElementsNeeded, row.needed);
    EXPECT_EQ(std::vector<DWORD>(filter->aDocEventCall, filter->aDocEventCall + row.expected.size()), row.expected);
    if (row.expected.empty()) {
      EXPECT_EQ(filter->aDocEventCall[0], 0xAAAAAAAAu) << "nothing written";
    }
  }
}

// Handing back means that the output receives the very pointer that came in, not a copy. A refused
// DEVMODE leaves the output null while the event still reports success.
TEST_F(DocumentEventsTest, ThePreEventsHandBackOnlyThePrintersOwnDevmode) {
  FullDevmode own(u"Office"), other(u"Elsewhere"), moreExtra(u"Office");
  // Four bytes less than the private part, despite the variable's name. The device name is right,
  // so the size alone causes the refusal.
  moreExtra.pub.dmDriverExtra = sizeof(PrivateDevmode) - 4;
  struct Row {
    const char* name;
    PDEVMODEW dm;
    bool handedBack;
  } rows[] = {
      {"the printer's own", own.get(), true},
      {"another device name", other.get(), false},
      {"another driver-extra size", moreExtra.get(), false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The two events take their input differently: CREATEDCPRE a structure that holds the DEVMODE
    // pointer, RESETDCPRE the address of the pointer itself.
    DOCEVENT_CREATEDCPRE create{nullptr, const_cast<PWSTR>(u"Office"), row.dm, FALSE};
    PDEVMODEW out = nullptr;
    EXPECT_EQ(Event(DOCUMENTEVENT_CREATEDCPRE, nullptr, &create, sizeof create, &out, sizeof out),
              DOCUMENTEVENT_SUCCESS);
    EXPECT_EQ(out, row.handedBack ? row.dm : nullptr);
    PDEVMODEW in = row.dm;
    // Cleared so that the first event's answer cannot pass for the second's.
    out = nullptr;
    EXPECT_EQ(Event(DOCUMENTEVENT_RESETDCPRE, nullptr, &in, sizeof in, &out, sizeof out), DOCUMENTEVENT_SUCCESS);
    EXPECT_EQ(out, row.handedBack ? row.dm : nullptr);
  }
  // Events that the GDI filter does not ask for are answered as unsupported, not as failures.
  EXPECT_EQ(Event(DOCUMENTEVENT_STARTPAGE, nullptr), DOCUMENTEVENT_UNSUPPORTED);
  EXPECT_EQ(Event(DOCUMENTEVENT_ENDDOC, nullptr), DOCUMENTEVENT_UNSUPPORTED);
}

// The whole life of three device contexts, step by step, with the table
// the mapping holds after each step.
TEST_F(DocumentEventsTest, TheTableFollowsTheDeviceContextsAndStampsEachCopyOnce) {
  FullDevmode own(u"Office"), other(u"Elsewhere"), landscape(u"Office", 0, DMORIENT_LANDSCAPE), stamped(u"Office", 5);
  // All three are created before the first step, so the indices 0, 1 and 2 are fixed. The first
  // expected table has one entry, which shows that creation alone lists nothing.
  HDC dc0 = NewDc(own), dc1 = NewDc(own), dc2 = NewDc(stamped);
  // Calls are counted from here, so the numbers in the steps do not depend on what ran earlier.
  const int resetsBefore = winplat::test::CallCount("ResetDCW");
  struct Step {
    const char* name;
    std::function<INT()> run;
    // Each entry reads as index, stamp, orientation, with 1 for portrait and 2 for landscape: {1,
    // 79, 2} is dc1 with job 79 in landscape. A repeated CREATEDCPOST keeps the old copy, while
    // RESETDCPOST replaces it and brings the stamp back to 0, which is why dc1 can be stamped
    // afterwards.
    std::vector<Seen> table;
    int resets;  // ResetDCW calls so far
  } steps[] = {
      {"created", [&] { return WithDevmode(DOCUMENTEVENT_CREATEDCPOST, dc0, own.get()); }, {{0, 0, 1}}, 0},
      {"another printer's DEVMODE adds nothing",
       [&] { return WithDevmode(DOCUMENTEVENT_CREATEDCPOST, dc1, other.get()); },
       {{0, 0, 1}},
       0},
      {"the second device context",
       [&] { return WithDevmode(DOCUMENTEVENT_CREATEDCPOST, dc1, own.get()); },
       {{0, 0, 1}, {1, 0, 1}},
       0},
      {"a device context is listed once",
       [&] { return WithDevmode(DOCUMENTEVENT_CREATEDCPOST, dc1, landscape.get()); },
       {{0, 0, 1}, {1, 0, 1}},
       0},
      {"one that came with a job id",
       [&] { return WithDevmode(DOCUMENTEVENT_CREATEDCPOST, dc2, stamped.get()); },
       {{0, 0, 1}, {1, 0, 1}, {2, 5, 1}},
       0},
      {"the document starts: stamped and reset",
       [&] { return StartDocPost(dc0, 77); },
       {{0, 77, 1}, {1, 0, 1}, {2, 5, 1}},
       1},
      {"a second document keeps the first stamp",
       [&] { return StartDocPost(dc0, 78); },
       {{0, 77, 1}, {1, 0, 1}, {2, 5, 1}},
       1},
      {"a copy with a job id already is left alone",
       [&] { return StartDocPost(dc2, 90); },
       {{0, 77, 1}, {1, 0, 1}, {2, 5, 1}},
       1},
      {"a reset brings a fresh copy",
       [&] { return WithDevmode(DOCUMENTEVENT_RESETDCPOST, dc1, landscape.get()); },
       {{0, 77, 1}, {1, 0, 2}, {2, 5, 1}},
       1},
      {"a reset with another printer's DEVMODE changes nothing",
       [&] { return WithDevmode(DOCUMENTEVENT_RESETDCPOST, dc1, other.get()); },
       {{0, 77, 1}, {1, 0, 2}, {2, 5, 1}},
       1},
      {"the reset copy is stamped at its document",
       [&] { return StartDocPost(dc1, 79); },
       {{0, 77, 1}, {1, 79, 2}, {2, 5, 1}},
       2},
      {"deleting one that no longer answers purges the gone one too",
       [&] {
         // dc0 goes away without its own DELETEDC event, so its entry is still listed. The event
         // for dc2 then has to drop both entries and leave only dc1's.
         DeleteDC(dc0);
         dcs_[0] = nullptr;
         return Event(DOCUMENTEVENT_DELETEDC, dc2);
       },
       {{1, 79, 2}},
       2},
      {"the last one deleted: no table", [&] { return Event(DOCUMENTEVENT_DELETEDC, dc1); }, {}, 2},
  };
  // The steps build on each other: each expected table presumes the events of all steps before it,
  // so none can be moved or removed alone.
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    EXPECT_EQ(step.run(), DOCUMENTEVENT_SUCCESS);
    std::vector<Seen> table = Published();
    EXPECT_EQ(table, step.table) << Describe(table);
    EXPECT_EQ(winplat::test::CallCount("ResetDCW") - resetsBefore, step.resets);
  }
  // What the device contexts print with: the stamped copies.
  EXPECT_EQ(DcStamp(dc1), 79u);
  // dc2 was never reset. Its 5 is the stamp it was created with, whereas dc1 got its 79 through
  // ResetDCW.
  EXPECT_EQ(DcStamp(dc2), 5u);
}

// Stamping resets the device context in the middle of a caller's work. What the caller selected
// before the document started must still be in place afterwards.
TEST_F(DocumentEventsTest, TheResetKeepsTheSelectedObjectsAndTheFillMode) {
  FullDevmode own(u"Office");
  HDC dc = NewDc(own);
  ASSERT_EQ(WithDevmode(DOCUMENTEVENT_CREATEDCPOST, dc, own.get()), DOCUMENTEVENT_SUCCESS);
  HPEN pen = CreatePen(PS_SOLID, 3, RGB(1, 2, 3));
  HBRUSH brush = CreateSolidBrush(RGB(4, 5, 6));
  HFONT font = CreateFontW(20, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, u"Sans");
  SelectObject(dc, pen);
  SelectObject(dc, brush);
  SelectObject(dc, font);
  // WINDING is not the default of a new device context, so finding it after the reset shows that
  // it was kept and not merely set to the default.
  SetPolyFillMode(dc, WINDING);
  EXPECT_EQ(StartDocPost(dc, 42), DOCUMENTEVENT_SUCCESS);
  EXPECT_EQ(DcStamp(dc), 42u);
  EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), pen);
  EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), brush);
  EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), font);
  EXPECT_EQ(GetPolyFillMode(dc), WINDING);
  // The device context goes first because the pen, brush and font are still selected into it.
  // Clearing dcs_ then keeps TearDown from using the dead handle.
  Event(DOCUMENTEVENT_DELETEDC, dc);
  DeleteDC(dc);
  dcs_.clear();
  DeleteObject(pen);
  DeleteObject(brush);
  DeleteObject(font);
}

// In the second row each of the eight characters : * ? < > | " / turns into one 0, so "Q:1*2"
// becomes "Q0102" and the length stays the same. The mutex has a prefix of its own because Windows
// keeps mutexes and mappings in one namespace, where they cannot share a name.
TEST_F(DocumentEventsTest, TheObjectNamesComeFromThePrinterAndTheProcess) {
  std::u16string pid;
  for (char c : std::to_string(GetCurrentProcessId())) pid += static_cast<char16_t>(c);
  struct Row {
    const char* name;
    std::u16string printer;
    std::u16string expected;  // between the prefix and the process id
  } rows[] = {
      {"a plain name", u"Office", u"Office"},
      {"the characters a name may not carry become 0", u"Q:1*2?3<4>5|6\"7/8", u"Q0102030405060708"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    HANDLE printer = row.printer == u"Office" ? printer_ : AddPrinter(row.printer, kModelA, u"LPT2:");
    WCHAR mapping[kDocEventNameLength] = {}, mutex[kDocEventNameLength] = {};
    ASSERT_TRUE(GetDocEventObjectNames(printer, mapping, mutex));
    EXPECT_EQ(std::u16string(mapping), u"ZemDocEvent." + row.expected + pid);
    EXPECT_EQ(std::u16string(mutex), u"ZemDocEvent.Mutex." + row.expected + pid);
  }
}

// The mapping starts small; the table outgrows it several times.
TEST_F(DocumentEventsTest, TheTableGrowsPastTheMappingsFirstSizeWithoutLosingEntries) {
  FullDevmode own(u"Office");
  constexpr int kCount = 70;
  std::vector<Seen> expected;
  for (int i = 0; i < kCount; ++i) {
    HDC dc = NewDc(own);
    ASSERT_EQ(WithDevmode(DOCUMENTEVENT_CREATEDCPOST, dc, own.get()), DOCUMENTEVENT_SUCCESS);
    expected.push_back({i, 0, 1});
  }
  EXPECT_EQ(Published(), expected);
  // Stamps the entry added last, after the table has grown, and leaves the other 69 as they were.
  EXPECT_EQ(StartDocPost(dcs_[kCount - 1], 500), DOCUMENTEVENT_SUCCESS);
  expected.back().stamp = 500;
  EXPECT_EQ(Published(), expected);
  // Removes indices 0, 2, 4 and so on up to 68. The 35 odd ones must remain in their old order,
  // with index 69 still carrying stamp 500.
  for (int i = 0; i < kCount; i += 2) {
    Event(DOCUMENTEVENT_DELETEDC, dcs_[i]);
    DeleteDC(dcs_[i]);
    dcs_[i] = nullptr;
  }
  std::vector<Seen> odd;
  for (int i = 1; i < kCount; i += 2) odd.push_back(expected[i]);
  EXPECT_EQ(Published(), odd);
}

// Whatever fails inside an event, the event answers S_OK with its normal
// result and the job goes on; the table is only ever left as it was or
// complete.
TEST_F(DocumentEventsTest, EveryFailureInsideAnEventLeavesTheJobGoingOn) {
  struct Row {
    const char* name;
    // Called again before each event, so every event meets the failure afresh and not only the
    // first one.
    std::function<void()> arm;
  } rows[] = {
      {"no printer information", [] { winplat::test::FailCall("GetPrinterW", 1, ERROR_NOT_ENOUGH_MEMORY); }},
      {"no mutex", [] { winplat::test::FailCallsFrom("CreateMutexW", 1, ERROR_NOT_ENOUGH_MEMORY); }},
      {"no mapping", [] { winplat::test::FailCallsFrom("CreateFileMappingW", 1, ERROR_NOT_ENOUGH_MEMORY); }},
      {"no view", [] { winplat::test::FailCallsFrom("MapViewOfFile", 1, ERROR_NOT_ENOUGH_MEMORY); }},
      {"the mapping cannot be opened",
       [] { winplat::test::FailCallsFrom("OpenFileMappingW", 1, ERROR_ACCESS_DENIED); }},
      {"no memory", [] { winplat::test::FailAllocation(1); }},
      {"the device context cannot be reset",
       [] { winplat::test::FailCallsFrom("ResetDCW", 1, ERROR_INVALID_PARAMETER); }},
  };
  FullDevmode own(u"Office");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    HDC dc = NewDc(own);
    // The table is not looked at after these events, since some rows may leave an entry and others
    // none. Only the result is fixed at this point.
    for (INT event : {DOCUMENTEVENT_CREATEDCPOST, DOCUMENTEVENT_RESETDCPOST}) {
      row.arm();
      EXPECT_EQ(WithDevmode(event, dc, own.get()), DOCUMENTEVENT_SUCCESS);
      winplat::test::ResetFaults();
    }
    row.arm();
    EXPECT_EQ(StartDocPost(dc, 7), DOCUMENTEVENT_SUCCESS);
    row.arm();
    EXPECT_EQ(Event(DOCUMENTEVENT_DELETEDC, dc), DOCUMENTEVENT_SUCCESS);
    winplat::test::ResetFaults();
    // Whatever the failure left behind, the next events clear it.
    Event(DOCUMENTEVENT_DELETEDC, dc);
    // A second DELETEDC without faults must leave no entry, so that no row hands leftovers to the
    // next.
    EXPECT_EQ(Published(), std::vector<Seen>{});
    DeleteDC(dc);
    dcs_.clear();
  }
  // A null printer handle skips every event's work, and answers all the same.
  HDC dc = NewDc(own);
  // Calls the handler directly because Event() always passes printer_.
  INT result = -5;
  PDEVMODEW dm = own.get();
  EXPECT_EQ(HandleDocumentEvent(nullptr, dc, DOCUMENTEVENT_CREATEDCPOST, sizeof dm, &dm, 0, nullptr, &result, nullptr),
            S_OK);
  EXPECT_EQ(result, DOCUMENTEVENT_SUCCESS);
  EXPECT_EQ(Published(), std::vector<Seen>{});
}

}  // namespace
}  // namespace printer_test
