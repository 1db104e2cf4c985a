/*
 * Paints the logo and picture of the information page and opens the support address when its
 * button is clicked. InfoPageDlgProc passes WM_DRAWITEM to OnDrawItem, which picks the drawing
 * routine by control ID and takes the bitmaps from the context's infoPageLibrary. The logo is
 * invalidated when the page is set up or activated, so it is painted again with its palette. The
 * address is read anew from the capability data at each click. Messages not dealt with here end in
 * HandlePageConvention.
 */
#include "info_page.h"

#include "dib_picture.h"
#include "driver_data.h"
#include "module_paths.h"
#include "property_pages.h"

#include <win/resource.h>
#include <win/shellapi.h>
#include <win/strings.h>

namespace {

// DrawSunkenFrame paints two pixels outside the picture, so an inset of 2 puts the frame's outer
// edge at 0 instead of cutting it off.
constexpr int kLogoInset = 2;
constexpr COLORREF kTransparent = RGB(255, 0, 255);

void RedrawLogo(HWND page) {
  if (HWND logo = GetDlgItem(page, kInfoLogoItem)) InvalidateRect(logo, nullptr, TRUE);
}

// LineTo leaves out the end point, which is why the frame's coordinates run one past the last
// pixel wanted. The old pen goes back first, because a pen still selected must not be deleted.
void Line(HDC dc, COLORREF colour, int x0, int y0, int x1, int y1) {
  HPEN pen = CreatePen(PS_SOLID, 1, colour);
  HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, x0, y0, nullptr);
  LineTo(dc, x1, y1);
  SelectObject(dc, old);
  DeleteObject(pen);
}

// Black inside and the shadow outside on the top and left, the highlight on
// the bottom and right: the picture looks set into the page.
void DrawSunkenFrame(HDC dc, int x, int y, SIZE size) {
  // The first column and row beyond the picture. For x = 2 and a width of 100, right is 102, the
  // picture covers 2 to 101 and the frame spans 0 to 103.
  const int right = x + size.cx, bottom = y + size.cy;
  const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW), highlight = GetSysColor(COLOR_BTNHIGHLIGHT);
  Line(dc, shadow, x - 2, y - 2, right + 1, y - 2);
  Line(dc, shadow, x - 2, y - 2, x - 2, bottom + 1);
  Line(dc, RGB(0, 0, 0), x - 1, y - 1, right, y - 1);
  Line(dc, RGB(0, 0, 0), x - 1, y - 1, x - 1, bottom);
  Line(dc, highlight, x - 1, bottom, right + 1, bottom);
  Line(dc, highlight, x - 2, bottom + 1, right + 2, bottom + 1);
  Line(dc, highlight, right, y - 1, right, bottom + 1);
  Line(dc, highlight, right + 1, y - 2, right + 1, bottom + 2);
}

void OnDrawItem(HWND page, const DRAWITEMSTRUCT* item) {
  UiContext* context = PageContext(page);
  if (!context || !item) return;
  if (item->CtlID == kInfoLogoItem) DrawInfoLogo(item->hDC, context->infoPageLibrary, kLogoInset, kLogoInset);
  if (item->CtlID == kInfoPictureItem) DrawTransparentBitmap(item->hDC, context->infoPageLibrary, 0, 0);
}

void OpenSupportAddress(HWND page, const UiContext* context) {
  WCHAR address[kPathLength + 1] = {};
  if (!ReadInfoPageAddress(context->params->hPrinter, context->driverName, address, kPathLength + 1)) {
    MessageBeep(MB_ICONEXCLAMATION);
    return;
  }
  ShellExecuteW(page, nullptr, address, nullptr, nullptr, SW_SHOWNORMAL);
}

constexpr PageConvention kInfoPage{kInfoPageHelp, false, nullptr, nullptr};

}  // namespace

BOOL ReadInfoPageAddress(HANDLE printer, LPCWSTR model, LPWSTR address, DWORD length) {
  // Read with room to spare, so that a value the reader would cut shows.
  WCHAR text[kPathLength + 3] = {};
  DWORD n = GetCapabilityString(printer, model, u"AskZemURL", text, kPathLength + 3);
  // The count must leave room for the terminator: a length of 10 takes at most nine characters. On
  // FALSE the caller's buffer has not been touched.
  if (n == 0 || n > kPathLength || n >= length) return FALSE;
  lstrcpynW(address, text, static_cast<int>(length));
  return TRUE;
}

BOOL DrawInfoLogo(HDC dc, HMODULE library, int x, int y) {
  if (!library) return FALSE;
  HRSRC found = FindResourceW(library, MAKEINTRESOURCEW(kInfoLogoBitmap), RT_BITMAP);
  HGLOBAL loaded = found ? LoadResource(library, found) : nullptr;
  const auto* dib = static_cast<const BITMAPINFOHEADER*>(loaded ? LockResource(loaded) : nullptr);
  // The header is checked against the resource's real size before any width, colour count or pixel
  // address is taken from it.
  if (!dib || !ValidPackedDib(dib, SizeofResource(library, found))) return FALSE;
  const SIZE size = DibSize(dib);
  // In a packed DIB the pixels follow the colour table directly; 256 colours put them 1024 bytes
  // behind its start.
  const auto* bits = reinterpret_cast<const BYTE*>(DibColorTable(dib)) + DibColorCount(dib) * sizeof(RGBQUAD);
  HPALETTE palette = CreateDibPalette(dib);
  {
    // The extra block ends this object's life before the palette is deleted below.
    SelectedPalette selected(dc, palette);
    SetDIBitsToDevice(dc, x, y, static_cast<DWORD>(size.cx), static_cast<DWORD>(size.cy), 0, 0, 0,
                      static_cast<UINT>(size.cy), bits, reinterpret_cast<const BITMAPINFO*>(dib), DIB_RGB_COLORS);
    DrawSunkenFrame(dc, x, y, size);
  }
  if (palette) DeleteObject(palette);
  return TRUE;
}

// Draws with a one-bit mask in two steps: the mask blackens the picture's shape on the target,
// then the picture is merged in with OR. Magenta pixels are white in the mask and black in the
// image, so both steps leave the target unchanged there.
BOOL DrawTransparentBitmap(HDC dc, HMODULE library, int x, int y) {
  if (!library) return FALSE;
  HBITMAP picture = LoadBitmapW(library, MAKEINTRESOURCEW(kInfoPictureBitmap));
  if (!picture) return FALSE;
  BITMAP info{};
  GetObjectW(picture, sizeof info, &info);
  const int w = info.bmWidth, h = info.bmHeight;
  HDC source = CreateCompatibleDC(dc);
  HGDIOBJ oldSource = SelectObject(source, picture);
  // White in the mask where the picture is magenta.
  HDC mask = CreateCompatibleDC(dc);
  HBITMAP maskBitmap = CreateBitmap(w, h, 1, 1, nullptr);
  HGDIOBJ oldMask = SelectObject(mask, maskBitmap);
  // Copying colour to a one-bit bitmap turns pixels of the source's background colour white and
  // all others black, so the key colour must be set before the copy. Only exact magenta matches.
  COLORREF oldBack = SetBkColor(source, kTransparent);
  BitBlt(mask, 0, 0, w, h, source, 0, 0, SRCCOPY);
  SetBkColor(source, oldBack);
  // The picture with black where magenta was.
  HDC image = CreateCompatibleDC(dc);
  HBITMAP imageBitmap = CreateCompatibleBitmap(dc, w, h);
  HGDIOBJ oldImage = SelectObject(image, imageBitmap);
  // The inverted mask is white over the picture and black over magenta, so the AND with the source
  // on the next line keeps the one and blackens the other.
  BitBlt(image, 0, 0, w, h, mask, 0, 0, NOTSRCCOPY);
  BitBlt(image, 0, 0, w, h, source, 0, 0, SRCAND);
  // A one-bit source is painted in the target's text and background colours, so this step relies
  // on dc still having black text on white.
  BitBlt(dc, x, y, w, h, mask, 0, 0, SRCAND);
  BitBlt(dc, x, y, w, h, image, 0, 0, SRCPAINT);
  // Each bitmap is selected out of its DC before it is deleted, since GDI does not delete one that
  // is still selected.
  SelectObject(image, oldImage);
  DeleteObject(imageBitmap);
  DeleteDC(image);
  SelectObject(mask, oldMask);
  DeleteObject(maskBitmap);
  DeleteDC(mask);
  SelectObject(source, oldSource);
  DeleteDC(source);
  DeleteObject(picture);
  return TRUE;
}

INT_PTR CALLBACK InfoPageDlgProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      HandlePageConvention(page, message, wParam, lParam, kInfoPage);
      RedrawLogo(page);
      return TRUE;
    case WM_ACTIVATE:
      RedrawLogo(page);
      return FALSE;
    case WM_DRAWITEM:
      OnDrawItem(page, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == kInfoAddressButton && HIWORD(wParam) == BN_CLICKED) {
        if (UiContext* context = PageContext(page)) OpenSupportAddress(page, context);
        return TRUE;
      }
      return FALSE;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      // Only the logo is refreshed here; the notification still goes on to the shared page
      // handling below.
      if (header && header->code == PSN_SETACTIVE) RedrawLogo(page);
      break;
    }
  }
  return HandlePageConvention(page, message, wParam, lParam, kInfoPage);
}
