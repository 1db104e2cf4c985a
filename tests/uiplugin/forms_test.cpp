// The printer's form table, the model paper for a DMPAPER id and the
// process-wide block of custom papers.
#include "devmode_fixture.h"

#include "model_custom_forms.h"
#include "model_lookup.h"
#include "model_userpaper.h"

#include <win/memory.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace devmode_test {
namespace {

using model_test::kSample;

struct Table {
  FormRecord* records = nullptr;
  DWORD count = 0;
  ~Table() {
    if (records) GlobalFree(records);
  }
};

TEST_F(DevmodeTest, FormTableMatchesPapersByNameAndNumbersTheRest) {
  papers_ = {{u"a4", 9, 2100, 2970},
             {u"Photo", 300, 1000, 1500},
             {u"LETTER", 1, 2159, 2794},
             {u"Banner", 301, 2100, 9000},
             {u"Card", 302, 900, 500}};
  Table t;
  t.records = BuildFormTable(Open(kOffice), Info(kSample), &t.count);
  ASSERT_NE(t.records, nullptr);
  ASSERT_EQ(t.count, 5u);
  struct Row {
    WORD dmPaper;
    WORD modelPaper;
    const char16_t* name;
    WORD width;
  } rows[] = {{9, 9, u"A4", 2100},
              {300, 356, u"Photo", 1000},
              {1, 1, u"Letter", 2159},
              {301, 357, u"Banner", 2100},
              {302, 358, u"Card", 900}};
  for (DWORD i = 0; i < t.count; ++i) {
    SCOPED_TRACE(model_test::N(rows[i].name));
    EXPECT_EQ(t.records[i].wDmPaperId, rows[i].dmPaper);
    EXPECT_EQ(t.records[i].wModelPaperId, rows[i].modelPaper);
    EXPECT_EQ(std::u16string(t.records[i].szName), rows[i].name) << "the model's name when matched";
    EXPECT_EQ(t.records[i].wWidth, rows[i].width);
  }
}

TEST_F(DevmodeTest, FormTableUsesOnlyThePapersAllThreeListsDescribe) {
  idsReported_ = 2;
  Table t;
  t.records = BuildFormTable(Open(kOffice), Info(kSample), &t.count);
  ASSERT_NE(t.records, nullptr);
  EXPECT_EQ(t.count, 2u);
  EXPECT_EQ(GlobalSize(t.records), 2 * sizeof(FormRecord));
}

TEST_F(DevmodeTest, NoFormTableWithoutThePrintersSizes) {
  sizesMissing_ = true;
  DWORD count = 7;
  EXPECT_EQ(BuildFormTable(Open(kOffice), Info(kSample), &count), nullptr);
  EXPECT_EQ(count, 0u);
}

TEST_F(DevmodeTest, PaperBySizeMatchesWithinNineMicrometres) {
  HANDLE office = Open(kOffice);
  const PrinterInfoRecord* info = Info(kSample);
  // Sample's A3 Nobi (266) is 3885 x 5704 dots: 328930 x 482938 um.
  struct Row {
    const char16_t* form;
    LONG width;
    LONG height;
    int expected;
  } rows[] = {
      {u"Nobi exact", 328930, 482938, 266},
      {u"Nobi plus 9", 328939, 482929, 266},
      {u"Nobi plus 10 across", 328940, 482938, DMPAPER_USER},
      {u"Nobi minus 10 down", 328930, 482928, DMPAPER_USER},
  };
  DWORD builtin = 0;
  LPFORM_INFO_1W forms = AllocFormList(office, &builtin);
  ASSERT_NE(forms, nullptr);
  GlobalFree(forms);
  for (size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(model_test::N(rows[i].form));
    FORM_INFO_1W form{FORM_USER,
                      const_cast<LPWSTR>(rows[i].form),
                      {rows[i].width, rows[i].height},
                      {0, 0, rows[i].width, rows[i].height}};
    ASSERT_TRUE(AddFormW(office, 1, reinterpret_cast<LPBYTE>(&form))) << GetLastError();
    EXPECT_EQ(FindPaperBySize(office, info, static_cast<int>(builtin + i + 1)), rows[i].expected);
  }
}

TEST_F(DevmodeTest, PaperBySizeAnswersListedStandardPapersAndRefusesIdsThatNameNoForm) {
  HANDLE office = Open(kOffice);
  const PrinterInfoRecord* info = Info(kSample);
  DWORD count = 0;
  LPFORM_INFO_1W forms = AllocFormList(office, &count);
  ASSERT_NE(forms, nullptr);
  GlobalFree(forms);
  struct Row {
    const char* name;
    int id;
    int expected;
  } rows[] = {
      {"A4, listed", DMPAPER_A4, DMPAPER_A4},
      {"Letter, listed", DMPAPER_LETTER, DMPAPER_LETTER},
      {"9x11, not listed, no model paper of its size", DMPAPER_9X11, DMPAPER_USER},
      {"id 0", 0, -1},
      {"a negative id", -5, -1},
      {"one past the last form", static_cast<int>(count) + 1, -1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(FindPaperBySize(office, info, row.id), row.expected);
  }
}

TEST_F(DevmodeTest, CustomFormsBlockHoldsTheCustomPapersInTableOrder) {
  FormRecord table[4] = {{9, 9, 2100, 2970, u"A4"},
                         {300, 357, 1000, 1500, u"Photo"},
                         {1, 1, 2159, 2794, u"Letter"},
                         {301, 356, 2100, 9000, u"Banner"}};
  ASSERT_TRUE(PublishCustomForms(table, 4));
  HGLOBAL block = GetCustomFormBlock();
  ASSERT_NE(block, nullptr);
  auto* data = static_cast<BYTE*>(GlobalLock(block));
  CustomFormHeader header;
  std::memcpy(&header, data, sizeof header);
  EXPECT_EQ(header.wHighestId, 357);
  ASSERT_EQ(header.wCount, 2);
  CustomFormRecord records[2];
  std::memcpy(records, data + sizeof header, sizeof records);
  GlobalUnlock(block);
  EXPECT_EQ(records[0].wPaperId, 357);
  EXPECT_EQ(std::u16string(records[0].szName), u"Photo");
  EXPECT_EQ(records[0].wHeight, 1500);
  EXPECT_EQ(records[1].wPaperId, 356);
  EXPECT_EQ(records[1].wWidth, 2100);
  for (const CustomFormRecord& r : records) {
    EXPECT_EQ(r.wFlags, 0);
    EXPECT_EQ(r.wKind, 2);
  }
  // The user-paper queries read the same block.
  WORD count = 0;
  EXPECT_EQ(QueryUserPaperList(Info(kSample), 1, &count, sizeof count, 0), 357);
  EXPECT_EQ(count, 2);
}

TEST_F(DevmodeTest, WithoutCustomPapersTheBlockHoldsOnlyItsHeader) {
  FormRecord table[1] = {{9, 9, 2100, 2970, u"A4"}};
  ASSERT_TRUE(PublishCustomForms(table, 1));
  ASSERT_TRUE(PublishCustomForms(table, 1)) << "published again over the first block";
  HGLOBAL block = GetCustomFormBlock();
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(GlobalSize(block), sizeof(CustomFormHeader));
  CustomFormHeader header;
  std::memcpy(&header, GlobalLock(block), sizeof header);
  GlobalUnlock(block);
  EXPECT_EQ(header.wHighestId, 356);
  EXPECT_EQ(header.wCount, 0);
}

TEST_F(DevmodeTest, APrintersCustomPaperIsValidatedAsAUserDefinedPaper) {
  HANDLE office = Open(kOffice);
  papers_ = {{u"A4", 9, 2100, 2970}, {u"Photo", 300, 1000, 1500}};
  Table t;
  t.records = BuildFormTable(office, Info(kSample), &t.count);
  ASSERT_NE(t.records, nullptr);
  ASSERT_TRUE(PublishCustomForms(t.records, t.count));
  FullDevmode dm = Defaults(office);
  dm.pub.dmPaperSize = 356;
  ASSERT_TRUE(Validate(office, &dm));
  EXPECT_EQ(dm.pub.dmPaperSize, 356);
  EXPECT_EQ(dm.pub.dmPaperWidth, 1000);
  EXPECT_EQ(dm.pub.dmPaperLength, 1500);
  EXPECT_EQ(dm.part.wUserDefPaper, 0) << "its flag word is 0: printed as paper 256";
}

}  // namespace
}  // namespace devmode_test

namespace devmode_test {
namespace {

// A sheet that republishes its custom papers while another sheet's thread
// reads them: the reader always sees one whole block, never a freed one.
TEST_F(DevmodeTest, CustomFormsAreReplacedWhileAnotherThreadReadsThem) {
  const PrinterInfoRecord* info = Info(kSample);
  FormRecord two[2] = {{300, 356, 1000, 1500, u"Photo"}, {301, 357, 2100, 9000, u"Banner"}};
  FormRecord none[1] = {{9, 9, 2100, 2970, u"A4"}};
  ASSERT_TRUE(PublishCustomForms(two, 2));
  std::atomic<bool> done{false};
  std::atomic<int> badReads{0};
  std::thread reader([&] {
    while (!done.load()) {
      WORD count = 0xFFFF;
      SHORT first = QueryUserPaperList(info, 1, &count, sizeof count, 0);
      bool whole = (count == 2 && first == 356) || (count == 0 && first == 0);
      if (!whole) ++badReads;
    }
  });
  for (int i = 0; i < 2000; ++i) {
    ASSERT_TRUE(i % 2 ? PublishCustomForms(two, 2) : PublishCustomForms(none, 1));
  }
  done = true;
  reader.join();
  EXPECT_EQ(badReads.load(), 0);
}

}  // namespace
}  // namespace devmode_test
