// The four digits a stored PIN is shown with in the job PIN dialog.
#include "job_pin.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(JobPin, AStoredPinShowsWithFourDigits) {
  struct Row {
    DWORD pin;
    std::u16string shown;
    BOOL valid;
  } rows[] = {{0, u"0000", TRUE},    {7, u"0007", TRUE},    {42, u"0042", TRUE}, {999, u"0999", TRUE},
              {1000, u"1000", TRUE}, {9999, u"9999", TRUE}, {10000, u"", FALSE}, {0xFFFFFFFF, u"", FALSE}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.pin);
    WCHAR text[8] = u"xxxxxxx";
    EXPECT_EQ(FormatJobPin(row.pin, text), row.valid);
    EXPECT_EQ(std::u16string(text), row.shown);
  }
}

}  // namespace
