// HtmlHelpW and ShellExecuteW as stand-ins: a request is recorded, heard by
// the host's listener, and answered as Windows answers one it took. Nothing
// is started.
#include "user/wm.h"

#include <win/htmlhelp.h>
#include <win/shellapi.h>
#include <winplat/ui_host.h>

#include <cwctype>
#include <mutex>

namespace winplat::shell {

namespace {

struct Requests {
  std::mutex m;
  std::vector<ui::OpenRequest> list;
  std::function<void(const ui::OpenRequest&)> listener;
};

// The object is allocated once and never deleted, so a request recorded while static objects are
// being destroyed at exit still finds a live mutex and list.
Requests& All() {
  static auto* r = new Requests;
  return *r;
}

void Record(ui::OpenRequest request) {
  std::function<void(const ui::OpenRequest&)> listener;
  {
    std::lock_guard lock(All().m);
    All().list.push_back(request);
    // The listener is copied here and called after the lock is released. std::mutex is not
    // recursive, so a listener that calls OpenRequests or ClearOpenRequests would deadlock if it
    // ran inside this block. The request is already in the list by then.
    listener = All().listener;
  }
  if (listener) listener(request);
}

}  // namespace

int LivePropertySheetPages();
bool PageRecord(HPROPSHEETPAGE page, PROPSHEETPAGEW* record, std::u16string* title);

}  // namespace winplat::shell

namespace winplat::ui {

std::vector<OpenRequest> OpenRequests() {
  std::lock_guard lock(shell::All().m);
  return shell::All().list;
}

void ClearOpenRequests() {
  std::lock_guard lock(shell::All().m);
  shell::All().list.clear();
}

void SetOpenRequestListener(std::function<void(const OpenRequest&)> listener) {
  std::lock_guard lock(shell::All().m);
  // An empty function turns notification off, since Record tests it before the call.
  shell::All().listener = std::move(listener);
}

int LivePropertySheetPages() { return shell::LivePropertySheetPages(); }

bool PropertySheetPageRecord(HPROPSHEETPAGE page, PROPSHEETPAGEW* record, std::u16string* title) {
  return shell::PageRecord(page, record, title);
}

}  // namespace winplat::ui

HWND WINAPI HtmlHelpW(HWND, LPCWSTR pszFile, UINT uCommand, DWORD_PTR dwData) {
  // Answered ahead of the file check, because this command needs no file; nothing is recorded and
  // the last error stays as it was.
  if (uCommand == HH_CLOSE_ALL) return nullptr;
  if (!pszFile || !pszFile[0]) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  winplat::shell::Record({"help", pszFile, u"", uCommand, dwData});
  // No help window is made; the desktop's handle stands for it.
  return GetDesktopWindow();
}

HINSTANCE WINAPI ShellExecuteW(HWND, LPCWSTR lpOperation, LPCWSTR lpFile, LPCWSTR lpParameters, LPCWSTR, INT nShowCmd) {
  if (!lpFile || !lpFile[0]) return reinterpret_cast<HINSTANCE>(static_cast<ULONG_PTR>(SE_ERR_FNF));
  std::u16string verb = lpOperation ? lpOperation : u"";
  std::u16string folded;
  for (char16_t c : verb) folded.push_back(static_cast<char16_t>(std::towlower(c)));
  // The folded copy serves the comparison alone: "OPEN" passes and is recorded as "OPEN", while a
  // null or empty verb is recorded as "open".
  if (!folded.empty() && folded != u"open") return reinterpret_cast<HINSTANCE>(static_cast<ULONG_PTR>(SE_ERR_NOASSOC));
  std::u16string target = lpFile;
  // One space joins the two without quoting: "a.txt" and "/p" become "a.txt /p".
  if (lpParameters && lpParameters[0]) target += u" " + std::u16string(lpParameters);
  winplat::shell::Record({"open", target, verb.empty() ? u"open" : verb, static_cast<UINT>(nShowCmd), 0});
  // Callers of ShellExecuteW take a value above 32 as success, which 42 meets; the SE_ERR codes
  // above lie below it.
  return reinterpret_cast<HINSTANCE>(static_cast<ULONG_PTR>(42));
}
