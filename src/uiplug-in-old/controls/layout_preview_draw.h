// The bitmap routines the layout preview's three pictures share. Every
// picture comes from the control's resource library; one that is missing
// is skipped and the rest of the picture is still drawn.
#pragma once

#include "layout_preview.h"

#include <win/gdi.h>
#include <win/types.h>

// A resource picture in a memory DC, as its own pixels and as the two
// masked forms (magenta white in the mask, magenta black in the image).
// Palette entry 253 of an 8-bit picture is the control's background and
// is drawn in the button-face colour.
class PreviewBitmap {
 public:
  PreviewBitmap(HMODULE module, WORD id);
  ~PreviewBitmap();
  PreviewBitmap(const PreviewBitmap&) = delete;
  PreviewBitmap& operator=(const PreviewBitmap&) = delete;

  bool ok() const { return dc_ != nullptr; }
  int width() const { return width_; }
  int height() const { return height_; }
  HDC dc() const { return dc_; }
  // A piece of the picture at (x, y): ANDed, or with magenta transparent.
  void Piece(HDC target, int x, int y, int w, int h, int sx, int sy, bool masked);

 private:
  void MakeMasks();
  int width_ = 0, height_ = 0;
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
  DWORD* bits_ = nullptr;
  HDC maskDc_ = nullptr, imageDc_ = nullptr;
  HBITMAP mask_ = nullptr, image_ = nullptr;
  HGDIOBJ oldMask_ = nullptr, oldImage_ = nullptr;
};

// The pictures one paint uses, each loaded once: a paint opens a scope,
// and the routines below open one of their own when called outside it.
class PreviewPictureScope {
 public:
  PreviewPictureScope();
  ~PreviewPictureScope();
  PreviewPictureScope(const PreviewPictureScope&) = delete;
  PreviewPictureScope& operator=(const PreviewPictureScope&) = delete;
  struct Set;

 private:
  Set* set_ = nullptr;
};
// The picture `id` of `module` in the open scope.
PreviewBitmap& PreviewPicture(HMODULE module, WORD id);

// Marks drawn at a point: vertical style (x - 4, y - 5)-(x + 6, y + 5),
// horizontal style (x - 5, y - 4)-(x + 5, y + 6).
enum class MarkStyle { kVertical, kHorizontal };

void BlitResourceDib(HMODULE module, HDC dc, WORD id, const RECT& rect);
void BlitBitmapMasked(HMODULE module, HDC dc, WORD id, const RECT& rect, int shadow, int variant, bool masked);
void DrawSlantedShaft(HDC dc, WORD id, const RECT& rect, int direction, PreviewBitmap& bitmap);
void DrawEdgeBitmap(HDC dc, WORD id, const RECT& rect, PreviewBitmap& bitmap);
void DrawEdgeBitmap(HMODULE module, HDC dc, WORD id, const RECT& rect);
void DrawSlantedShaft(HMODULE module, HDC dc, WORD id, const RECT& rect, int direction);
void DrawMark(HMODULE module, HDC dc, WORD id, POINT at, MarkStyle style);
// A straight shaft or strip: the picture's top-left part ANDed into rect.
void DrawPlain(HMODULE module, HDC dc, WORD id, const RECT& rect);
// A page picture stretched into (x, y, w, h) with `rop`.
void StretchPage(HMODULE module, HDC dc, WORD id, int x, int y, int w, int h, DWORD rop);

// The page pictures: 340/341 page 1 in colour, 350/351 in grey, 360/361 and
// 370/371 the other pages; the odd ids are landscape.
WORD PagePicture(const LayoutPreviewState& s, bool firstPage, bool landscape);
