/*
 * Fills the dialogs' list views from the context's definitions and the job's in-use slots, and
 * turns rows back into ids. Each row carries its overlay id as item data, which links the
 * selection, the slots and the definitions without relying on row numbers. Definitions are copied
 * out of their locked nodes before use, so no lock is held while a control or a dialog works with
 * them. The help and message helpers take their strings and help file from what the dialog passes
 * in.
 */
#include "overlays_views.h"

#include "localized_resources.h"
#include "overlays_list.h"
#include "setting_conflicts.h"

#include <win/commctrl.h>
#include <win/memory.h>

#include <string>

namespace {

constexpr UINT kNameColumnString = 8507;
constexpr UINT kPagesColumnString = 8508;
constexpr UINT kFirstPageModeString = 8400;
constexpr int kTextLength = 256;

// The buffer starts zeroed, so a string that is not loaded comes back empty. Longer strings are
// limited by the 256-character buffer.
std::u16string Text(HMODULE library, UINT id) {
  WCHAR buffer[kTextLength] = {};
  LoadLocalizedString(library, id, buffer, kTextLength);
  return buffer;
}

void AddItem(HWND list, const UiContext* context, const OverlayRecord& r) {
  // pszText wants a writable buffer, hence the local copy. The list view keeps its own copy of the
  // text, so the local may go when the function returns.
  std::u16string name(r.name, std::char_traits<char16_t>::length(r.name));
  LVITEMW item{};
  item.mask = LVIF_TEXT | LVIF_PARAM;
  item.iItem = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  item.pszText = name.data();
  item.lParam = static_cast<LPARAM>(r.id);
  // The control returns the row's actual position, and the second column is written there rather
  // than at the requested one.
  int at = static_cast<int>(SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
  if (at < 0) return;
  // Mode 4 shows the page list itself; the others pick a string by offset, mode 2 giving 8400 + 2
  // = 8402.
  std::u16string pages = r.pageMode == kOverlayCustomPages
                             ? std::u16string(r.customPages)
                             : Text(context->stringLibrary, kFirstPageModeString + r.pageMode);
  LVITEMW sub{};
  sub.iSubItem = 1;
  sub.pszText = pages.data();
  SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&sub));
}

}  // namespace

void MakeOverlayColumns(HWND list, const UiContext* context) {
  WCHAR existing[64] = {};
  LVCOLUMNW probe{};
  probe.mask = LVCF_TEXT;
  probe.pszText = existing;
  probe.cchTextMax = 64;
  // The query fails while the control has no column, so a second call on the same control ends
  // here instead of adding the columns twice.
  if (SendMessageW(list, LVM_GETCOLUMNW, 0, reinterpret_cast<LPARAM>(&probe)) && existing[0]) return;
  RECT client{};
  GetClientRect(list, &client);
  const int width = client.right - client.left - 4;
  // The second column takes the remainder, so rounding loses no pixel: a width of 101 splits into
  // 60 and 41.
  const int widths[2] = {width * 60 / 100, width - width * 60 / 100};
  const UINT titles[2] = {kNameColumnString, kPagesColumnString};
  for (int k = 0; k < 2; ++k) {
    std::u16string title = Text(context->stringLibrary, titles[k]);
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    column.cx = widths[k];
    column.pszText = title.data();
    column.iSubItem = k;
    SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(k), reinterpret_cast<LPARAM>(&column));
  }
}

void FillOverlayLists(HWND, UiContext* context, HWND list, bool all) {
  if (!list) return;
  SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
  if (all) {
    for (HGLOBAL node = context->overlays.first; node;) {
      auto* r = static_cast<OverlayRecord*>(GlobalLock(node));
      if (!r) return;
      // Copies the record and its next link, then unlocks, so the node is not held while messages
      // go to the control.
      OverlayRecord copy = *r;
      HGLOBAL next = r->links.next;
      GlobalUnlock(node);
      AddItem(list, context, copy);
      node = next;
    }
    return;
  }
  const PrivateDevmode* part = PrivatePartOf(context);
  for (int slot = 0; slot < kOverlaySlots; ++slot) {
    DWORD id = part->adwOverlayIds[slot];
    bool earlier = false;
    // Slots {4, 4, 2, 0} show 4 and 2 once each. An id without a definition is skipped as well, so
    // the view can have fewer rows than there are filled slots.
    for (int k = 0; k < slot; ++k) earlier |= part->adwOverlayIds[k] == id;
    OverlayRecord r{};
    if (id && !earlier && CopyOverlayDefinition(context, id, &r)) AddItem(list, context, r);
  }
}

std::vector<DWORD> SelectedOverlayIds(HWND list) {
  std::vector<DWORD> ids;
  // The search begins after the given index, so -1 includes row 0, and a result of -1 ends the
  // loop.
  for (int i = -1; (i = static_cast<int>(SendMessageW(list, LVM_GETNEXTITEM, i, LVNI_SELECTED))) >= 0;) {
    LVITEMW item{};
    item.mask = LVIF_PARAM;
    item.iItem = i;
    if (SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)))
      ids.push_back(static_cast<DWORD>(item.lParam));
  }
  return ids;
}

bool SelectOverlayItem(HWND list, DWORD id) {
  int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    LVITEMW item{};
    item.mask = LVIF_PARAM;
    item.iItem = i;
    if (!SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)) || DWORD(item.lParam) != id) continue;
    LVITEMW state{};
    // The mask limits the change to these two bits of this one row; a selection on other rows is
    // not cleared here.
    state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    state.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&state));
    SendMessageW(list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(i), FALSE);
    return true;
  }
  return false;
}

bool CopyOverlayDefinition(UiContext* context, DWORD id, OverlayRecord* record) {
  HGLOBAL node = FindOverlayDefinition(&context->overlays, id);
  auto* r = node ? static_cast<OverlayRecord*>(GlobalLock(node)) : nullptr;
  if (!r) return false;
  *record = *r;
  // The copy is no list node, so it must not carry the neighbours' handles. On a false return the
  // caller's record is untouched.
  record->links = {};
  GlobalUnlock(node);
  return true;
}

int ShowOverlayMessage(HWND owner, HMODULE stringLibrary, UINT captionId, UINT textId, UINT style) {
  std::u16string caption = Text(stringLibrary, captionId);
  std::u16string text = Text(stringLibrary, textId);
  return MessageBoxW(owner, text.c_str(), caption.c_str(), style);
}

UiContext* OverlayDialogContext(HWND dialog) {
  // Null until the dialog stores its context during WM_INITDIALOG, so callers must test the
  // result.
  return reinterpret_cast<UiContext*>(GetWindowLongPtrW(dialog, DWLP_USER));
}

bool HandleOverlayDialogHelp(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, const ContextHelpTable* table) {
  const UiContext* context = OverlayDialogContext(dialog);
  // The two messages name the control differently: WM_HELP through the HELPINFO structure,
  // WM_CONTEXTMENU directly in wParam. Both count as handled even when there is no context yet and
  // no help is shown.
  if (message == WM_HELP) {
    const auto* info = reinterpret_cast<const HELPINFO*>(lParam);
    if (info && context) ShowContextHelp(static_cast<HWND>(info->hItemHandle), context->helpFile, table);
    return true;
  }
  if (message == WM_CONTEXTMENU) {
    if (context) ShowContextHelp(reinterpret_cast<HWND>(wParam), context->helpFile, table);
    return true;
  }
  return false;
}
