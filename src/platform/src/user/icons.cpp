// Icons and cursors. An icon is its pixels and its mask, kept by the window
// manager (not a GDI object); the system's icons are drawn here once, in the
// classic shapes, and are shared, so destroying them does nothing. Cursors
// are handles only: nothing shows a pointer off-screen.
#include "gdi/dib.h"
#include "user/wm.h"

#include <cstring>

#include <algorithm>
#include <cmath>
#include <vector>

namespace winplat::user {

namespace {

// Both arrays hold width * height entries, top row first, with pixel (x, y) at y * width + x. A
// shared icon stays in the table when DestroyIcon is called on it.
struct Icon {
  int width = 0;
  int height = 0;
  std::vector<COLORREF> color;
  std::vector<bool> clear;  // the mask: true where the icon lets the background through
  bool shared = false;
};

// Handles are numbers counted up by 4 and never reused, so a destroyed icon's handle does not come
// to mean another icon. The system map gives each stock id its one handle.
struct IconTable {
  std::map<HICON, std::shared_ptr<Icon>> icons;
  std::map<ULONG_PTR, HICON> system;
  uintptr_t next = 0x20010;
};

IconTable& Icons() {
  // Never freed, so the table outlives static destructors at exit.
  static auto* t = new IconTable;
  return *t;
}

HICON Insert(std::shared_ptr<Icon> icon) {
  // LoadIconW calls this with UserLock already held, so the lock has to be recursive.
  std::lock_guard lock(UserLock());
  auto h = reinterpret_cast<HICON>(Icons().next);
  Icons().next += 4;
  Icons().icons[h] = std::move(icon);
  return h;
}

// A round or three-cornered badge with a mark, as the classic message-box
// icons are.
std::shared_ptr<Icon> SystemIcon(ULONG_PTR id) {
  auto icon = std::make_shared<Icon>();
  icon->width = icon->height = 32;
  icon->color.assign(32 * 32, RGB(0, 0, 0));
  icon->clear.assign(32 * 32, true);
  icon->shared = true;
  COLORREF fill = RGB(255, 255, 255);
  bool triangle = false;
  // The IDI_ numbers: 32513 is error, 32514 question, 32515 warning, 32516 information. 32512, the
  // application icon, ignores the fill and is drawn as a small window with a title strip.
  switch (id) {
    case 32513:
      fill = RGB(255, 0, 0);
      break;
    case 32514:
    case 32516:
      fill = RGB(0, 0, 255);
      break;
    case 32515:
      fill = RGB(255, 255, 0);
      triangle = true;
      break;
  }
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      bool inside;
      if (id == 32512) {
        inside = x >= 2 && x < 30 && y >= 4 && y < 28;
      } else if (triangle) {
        // The half-width grows by 15 columns over 28 rows. Row 2 holds only column 16; row 29
        // allows 27 * 15 / 28, so 14 columns to each side, 2 to 30.
        inside = y >= 2 && y < 30 && std::abs(x - 16) * 28 <= (y - 2) * 15;
      } else {
        // 15.5 is the middle of pixels 0 to 31, which keeps the disc symmetrical.
        double dx = x - 15.5, dy = y - 15.5;
        inside = dx * dx + dy * dy <= 14.5 * 14.5;
      }
      if (!inside) continue;
      icon->clear[y * 32 + x] = false;
      icon->color[y * 32 + x] = id == 32512 ? (y < 8 ? RGB(10, 36, 106) : RGB(255, 255, 255)) : fill;
    }
  // The mark: a white cross for the error, a dark bar and dot otherwise.
  auto mark = [&](int x0, int y0, int x1, int y1, COLORREF c) {
    // The right and bottom bounds are exclusive. Only the colour is set, not the mask, so a mark
    // shows just where it lies inside the shape drawn above.
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) icon->color[y * 32 + x] = c;
  };
  switch (id) {
    case 32513:
      for (int i = 9; i < 23; ++i) {
        // Two strokes, two pixels wide, cross: row 9 sets columns 9-10 and 20-21, row 22 sets
        // 22-23 and 7-8.
        mark(i, i, i + 2, i + 1, RGB(255, 255, 255));
        mark(31 - i - 2, i, 31 - i, i + 1, RGB(255, 255, 255));
      }
      break;
    case 32514:
      mark(11, 8, 21, 11, RGB(255, 255, 255));
      mark(18, 11, 21, 16, RGB(255, 255, 255));
      mark(14, 16, 18, 19, RGB(255, 255, 255));
      mark(14, 22, 18, 25, RGB(255, 255, 255));
      break;
    case 32515:
      mark(15, 11, 18, 22, RGB(0, 0, 0));
      mark(15, 24, 18, 27, RGB(0, 0, 0));
      break;
    case 32516:
      mark(14, 7, 18, 10, RGB(255, 255, 255));
      mark(14, 13, 18, 25, RGB(255, 255, 255));
      break;
  }
  return icon;
}

#pragma pack(push, 2)
// An entry is 14 bytes in the resource. Without the packing the struct would be padded to 16, and
// every entry after the first would be read from the wrong place.
struct GroupIconEntry {
  BYTE width;
  BYTE height;
  BYTE colors;
  BYTE reserved;
  WORD planes;
  WORD bits;
  DWORD bytes;
  WORD id;
};
#pragma pack(pop)

// The image of an RT_ICON resource: a DIB of twice the icon's height, its
// colour rows and then its one-bit mask.
std::shared_ptr<Icon> IconFromDib(const BYTE* data, size_t size) {
  if (size < sizeof(BITMAPINFOHEADER)) return nullptr;
  BITMAPINFOHEADER head;
  std::memcpy(&head, data, sizeof head);
  // These limits come before any arithmetic with the sizes. The height may reach 512 because it
  // counts colour and mask rows together.
  if (head.biSize < sizeof head || head.biSize > size || head.biWidth <= 0 || head.biWidth > 256 ||
      head.biHeight <= 0 || head.biHeight > 512)
    return nullptr;
  int width = head.biWidth;
  int height = head.biHeight / 2;
  std::vector<BYTE> copy(data, data + size);
  auto* h = reinterpret_cast<BITMAPINFOHEADER*>(copy.data());
  // The header is changed in a copy, as resource data is not to be written. With the height
  // halved, the DIB reader takes the colour rows only.
  h->biHeight = height;
  auto store = gdi::StoreFromPackedDib(copy.data(), copy.size());
  if (!store) return nullptr;
  // Palettes exist up to 8 bits per pixel, and a biClrUsed of 0 means a full one. For 32 by 32 at
  // 4 bits the mask starts at 40 + 16 * 4 + 16 * 32 = 616.
  size_t colors = head.biBitCount <= 8 ? (head.biClrUsed ? head.biClrUsed : (1u << head.biBitCount)) : 0;
  size_t maskAt = head.biSize + colors * 4 + static_cast<size_t>(gdi::DibStride(width, head.biBitCount)) * height;
  uint32_t maskStride = gdi::DibStride(width, 1);
  auto icon = std::make_shared<Icon>();
  icon->width = width;
  icon->height = height;
  icon->color.resize(width * height);
  icon->clear.assign(width * height, false);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      icon->color[y * width + x] = store->ColorOf(store->Get(x, y));
      // Mask rows are stored bottom up and the leftmost pixel is the high bit: x = 10 is bit 5 of
      // byte 1. Where the data ends early, the pixel stays opaque.
      size_t at = maskAt + static_cast<size_t>(height - 1 - y) * maskStride + x / 8;
      if (at < size) icon->clear[y * width + x] = (data[at] >> (7 - x % 8)) & 1;
    }
  return icon;
}

// A group resource only lists the images. The best entry's id then leads to the RT_ICON that holds
// the pixels.
std::shared_ptr<Icon> IconFromModule(HINSTANCE instance, LPCWSTR name) {
  HRSRC group = FindResourceW(instance, name, RT_GROUP_ICON);
  if (!group) return nullptr;
  auto* dir = static_cast<const BYTE*>(LockResource(LoadResource(instance, group)));
  DWORD size = SizeofResource(instance, group);
  // The directory starts with 6 bytes, the last two being the count. The entries must fit in the
  // resource before any is read.
  if (!dir || size < 6) return nullptr;
  WORD count;
  std::memcpy(&count, dir + 4, 2);
  if (6 + static_cast<size_t>(count) * sizeof(GroupIconEntry) > size || count == 0) return nullptr;
  GroupIconEntry best{};
  int bestScore = -1;
  for (WORD i = 0; i < count; ++i) {
    GroupIconEntry e;
    std::memcpy(&e, dir + 6 + i * sizeof e, sizeof e);
    int side = e.width ? e.width : 256;
    // Closeness to 32 pixels weighs most, then colour depth: 32 pixels at 8 bits scores 1008, at
    // 32 bits 1032, while 48 pixels at 32 bits gets 872. On a tie the earlier entry stays.
    int score = 1000 - std::abs(side - 32) * 10 + e.bits;
    if (score > bestScore) {
      bestScore = score;
      best = e;
    }
  }
  HRSRC image = FindResourceW(instance, MAKEINTRESOURCEW(best.id), RT_ICON);
  if (!image) return nullptr;
  auto* bytes = static_cast<const BYTE*>(LockResource(LoadResource(instance, image)));
  return bytes ? IconFromDib(bytes, SizeofResource(instance, image)) : nullptr;
}

}  // namespace

}  // namespace winplat::user

using namespace winplat::user;

HICON WINAPI LoadIconW(HINSTANCE hInstance, LPCWSTR lpIconName) {
  if (!hInstance) {
    auto id = reinterpret_cast<ULONG_PTR>(lpIconName);
    if (!IS_INTRESOURCE(lpIconName) || id < 32512 || id > 32516) {
      SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
      return nullptr;
    }
    std::lock_guard lock(UserLock());
    // A stock icon is drawn on first request. The lock covers both the test and the filling of the
    // slot, so two threads cannot each make one.
    HICON& slot = Icons().system[id];
    if (!slot) slot = Insert(SystemIcon(id));
    return slot;
  }
  auto icon = IconFromModule(hInstance, lpIconName);
  if (!icon) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  // Icons loaded from a module are shared for the module's life, as
  // LoadIcon's are.
  icon->shared = true;
  return Insert(icon);
}

HCURSOR WINAPI LoadCursorW(HINSTANCE hInstance, LPCWSTR lpCursorName) {
  auto id = reinterpret_cast<ULONG_PTR>(lpCursorName);
  if (!hInstance) {
    if (!IS_INTRESOURCE(lpCursorName) || id < 32512 || id > 32651) {
      SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
      return nullptr;
    }
    // The handle is computed from the id, with nothing stored: 32512, or 0x7F00, gives 0x37F00.
    // Module cursors start from a different base, so the same id gives another handle.
    return reinterpret_cast<HCURSOR>(0x30000 + id);
  }
  if (!FindResourceW(hInstance, lpCursorName, RT_GROUP_CURSOR)) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<HCURSOR>(0x40000 + (id & 0xFFFF));
}

BOOL WINAPI DestroyIcon(HICON hIcon) {
  std::lock_guard lock(UserLock());
  auto it = Icons().icons.find(hIcon);
  if (it == Icons().icons.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Destroying a shared icon reports success but keeps it, since other holders have the same
  // handle.
  if (!it->second->shared) Icons().icons.erase(it);
  return TRUE;
}

BOOL WINAPI DestroyCursor(HCURSOR) { return TRUE; }

BOOL WINAPI DrawIconEx(HDC hdc, int xLeft, int yTop, HICON hIcon, int cxWidth, int cyWidth, UINT, HBRUSH,
                       UINT diFlags) {
  // Holding a reference lets the drawing go on without the lock, even if another thread destroys
  // the icon meanwhile.
  std::shared_ptr<Icon> icon;
  {
    std::lock_guard lock(UserLock());
    auto it = Icons().icons.find(hIcon);
    if (it != Icons().icons.end()) icon = it->second;
  }
  if (!icon) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // A size of 0 means 32 with DI_DEFAULTSIZE, otherwise the icon's own size. Each direction is
  // decided separately.
  int cx = cxWidth ? cxWidth : ((diFlags & DI_DEFAULTSIZE) ? 32 : icon->width);
  int cy = cyWidth ? cyWidth : ((diFlags & DI_DEFAULTSIZE) ? 32 : icon->height);
  for (int y = 0; y < cy; ++y)
    for (int x = 0; x < cx; ++x) {
      // Picks the nearest source pixel without blending. A 32-pixel icon drawn 48 wide reads
      // column 31 at x = 47; as x stays below cx, the index stays inside the icon.
      int sx = x * icon->width / cx;
      int sy = y * icon->height / cy;
      if (icon->clear[sy * icon->width + sx]) continue;
      SetPixelV(hdc, xLeft + x, yTop + y, icon->color[sy * icon->width + sx]);
    }
  return TRUE;
}

BOOL WINAPI DrawIcon(HDC hDC, int X, int Y, HICON hIcon) {
  // Zero sizes together with DI_DEFAULTSIZE draw at 32 by 32, whatever size the icon has.
  return DrawIconEx(hDC, X, Y, hIcon, 0, 0, 0, nullptr, DI_NORMAL | DI_DEFAULTSIZE);
}
