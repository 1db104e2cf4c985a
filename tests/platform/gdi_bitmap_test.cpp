// Bitmaps: DIB section layouts at every depth, the DIB transfer calls,
// bitmap resources, palettes, and headers that lie.
#include "gdi_support.h"

#include <win/module.h>
#include <win/resource.h>

using gdi_test::Dib;
using gdi_test::GdiTest;

namespace {

class GdiBitmapTest : public GdiTest {};

// Returns the header and colour table as raw bytes, because BITMAPINFO itself declares room for a
// single colour. A negative h describes a top-down picture. The colours are copied without a
// length check, so a caller must pass no more than 256.
std::vector<BYTE> Info(int w, int h, int bits, std::vector<RGBQUAD> colors = {}, DWORD compression = BI_RGB) {
  // The vector starts zeroed, so fields left unset, biSizeImage among them, read as 0. Room for
  // 256 entries lets a call read or write a full table even when the header lists fewer.
  std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD) + 12);
  auto* bmi = reinterpret_cast<BITMAPINFO*>(info.data());
  bmi->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi->bmiHeader.biWidth = w;
  bmi->bmiHeader.biHeight = h;
  bmi->bmiHeader.biPlanes = 1;
  bmi->bmiHeader.biBitCount = static_cast<WORD>(bits);
  bmi->bmiHeader.biCompression = compression;
  bmi->bmiHeader.biClrUsed = static_cast<DWORD>(colors.size());
  if (!colors.empty()) std::memcpy(bmi->bmiColors, colors.data(), colors.size() * sizeof(RGBQUAD));
  return info;
}

const BITMAPINFO* Bmi(const std::vector<BYTE>& info) { return reinterpret_cast<const BITMAPINFO*>(info.data()); }

// Where each depth keeps the pixel (x, y) of a bottom-up DIB section and
// what value it holds for a colour.
TEST_F(GdiBitmapTest, DibSectionsKeepPixelsInWindowsLayout) {
  const std::vector<RGBQUAD> four = {{0, 0, 0, 0}, {0, 0, 255, 0}, {0, 255, 0, 0}, {255, 0, 0, 0}};
  struct Row {
    const char* name;
    int bits;
    std::vector<RGBQUAD> colors;
    int x, y;
    COLORREF color;
    // Row y is stored as row 2 - y, so the offset is (2 - y) * stride plus the byte within the
    // row. At 24 bits pixel (2, 0) gives 2 * 24 + 2 * 3 = 54, its blue byte.
    size_t byte;    // offset of the byte that holds the pixel
    // At 16 bits full red is 31 << 10 = 0x7C00; with the low byte first, 0x7C lands in the second
    // byte of the pixel, at x * 2 + 1 = 3.
    BYTE expected;  // that byte's value, the rest of the row being zero
  } rows[] = {
      // 7 x 3 pixels; rows are padded to four bytes and stored bottom row first.
      {"1 bit: most significant bit first", 1, {}, 1, 0, RGB(255, 255, 255), 2 * 4 + 0, 0x40},
      {"4 bits: high nibble first", 4, four, 2, 2, RGB(255, 0, 0), 0 * 4 + 1, 0x10},
      {"4 bits: odd pixel in the low nibble", 4, four, 3, 2, RGB(0, 255, 0), 0 * 4 + 1, 0x02},
      {"8 bits: index per byte", 8, four, 5, 1, RGB(0, 0, 255), 1 * 8 + 5, 3},
      {"16 bits: 5-5-5, low byte first", 16, {}, 1, 0, RGB(255, 0, 0), 2 * 16 + 3, 0x7C},
      {"24 bits: blue, green, red", 24, {}, 2, 0, RGB(0x11, 0x22, 0x33), 2 * 24 + 6, 0x33},
      {"32 bits: blue, green, red, unused", 32, {}, 6, 2, RGB(0x11, 0x22, 0x33), 0 * 28 + 24, 0x33},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Dib dib(7, 3, row.bits, RGB(0, 0, 0), row.colors);
    // Rounds the row's bits up to whole 32-bit words: at 24 bits, 7 * 24 = 168, (168 + 31) / 32 =
    // 6 words, 24 bytes.
    size_t stride = ((7 * row.bits + 31) / 32) * 4;
    std::vector<BYTE> zero(stride * 3, 0);
    ASSERT_EQ(std::memcmp(dib.bits(), zero.data(), zero.size()), 0) << "black is all zero bits";
    SetPixel(dib.dc(), row.x, row.y, row.color);
    EXPECT_EQ(dib.bits()[row.byte], row.expected);
    EXPECT_EQ(dib.At(row.x, row.y), row.color);
    // Blackening the same pixel again must clear whatever the first SetPixel set. A stray bit
    // anywhere else, padding included, would survive and fail the comparison.
    SetPixel(dib.dc(), row.x, row.y, RGB(0, 0, 0));
    EXPECT_EQ(std::memcmp(dib.bits(), zero.data(), zero.size()), 0) << "no other pixel changed";
  }
}

TEST_F(GdiBitmapTest, ColoursMapToTheNearestTableEntry) {
  // Measured by squared distance, (140, 140, 140) is 39675 from white, 42800 from red and 58800
  // from black. (100, 100, 100) is 30000 from black, red and green alike, so by that measure the
  // expected black means that a tie goes to the lowest index.
  const std::vector<RGBQUAD> table = {{0, 0, 0, 0}, {255, 255, 255, 0}, {0, 0, 200, 0}, {0, 200, 0, 0}};
  Dib dib(2, 1, 8, RGB(0, 0, 0), table);
  struct Row {
    COLORREF asked;
    COLORREF got;
  } rows[] = {{RGB(250, 10, 10), RGB(200, 0, 0)},
              {RGB(20, 180, 30), RGB(0, 200, 0)},
              {RGB(140, 140, 140), RGB(255, 255, 255)},
              {RGB(100, 100, 100), RGB(0, 0, 0)}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.asked);
    EXPECT_EQ(SetPixel(dib.dc(), 0, 0, row.asked), row.got) << "SetPixel answers the colour it set";
    EXPECT_EQ(dib.At(0, 0), row.got);
  }
}

TEST_F(GdiBitmapTest, GetDIBitsAndSetDIBitsConvertBetweenDepths) {
  Dib dib(3, 2, 24);
  SetPixel(dib.dc(), 0, 0, RGB(255, 0, 0));
  SetPixel(dib.dc(), 2, 1, RGB(0, 0, 255));
  // Asked for the format only.
  auto query = Info(0, 0, 0);
  // A bit count of 0 with no buffer asks GetDIBits to fill in the header instead of copying rows;
  // biSize must already be set, which Info does.
  auto* q = reinterpret_cast<BITMAPINFO*>(query.data());
  EXPECT_NE(GetDIBits(dib.dc(), dib.bitmap(), 0, 2, nullptr, q, DIB_RGB_COLORS), 0);
  EXPECT_EQ(q->bmiHeader.biWidth, 3);
  EXPECT_EQ(q->bmiHeader.biHeight, 2);
  EXPECT_EQ(q->bmiHeader.biBitCount, 24);
  // Read as a top-down 32-bit DIB: the top row first, blue-green-red-x.
  auto info = Info(3, -2, 32);
  // The filler makes an unwritten pixel visible, and its top byte shows that the unused byte is
  // written as 0. Three 32-bit pixels need no padding, so pixels[5] is row 1, column 2.
  std::vector<DWORD> pixels(6, 0xDEADBEEF);
  ASSERT_EQ(GetDIBits(dib.dc(), dib.bitmap(), 0, 2, pixels.data(), reinterpret_cast<BITMAPINFO*>(info.data()),
                      DIB_RGB_COLORS),
            2);
  EXPECT_EQ(pixels[0], 0x00FF0000u) << "red at the top left";
  EXPECT_EQ(pixels[1], 0x00FFFFFFu);
  EXPECT_EQ(pixels[5], 0x000000FFu) << "blue at the bottom right";
  // Write a bottom-up 1-bit DIB into it: its first row is the picture's bottom.
  auto mono = Info(3, 2, 1, {{0, 0, 0, 0}, {0, 255, 0, 0}});
  const BYTE rows[8] = {0xA0, 0, 0, 0, 0x40, 0, 0, 0};  // bottom: 1 0 1; top: 0 1 0
  ASSERT_EQ(SetDIBits(dib.dc(), dib.bitmap(), 0, 2, rows, Bmi(mono), DIB_RGB_COLORS), 2);
  EXPECT_EQ(dib.Map({{RGB(0, 0, 0), '.'}, {RGB(0, 255, 0), 'g'}}), gdi_test::Rows({".g.", "g.g"}));
}

TEST_F(GdiBitmapTest, DibsReachTheDeviceUprightAndStretched) {
  // A bottom-up 2 x 2 DIB: its first row in memory is the bottom one.
  auto info = Info(2, 2, 24);
  // Two 24-bit pixels take 6 bytes and the row is padded to 8, so the last two zeros of a row are
  // not a colour.
  const BYTE bits[16] = {0,   0, 255, 0,   255, 0,   0, 0,   // bottom: red, green
                         255, 0, 0,   255, 255, 255, 0, 0};  // top: blue, white
  std::map<COLORREF, char> legend{{RGB(255, 0, 0), 'r'},
                                  {RGB(0, 255, 0), 'g'},
                                  {RGB(0, 0, 255), 'b'},
                                  {RGB(255, 255, 255), 'w'},
                                  {RGB(0, 0, 0), '.'}};
  {
    Dib dib(4, 3, 24, RGB(0, 0, 0));
    EXPECT_EQ(SetDIBitsToDevice(dib.dc(), 1, 1, 2, 2, 0, 0, 0, 2, bits, Bmi(info), DIB_RGB_COLORS), 2);
    EXPECT_EQ(dib.Map(legend), gdi_test::Rows({"....", ".bw.", ".rg."}));
  }
  {
    Dib dib(4, 4, 24, RGB(0, 0, 0));
    SetStretchBltMode(dib.dc(), COLORONCOLOR);
    // The answer is the 2 source lines read, not the 4 lines drawn. Doubling under COLORONCOLOR
    // repeats pixels unmixed, which is why the map can match exact colours.
    EXPECT_EQ(StretchDIBits(dib.dc(), 0, 0, 4, 4, 0, 0, 2, 2, bits, Bmi(info), DIB_RGB_COLORS, SRCCOPY), 2);
    EXPECT_EQ(dib.Map(legend), gdi_test::Rows({"bbww", "bbww", "rrgg", "rrgg"}));
  }
}

TEST_F(GdiBitmapTest, HeadersThatLieAreRefused) {
  struct Row {
    const char* name;
    // Changes a header that is valid beforehand, 2 x 2 at 24 bits, so that a refusal can be traced
    // to the spoiled field.
    std::function<void(BITMAPINFOHEADER&)> spoil;
  } rows[] = {
      {"header size too small", [](BITMAPINFOHEADER& h) { h.biSize = 12; }},
      {"two planes", [](BITMAPINFOHEADER& h) { h.biPlanes = 2; }},
      {"seven bits", [](BITMAPINFOHEADER& h) { h.biBitCount = 7; }},
      {"zero width", [](BITMAPINFOHEADER& h) { h.biWidth = 0; }},
      {"negative width", [](BITMAPINFOHEADER& h) { h.biWidth = -4; }},
      {"zero height", [](BITMAPINFOHEADER& h) { h.biHeight = 0; }},
      {"more colours than the depth has",
       [](BITMAPINFOHEADER& h) {
         h.biBitCount = 4;
         h.biClrUsed = 17;
       }},
      {"huge",
       [](BITMAPINFOHEADER& h) {
         // At 24 bits a single row would hold 24 * 2^30 bits, which no longer fits in 32 bits; a
         // size computed that way could wrap to something small.
         h.biWidth = 1 << 30;
         h.biHeight = 1 << 30;
       }},
      {"wider than the cap", [](BITMAPINFOHEADER& h) { h.biWidth = 20000; }},
      {"run-length coded",
       [](BITMAPINFOHEADER& h) {
         // BI_RLE8 goes with 8 bits, so the depth is changed too; otherwise the mismatch alone
         // could explain the refusal.
         h.biBitCount = 8;
         h.biCompression = BI_RLE8;
       }},
      {"bit fields on 24 bits", [](BITMAPINFOHEADER& h) { h.biCompression = BI_BITFIELDS; }},
  };
  Dib target(2, 2);
  // Enough for the unspoiled 2 x 2 picture, which needs 16 bytes, but not for the sizes some
  // spoiled headers claim, so the calls must refuse before they read a row.
  BYTE bits[64] = {};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto info = Info(2, 2, 24);
    row.spoil(reinterpret_cast<BITMAPINFO*>(info.data())->bmiHeader);
    // A non-null start value, so that the null found afterwards must have been written by the
    // failing call.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(CreateDIBSection(nullptr, Bmi(info), DIB_RGB_COLORS, &out, nullptr, 0), nullptr);
    EXPECT_EQ(out, nullptr) << "the bits pointer is cleared on failure";
    EXPECT_EQ(SetDIBits(target.dc(), target.bitmap(), 0, 2, bits, Bmi(info), DIB_RGB_COLORS), 0);
    EXPECT_EQ(StretchDIBits(target.dc(), 0, 0, 2, 2, 0, 0, 2, 2, bits, Bmi(info), DIB_RGB_COLORS, SRCCOPY), 0);
    EXPECT_EQ(SetDIBitsToDevice(target.dc(), 0, 0, 2, 2, 0, 0, 0, 2, bits, Bmi(info), DIB_RGB_COLORS), 0);
  }
  auto bad = Info(2, 2, 32, {}, BI_BITFIELDS);
  // With BI_BITFIELDS three masks for red, green and blue stand where the colour table would.
  // These put red in the low byte, the reverse of the usual 0xFF0000, 0xFF00, 0xFF.
  const DWORD masks[3] = {0xFF, 0xFF00, 0xFF0000};
  std::memcpy(bad.data() + sizeof(BITMAPINFOHEADER), masks, sizeof masks);
  EXPECT_EQ(CreateDIBSection(nullptr, Bmi(bad), DIB_RGB_COLORS, nullptr, nullptr, 0), nullptr)
      << "only the standard masks";
}

TEST_F(GdiBitmapTest, NegativeAndHugeSizesGiveNoBitmap) {
  HDC screen = GetDC(nullptr);
  struct Row {
    const char* name;
    std::function<HBITMAP()> make;
    // Two kinds of failure are told apart: arguments that make no sense, and sensible ones too
    // large to allocate, such as 100000 * 100000 pixels of 4 bytes, 40 GB.
    DWORD error;
  } rows[] = {
      {"negative width", [] { return CreateBitmap(-1, 4, 1, 1, nullptr); }, ERROR_INVALID_PARAMETER},
      {"huge", [] { return CreateBitmap(100000, 100000, 1, 32, nullptr); }, ERROR_NOT_ENOUGH_MEMORY},
      {"33 bits", [] { return CreateBitmap(4, 4, 1, 33, nullptr); }, ERROR_INVALID_PARAMETER},
      {"compatible, negative", [&] { return CreateCompatibleBitmap(screen, 4, -4); }, ERROR_INVALID_PARAMETER},
      {"compatible, huge", [&] { return CreateCompatibleBitmap(screen, 1 << 20, 1 << 20); }, ERROR_NOT_ENOUGH_MEMORY},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Clears any error left by the row before, which could otherwise pass for this one's.
    SetLastError(0);
    EXPECT_EQ(row.make(), nullptr);
    EXPECT_EQ(GetLastError(), row.error);
  }
  // Zero sizes give a one-pixel monochrome bitmap, as on Windows.
  HBITMAP empty = CreateCompatibleBitmap(screen, 0, 5);
  BITMAP bm{};
  ASSERT_NE(empty, nullptr);
  GetObjectW(empty, sizeof bm, &bm);
  EXPECT_EQ(bm.bmWidth, 1);
  EXPECT_EQ(bm.bmBitsPixel, 1);
  DeleteObject(empty);
  ReleaseDC(nullptr, screen);
}

class GdiResourceTest : public GdiBitmapTest {
 protected:
  void SetUp() override {
    GdiBitmapTest::SetUp();
    library_ = LoadLibraryExW(u"BRNTRLOC.DLL", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(library_, nullptr);
  }
  void TearDown() override {
    // TearDown runs even when the ASSERT in SetUp has failed, and then there is no library to
    // free.
    if (library_) FreeLibrary(library_);
    GdiBitmapTest::TearDown();
  }
  HMODULE library_ = nullptr;
};

TEST_F(GdiResourceTest, BitmapsLoadFromTheSampleLibrary) {
  struct Row {
    const char* name;
    std::function<HBITMAP()> load;
    int bits;
    bool dibSection;
  } rows[] = {
      {"LoadBitmapW: a screen bitmap", [&] { return LoadBitmapW(library_, MAKEINTRESOURCEW(1)); }, 32, false},
      {"LoadImageW as a DIB section",
       [&] { return HBITMAP(LoadImageW(library_, MAKEINTRESOURCEW(4), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)); }, 24,
       true},
      {"LoadImageW monochrome",
       [&] { return HBITMAP(LoadImageW(library_, MAKEINTRESOURCEW(1), IMAGE_BITMAP, 0, 0, LR_MONOCHROME)); }, 1, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    HBITMAP bitmap = row.load();
    ASSERT_NE(bitmap, nullptr);
    DIBSECTION ds{};
    // DIBSECTION begins with a BITMAP, so one buffer serves both kinds. GetObjectW tells them
    // apart by the byte count: the whole structure for a DIB section, just the BITMAP part
    // otherwise.
    int size = GetObjectW(bitmap, sizeof ds, &ds);
    EXPECT_EQ(size, row.dibSection ? static_cast<int>(sizeof(DIBSECTION)) : static_cast<int>(sizeof(BITMAP)));
    EXPECT_EQ(ds.dsBm.bmWidth, 48);
    EXPECT_EQ(ds.dsBm.bmHeight, 24);
    EXPECT_EQ(ds.dsBm.bmBitsPixel, row.bits);
    DeleteObject(bitmap);
  }
  HBITMAP scaled = HBITMAP(LoadImageW(library_, MAKEINTRESOURCEW(1), IMAGE_BITMAP, 24, 12, 0));
  BITMAP bm{};
  GetObjectW(scaled, sizeof bm, &bm);
  EXPECT_EQ(bm.bmWidth, 24);
  EXPECT_EQ(bm.bmHeight, 12);
  DeleteObject(scaled);
  SetLastError(0);
  EXPECT_EQ(LoadBitmapW(library_, MAKEINTRESOURCEW(999)), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
  EXPECT_EQ(LoadImageW(library_, MAKEINTRESOURCEW(1), IMAGE_ICON, 0, 0, 0), nullptr) << "bitmaps only";
}

TEST_F(GdiBitmapTest, BitmapFilesThatLieGiveNoBitmap) {
  auto write = [&](const std::string& name, const std::vector<BYTE>& bytes) {
    brnt::testing::WriteHostFile(machine_.drive() / name, std::string(bytes.begin(), bytes.end()));
  };
  auto header = Info(4, 4, 24);
  // Info leaves room for a colour table; a 24-bit file has none, so the pixels must follow the
  // header directly.
  header.resize(sizeof(BITMAPINFOHEADER));
  std::vector<BYTE> file = {'B', 'M'};
  // Apart from the signature the file header stays zero, its pixel offset included, and whole.bmp
  // is expected to load all the same.
  file.resize(sizeof(BITMAPFILEHEADER), 0);
  file.insert(file.end(), header.begin(), header.end());
  std::vector<BYTE> whole = file;
  // Four rows of 4 * 3 = 12 bytes need 48; 64 are written, so this file has more than enough.
  whole.resize(whole.size() + 16 * 4, 0x80);
  std::vector<BYTE> cut = file;
  cut.resize(cut.size() + 10, 0x80);  // the rows are missing
  std::vector<BYTE> notBmp = whole;
  notBmp[0] = 'X';
  write("whole.bmp", whole);
  write("cut.bmp", cut);
  write("notbmp.bmp", notBmp);
  struct Row {
    const char16_t* path;
    bool loads;
  } rows[] = {{u"C:\\whole.bmp", true}, {u"C:\\cut.bmp", false}, {u"C:\\notbmp.bmp", false}, {u"C:\\none.bmp", false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.path, row.path + std::char_traits<char16_t>::length(row.path)));
    HANDLE image = LoadImageW(nullptr, row.path, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION);
    EXPECT_EQ(image != nullptr, row.loads);
    if (image) DeleteObject(image);
  }
}

TEST_F(GdiBitmapTest, APaletteGivesIndexedColoursTheirMeaning) {
  std::vector<BYTE> block(sizeof(LOGPALETTE) + 3 * sizeof(PALETTEENTRY));
  auto* lp = reinterpret_cast<LOGPALETTE*>(block.data());
  lp->palVersion = 0x300;
  lp->palNumEntries = 3;
  lp->palPalEntry[0] = {10, 20, 30, 0};
  lp->palPalEntry[1] = {200, 100, 50, 0};
  lp->palPalEntry[2] = {0, 0, 0, PC_RESERVED};
  HPALETTE palette = CreatePalette(lp);
  ASSERT_NE(palette, nullptr);
  PALETTEENTRY entries[3]{};
  EXPECT_EQ(GetPaletteEntries(palette, 0, 0, nullptr), 3u);
  // Five are asked for from index 1, but two remain; entries[0] is therefore palette entry 1.
  EXPECT_EQ(GetPaletteEntries(palette, 1, 5, entries), 2u);
  EXPECT_EQ(entries[0].peRed, 200);
  EXPECT_EQ(GetNearestPaletteIndex(palette, RGB(190, 110, 40)), 1u);

  Dib dib(2, 2, 24);
  HPALETTE old = SelectPalette(dib.dc(), palette, FALSE);
  EXPECT_EQ(old, GetStockObject(DEFAULT_PALETTE));
  EXPECT_EQ(RealizePalette(dib.dc()), 0u) << "a true-colour device maps no entry";
  EXPECT_EQ(SetPixel(dib.dc(), 0, 0, PALETTEINDEX(1)), RGB(200, 100, 50));
  // The order matters: the handle is deleted while selected, still comes back from the
  // SelectPalette that replaces it, and only then stops being an object.
  EXPECT_TRUE(DeleteObject(palette)) << "selected: deleted once the DC lets it go";
  EXPECT_EQ(SelectPalette(dib.dc(), old, FALSE), palette);
  EXPECT_EQ(GetObjectType(palette), 0u);
  lp->palVersion = 0x200;
  EXPECT_EQ(CreatePalette(lp), nullptr) << "only version 0x300";
}

}  // namespace
