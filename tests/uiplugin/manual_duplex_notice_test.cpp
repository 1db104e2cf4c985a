// The manual-duplex notice of the document sheet: shown only for source 1
// when asked for and while the printer's data does not turn it off, its
// do-not-show-again box remembered in the printer data on OK only, and
// hidden when the printer's data cannot be written.
#include "device_page_notice.h"
#include "sheet_fixture.h"

#include <win/spooler.h>
#include <winplat/ui_host.h>

#include <gtest/gtest.h>

#include <string>

namespace sheet_test {
namespace {

class ManualDuplexNotice : public SheetTest {
 protected:
  DWORD StoredValue() {
    DWORD type = 0, value = 0xFFFF, needed = 0;
    if (GetPrinterDataW(office_, const_cast<LPWSTR>(kManualDuplexNoticeValue), &type, reinterpret_cast<LPBYTE>(&value),
                        sizeof value, &needed) != ERROR_SUCCESS)
      return 0xFFFF;
    return value;
  }
  void Store(DWORD value) {
    ASSERT_EQ(SetPrinterDataW(office_, const_cast<LPWSTR>(kManualDuplexNoticeValue), REG_DWORD,
                              reinterpret_cast<LPBYTE>(&value), sizeof value),
              ERROR_SUCCESS);
  }
};

TEST_F(ManualDuplexNotice, ShownOnlyWhenAskedForAndNotTurnedOff) {
  constexpr int kEscape = -1;
  struct Row {
    const char* what;
    DWORD stored;  // 0xFFFF: no value
    WORD source;
    BOOL show;
    std::vector<int> clicks;  // control ids, or kEscape
    INT_PTR answer;
    DWORD after;
  } rows[] = {
      {"another source", 0xFFFF, 2, TRUE, {}, 0, 0xFFFF},
      {"not asked for", 0xFFFF, 1, FALSE, {}, 0, 0xFFFF},
      {"shown, OK without the box", 0xFFFF, 1, TRUE, {1}, IDOK, 0},
      {"the box ticked, then Escape", 0, 1, TRUE, {2311, kEscape}, IDCANCEL, 0},
      {"the box ticked and OK", 0, 1, TRUE, {2311, 1}, IDOK, 1},
      {"turned off", 1, 1, TRUE, {}, 0, 1},
  };
  HostSheet s;
  ASSERT_EQ(Init(s, false), S_OK);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    if (row.stored != 0xFFFF) Store(row.stored);
    for (int id : row.clicks) {
      if (id == kEscape)
        winplat::ui::PressKey(VK_ESCAPE, winplat::ui::kNone);
      else
        winplat::ui::ClickControl(id);
    }
    EXPECT_EQ(ShowManualDuplexNotice(nullptr, s.context(), row.source, row.show), row.answer);
    EXPECT_EQ(winplat::ui::LastStepError(), "");
    winplat::ui::ClearSteps();
    EXPECT_EQ(StoredValue(), row.after);
  }
  EXPECT_EQ(Destroy(s, false), S_OK);
}

}  // namespace
}  // namespace sheet_test
