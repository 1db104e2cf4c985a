// The setup page made from its template over a sheet of the sample model:
// a paper the installed finisher cannot take is put back to the model's
// default when the page opens, the landscape direction of an envelope-like
// paper goes into its own bits, and a read-only sheet leaves every control
// out of reach.
#include "sheet_fixture.h"

#include "model_cache.h"
#include "model_lookup.h"
#include "private_devmode.h"
#include "property_pages.h"

#include <win/prsht.h>
#include <winplat/ui_host.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace sheet_test {
namespace {

constexpr int kPaperCombo = 112;

class SetupPageTest : public SheetTest {
 protected:
  // Shows the sheet with its setup page in front, runs `onPage` on the
  // page, then cancels the sheet.
  void OnSetupPage(HostSheet& s, const std::function<void(HWND page)>& onPage) {
    winplat::ui::Step([onPage] {
      HWND page = reinterpret_cast<HWND>(SendMessageW(GetActiveWindow(), PSM_GETCURRENTPAGEHWND, 0, 0));
      EXPECT_NE(page, nullptr);
      if (page) onPage(page);
      PostMessageW(GetActiveWindow(), WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
      return true;
    });
    PROPSHEETHEADERW psh{};
    psh.dwSize = sizeof psh;
    psh.pszCaption = u"Office Printing Preferences";
    psh.nPages = static_cast<UINT>(s.pages.size());
    psh.phpage = s.pages.data();
    PropertySheetW(&psh);
    s.pages.clear();  // the sheet destroyed them
    winplat::ui::ClearSteps();
  }
  static bool ComboHolds(HWND page, LRESULT data) {
    HWND combo = GetDlgItem(page, kPaperCombo);
    for (LRESULT i = 0, n = SendMessageW(combo, CB_GETCOUNT, 0, 0); i < n; ++i)
      if (SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0) == data) return true;
    return false;
  }
  PrivateDevmode& Part(HostSheet& s) { return *static_cast<PrivateDevmode*>(s.context()->params->pOEMDM); }
};

TEST_F(SetupPageTest, APaperTheFinisherCannotTakeIsReplacedByTheDefault) {
  struct Row {
    const char* what;
    bool finisher;
  } rows[] = {{"no finisher", false}, {"finisher installed", true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    HostSheet s;
    ASSERT_EQ(Init(s, false), S_OK);
    UiContext* context = s.context();
    // A model paper that no finisher tray takes.
    WORD paper = 0;
    for (int i = 0; i < context->model.paper.count && !paper; ++i)
      if (!(GetPaperSourceTypeMask(&context->model, i) & 0xE0000) && !(GetPaperTypeFlags(&context->model, i) & 1))
        paper = GetPaperIdAt(&context->model, i);
    ASSERT_NE(paper, 0) << "the sample model has such a paper";
    s.dm.pub.dmPaperSize = static_cast<short>(paper);
    s.dm.pub.dmFields |= DM_PAPERWIDTH | DM_PAPERLENGTH;
    if (row.finisher)
      context->model.wFinisherType |= kFinisherInstalled;
    else
      context->model.wFinisherType &= static_cast<WORD>(~kFinisherInstalled);
    OnSetupPage(s, [&](HWND page) {
      EXPECT_EQ(ComboHolds(page, paper), !row.finisher);
      EXPECT_TRUE(ComboHolds(page, DMPAPER_A4));
    });
    EXPECT_EQ(s.dm.pub.dmPaperSize, row.finisher ? DMPAPER_A4 : paper);
    if (row.finisher) {
      EXPECT_EQ(s.dm.pub.dmPaperWidth, 2100);
      EXPECT_EQ(s.dm.pub.dmPaperLength, 2970);
      EXPECT_EQ(s.dm.pub.dmFields & (DM_PAPERWIDTH | DM_PAPERLENGTH), 0u);
    }
    Destroy(s, false);
  }
}

// After OK in the layout options dialog the layout list shows the stored
// layout again; for one page per sheet that is the normal item, not poster.
TEST_F(SetupPageTest, TheLayoutListAfterTheLayoutOptionsDialog) {
  struct Row {
    const char* what;
    DWORD code;
    LRESULT item;
  } rows[] = {{"one page per sheet", 0, 0}, {"4 pages per sheet", 2, 4}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    HostSheet s;
    ASSERT_EQ(Init(s, false), S_OK);
    Part(s).dwLayoutType = 0;
    Part(s).dwPagesPerSheetChoice = row.code;
    LRESULT shown = -1;
    winplat::ui::ClickControl(122);
    winplat::ui::ClickControl(IDOK);
    OnSetupPage(s, [&](HWND page) {
      HWND combo = GetDlgItem(page, 121);
      shown = SendMessageW(combo, CB_GETITEMDATA, SendMessageW(combo, CB_GETCURSEL, 0, 0), 0);
    });
    EXPECT_EQ(shown, row.item);
    EXPECT_EQ(Part(s).dwLayoutType, 0u);
    Destroy(s, false);
  }
}

TEST_F(SetupPageTest, TheLandscapeDirectionOfAnEnvelopeLikePaperHasItsOwnBits) {
  // The sample model has no envelope-like paper: A4 is made one for the
  // second row through its row in the model's record.
  struct Row {
    const char* what;
    bool envelopeLike;
    WORD byKind;
  } rows[] = {{"ordinary paper", false, 0x0010}, {"envelope-like paper", true, 0x0001}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    HostSheet s;
    ASSERT_EQ(Init(s, false), S_OK);
    UiContext* context = s.context();
    ModelRecord* record = FindModelRecord(context->driverName);
    ASSERT_NE(record, nullptr);
    const int index = FindPaperIndex(&context->model, DMPAPER_A4);
    ASSERT_GE(index, 0);
    WORD& flags = record->wPaperTypeFlags[context->model.paper.index[index]];
    const WORD kept = flags;
    if (row.envelopeLike) flags |= 0x2;
    s.dm.pub.dmPaperSize = DMPAPER_A4;
    Part(s).wLandscapeDirection = 1;
    Part(s).wLandscapeDirectionByKind = 0x0011;
    OnSetupPage(s, [&](HWND page) { SendMessageW(page, WM_COMMAND, MAKEWPARAM(233, BN_CLICKED), 0); });
    flags = kept;
    EXPECT_EQ(Part(s).wLandscapeDirection, 0u);
    EXPECT_EQ(Part(s).wLandscapeDirectionByKind, row.byKind);
    Destroy(s, false);
  }
}

TEST_F(SetupPageTest, AReadOnlySheetShowsEveryControlDisabled) {
  struct Row {
    const char* what;
    DWORD flags;
    bool enabled;
  } rows[] = {{"may edit", 0, true}, {"read-only", DM_NOPERMISSION, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    HostSheet s;
    ASSERT_EQ(Init(s, false, true, row.flags), S_OK);
    OnSetupPage(s, [&](HWND page) {
      for (int id : {112, 114, 116, 117, 121, 122, 131, 141, 142, 150, 20, 231, 232, 233, 234, 442}) {
        SCOPED_TRACE("control " + std::to_string(id));
        EXPECT_EQ(IsWindowEnabled(GetDlgItem(page, id)) != FALSE, row.enabled);
      }
      if (!row.enabled) {
        // A click that reaches the page anyway changes nothing.
        const short before = s.dm.pub.dmOrientation;
        SendMessageW(page, WM_COMMAND, MAKEWPARAM(232, BN_CLICKED), 0);
        EXPECT_EQ(s.dm.pub.dmOrientation, before);
      }
    });
    Destroy(s, false);
  }
}

}  // namespace
}  // namespace sheet_test
