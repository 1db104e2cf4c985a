// The setup page's paper options dialog on the sample printer through
// printcore properties, each state of the dialog drawn: the DEVMODE its OK
// and the sheet's OK store holds what the script chose and every other
// byte as the run found it; the sheet's Cancel after the dialog's OK
// stores nothing.
#include "sheet_devmode.h"
#include "xps_pages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using brnt::testing::Field;

namespace {

class PaperOptionsSheet : public brnt::testing::OfficeSheetHost {
 protected:
  void SetUp() override {
    OfficeSheetHost::SetUp();
    if (HasFatalFailure()) return;
    brnt::testing::HostResult first = Sheet("first", "ok\n");
    ASSERT_EQ(first.rc, 0) << first.err;
  }
};

TEST_F(PaperOptionsSheet, EachStateOfTheDialogIsStoredAndDrawn) {
  struct Row {
    const char* what;
    std::string script;
    std::vector<Field> fields;
  } rows[] = {
      {"fit to Letter",
       "click 117\nclick 611\npick 613 3\nsnapshot paper-fit\nclick 1\nok\n",
       {PRIV(lFitPaperId, DMPAPER_LETTER), PRIV(dwFitFlags, 0x1), PRIV(wFitPaperWidth, 2159),
        PRIV(wFitPaperLength, 2794)}},
      {"cover page from tray 2",
       "click 117\nclick 621\npick 623 1\nsnapshot paper-cover\nclick 1\nok\n",
       {PRIV(wCoverPrint, 1), PRIV(wCoverSource, 259)}},
      {"feed switches",
       "click 117\nclick 631\nclick 632\nclick 643\nclick 642\nsnapshot paper-feed\nclick 1\nok\n",
       {PRIV(wAutoTray, 0), PRIV(wFeedFlags, 0x4)}},
  };
  brnt::testing::HostResult opened = Sheet("opened", "click 117\nsnapshot paper-opened\nclick 2\ncancel\n");
  ASSERT_EQ(opened.rc, 0) << opened.err << opened.out;
  const std::vector<BYTE> start = Stored();
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    Restore(start);
    brnt::testing::HostResult r = Sheet("row", row.script);
    ASSERT_EQ(r.rc, 0) << r.err << r.out;
    EXPECT_NE(r.out.find("stored as the user's default"), std::string::npos) << r.out;
    ExpectFields(start, Stored(), row.fields);
  }
  // Each state is drawn, and differs from the dialog as it opened.
  const xpspages::Image first = Shot("paper-opened");
  EXPECT_GT(first.width, 200);
  for (const char* name : {"paper-fit", "paper-cover", "paper-feed"}) {
    SCOPED_TRACE(name);
    const xpspages::Image shot = Shot(name);
    EXPECT_EQ(shot.width, first.width);
    EXPECT_FALSE(shot == first) << "the change is drawn";
  }
}

TEST_F(PaperOptionsSheet, TheSheetsCancelAfterTheDialogsOkStoresNothing) {
  const std::vector<BYTE> start = Stored();
  brnt::testing::HostResult r =
      Sheet("cancel", "click 117\nclick 611\npick 613 3\nclick 621\npick 623 1\nclick 632\nclick 1\ncancel\n");
  ASSERT_EQ(r.rc, 0) << r.err << r.out;
  EXPECT_NE(r.out.find("sheet closed: cancel"), std::string::npos) << r.out;
  EXPECT_EQ(Stored(), start);
}

}  // namespace
