// The watermark settings of a page read from its ticket: every item or no
// watermark at all.
#include "ticket_fixtures.h"

#include <gtest/gtest.h>
#include <watermark_settings.h>
#include <xd_exception.h>

#include <memory>

namespace {

using ticket_test::Dom;
using ticket_test::Edited;
using ticket_test::Fixture;

// Turns each UTF-16 unit into one char, so the result is faithful for ASCII only. Text beyond
// ASCII has to be compared as a u16string, as the last check of LongTextsAreCut does.
std::string Narrow(const WCHAR* text) {
  std::u16string wide = text;
  return std::string(wide.begin(), wide.end());
}

class WatermarkSettingsTest : public ::testing::Test {
 protected:
  // COM has to be running on the test's thread before Read uses the DOM, and TearDown gives back
  // this one initialization.
  void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))); }
  void TearDown() override { CoUninitialize(); }
  // The reader and the DOM live only for this call and are gone before TearDown ends COM. A
  // missing DOM is reported with EXPECT because a function returning a value can't use ASSERT.
  HRESULT Read(const std::string& ticket, WatermarkSettings* settings) {
    ComPtr<IXMLDOMDocument2> dom = Dom(ticket);
    EXPECT_TRUE(dom.Get());
    PrintTicketReader reader(dom.Get());
    return ReadWatermarkSettings(reader, settings);
  }
};

TEST_F(WatermarkSettingsTest, TheSampleWatermark) {
  WatermarkSettings s{};
  ASSERT_EQ(S_OK, Read(Fixture("watermark.xml"), &s));
  EXPECT_EQ(1, s.enabled);
  // The ticket spells this text with &amp;, &lt; and &gt;. The struct holds it decoded, which is
  // why edits elsewhere replace the escaped spelling but expect the plain one.
  EXPECT_EQ("Confidential & <draft>", Narrow(s.text));
  EXPECT_EQ("DejaVu Sans", Narrow(s.fontName));
  EXPECT_EQ(72, s.fontSize);
  EXPECT_EQ(45, s.angle);
  EXPECT_EQ(0x808080u, s.color);
  EXPECT_EQ(700, s.fontWeight);
  EXPECT_EQ(1, s.italic);
  EXPECT_EQ(0, s.charSet);
  EXPECT_EQ(1, s.trim);
  EXPECT_EQ(3, s.position);
  EXPECT_EQ(1, s.firstPageOnly);
  EXPECT_EQ(10, s.adjustX);
  EXPECT_EQ(-5, s.adjustY);
  EXPECT_EQ(0.5, s.opacity);
  EXPECT_EQ(236, s.marginX);
  EXPECT_EQ(236, s.marginY);
}

TEST_F(WatermarkSettingsTest, IncompleteWatermarksAreOff) {
  const std::string wm = Fixture("watermark.xml");
  struct Row {
    const char* name;
    std::string ticket;
    INT32 enabled;
    std::string text;
  } rows[] = {
      {"no watermark", Fixture("default.xml"), 0, ""},
      {"an empty text", Edited(wm, {{"Confidential &amp; &lt;draft&gt;", ""}}), 0, ""},
      {"no font name: the text is kept, the watermark is off",
       Edited(wm, {{"<psf:ParameterInit name=\"ns0000:PageWatermarkTextFontName\">",
                    "<psf:ParameterInit name=\"ns0000:Other\">"}}),
       0, "Confidential & <draft>"},
      {"no position feature", Edited(wm, {{"ns0000:PageWatermarkPosition", "ns0000:Elsewhere"}}), 0,
       "Confidential & <draft>"},
      {"the watermark's name is not needed", Edited(wm, {{"ns0000:WatermarkName", "ns0000:Unread"}}), 1,
       "Confidential & <draft>"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    WatermarkSettings s{};
    // Starts switched on, so a 0 found afterwards was written by the read and isn't left over from
    // the zeroed struct.
    s.enabled = 1;
    // The result code is left unchecked: the rows are about what the struct holds, whatever the
    // call returns.
    Read(row.ticket, &s);
    EXPECT_EQ(row.enabled, s.enabled);
    EXPECT_EQ(row.text, Narrow(s.text));
  }
}

TEST_F(WatermarkSettingsTest, LongTextsAreCut) {
  // Both strings are longer than what is kept: 80 characters against 63 for the text, 40 against
  // 31 for the font name.
  std::string longText(80, 'w');
  std::string longFont(40, 'f');
  std::string ticket = Edited(Fixture("watermark.xml"), {{"Confidential &amp; &lt;draft&gt;", longText},
                                                         {">DejaVu Sans<", ">" + longFont + "<"}});
  WatermarkSettings s{};
  ASSERT_EQ(S_OK, Read(ticket, &s));
  EXPECT_EQ(longText.substr(0, 63), Narrow(s.text));
  EXPECT_EQ(longFont.substr(0, 31), Narrow(s.fontName));

  // A character outside the basic plane that would be cut in half is left
  // out whole; one that fits is kept.
  struct Row {
    // The number of one-unit characters ahead of U+1F600, which takes two UTF-16 units. After 62
    // it would need units 63 and 64, one past the limit of 63, so only the 62 remain. After 61 it
    // fills units 62 and 63 and stays.
    size_t before;
    std::u16string expected;
  } rows[] = {{62, std::u16string(62, u'w')}, {61, std::u16string(61, u'w') + u"\U0001F600"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.before);
    WatermarkSettings cut{};
    ASSERT_EQ(S_OK, Read(Edited(Fixture("watermark.xml"),
                                {{"Confidential &amp; &lt;draft&gt;", std::string(row.before, 'w') + "&#x1F600;"}}),
                         &cut));
    EXPECT_EQ(row.expected, std::u16string(cut.text));
  }
}

TEST_F(WatermarkSettingsTest, AdjustmentOffOrIncompleteGivesNoShift) {
  const std::string wm = Fixture("watermark.xml");
  struct Row {
    const char* name;
    std::string ticket;
    SHORT x, y;
    INT32 enabled;
  } rows[] = {
      {"on", wm, 10, -5, 1},
      {"off",
       Edited(wm, {{"<psf:Feature name=\"ns0000:PageWatermarkAdjustment\">\n      <psf:Option name=\"ns0000:On\">",
                    "<psf:Feature name=\"ns0000:PageWatermarkAdjustment\">\n      <psf:Option name=\"ns0000:Off\">"}}),
       0, 0, 1},
      {"on without the down shift",
       Edited(wm, {{"<psf:ParameterInit name=\"ns0000:PageWatermarkAdjustmentY\">",
                    "<psf:ParameterInit name=\"ns0000:Other\">"}}),
       0, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    WatermarkSettings s{};
    // 99 is no row's expected shift, so a 0 proves that the read cleared the field. The last row
    // loses only the Y item, yet X must be 0 too and the watermark off, whereas an adjustment set
    // to Off leaves the watermark on.
    s.adjustX = s.adjustY = 99;
    Read(row.ticket, &s);
    EXPECT_EQ(row.x, s.adjustX);
    EXPECT_EQ(row.y, s.adjustY);
    EXPECT_EQ(row.enabled, s.enabled);
  }
}

}  // namespace
