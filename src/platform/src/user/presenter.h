// How top-level windows reach a screen. The window manager paints every
// top-level window into its own surface and tells the presenter when a
// surface is made or resized, shown or hidden, and which part of it was
// painted. The presenter in use today keeps the surfaces off-screen (the
// host's picture calls read them); one for a real display implements these
// five calls and nothing else changes.
#pragma once

#include "gdi/pixels.h"

#include <win/user.h>

#include <memory>

namespace winplat::user {

class Presenter {
 public:
  virtual ~Presenter() = default;
  // The window's surface was made or replaced (its size changed); `screen`
  // is the window's rectangle on the screen.
  virtual void SurfaceChanged(HWND window, const std::shared_ptr<gdi::PixelStore>& surface, const RECT& screen) = 0;
  virtual void Moved(HWND window, const RECT& screen) = 0;
  virtual void Shown(HWND window, bool visible) = 0;
  // `area` of the surface (window coordinates) holds new pixels.
  virtual void Painted(HWND window, const RECT& area) = 0;
  // The window is gone; its surface goes with it.
  virtual void Gone(HWND window) = 0;
};

// The presenter in use; the off-screen one unless another was set.
Presenter& CurrentPresenter();
void SetPresenter(std::unique_ptr<Presenter> presenter);

}  // namespace winplat::user
