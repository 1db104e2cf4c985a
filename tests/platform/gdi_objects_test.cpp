// GDI objects and device contexts: handles, selection, ownership, saved
// states and the answers to handles that are not (or no longer) there.
#include "gdi_support.h"

using gdi_test::Dib;
using gdi_test::GdiTest;

namespace {

class GdiObjectTest : public GdiTest {};

// DeleteObject answers TRUE for a stock object but has no effect, so the type is asked again after
// the call.
TEST_F(GdiObjectTest, StockObjectsHaveTheirKindsAndSurviveDeletion) {
  struct Row {
    const char* name;
    int index;
    DWORD type;
  } rows[] = {
      {"white brush", WHITE_BRUSH, OBJ_BRUSH},
      {"null brush", NULL_BRUSH, OBJ_BRUSH},
      {"black pen", BLACK_PEN, OBJ_PEN},
      {"null pen", NULL_PEN, OBJ_PEN},
      {"system font", SYSTEM_FONT, OBJ_FONT},
      {"GUI font", DEFAULT_GUI_FONT, OBJ_FONT},
      {"default palette", DEFAULT_PALETTE, OBJ_PAL},
      {"DC brush", DC_BRUSH, OBJ_BRUSH},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    HGDIOBJ object = GetStockObject(row.index);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(GetStockObject(row.index), object) << "one object per index";
    EXPECT_EQ(GetObjectType(object), row.type);
    EXPECT_TRUE(DeleteObject(object));
    EXPECT_EQ(GetObjectType(object), row.type) << "a stock object is never deleted";
  }
  // 9 falls in the gap between NULL_PEN (8) and OEM_FIXED_FONT (10), so it tests a hole inside the
  // index range, while -1 tests below it.
  EXPECT_EQ(GetStockObject(9), nullptr) << "9 is no stock object";
  EXPECT_EQ(GetStockObject(-1), nullptr);
}

TEST_F(GdiObjectTest, SelectObjectReturnsWhatItReplaced) {
  HDC dc = CreateCompatibleDC(nullptr);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(GetObjectType(dc), static_cast<DWORD>(OBJ_MEMDC));
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(1, 2, 3));
  HBRUSH brush = CreateSolidBrush(RGB(4, 5, 6));
  HFONT font = CreateFontW(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"DejaVu Sans");
  HBITMAP bitmap = CreateBitmap(4, 4, 1, 1, nullptr);
  struct Row {
    const char* name;
    HGDIOBJ object;
    UINT type;
    HGDIOBJ stock;  // what a new DC has selected; null: the DC's own bitmap
  } rows[] = {
      {"pen", pen, OBJ_PEN, GetStockObject(BLACK_PEN)},
      {"brush", brush, OBJ_BRUSH, GetStockObject(WHITE_BRUSH)},
      {"font", font, OBJ_FONT, GetStockObject(SYSTEM_FONT)},
      {"bitmap", bitmap, OBJ_BITMAP, nullptr},
  };
  // Each turn selects the new object, then puts the old one back. The DC therefore ends with its
  // starting objects, which the bitmap check below depends on, and none of the four is still
  // selected when it is deleted.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    HGDIOBJ before = GetCurrentObject(dc, row.type);
    ASSERT_NE(before, nullptr);
    if (row.stock) {
      EXPECT_EQ(before, row.stock);
    }
    EXPECT_EQ(SelectObject(dc, row.object), before);
    EXPECT_EQ(GetCurrentObject(dc, row.type), row.object);
    EXPECT_EQ(SelectObject(dc, before), row.object);
  }
  // The bitmap a memory DC starts with is one monochrome pixel.
  BITMAP bm{};
  // GetObjectW returns the number of bytes it filled in, so comparing with the full size also
  // proves that bm was written completely.
  ASSERT_EQ(GetObjectW(GetCurrentObject(dc, OBJ_BITMAP), sizeof bm, &bm), static_cast<int>(sizeof bm));
  EXPECT_EQ(bm.bmWidth, 1);
  EXPECT_EQ(bm.bmHeight, 1);
  EXPECT_EQ(bm.bmBitsPixel, 1);
  for (HGDIOBJ o : {HGDIOBJ(pen), HGDIOBJ(brush), HGDIOBJ(font), HGDIOBJ(bitmap)}) EXPECT_TRUE(DeleteObject(o));
  EXPECT_TRUE(DeleteDC(dc));
}

// The pen and the DC named gone are real handles that were destroyed before the table runs, so
// those rows test stale handles. The brush and dc stay alive and serve as handles of the wrong
// kind.
TEST_F(GdiObjectTest, DeletedAndForeignHandlesFailWithInvalidHandle) {
  HDC dc = CreateCompatibleDC(nullptr);
  HPEN pen = CreatePen(PS_SOLID, 1, 0);
  ASSERT_TRUE(DeleteObject(pen));
  HDC gone = CreateCompatibleDC(nullptr);
  ASSERT_TRUE(DeleteDC(gone));
  HBRUSH brush = CreateSolidBrush(0);
  RECT r{0, 0, 1, 1};
  struct Row {
    const char* name;
    // Answers true when the call returned its own failure value, which differs by function: null,
    // 0, CLR_INVALID, GDI_ERROR or ERROR. The GetObjectW row passes no buffer, which for a live
    // pen would ask for the size, so 0 there can only mean the handle was refused.
    std::function<bool()> fails;
  } rows[] = {
      {"select a deleted pen", [&] { return SelectObject(dc, pen) == nullptr; }},
      {"type of a deleted pen", [&] { return GetObjectType(pen) == 0; }},
      {"delete it twice", [&] { return !DeleteObject(pen); }},
      {"GetObject of it", [&] { return GetObjectW(pen, sizeof(LOGPEN), nullptr) == 0; }},
      {"draw on a deleted DC", [&] { return !LineTo(gone, 1, 1); }},
      {"delete a deleted DC", [&] { return !DeleteDC(gone); }},
      {"null DC", [&] { return !Rectangle(nullptr, 0, 0, 2, 2); }},
      {"null DC colour", [&] { return SetTextColor(nullptr, 0) == CLR_INVALID; }},
      {"null DC mode", [&] { return SetBkMode(nullptr, OPAQUE) == 0; }},
      {"null DC align", [&] { return SetTextAlign(nullptr, TA_LEFT) == GDI_ERROR; }},
      {"null DC clip box", [&] { return GetClipBox(nullptr, &r) == ERROR; }},
      {"a pen where a brush belongs", [&] { return FillRect(dc, &r, reinterpret_cast<HBRUSH>(pen)) == 0; }},
      {"a brush handle as a DC", [&] { return SaveDC(reinterpret_cast<HDC>(brush)) == 0; }},
      {"a DC as a region", [&] { return CombineRgn(reinterpret_cast<HRGN>(dc), nullptr, nullptr, RGN_COPY) == ERROR; }},
      {"DeleteObject of a DC", [&] { return !DeleteObject(dc); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Cleared for each row; otherwise the code left by the previous row would satisfy the check
    // even if this call set none.
    SetLastError(0);
    EXPECT_TRUE(row.fails());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  }
  DeleteObject(brush);
  DeleteDC(dc);
}

// Bitmaps differ from pens here: deleting a selected bitmap is refused outright and has to be
// repeated after deselection, whereas a selected pen accepts the deletion and goes later.
TEST_F(GdiObjectTest, ASelectedBitmapIsNotDeletedAndDrawsInOneDcOnly) {
  HDC first = CreateCompatibleDC(nullptr);
  HDC second = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateBitmap(8, 8, 1, 32, nullptr);
  HGDIOBJ old = SelectObject(first, bitmap);
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(SelectObject(second, bitmap), nullptr) << "a bitmap is selected into one DC at a time";
  EXPECT_FALSE(DeleteObject(bitmap)) << "a selected bitmap stays";
  EXPECT_EQ(GetObjectType(bitmap), static_cast<DWORD>(OBJ_BITMAP));
  // Drawing through the first DC shows that neither the refused selection nor the refused deletion
  // disturbed the bitmap.
  EXPECT_TRUE(PatBlt(first, 0, 0, 8, 8, WHITENESS));
  SelectObject(first, old);
  EXPECT_NE(SelectObject(second, bitmap), nullptr) << "free again once deselected";
  // The second DC must let go as well, since DeleteObject succeeds only once no DC holds the
  // bitmap.
  SelectObject(second, old);
  EXPECT_TRUE(DeleteObject(bitmap));
  DeleteDC(first);
  DeleteDC(second);
}

// Deletion of a selected pen is deferred: the handle stays valid until the DC selects something
// else. DeleteObject is called just once, and deselecting the pen is what completes it.
TEST_F(GdiObjectTest, ASelectedPenGoesWhenItsDcLetsGo) {
  HDC dc = CreateCompatibleDC(nullptr);
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(9, 9, 9));
  HGDIOBJ old = SelectObject(dc, pen);
  EXPECT_TRUE(DeleteObject(pen)) << "deleting a selected pen answers TRUE";
  EXPECT_EQ(GetObjectType(pen), static_cast<DWORD>(OBJ_PEN)) << "but it lives while selected";
  EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), pen);
  EXPECT_EQ(SelectObject(dc, old), pen);
  EXPECT_EQ(GetObjectType(pen), 0u) << "gone once deselected";
  DeleteDC(dc);
}

// The brush and bitmap are still selected when the DC is deleted. DeleteDC releases its hold on
// them without destroying them, so whoever created them still has to delete them.
TEST_F(GdiObjectTest, DeleteDcLeavesItsSelectedObjectsToTheirOwner) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBRUSH brush = CreateSolidBrush(RGB(1, 1, 1));
  HBITMAP bitmap = CreateBitmap(2, 2, 1, 32, nullptr);
  SelectObject(dc, brush);
  SelectObject(dc, bitmap);
  ASSERT_TRUE(DeleteDC(dc));
  EXPECT_EQ(GetObjectType(brush), static_cast<DWORD>(OBJ_BRUSH));
  EXPECT_EQ(GetObjectType(bitmap), static_cast<DWORD>(OBJ_BITMAP));
  HDC other = CreateCompatibleDC(nullptr);
  EXPECT_NE(SelectObject(other, bitmap), nullptr) << "the bitmap is free after DeleteDC";
  // Goes before the DeleteObject calls, because the bitmap is selected here and would otherwise be
  // refused.
  DeleteDC(other);
  EXPECT_TRUE(DeleteObject(brush));
  EXPECT_TRUE(DeleteObject(bitmap));
}

// Two states are saved, with changes after each. The first restore must undo only the last colour
// change, the second everything since the start, down to the selected pen and the clip region.
TEST_F(GdiObjectTest, RestoreDcBringsBackEveryAttributeAndObject) {
  Dib dib(4, 4);
  HDC dc = dib.dc();
  HPEN pen = CreatePen(PS_DOT, 1, RGB(1, 0, 0));
  int level = SaveDC(dc);
  ASSERT_EQ(level, 1);
  SelectObject(dc, pen);
  SetTextColor(dc, RGB(1, 2, 3));
  SetBkColor(dc, RGB(4, 5, 6));
  SetBkMode(dc, TRANSPARENT);
  SetROP2(dc, R2_XORPEN);
  SetPolyFillMode(dc, WINDING);
  SetStretchBltMode(dc, HALFTONE);
  SetTextAlign(dc, TA_BOTTOM | TA_RIGHT);
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowOrgEx(dc, 5, 5, nullptr);
  // Taken in logical units: with the window origin at (5, 5) the box lands at device -5 to -4,
  // outside the 4 by 4 bitmap, so the clip is empty until the restore brings back the full width.
  IntersectClipRect(dc, 0, 0, 1, 1);
  EXPECT_EQ(SaveDC(dc), 2);
  SetTextColor(dc, RGB(7, 7, 7));
  ASSERT_TRUE(RestoreDC(dc, -1));
  EXPECT_EQ(GetTextColor(dc), RGB(1, 2, 3)) << "-1 is the last saved state";
  // A positive number names a saved level, a negative one counts back from the newest. With level
  // 2 already used up, this returns to the state before any attribute was changed.
  ASSERT_TRUE(RestoreDC(dc, level));
  EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), GetStockObject(BLACK_PEN));
  EXPECT_EQ(GetTextColor(dc), RGB(0, 0, 0));
  EXPECT_EQ(GetBkColor(dc), RGB(255, 255, 255));
  EXPECT_EQ(GetBkMode(dc), OPAQUE);
  EXPECT_EQ(GetROP2(dc), R2_COPYPEN);
  EXPECT_EQ(GetPolyFillMode(dc), ALTERNATE);
  EXPECT_EQ(GetStretchBltMode(dc), BLACKONWHITE);
  EXPECT_EQ(GetTextAlign(dc), static_cast<UINT>(TA_LEFT | TA_TOP));
  EXPECT_EQ(GetMapMode(dc), MM_TEXT);
  POINT org{};
  GetWindowOrgEx(dc, &org);
  EXPECT_EQ(org.x, 0);
  RECT box{};
  EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
  EXPECT_EQ(box.right, 4) << "the clip went with the restore";
  // Restoring a level also discards it, so level 1 cannot be restored twice. 0 names no level at
  // all.
  EXPECT_FALSE(RestoreDC(dc, 1)) << "nothing saved any more";
  EXPECT_FALSE(RestoreDC(dc, 0));
  EXPECT_TRUE(DeleteObject(pen));
}

// GetObjectW fills a different structure for each kind of object and returns its size. The
// extended pen is the one case of variable length, and a DIB section can answer with either of two
// structures.
TEST_F(GdiObjectTest, GetObjectDescribesEachKind) {
  HPEN pen = CreatePen(PS_DASH, 0, RGB(10, 20, 30));
  LOGBRUSH lb{BS_SOLID, RGB(1, 2, 3), 0};
  DWORD dashes[] = {4, 2};
  HPEN ext = ExtCreatePen(PS_COSMETIC | PS_USERSTYLE, 1, &lb, 2, dashes);
  HBRUSH hatch = CreateHatchBrush(HS_CROSS, RGB(7, 8, 9));
  HFONT font = CreateFontW(-20, 0, 450, 0, FW_BOLD, 1, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"DejaVu Serif");
  HBITMAP ddb = CreateBitmap(5, 3, 1, 1, nullptr);
  Dib dib(5, 3, 24);

  LOGPEN lp{};
  ASSERT_EQ(GetObjectW(pen, sizeof lp, &lp), static_cast<int>(sizeof lp));
  EXPECT_EQ(lp.lopnStyle, static_cast<UINT>(PS_DASH));
  EXPECT_EQ(lp.lopnColor, RGB(10, 20, 30));

  // A null buffer asks how many bytes are needed. EXTLOGPEN ends in an array declared with one
  // entry, so the size is counted from that array's offset plus one DWORD for each of the two dash
  // entries.
  int size = GetObjectW(ext, 0, nullptr);
  EXPECT_EQ(size, static_cast<int>(offsetof(EXTLOGPEN, elpStyleEntry) + 2 * sizeof(DWORD)));
  // Allocated from the answer above, since a plain EXTLOGPEN has room for only one dash entry.
  std::vector<BYTE> buffer(static_cast<size_t>(size));
  ASSERT_EQ(GetObjectW(ext, size, buffer.data()), size);
  auto* elp = reinterpret_cast<EXTLOGPEN*>(buffer.data());
  EXPECT_EQ(elp->elpNumEntries, 2u);
  EXPECT_EQ(elp->elpStyleEntry[1], 2u);

  LOGBRUSH got{};
  ASSERT_EQ(GetObjectW(hatch, sizeof got, &got), static_cast<int>(sizeof got));
  EXPECT_EQ(got.lbStyle, static_cast<UINT>(BS_HATCHED));
  EXPECT_EQ(got.lbHatch, static_cast<ULONG_PTR>(HS_CROSS));

  LOGFONTW lf{};
  ASSERT_EQ(GetObjectW(font, sizeof lf, &lf), static_cast<int>(sizeof lf));
  EXPECT_EQ(lf.lfHeight, -20);
  // Escapement is in tenths of a degree, so 450 is a baseline turned by 45 degrees.
  EXPECT_EQ(lf.lfEscapement, 450);
  EXPECT_EQ(std::u16string(lf.lfFaceName), u"DejaVu Serif");

  BITMAP bm{};
  ASSERT_EQ(GetObjectW(ddb, sizeof bm, &bm), static_cast<int>(sizeof bm));
  // Five pixels at one bit need 1 byte, which is rounded up to 2.
  EXPECT_EQ(bm.bmWidthBytes, 2) << "DDB rows are whole 16-bit words";
  EXPECT_EQ(bm.bmBits, nullptr);

  DIBSECTION ds{};
  ASSERT_EQ(GetObjectW(dib.bitmap(), sizeof ds, &ds), static_cast<int>(sizeof ds));
  // Five pixels at 24 bits take 15 bytes, which is rounded up to 16.
  EXPECT_EQ(ds.dsBm.bmWidthBytes, 16) << "DIB rows are whole 32-bit words";
  EXPECT_EQ(ds.dsBm.bmBits, dib.bits());
  EXPECT_EQ(ds.dsBmih.biBitCount, 24);
  // The size passed in selects the answer: the same handle gives a full DIBSECTION above and only
  // its leading BITMAP part here.
  EXPECT_EQ(GetObjectW(dib.bitmap(), sizeof bm, &bm), static_cast<int>(sizeof bm)) << "BITMAP is enough too";

  for (HGDIOBJ o : {HGDIOBJ(pen), HGDIOBJ(ext), HGDIOBJ(hatch), HGDIOBJ(font), HGDIOBJ(ddb)}) DeleteObject(o);
}

// Each row has one thing wrong with it and must yield a null handle, so there is nothing to delete
// afterwards. Hatch 6, for example, is one past HS_DIAGCROSS (5), the last hatch style.
TEST_F(GdiObjectTest, BadPenAndBrushRequestsAreRefused) {
  // A valid brush shared by the ExtCreatePen rows, so that the refusal comes from the width or the
  // style entries and not from the brush.
  LOGBRUSH solid{BS_SOLID, 0, 0};
  DWORD style[] = {1};
  struct Row {
    const char* name;
    std::function<HGDIOBJ()> make;
  } rows[] = {
      {"pen style 9", [] { return HGDIOBJ(CreatePen(9, 1, 0)); }},
      {"hatch 6", [] { return HGDIOBJ(CreateHatchBrush(6, 0)); }},
      {"cosmetic pen 2 wide", [&] { return HGDIOBJ(ExtCreatePen(PS_COSMETIC | PS_SOLID, 2, &solid, 0, nullptr)); }},
      {"user style without entries",
       [&] { return HGDIOBJ(ExtCreatePen(PS_COSMETIC | PS_USERSTYLE, 1, &solid, 0, nullptr)); }},
      {"entries without user style",
       [&] { return HGDIOBJ(ExtCreatePen(PS_COSMETIC | PS_SOLID, 1, &solid, 1, style)); }},
      {"pattern brush of no bitmap", [] { return HGDIOBJ(CreatePatternBrush(nullptr)); }},
      {"brush of style 42",
       [] {
         LOGBRUSH lb{42, 0, 0};
         return HGDIOBJ(CreateBrushIndirect(&lb));
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.make(), nullptr);
  }
}

TEST_F(GdiObjectTest, TheScreenDcIsATrueColourDisplay) {
  HDC screen = GetDC(nullptr);
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(GetDeviceCaps(screen, TECHNOLOGY), DT_RASDISPLAY);
  EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSX), 96);
  EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 32);
  EXPECT_EQ(GetDeviceCaps(screen, RASTERCAPS) & RC_PALETTE, 0) << "no palette device";
  EXPECT_EQ(GetDeviceCaps(screen, SIZEPALETTE), 0);
  // A bitmap compatible with the screen is true colour; one compatible
  // with a fresh memory DC is as monochrome as its one-pixel bitmap.
  HBITMAP colour = CreateCompatibleBitmap(screen, 3, 3);
  HDC memory = CreateCompatibleDC(screen);
  // Created from the memory DC on purpose. Although that DC was made from the 32-bit screen, the
  // format follows the bitmap selected in it, so the result has 1 bit per pixel.
  HBITMAP mono = CreateCompatibleBitmap(memory, 3, 3);
  BITMAP bm{};
  GetObjectW(colour, sizeof bm, &bm);
  EXPECT_EQ(bm.bmBitsPixel, 32);
  GetObjectW(mono, sizeof bm, &bm);
  EXPECT_EQ(bm.bmBitsPixel, 1);
  EXPECT_EQ(WindowFromDC(screen), nullptr);
  EXPECT_EQ(GetDC(reinterpret_cast<HWND>(0x1234)), nullptr) << "no window manager yet";
  // Read straight after the failing GetDC, before another call can change the error code.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  DeleteObject(colour);
  DeleteObject(mono);
  DeleteDC(memory);
  EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
}

// The DCs the window manager makes: drawing lands at the window's origin on
// its surface and only inside the visible part.
TEST_F(GdiObjectTest, WindowDcsDrawAtTheirOriginInsideWhatIsVisible) {
  // The surface is 50 by 30, the window's origin sits at (10, 5) on it, and the visible rectangle
  // is given relative to that origin. The clip box therefore reads (0, 0, 20, 10) in the DC's own
  // coordinates.
  HDC dc = winplat::test::OpenTestWindowDc(50, 30, POINT{10, 5}, RECT{0, 0, 20, 10});
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(GetObjectType(dc), static_cast<DWORD>(OBJ_DC));
  RECT box{};
  EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
  RECT visible{0, 0, 20, 10};
  EXPECT_TRUE(EqualRect(&box, &visible));
  // Reaches past the visible part on all four sides, so where the black ends is decided by the
  // clip and not by the rectangle.
  RECT all{-100, -100, 100, 100};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  int black = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 50; ++x) {
      // Surface coordinates: the visible part shifted by the origin covers x from 10 up to 30 and
      // y from 5 up to 15, right and bottom edges excluded. That is 20 * 10 = 200 pixels, the
      // total checked below.
      bool inside = x >= 10 && x < 30 && y >= 5 && y < 15;
      // Reads by surface position, unlike GetPixel, which counts from the window's origin: its (0,
      // 0) below is the surface pixel (10, 5).
      COLORREF c = winplat::test::TestWindowPixel(dc, x, y);
      EXPECT_EQ(c, inside ? RGB(0, 0, 0) : RGB(255, 255, 255)) << x << "," << y;
      black += c == RGB(0, 0, 0);
    }
  EXPECT_EQ(black, 200);
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 0, 0)) << "device (0, 0) is the window's origin";
  EXPECT_FALSE(DeleteDC(dc)) << "a window's DC is released, not deleted";
  EXPECT_EQ(ReleaseDC(nullptr, dc), 0) << "not without the window manager";
  // DeleteDC and ReleaseDC were both refused, so the DC is still open here and this call is what
  // ends it; afterwards its handle has no type.
  EXPECT_TRUE(winplat::test::CloseTestWindowDc(dc));
  EXPECT_EQ(GetObjectType(dc), 0u);
}

}  // namespace
