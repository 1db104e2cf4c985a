// Printer and information DCs on a spooler printer: the page their DEVMODE
// sets, the escapes, ResetDCW and the document calls of a test print.
#include "gdi_support.h"
#include "spooler_fixture.h"

namespace {

using gdi_test::Dib;
using spooler_test::kPrinter;
using spooler_test::MakeDevmode;

// Runs printer and information DCs through the calls a print needs and checks capabilities, return
// values and last errors. Devmode builds a DEVMODE as bytes, lets a callback alter it, and Printer
// opens a DC from it on the fixture's printer. A document goes StartDocW, StartPage, drawing or
// escapes, EndPage, EndDoc, and the tests also call steps out of that order to see them refused.
// Pass-through records and armed faults are state shared through winplat::test, while live_ holds
// the GDI object count that each test must return to.
class GdiPrinterTest : public spooler_test::SpoolerTest {
 protected:
  // The count is taken after the base has set up and compared before it tears down, so objects the
  // base itself holds do not show as leaks. Clearing the pass-through log lets a test index the
  // records from its own start.
  void SetUp() override {
    SpoolerTest::SetUp();
    live_ = winplat::test::LiveGdiObjects();
    winplat::test::ClearPassThrough();
  }
  void TearDown() override {
    EXPECT_EQ(winplat::test::LiveGdiObjects(), live_) << "GDI objects leaked by this test";
    SpoolerTest::TearDown();
  }
  // The DEVMODEW lives inside the returned bytes, so the vector must outlive any pointer cast from
  // it. An empty change leaves the defaults of MakeDevmode.
  static std::vector<BYTE> Devmode(short paper, std::function<void(DEVMODEW&)> change = {}) {
    std::vector<BYTE> bytes = MakeDevmode(paper, 16);
    if (change) change(*reinterpret_cast<DEVMODEW*>(bytes.data()));
    return bytes;
  }
  static HDC Printer(const std::vector<BYTE>& dm) {
    return CreateDCW(nullptr, kPrinter.c_str(), nullptr, reinterpret_cast<const DEVMODEW*>(dm.data()));
  }
  int live_ = 0;
};

// Expected sizes are the paper in device pixels, rounded to nearest: A4 is 210 by 297 mm, so 210 /
// 25.4 * 600 = 4960.6 gives 4961, and at 300 dpi 2480.3 gives 2480. Letter is 8.5 by 11 inches,
// hence 5100 by 6600.
TEST_F(GdiPrinterTest, TheDevmodeSetsThePage) {
  struct Row {
    const char* name;
    std::vector<BYTE> devmode;
    int dpi, width, height;
  } rows[] = {
      {"A4 at the default 600 dpi", Devmode(DMPAPER_A4), 600, 4961, 7016},
      {"A4 at 300 dpi",
       Devmode(DMPAPER_A4,
               [](DEVMODEW& dm) {
                 // A DEVMODE member counts only when its dmFields bit is set, so each change sets
                 // the flag along with the value.
                 dm.dmFields |= DM_PRINTQUALITY;
                 dm.dmPrintQuality = 300;
               }),
       300, 2480, 3508},
      {"Letter from the spooler's form", Devmode(DMPAPER_LETTER), 600, 5100, 6600},
      {"Letter turned",
       Devmode(DMPAPER_LETTER,
               [](DEVMODEW& dm) {
                 dm.dmFields |= DM_ORIENTATION;
                 dm.dmOrientation = DMORIENT_LANDSCAPE;
               }),
       600, 6600, 5100},
      {"a paper of its own size",
       Devmode(0,
               [](DEVMODEW& dm) {
                 dm.dmFields |= DM_PAPERWIDTH | DM_PAPERLENGTH;
                 // Paper sizes are in tenths of a millimetre: 1000 is 100 mm, and 100 / 25.4 * 600
                 // = 2362.2 gives 2362 pixels.
                 dm.dmPaperWidth = 1000;
                 dm.dmPaperLength = 1500;
               }),
       600, 2362, 3543},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    HDC dc = Printer(row.devmode);
    ASSERT_NE(dc, nullptr) << GetLastError();
    EXPECT_EQ(GetObjectType(dc), static_cast<DWORD>(OBJ_DC));
    EXPECT_EQ(GetDeviceCaps(dc, TECHNOLOGY), DT_RASPRINTER);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), row.dpi);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), row.dpi);
    EXPECT_EQ(GetDeviceCaps(dc, PHYSICALWIDTH), row.width);
    EXPECT_EQ(GetDeviceCaps(dc, PHYSICALHEIGHT), row.height);
    int offset = GetDeviceCaps(dc, PHYSICALOFFSETX);
    EXPECT_GT(offset, 0);
    // The same unprintable margin is expected left and right, so the printable width is the sheet
    // less twice the left offset.
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), row.width - 2 * offset) << "the printable part";
    EXPECT_TRUE(DeleteDC(dc));
  }
}

TEST_F(GdiPrinterTest, APrinterDcAnswersItsEscapes) {
  HDC dc = Printer(Devmode(DMPAPER_A4));
  HDC screen = GetDC(nullptr);
  ASSERT_NE(dc, nullptr);
  // QUERYESCSUPPORT takes the escape's number as its input data, which is why the address of the
  // DWORD is passed. A positive answer means supported, zero means not.
  auto query = [](HDC h, DWORD escape) {
    return ExtEscape(h, QUERYESCSUPPORT, sizeof escape, reinterpret_cast<LPCSTR>(&escape), 0, nullptr);
  };
  struct Row {
    const char* name;
    DWORD escape;
    int printer;
    int display;
  } rows[] = {{"QUERYESCSUPPORT", QUERYESCSUPPORT, 1, 1},
              {"GETTECHNOLOGY", GETTECHNOLOGY, 1, 0},
              {"PASSTHROUGH", PASSTHROUGH, 1, 0},
              {"an escape no one knows", 4242, 0, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(query(dc, row.escape), row.printer);
    EXPECT_EQ(query(screen, row.escape), row.display);
  }
  char technology[32] = {};
  EXPECT_GT(ExtEscape(dc, GETTECHNOLOGY, 0, nullptr, sizeof technology, technology), 0);
  EXPECT_GT(std::strlen(technology), 0u);
  ASSERT_TRUE(DeleteDC(dc));
  // Below 1 accepts both zero and a negative error as a refusal.
  EXPECT_LT(query(dc, GETTECHNOLOGY), 1) << "a deleted DC no longer answers";
  ReleaseDC(nullptr, screen);
}

TEST_F(GdiPrinterTest, ResetDcKeepsTheSelectedObjects) {
  HDC dc = Printer(Devmode(DMPAPER_A4));
  ASSERT_NE(dc, nullptr);
  HPEN pen = CreatePen(PS_SOLID, 3, RGB(1, 2, 3));
  HBRUSH brush = CreateHatchBrush(HS_CROSS, RGB(4, 5, 6));
  HFONT font = CreateFontW(-50, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"DejaVu Sans");
  HGDIOBJ oldPen = SelectObject(dc, pen), oldBrush = SelectObject(dc, brush), oldFont = SelectObject(dc, font);
  SetPolyFillMode(dc, WINDING);
  SetTextColor(dc, RGB(9, 9, 9));
  // Kept from before the reset: once the A4 sheet is turned, its height must equal this old width.
  int portraitWidth = GetDeviceCaps(dc, PHYSICALWIDTH);

  auto landscape = Devmode(DMPAPER_A4, [](DEVMODEW& dm) {
    dm.dmFields |= DM_ORIENTATION;
    dm.dmOrientation = DMORIENT_LANDSCAPE;
  });
  EXPECT_EQ(ResetDCW(dc, reinterpret_cast<const DEVMODEW*>(landscape.data())), dc) << "the same DC comes back";
  EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), pen);
  EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), brush);
  EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), font);
  EXPECT_EQ(GetPolyFillMode(dc), WINDING);
  EXPECT_EQ(GetTextColor(dc), RGB(9, 9, 9));
  EXPECT_EQ(GetDeviceCaps(dc, PHYSICALHEIGHT), portraitWidth) << "the page turned";

  std::vector<BYTE> bad = Devmode(DMPAPER_A4);
  // The two refused resets come after the checks above, so they cannot disturb what those read.
  reinterpret_cast<DEVMODEW*>(bad.data())->dmSize = 0;
  EXPECT_EQ(ResetDCW(dc, reinterpret_cast<const DEVMODEW*>(bad.data())), nullptr);
  Dib memory(2, 2);
  EXPECT_EQ(ResetDCW(memory.dc(), reinterpret_cast<const DEVMODEW*>(landscape.data())), nullptr)
      << "only printer DCs reset";

  // The old objects go back first because GDI does not properly delete a pen or brush that is
  // still selected, and TearDown would then count it as leaked.
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldFont);
  for (HGDIOBJ o : {HGDIOBJ(pen), HGDIOBJ(brush), HGDIOBJ(font)}) DeleteObject(o);
  DeleteDC(dc);
}

// The overlay dialog's test print: a document of one page that carries
// two ESC bytes through to the printer.
TEST_F(GdiPrinterTest, ATestPrintPassesItsBytesThrough) {
  HDC dc = Printer(Devmode(DMPAPER_A4));
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(StartPage(dc), SP_ERROR) << "no page before the document";
  DOCINFOW info{sizeof(DOCINFOW), u"Overlay Test Print", nullptr, nullptr, 0};
  int job = StartDocW(dc, &info);
  ASSERT_GT(job, 0);
  // The first document is still open, so a second start is refused without ending it; the
  // StartPage that follows relies on that.
  EXPECT_EQ(StartDocW(dc, &info), SP_ERROR) << "one document at a time";
  ASSERT_GT(StartPage(dc), 0);
  EXPECT_EQ(ResetDCW(dc, nullptr), nullptr) << "not inside a page";
  // PASSTHROUGH data begins with a 16-bit byte count, low byte first: {2, 0} announces two bytes,
  // and the two 0x1B bytes are the payload.
  const char escape[4] = {2, 0, 0x1B, 0x1B};
  EXPECT_EQ(ExtEscape(dc, PASSTHROUGH, 2, escape, 0, nullptr), 0) << "the count word alone carries nothing";
  // The result counts payload bytes without the count word: 4 bytes in, 2 sent.
  EXPECT_EQ(ExtEscape(dc, PASSTHROUGH, 4, escape, 0, nullptr), 2);
  EXPECT_TRUE(Rectangle(dc, 0, 0, 100, 100)) << "drawing on a printer DC succeeds";
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(EndDoc(dc), 0);
  EXPECT_EQ(EndDoc(dc), SP_ERROR);

  auto records = winplat::test::RecordedPassThrough();
  // Both escapes are expected in the log, the one without payload first, so the ESC bytes are at
  // index 1. The assert guards the indexing below.
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1].printer, kPrinter);
  EXPECT_EQ(records[1].jobId, static_cast<DWORD>(job));
  EXPECT_EQ(records[1].bytes, (std::vector<BYTE>{0x1B, 0x1B}));

  HANDLE printer = Open(PRINTER_ACCESS_USE);
  spooler_test::Sized s;
  // The job is looked up by the id StartDocW returned, which ties that number to the spooler's own
  // job and its document name.
  ASSERT_TRUE(spooler_test::QuerySized(
      [&](BYTE* b, DWORD n, DWORD* need) { return GetJobW(printer, static_cast<DWORD>(job), 1, b, n, need); }, &s));
  EXPECT_EQ(std::u16string(reinterpret_cast<JOB_INFO_1W*>(s.buffer.data())->pDocument), u"Overlay Test Print");
  DeleteDC(dc);
}

// A test can make each step of a print fail as a printer that is gone or
// out of paper would.
TEST_F(GdiPrinterTest, EachDocumentStepCanBeMadeToFail) {
  DOCINFOW info{sizeof(DOCINFOW), u"doc", nullptr, nullptr, 0};
  // The armed fault hits the next call of that name and sets the given last error; the call after
  // it goes through, as the second Printer call shows.
  winplat::test::FailCall("CreateDCW", 1, ERROR_INVALID_PRINTER_NAME);
  EXPECT_EQ(Printer(Devmode(DMPAPER_A4)), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME));
  HDC dc = Printer(Devmode(DMPAPER_A4));
  ASSERT_NE(dc, nullptr) << "only the armed call fails";
  winplat::test::FailCall("StartDocW", 1, ERROR_ACCESS_DENIED);
  EXPECT_EQ(StartDocW(dc, &info), SP_ERROR);
  // This start would give SP_ERROR if the failed one had left a document open.
  ASSERT_GT(StartDocW(dc, &info), 0);
  winplat::test::FailCall("StartPage", 1, ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(StartPage(dc), SP_ERROR);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
  EXPECT_GT(AbortDoc(dc), 0) << "the document is still open after a failed page";
  DeleteDC(dc);
  // Disarms faults, so that none reaches a later test.
  winplat::test::ResetFaults();
}

TEST_F(GdiPrinterTest, InformationDcsMeasureButDoNotPrint) {
  auto dm = Devmode(DMPAPER_A4);
  HDC ic = CreateICW(nullptr, kPrinter.c_str(), nullptr, reinterpret_cast<const DEVMODEW*>(dm.data()));
  ASSERT_NE(ic, nullptr);
  EXPECT_EQ(GetDeviceCaps(ic, PHYSICALWIDTH), 4961);
  DOCINFOW info{sizeof(DOCINFOW), u"doc", nullptr, nullptr, 0};
  // An information DC answers the same measurements as a printer DC, but it starts no document and
  // its PASSTHROUGH returns 0.
  EXPECT_EQ(StartDocW(ic, &info), SP_ERROR);
  const char escape[4] = {2, 0, 0x1B, 0x1B};
  EXPECT_EQ(ExtEscape(ic, PASSTHROUGH, 4, escape, 0, nullptr), 0);
  // The handle stays the same and only its abilities change, so the StartDocW refused above now
  // yields a job.
  EXPECT_EQ(ResetDCW(ic, reinterpret_cast<const DEVMODEW*>(dm.data())), ic) << "ResetDCW makes a printer DC of it";
  int job = StartDocW(ic, &info);
  EXPECT_GT(job, 0);
  AbortDoc(ic);
  DeleteDC(ic);
}

TEST_F(GdiPrinterTest, UnknownPrintersAndBadDevmodesGiveNoDc) {
  // Clears the last error, so the code read below must come from the failed CreateDCW.
  SetLastError(0);
  EXPECT_EQ(CreateDCW(nullptr, u"No Such Printer", nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME));
  EXPECT_EQ(CreateDCW(nullptr, nullptr, nullptr, nullptr), nullptr);
  struct Row {
    const char* name;
    // Runs on an otherwise valid A4 DEVMODE, so the wrong dmSize is the one reason for refusal.
    // The buffer itself keeps its length.
    std::function<void(DEVMODEW&)> spoil;
  } rows[] = {{"size 0", [](DEVMODEW& dm) { dm.dmSize = 0; }},
              {"size past a DEVMODE", [](DEVMODEW& dm) { dm.dmSize = 4000; }}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto dm = Devmode(DMPAPER_A4, row.spoil);
    EXPECT_EQ(Printer(dm), nullptr);
  }
  HDC noDevmode = CreateDCW(nullptr, kPrinter.c_str(), nullptr, nullptr);
  ASSERT_NE(noDevmode, nullptr) << "the printer's own DEVMODE serves";
  EXPECT_EQ(GetDeviceCaps(noDevmode, TECHNOLOGY), DT_RASPRINTER);
  DeleteDC(noDevmode);
  // The DISPLAY driver name gives a screen DC without any printer name, which the raster display
  // technology confirms.
  HDC display = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  ASSERT_NE(display, nullptr);
  EXPECT_EQ(GetDeviceCaps(display, TECHNOLOGY), DT_RASDISPLAY);
  DeleteDC(display);
}

}  // namespace
