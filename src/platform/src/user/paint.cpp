// Painting: update regions, WM_PAINT with BeginPaint and EndPaint, window
// DCs on the top-level window's surface, and the presenter that the
// surfaces go to.
#include "gdi/window_dc.h"
#include "user/presenter.h"
#include "user/wm.h"

#include <algorithm>
#include <set>
#include <vector>

namespace winplat::user {

namespace {

// Ignores every event. The pixels stay readable because each top-level window holds its own
// surface.
class OffscreenPresenter : public Presenter {
 public:
  void SurfaceChanged(HWND, const std::shared_ptr<gdi::PixelStore>&, const RECT&) override {}
  void Moved(HWND, const RECT&) override {}
  void Shown(HWND, bool) override {}
  void Painted(HWND, const RECT&) override {}
  void Gone(HWND) override {}
};

// The slot is allocated once and not freed, so no static destructor takes the presenter away from
// code that still runs at exit.
std::unique_ptr<Presenter>& PresenterSlot() {
  static auto* slot = new std::unique_ptr<Presenter>(new OffscreenPresenter);
  return *slot;
}

// The DCs that OpenDc gave out and CloseDc has not taken back. Touch it only under UserLock.
std::set<HDC>& OpenDcs() {
  static auto* dcs = new std::set<HDC>;
  return *dcs;
}

// w.client is in the parent's client coordinates; this moves it to zero, so (44,63)-(444,363)
// becomes (0,0)-(400,300).
RECT ClientBounds(const Window& w) {
  return RECT{0, 0, w.client.right - w.client.left, w.client.bottom - w.client.top};
}

// Where the window's client origin (or window origin) lies on its root's
// surface.
POINT SurfaceOffset(const Window& w, bool whole) {
  // A surface starts at the root's outer corner, frame included. With the root at (40,40), its
  // client area at (44,63) and a child's client area at (10,10) inside that, the child's offset is
  // (14,33).
  auto root = FindQuiet(RootOf(w.handle));
  POINT origin = ClientOrigin(w);
  if (whole) {
    RECT r = ScreenRect(w);
    origin = POINT{r.left, r.top};
  }
  if (root) {
    origin.x -= root->rect.left;
    origin.y -= root->rect.top;
  }
  return origin;
}

// What of the window may be drawn on, in surface coordinates: its client
// area (or whole rectangle) cut by every ancestor's client area, less the
// children when it clips them and the siblings above it when it clips those.
gdi::RegionData VisibleOnSurface(const Window& w, bool whole) {
  std::lock_guard lock(UserLock());
  gdi::RegionData region;
  POINT o = SurfaceOffset(w, whole);
  RECT own = whole ? RECT{0, 0, w.rect.right - w.rect.left, w.rect.bottom - w.rect.top} : ClientBounds(w);
  region.SetRect(o.x + own.left, o.y + own.top, o.x + own.right, o.y + own.bottom);
  for (auto p = FindQuiet(w.parent); p; p = FindQuiet(p->parent)) {
    POINT po = SurfaceOffset(*p, false);
    RECT pc = ClientBounds(*p);
    gdi::RegionData clip;
    clip.SetRect(po.x, po.y, po.x + pc.right, po.y + pc.bottom);
    region.Intersect(clip);
  }
  // Cuts out the other window's whole rectangle, since its frame covers what lies beneath as well.
  auto cut = [&](const Window& other) {
    RECT r = ScreenRect(other);
    auto root = FindQuiet(RootOf(w.handle));
    if (root) OffsetRect(&r, -root->rect.left, -root->rect.top);
    gdi::RegionData hole, out;
    hole.SetRect(r.left, r.top, r.right, r.bottom);
    out.Combine(region, hole, RGN_DIFF);
    region = out;
  };
  if (!whole && (w.style & WS_CLIPCHILDREN))
    for (HWND c : w.children)
      if (auto cw = FindQuiet(c); cw && (cw->style & WS_VISIBLE)) cut(*cw);
  if ((w.style & WS_CLIPSIBLINGS) && w.parent)
    if (auto p = FindQuiet(w.parent))
      for (HWND s : p->children) {
        // Children are listed from the top down, so the siblings before this window are the ones
        // above it.
        if (s == w.handle) break;
        if (auto sw = FindQuiet(s); sw && (sw->style & WS_VISIBLE)) cut(*sw);
      }
  return region;
}

// `limit` is in the window's own coordinates, as is the DC's visible region, so the region leaves
// surface coordinates before the two are intersected.
HDC OpenDc(const std::shared_ptr<Window>& w, bool whole, const gdi::RegionData* limit) {
  auto root = FindQuiet(RootOf(w->handle));
  if (!root || !root->surface) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  gdi::WindowDcSetup setup;
  setup.window = w->handle;
  setup.surface = root->surface;
  setup.origin = SurfaceOffset(*w, whole);
  // A hidden window still gets a DC, but one with an empty visible region.
  gdi::RegionData visible = ReallyVisible(*w) ? VisibleOnSurface(*w, whole) : gdi::RegionData();
  visible.Offset(-setup.origin.x, -setup.origin.y);
  if (limit) visible.Intersect(*limit);
  setup.visible = visible;
  HDC hdc = gdi::OpenWindowDc(setup);
  if (hdc) {
    std::lock_guard lock(UserLock());
    OpenDcs().insert(hdc);
  }
  return hdc;
}

bool CloseDc(HDC hdc) {
  {
    std::lock_guard lock(UserLock());
    // Erasing first makes the check and the claim one step: a DC closed twice, or one not opened
    // here, is refused.
    if (!OpenDcs().erase(hdc)) return false;
  }
  return gdi::CloseWindowDc(hdc);
}

// A window between BeginPaint and EndPaint does not count, so it is not sent WM_PAINT again while
// it paints.
bool NeedsPaint(const Window& w) {
  return ReallyVisible(w) && (!w.update.Empty() || w.frame || w.internalPaint) && !w.painting;
}

// A parent comes before its children, and children go from the bottom up, so what lies on top is
// painted later.
HWND FindPaint(const Window& w) {
  if (NeedsPaint(w)) return w.handle;
  for (auto it = w.children.rbegin(); it != w.children.rend(); ++it)
    if (auto c = FindQuiet(*it))
      if (HWND h = FindPaint(*c)) return h;
  return nullptr;
}

struct DcProviderSetup {
  DcProviderSetup() {
    gdi::SetWindowDcProvider(gdi::WindowDcProvider{[](HWND hwnd) -> HDC {
                                                     auto w = Find(hwnd);
                                                     return w ? OpenDc(w, false, nullptr) : nullptr;
                                                   },
                                                   [](HWND, HDC hdc) -> int { return CloseDc(hdc) ? 1 : 0; }});
  }
};

// Handlers run here and may destroy windows or change the child list. The shared pointer keeps
// this window's data alive, the list is copied under the lock, and a child that has gone is
// skipped by the lookup on entry.
void PaintNow(HWND hwnd, bool children) {
  auto w = FindQuiet(hwnd);
  if (!w) return;
  if (NeedsPaint(*w)) DeliverPaint(hwnd);
  if (!children) return;
  std::vector<HWND> list;
  {
    std::lock_guard lock(UserLock());
    list.assign(w->children.rbegin(), w->children.rend());
  }
  for (HWND c : list) PaintNow(c, true);
}

}  // namespace

// The function's static runs the registration once, however often this is called.
void EnsureDcProvider() { static DcProviderSetup setup; }

Presenter& CurrentPresenter() { return *PresenterSlot(); }
// Null brings back the off-screen presenter.
void SetPresenter(std::unique_ptr<Presenter> presenter) {
  PresenterSlot() = presenter ? std::move(presenter) : std::make_unique<OffscreenPresenter>();
}

void ResizeSurface(Window& w) {
  EnsureDcProvider();
  // At least one pixel each way, so a window of no size still has a surface to open DCs on.
  int width = std::max<int>(1, w.rect.right - w.rect.left);
  int height = std::max<int>(1, w.rect.bottom - w.rect.top);
  // With the size unchanged the pixels are kept and only the position is reported.
  if (w.surface && w.surface->Width() == width && w.surface->Height() == height) {
    CurrentPresenter().Moved(w.handle, w.rect);
    return;
  }
  w.surface = gdi::PixelStore::Create(width, height, 32, true);
  // A new surface keeps nothing of the old picture; it starts grey until the window paints.
  if (w.surface) std::fill(w.surface->Data(), w.surface->Data() + w.surface->Size(), 0xC0);
  CurrentPresenter().SurfaceChanged(w.handle, w.surface, w.rect);
}

// `rect` is in client coordinates, and null means the whole client area. Nothing is recorded for a
// window that cannot be seen.
void InvalidateWindow(HWND hwnd, const RECT* rect, bool erase, bool children, bool frame) {
  std::lock_guard lock(UserLock());
  auto w = FindQuiet(hwnd);
  if (!w || !ReallyVisible(*w)) return;
  RECT bounds = ClientBounds(*w);
  RECT area = bounds;
  if (rect) IntersectRect(&area, rect, &bounds);
  if (!IsRectEmpty(&area)) {
    gdi::RegionData add, sum;
    add.SetRect(area.left, area.top, area.right, area.bottom);
    sum.Combine(w->update, add, RGN_OR);
    w->update = sum;
    if (erase) w->erase = true;
  }
  if (frame) w->frame = true;
  // Without WS_CLIPCHILDREN the parent draws over its children, so they are invalidated even when
  // the caller did not ask for it.
  if (!children && (w->style & WS_CLIPCHILDREN)) return;
  RECT full = rect ? *rect : bounds;
  for (HWND c : w->children) {
    auto cw = FindQuiet(c);
    if (!cw || !(cw->style & WS_VISIBLE)) continue;
    RECT hit;
    if (!IntersectRect(&hit, &full, &cw->rect)) continue;
    // From the parent's client coordinates to the child's. For a child whose client area starts at
    // (22,22), a hit of (20,20)-(50,50) becomes (-2,-2)-(28,28), and the nested call clips it to
    // (0,0)-(28,28).
    OffsetRect(&hit, -cw->client.left, -cw->client.top);
    InvalidateWindow(c, &hit, true, true, true);
  }
}

void InvalidateFrame(HWND hwnd) {
  std::lock_guard lock(UserLock());
  auto w = FindQuiet(hwnd);
  if (w && ReallyVisible(*w)) w->frame = true;
}

void ValidateAll(Window& w) {
  std::lock_guard lock(UserLock());
  w.update.Clear();
  w.erase = false;
  w.frame = false;
  w.internalPaint = false;
}

// A window procedure that handles WM_PAINT without BeginPaint would leave the update region in
// place and be chosen for painting again and again. An unchanged beginPaints count shows this, and
// everything pending is then dropped.
LRESULT DeliverPaint(HWND hwnd) {
  auto w = FindQuiet(hwnd);
  if (!w) return 0;
  unsigned before;
  {
    std::lock_guard lock(UserLock());
    before = w->beginPaints;
  }
  LRESULT r = Deliver(hwnd, WM_PAINT, 0, 0);
  std::lock_guard lock(UserLock());
  if (w->beginPaints == before) ValidateAll(*w);
  return r;
}

// Starts from the thread's top-level windows, in handle order, and searches each tree.
HWND NextToPaint(std::thread::id thread) {
  std::lock_guard lock(UserLock());
  for (auto& [h, w] : Windows()) {
    if (w->parent || w->thread != thread) continue;
    if (HWND p = FindPaint(*w)) return p;
  }
  return nullptr;
}

// The surface pixels of a window for the host's picture calls: every
// pending paint done first.
void PaintPending(HWND hwnd) { PaintNow(RootOf(hwnd), true); }

}  // namespace winplat::user

using namespace winplat::user;

HDC WINAPI BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint) {
  auto w = Find(hWnd);
  if (!w || !lpPaint) return nullptr;
  bool frame;
  {
    // The flag is taken under the lock, but WM_NCPAINT goes out after the lock is released and
    // before the update region is read, so whatever its handler invalidates joins this paint.
    std::lock_guard lock(UserLock());
    frame = w->frame;
    w->frame = false;
  }
  if (frame) Deliver(hWnd, WM_NCPAINT, 1, 0);
  winplat::gdi::RegionData update;
  bool erase;
  {
    std::lock_guard lock(UserLock());
    // The region is taken and cleared before any drawing, so an invalidation that arrives during
    // the paint is kept for the next WM_PAINT.
    update = w->update;
    erase = w->erase;
    w->update.Clear();
    w->erase = false;
    w->internalPaint = false;
    w->painting = true;
    ++w->beginPaints;
  }
  HDC hdc = OpenDc(w, false, &update);
  *lpPaint = PAINTSTRUCT{};
  lpPaint->hdc = hdc;
  lpPaint->rcPaint = update.Box();
  // fErase is TRUE only when an erase was due and the window procedure did not do it, which leaves
  // the background to the program.
  if (erase && hdc) lpPaint->fErase = Deliver(hWnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0) ? FALSE : TRUE;
  return hdc;
}

BOOL WINAPI EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint) {
  if (!lpPaint) return FALSE;
  if (auto w = FindQuiet(hWnd)) {
    std::lock_guard lock(UserLock());
    w->painting = false;
    RECT area = lpPaint->rcPaint;
    POINT o = ClientOrigin(*w);
    if (auto root = FindQuiet(RootOf(hWnd))) {
      // rcPaint is in client coordinates and the presenter wants the root's: a client origin of
      // (44,63) in a root at (40,40) moves it by (4,23).
      OffsetRect(&area, o.x - root->rect.left, o.y - root->rect.top);
      CurrentPresenter().Painted(root->handle, area);
    }
  }
  // Outside the lookup, so the DC is released even if the window was destroyed while painting.
  if (lpPaint->hdc) CloseDc(lpPaint->hdc);
  return TRUE;
}

HDC WINAPI GetWindowDC(HWND hWnd) {
  if (!hWnd) return GetDC(nullptr);
  auto w = Find(hWnd);
  return w ? OpenDc(w, true, nullptr) : nullptr;
}

BOOL WINAPI InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase) {
  // A null window is accepted and changes nothing.
  if (!hWnd) return TRUE;
  if (!Find(hWnd)) return FALSE;
  InvalidateWindow(hWnd, lpRect, bErase, false, false);
  return TRUE;
}

BOOL WINAPI InvalidateRgn(HWND hWnd, HRGN hRgn, BOOL bErase) {
  RECT box;
  // The region is reduced to its bounding box, so more than the region itself may be repainted.
  if (hRgn && GetRgnBox(hRgn, &box) != ERROR) return InvalidateRect(hWnd, &box, bErase);
  return InvalidateRect(hWnd, nullptr, bErase);
}

BOOL WINAPI ValidateRect(HWND hWnd, const RECT* lpRect) {
  auto w = Find(hWnd);
  if (!w) return FALSE;
  std::lock_guard lock(UserLock());
  // Only a full validation drops the pending erase; a partial one cuts the rectangle out and
  // leaves the flag. A pending frame stays in both cases.
  if (!lpRect) {
    w->update.Clear();
    w->erase = false;
    return TRUE;
  }
  winplat::gdi::RegionData cut, out;
  cut.SetRect(lpRect->left, lpRect->top, lpRect->right, lpRect->bottom);
  out.Combine(w->update, cut, RGN_DIFF);
  w->update = out;
  return TRUE;
}

BOOL WINAPI GetUpdateRect(HWND hWnd, LPRECT lpRect, BOOL) {
  auto w = Find(hWnd);
  if (!w) return FALSE;
  std::lock_guard lock(UserLock());
  if (lpRect) *lpRect = w->update.Box();
  // Looks at the client area alone; a frame waiting to be painted does not count.
  return !w->update.Empty();
}

BOOL WINAPI UpdateWindow(HWND hWnd) {
  if (!Find(hWnd)) return FALSE;
  // Paints before it returns, by direct delivery and not through the queue, children included.
  PaintNow(hWnd, true);
  return TRUE;
}

BOOL WINAPI RedrawWindow(HWND hWnd, const RECT* lprcUpdate, HRGN hrgnUpdate, UINT flags) {
  if (!Find(hWnd)) return FALSE;
  RECT box;
  // A region takes the place of the rectangle, as its bounding box. `box` is declared outside the
  // condition because the pointer is used further down.
  if (hrgnUpdate && GetRgnBox(hrgnUpdate, &box) != ERROR) lprcUpdate = &box;
  if (flags & RDW_INVALIDATE)
    InvalidateWindow(hWnd, lprcUpdate, flags & RDW_ERASE, !(flags & RDW_NOCHILDREN), flags & RDW_FRAME);
  if (flags & RDW_VALIDATE)
    if (auto w = FindQuiet(hWnd)) ValidateAll(*w);
  // Painting comes last, so it shows the result of the flags handled above.
  if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) PaintNow(hWnd, !(flags & RDW_NOCHILDREN));
  return TRUE;
}
