// Watermark entries of the shared INI file: written and read back the
// same, and damaged or hostile values read within every record bound.
#include "watermark_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// A record with negative and positive numbers and all three texts filled. Each copy takes one unit
// more than the text's size, which brings the terminator along; the colour 0x00C0C0C0 is 12632256
// in the decimal form of the file.
WatermarkRecord Sample() {
  WatermarkRecord r{};
  r.fontSize = 72;
  r.angle = -45;
  r.color = 0x00C0C0C0;
  r.xOffset = -12;
  r.yOffset = 300;
  std::u16string id = u"W0001234", face = u"Arial", text = u"CONFIDENTIAL";
  std::memcpy(r.id, id.c_str(), (id.size() + 1) * 2);
  std::memcpy(r.faceName, face.c_str(), (face.size() + 1) * 2);
  std::memcpy(r.text, text.c_str(), (text.size() + 1) * 2);
  r.weight = 700;
  r.italic = 1;
  r.charSet = 1;
  r.position = 3;
  r.trim = 2;
  r.style = 0;
  return r;
}

// The expected strings fix the field order: 16 fields, of which the tenth, twelfth and thirteenth
// are written empty. Style comes last, so 0x1007 ends the built-in entry's value as 4103.
TEST(WatermarkRecord, WrittenValuesReadBackTheSame) {
  WatermarkRecord builtIn = Sample();
  builtIn.style = 0x1007;
  WatermarkRecord empty{};
  // Reading raises a font size of 0 to 1, so a record left at 0 would not come back the same.
  empty.fontSize = 1;
  struct Row {
    const char* what;
    WatermarkRecord record;
    std::u16string value;
  } rows[] = {
      {"an ordinary watermark", Sample(), u"72,-45,12632256,-12,300,700,1,1,Arial,,CONFIDENTIAL,,,3,2,0"},
      {"the built-in watermark", builtIn, u"72,-45,12632256,-12,300,700,1,1,Arial,,CONFIDENTIAL,,,3,2,4103"},
      {"empty texts", empty, u"1,0,0,0,0,0,0,0,,,,,,0,0,0"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::u16string value = FormatWatermarkValue(row.record);
    EXPECT_EQ(value, row.value);
    WatermarkRecord back{};
    // The id is not part of the value; it is the INI key and has to be passed beside it, which is
    // why it gets a check of its own below.
    ParseWatermarkValue(row.record.id, value.c_str(), back);
    EXPECT_TRUE(SameWatermarkSettings(back, row.record));
    EXPECT_EQ(std::u16string(back.id), std::u16string(row.record.id));
    EXPECT_EQ(FormatWatermarkValue(back), value) << "a second round changed the value";
  }
}

// Out-of-range numbers end at a limit instead of failing the read, and the limit isn't always the
// nearer one: size 0 gives 1 but size -5 gives 600. Position and style instead lose their upper
// bits: 70000 - 65536 = 4464 and 69639 - 65536 = 4103. Missing fields read as zero or empty, and
// fields after the sixteenth are ignored.
TEST(WatermarkRecord, HostileValuesAreReadWithinBounds) {
  const std::u16string longText(200, u'T'), longFace(100, u'F'), longKey(90, u'K');
  struct Row {
    const char* what;
    std::u16string key, value;
    WORD fontSize;
    SHORT angle;
    DWORD color;
    LONG x, y;
    std::u16string face, text;
    WORD position, style;
  } rows[] = {
      {"font size 0 gives 1", u"W1", u"0,0,0,0,0", 1, 0, 0, 0, 0, u"", u"", 0, 0},
      {"font size -5 gives 600", u"W1", u"-5,0,0,0,0", 600, 0, 0, 0, 0, u"", u"", 0, 0},
      {"angle 200 gives 180", u"W1", u"10,200", 10, 180, 0, 0, 0, u"", u"", 0, 0},
      {"angle -999 gives -180", u"W1", u"10,-999", 10, -180, 0, 0, 0, u"", u"", 0, 0},
      {"colour -1 gives white", u"W1", u"10,0,-1", 10, 0, 0xFFFFFF, 0, 0, u"", u"", 0, 0},
      {"offsets beyond 1000 are limited", u"W1", u"10,0,0,5000,-5000", 10, 0, 0, 1000, -1000, u"", u"", 0, 0},
      {"a huge number of digits", u"W1", u"10,0,0,99999999999999999999999999999999999999,0", 10, 0, 0, 1000, 0, u"",
       u"", 0, 0},
      {"non-numeric fields read as 0", u"W1", u"big,left,red,x,y", 1, 0, 0, 0, 0, u"", u"", 0, 0},
      {"too many fields are ignored", u"W1", u"10,0,0,0,0,400,0,1,Face,,Text,,,4,1,0,9,9,9,9", 10, 0, 0, 0, 0, u"Face",
       u"Text", 4, 0},
      {"too few fields read as empty", u"W1", u"10,0,0,0,0,400,0,1,Face", 10, 0, 0, 0, 0, u"Face", u"", 0, 0},
      {"an empty value", u"W1", u"", 1, 0, 0, 0, 0, u"", u"", 0, 0},
      {"a face name too long is cut at 31", u"W1", u"10,0,0,0,0,0,0,0," + longFace, 10, 0, 0, 0, 0,
       std::u16string(31, u'F'), u"", 0, 0},
      {"a text too long is cut at 63", u"W1", u"10,0,0,0,0,0,0,0,F,," + longText, 10, 0, 0, 0, 0, u"F",
       std::u16string(63, u'T'), 0, 0},
      {"style bits keep their low 16", u"W1", u"10,0,0,0,0,0,0,0,,,,,,70000,0,69639", 10, 0, 0, 0, 0, u"", u"", 4464,
       4103},
      {"a key too long is cut at 63", longKey, u"10", 10, 0, 0, 0, 0, u"", u"", 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    WatermarkRecord r;
    // The pattern stands in for old memory: a field that the parser skips keeps 0xAB bytes and
    // fails its check, so even an empty value must set the fields compared below.
    std::memset(&r, 0xAB, sizeof r);
    // Set after the fill, with values that are only compared and never used as handles. A record
    // being parsed may already be a list node, so overwriting its links would cut the list.
    r.links = {reinterpret_cast<HGLOBAL>(0x11), reinterpret_cast<HGLOBAL>(0x22)};
    ParseWatermarkValue(row.key.c_str(), row.value.c_str(), r);
    EXPECT_EQ(r.links.next, reinterpret_cast<HGLOBAL>(0x11)) << "the node's links were overwritten";
    EXPECT_EQ(r.links.previous, reinterpret_cast<HGLOBAL>(0x22));
    EXPECT_EQ(r.fontSize, row.fontSize);
    EXPECT_EQ(r.angle, row.angle);
    EXPECT_EQ(r.color, row.color);
    EXPECT_EQ(r.xOffset, row.x);
    EXPECT_EQ(r.yOffset, row.y);
    // Every text field ends inside its array.
    EXPECT_EQ(r.faceName[31], 0);
    EXPECT_EQ(r.text[63], 0);
    EXPECT_EQ(r.id[63], 0);
    EXPECT_EQ(std::u16string(r.faceName), row.face);
    EXPECT_EQ(std::u16string(r.text), row.text);
    // substr leaves a short key whole and cuts the 90-character one to 63, which leaves room for
    // the terminator.
    EXPECT_EQ(std::u16string(r.id), row.key.substr(0, 63));
    EXPECT_EQ(r.position, row.position);
    EXPECT_EQ(r.style, row.style);
  }
}

// Fills both texts to the most their arrays hold. The copies of 64 and 128 bytes are 32 and 64
// units, that is 31 and 63 characters with the terminator that c_str supplies.
TEST(WatermarkRecord, ValuesNeverOutgrowTheirBuffer) {
  WatermarkRecord r = Sample();
  std::u16string face(31, u'F'), text(63, u'T');
  std::memcpy(r.faceName, face.c_str(), 64);
  std::memcpy(r.text, text.c_str(), 128);
  EXPECT_LE(FormatWatermarkValue(r).size(), size_t(kWatermarkValueChars));
}

// The seed is the plain sum of the code units, and the id is W with that sum padded to seven
// digits: "Draft" gives 68 + 114 + 97 + 102 + 116 = 497. Order doesn't count, so different texts
// can share an id, and StoreWatermarkRecord has to move on to a free number when it adds a record.
TEST(WatermarkRecord, IdsFromTheTextsCodeUnits) {
  struct Row {
    const char* what;
    const char16_t* text;
    std::u16string id;
  } rows[] = {{"no text", u"", u"W0000000"},
              {"one letter", u"A", u"W0000065"},
              {"a word", u"Draft", u"W0000497"},
              {"the same sum in another order", u"tfarD", u"W0000497"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(WatermarkId(WatermarkIdSeed(row.text)), row.id);
  }
  EXPECT_EQ(WatermarkId(12345678), u"W12345678") << "more than seven digits are kept";
}

}  // namespace
