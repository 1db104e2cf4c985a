// The document and device sheets through their two handlers: each reason
// of the protocol, the argument checks, what the set-up adds and keeps, the
// paper numbers on their way to the core and back, and what Apply commits.
#include "sheet_fixture.h"

#include "custom_controls.h"
#include "ui_context_setup.h"

#include <win/errors.h>
#include <win/spooler.h>
#include <winplat/testctl.h>

#include <gtest/gtest.h>

#include <cstring>

namespace sheet_test {
namespace {

TEST_F(SheetTest, ABlockThatIsMissingOrOfAnotherVersionIsRefused) {
  struct Row {
    const char* what;
    bool present;
    WORD version;
    bool device;
  } rows[] = {
      {"document sheet, no block", false, 0, false},
      {"document sheet, version 0x0FF", true, 0x00FF, false},
      {"document sheet, version 0x101", true, 0x0101, false},
      {"document sheet, version 0", true, 0, false},
      {"device sheet, no block", false, 0, true},
      {"device sheet, version 0x200", true, 0x0200, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    HostSheet s;
    // The block is filled by hand because the version is what varies. UserData starts at 0, which
    // lets the check below show that a refused call stored no context.
    s.info = PROPSHEETUI_INFO{
        sizeof(PROPSHEETUI_INFO), row.version, 0, PROPSHEETUI_REASON_INIT, &s, HostSheet::Function, 0, 0, 0};
    // The last error is cleared first, so the code checked below has to come from this call and
    // not from an earlier one.
    SetLastError(0);
    PPROPSHEETUI_INFO info = row.present ? &s.info : nullptr;
    HRESULT hr =
        row.device ? HandleDevicePropertySheets(info, 0, nullptr) : HandleDocumentPropertySheets(info, 0, nullptr);
    EXPECT_EQ(hr, E_FAIL);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(s.info.UserData, 0u) << "nothing was made";
    EXPECT_TRUE(s.pages.empty());
  }
}

// All the reasons run against one context between a single set-up and a single destroy, as a host
// would send them. The handler's return value is S_OK for known and unknown reasons alike; the
// answer itself travels in info.Result.
TEST_F(SheetTest, EveryReasonAnswersAsTheProtocolSays) {
  for (bool device : {false, true}) {
    SCOPED_TRACE(device ? "device sheet" : "document sheet");
    HostSheet s;
    ASSERT_EQ(Init(s, device), S_OK);
    EXPECT_EQ(s.info.Result, 0u);
    ASSERT_NE(s.context(), nullptr);

    PROPSHEETUI_INFO_HEADER header{};
    SETRESULT_INFO result{sizeof(SETRESULT_INFO), 0, nullptr, 7};
    struct Row {
      const char* what;
      WORD reason;
      LPARAM lParam;
      ULONG_PTR expected;
    } rows[] = {
        {"the header", PROPSHEETUI_REASON_GET_INFO_HEADER, reinterpret_cast<LPARAM>(&header), 1},
        {"a result", PROPSHEETUI_REASON_SET_RESULT, reinterpret_cast<LPARAM>(&result), 7},
        {"the header without its block", PROPSHEETUI_REASON_GET_INFO_HEADER, 0, 1},
        {"a result without its block", PROPSHEETUI_REASON_SET_RESULT, 0, 0},
        {"the icon, not handled", PROPSHEETUI_REASON_GET_ICON, 0, 0},
        {"a reason nobody knows", 77, 0, 0},
    };
    for (const Row& row : rows) {
      SCOPED_TRACE(row.what);
      // 12345 is no row's answer, so an expected 0 means that the handler wrote 0 and not that it
      // left the field alone. The header reason answers 1 even without a block, while a result
      // without its block answers 0.
      s.info.Result = 12345;
      EXPECT_EQ(Call(s, device, row.reason, row.lParam), S_OK);
      EXPECT_EQ(s.info.Result, row.expected);
    }
    // The header block is declared outside the loop, so the title filled in by the first row can
    // still be read here, after the other reasons have run.
    ASSERT_NE(header.pTitle, nullptr);
    EXPECT_EQ(std::u16string(header.pTitle), u"OEM UI Page");

    s.info.Result = 12345;
    EXPECT_EQ(Destroy(s, device), S_OK);
    EXPECT_EQ(s.info.Result, 1u);
    EXPECT_EQ(s.info.UserData, 0u);
  }
}

TEST_F(SheetTest, ASetUpThatCannotMakeItsContextFailsAndLeavesNothingBehind) {
  struct Row {
    const char* what;
    void (*arm)();
  } rows[] = {
      {"no driver information", [] { winplat::test::FailCall("GetPrinterDriverW", 1, ERROR_INVALID_HANDLE); }},
      {"no memory for the context", [] { winplat::test::FailAllocation(1); }},
  };
  for (bool device : {false, true}) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(device ? "device sheet, " : "document sheet, ") + row.what);
      HostSheet s;
      // The DEVMODE is built before the fault is armed, so nothing called here can use up the
      // failure that is meant for the set-up.
      s.dm = Defaults(office_);
      row.arm();
      EXPECT_EQ(Init(s, device), E_FAIL);
      EXPECT_EQ(s.info.UserData, 0u);
      EXPECT_TRUE(s.pages.empty());
      EXPECT_EQ(CustomControlUseCount(), 0u);
      winplat::test::ResetFaults();
      // This runs only if the expectation above has already failed and a context was stored after
      // all. The faults are reset before it, so that the destroy works under normal conditions.
      if (s.info.UserData) Destroy(s, device);
    }
  }
}

// Memory may run out at any allocation of the set-up, in the context's own
// steps, the form table, the watermark list or the pages: the sheet either
// comes up whole or fails with nothing left behind.
TEST_F(SheetTest, MemoryRunningOutAnywhereInTheSetUpLeavesAWholeSheetOrNothing) {
  int failures = 0;
  for (bool device : {false, true}) {
    // The loop fails the first allocation, then the second, and so on. A number beyond the last
    // allocation of the set-up never fires, and the sheet simply comes up whole, so the upper
    // limit may be generous but must not be smaller than the number of allocations to cover.
    for (int nth = 1; nth <= 120; ++nth) {
      SCOPED_TRACE(std::string(device ? "device sheet" : "document sheet") + ", allocation " + std::to_string(nth));
      HostSheet s;
      s.dm = Defaults(office_);
      winplat::test::FailAllocation(nth);
      HRESULT hr = Init(s, device);
      // The fault is taken away before anything else runs. A number the set-up didn't reach would
      // otherwise hit a later allocation, outside the part under test.
      winplat::test::ResetFaults();
      if (FAILED(hr)) {
        ++failures;
        EXPECT_EQ(hr, E_FAIL);
        EXPECT_EQ(s.info.UserData, 0u);
        EXPECT_TRUE(s.pages.empty());
        EXPECT_EQ(CustomControlUseCount(), 0u);
        continue;
      }
      // A set-up that reports success must have a context, even if an allocation failed on the
      // way, and destroying it has to bring the control use count back to 0.
      ASSERT_NE(s.context(), nullptr);
      EXPECT_EQ(Destroy(s, device), S_OK);
      EXPECT_EQ(CustomControlUseCount(), 0u);
    }
  }
  // Without this the test would also pass if no allocation ever failed. The count covers both
  // sheets together and has to be at least 3.
  EXPECT_GT(failures, 2) << "the context, the driver information and the watermark nodes can each fail the set-up";
}

TEST_F(SheetTest, AParameterBlockWithoutItsDevmodesOrPrinterIsHandledWithoutThem) {
  struct Row {
    const char* what;
    bool devmodes;
    bool printer;
    HRESULT expected;
  } rows[] = {
      {"no DEVMODEs", false, true, S_OK},
      {"no printer", true, false, E_FAIL},
  };
  for (bool device : {false, true}) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(device ? "device sheet, " : "document sheet, ") + row.what);
      HostSheet s;
      s.dm = Defaults(office_);
      s.printerName = kOffice;
      // The block is built member by member so that single pointers can be null. The printer's
      // name is present in both rows, which shows that a name doesn't replace a missing handle:
      // that row must fail with E_FAIL.
      s.param = OEMUIPSPARAM{sizeof(OEMUIPSPARAM),
                             nullptr,
                             row.printer ? office_ : nullptr,
                             s.printerName.data(),
                             plugin_,
                             s.heap,
                             row.devmodes ? &s.dm.pub : nullptr,
                             row.devmodes ? &s.dm.part : nullptr,
                             nullptr,
                             0,
                             nullptr};
      s.info = PROPSHEETUI_INFO{sizeof(PROPSHEETUI_INFO),
                                PROPSHEETUI_INFO_VERSION,
                                0,
                                PROPSHEETUI_REASON_INIT,
                                &s,
                                HostSheet::Function,
                                reinterpret_cast<LPARAM>(&s.param),
                                0,
                                0};
      EXPECT_EQ(Call(s, device, PROPSHEETUI_REASON_INIT, reinterpret_cast<LPARAM>(&s.param)), row.expected);
      // The row without a printer ends here, since its set-up leaves no context. The row without
      // DEVMODEs goes on and must also get through Apply and destroy with both pointers null.
      if (!s.context()) continue;
      s.context()->sheetFlags |= kSheetApplyRequested;
      EXPECT_EQ(ApplyUiContext(s.context()), 1);
      EXPECT_EQ(Destroy(s, device), S_OK);
    }
  }
}

struct ExpectedPage {
  WORD templateId;
  DWORD flags;
  const char16_t* title;  // null: the template's caption serves
};

// The information page appears only when its library is installed and the model has the keys; each
// of the first three rows but the second lacks one of the two. The device sheet has a single page,
// even with the library there.
TEST_F(SheetTest, TheSetUpAddsThePagesInOrder) {
  struct Row {
    const char* what;
    bool device;
    bool infoLibrary;
    const char16_t* model;
    std::vector<ExpectedPage> pages;
  } rows[] = {
      {"document sheet, the information library missing",
       false,
       false,
       model_test::kSample,
       {{100, 0x28, u"Setup"}, {200, 0x28, u"Job Options"}, {301, 0x28, u"Colour"}}},
      {"document sheet with both keys and the library",
       false,
       true,
       model_test::kSample,
       {{100, 0x28, u"Setup"}, {200, 0x28, u"Job Options"}, {301, 0x28, u"Colour"}, {800, 0x22, nullptr}}},
      {"document sheet of a model without the keys",
       false,
       true,
       model_test::kLite,
       {{100, 0x28, u"Setup"}, {200, 0x28, u"Job Options"}, {301, 0x28, u"Colour"}}},
      {"device sheet", true, true, model_test::kSample, {{400, 0x08, u"Device Settings"}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Nothing in the loop takes the library away again, so the row that needs it missing has to
    // stay first in the table.
    if (row.infoLibrary) InstallInfoLibrary();
    // This compares pointers and not text, which works because the rows name the model constant
    // itself. The other printer is opened for that one model.
    HANDLE printer = row.model == model_test::kLite ? Open(devmode_test::kDesk) : office_;
    HostSheet s;
    ASSERT_EQ(Init(s, row.device, true, 0, nullptr, printer), S_OK);
    UiContext* context = s.context();
    ASSERT_NE(context, nullptr);
    ASSERT_EQ(s.pages.size(), row.pages.size());
    for (size_t i = 0; i < row.pages.size(); ++i) {
      SCOPED_TRACE("page " + std::to_string(i + 1));
      PROPSHEETPAGEW page = s.Page(i);
      EXPECT_EQ(page.dwSize, sizeof(PROPSHEETPAGEW));
      // The template pointer carries a small resource number instead of an address, so it is
      // compared as an integer and must not be read as a string.
      EXPECT_EQ(reinterpret_cast<ULONG_PTR>(page.pszTemplate), row.pages[i].templateId);
      EXPECT_EQ(page.dwFlags, row.pages[i].flags);
      EXPECT_EQ(page.lParam, reinterpret_cast<LPARAM>(context));
      // A page with a title takes its template from the dialog library. A null title marks the
      // information page, which comes from its own library and brings an icon.
      if (row.pages[i].title) {
        EXPECT_EQ(s.Title(i), row.pages[i].title);
        EXPECT_EQ(page.hInstance, context->dialogLibrary);
      } else {
        EXPECT_EQ(page.hInstance, context->infoPageLibrary);
        EXPECT_NE(page.hIcon, nullptr);
      }
    }
    EXPECT_EQ(context->mayEdit, 1u);
    EXPECT_EQ((context->sheetFlags & kSheetIsDevice) != 0, row.device);
    EXPECT_EQ(std::u16string(context->driverName), row.model);
    EXPECT_EQ(context->selectableMedia, context->selectableMediaSlots);
    EXPECT_NE(context->stringLibrary, nullptr);
    EXPECT_NE(context->dialogLibrary, nullptr);
    EXPECT_EQ(context->watermarks.count > 0, !row.device) << "only the document sheet loads the watermarks";
    EXPECT_EQ(context->forms != nullptr, !row.device) << "only the document sheet builds the form table";
    EXPECT_EQ(Destroy(s, row.device), S_OK);
  }
}

TEST_F(SheetTest, MayEditFollowsEachSheetsOwnPermissionBit) {
  struct Row {
    const char* what;
    bool device;
    DWORD flags;
    DWORD mayEdit;
  } rows[] = {
      {"document sheet", false, 0, 1},
      {"document sheet, DM_NOPERMISSION", false, DM_NOPERMISSION, 0},
      {"document sheet, the device sheet's bit", false, DPS_NOPERMISSION, 1},
      {"device sheet", true, 0, 1},
      {"device sheet, DPS_NOPERMISSION", true, DPS_NOPERMISSION, 0},
      {"device sheet, the document sheet's bit", true, DM_NOPERMISSION, 1},
  };
  // The last row of each group of three sets the other sheet's bit and expects editing to stay
  // allowed, so a handler that tested both bits would fail here.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    HostSheet s;
    ASSERT_EQ(Init(s, row.device, true, row.flags), S_OK);
    EXPECT_EQ(s.context()->mayEdit, row.mayEdit);
    Destroy(s, row.device);
  }
}

TEST_F(SheetTest, WithoutASheetFunctionThereAreNoPagesButTheContextIsKeptAndFreed) {
  InstallInfoLibrary();
  // The number of window classes is taken before the set-up, because the check after the destroy
  // is that the sheet leaves as many as it found.
  int classes = winplat::ui::LiveWindowClasses();
  HostSheet s;
  ASSERT_EQ(Init(s, false, false), S_OK);
  EXPECT_TRUE(s.pages.empty());
  UiContext* context = s.context();
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(context->infoPageLibrary, nullptr) << "no page, no library for it";
  // The handles are copied out now because the destroy frees the context that holds them. Freeing
  // them once more later must fail, which proves that the context held the last reference.
  HMODULE strings = context->stringLibrary;
  HMODULE dialogs = context->dialogLibrary;
  ASSERT_NE(strings, nullptr);
  ASSERT_NE(dialogs, nullptr);
  EXPECT_EQ(CustomControlUseCount(), 1u);
  EXPECT_EQ(Destroy(s, false), S_OK);
  EXPECT_EQ(CustomControlUseCount(), 0u);
  EXPECT_EQ(winplat::ui::LiveWindowClasses(), classes);
  for (HMODULE library : {strings, dialogs}) {
    SetLastError(0);
    EXPECT_FALSE(FreeLibrary(library)) << "the library was let go with the context";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  }
}

TEST_F(SheetTest, TheInformationPagesLibraryGoesWithTheContext) {
  InstallInfoLibrary();
  HostSheet s;
  ASSERT_EQ(Init(s, false), S_OK);
  HMODULE info = s.context()->infoPageLibrary;
  ASSERT_NE(info, nullptr);
  // The host's pages go before the context, since the information page refers to the library that
  // the context releases. The list is then emptied so that no dead handle stays in it.
  for (HPROPSHEETPAGE page : s.pages) DestroyPropertySheetPage(page);
  s.pages.clear();
  EXPECT_EQ(Destroy(s, false), S_OK);
  SetLastError(0);
  EXPECT_FALSE(FreeLibrary(info));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

TEST_F(SheetTest, APaperWithAFormRowTravelsAsTheModelsIdAndReachesTheCoreAsItsOwnNumber) {
  // Sizes are in tenths of a millimetre, as A4 with 2100 by 2970 shows. The custom forms get model
  // ids by their place and not by their number: 300 becomes 356 and 302 becomes 357, although 301
  // is not used.
  papers_ = {{u"A4", 9, 2100, 2970}, {u"Photo", 300, 1000, 1500}, {u"Card", 302, 900, 500}};
  struct Row {
    const char* what;
    short devmodePaper;
    short modelPaper;
  } rows[] = {
      {"a custom form", 300, 356},
      {"the second custom form", 302, 357},
      {"a standard paper the model lists", 9, 9},
      {"a number no row has", 555, 555},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    HostSheet t;
    t.dm = Defaults(office_);
    // The paper is set before Init because the number is already translated during the set-up.
    t.dm.pub.dmPaperSize = row.devmodePaper;
    ASSERT_EQ(Init(t, false), S_OK);
    EXPECT_EQ(t.dm.pub.dmPaperSize, row.modelPaper) << "at set-up";
    t.context()->sheetFlags |= kSheetApplyRequested;
    EXPECT_EQ(ApplyUiContext(t.context()), 1);
    // The host notes the paper number at the moment the result arrives. For form 300 the field
    // reads 356 after the set-up, 300 while the result is given and 356 again afterwards; papers 9
    // and 555 keep their number throughout.
    ASSERT_EQ(t.paperAtResult.size(), 1u);
    EXPECT_EQ(t.paperAtResult[0], row.devmodePaper) << "while the core is told";
    EXPECT_EQ(t.dm.pub.dmPaperSize, row.modelPaper) << "after Apply";
    Destroy(t, false);
  }
}

}  // namespace
}  // namespace sheet_test
