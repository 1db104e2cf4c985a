// Input method contexts: only the association of a context with a window.
#include "user/wm.h"

namespace winplat::user {

HIMC DefaultInputContext() {
  static int context;
  return reinterpret_cast<HIMC>(&context);
}

}  // namespace winplat::user

using namespace winplat::user;

HIMC WINAPI ImmAssociateContext(HWND hWnd, HIMC hIMC) {
  auto w = Find(hWnd);
  if (!w) return nullptr;
  std::lock_guard lock(UserLock());
  HIMC previous = w->inputContext;
  w->inputContext = hIMC;
  return previous;
}

HIMC WINAPI ImmGetContext(HWND hWnd) {
  auto w = Find(hWnd);
  if (!w) return nullptr;
  std::lock_guard lock(UserLock());
  return w->inputContext;
}

BOOL WINAPI ImmReleaseContext(HWND hWnd, HIMC) { return FindQuiet(hWnd) ? TRUE : FALSE; }
