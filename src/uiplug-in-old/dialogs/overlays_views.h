// What the two overlay dialogs share: their list views of definitions, the
// selection in them and their message boxes.
#pragma once

#include "dialog_helpers.h"
#include "ui_context.h"

#include <win/types.h>
#include <win/user.h>

#include <vector>

inline constexpr UINT kOverlayMessageCaption = 3801;

// The two columns, made once per control (when column 0 has no text yet).
void MakeOverlayColumns(HWND list, const UiContext* context);
// Empties the list view and shows every definition in list order (`all`) or
// the definitions of the in-use ids in slot order, each once.
void FillOverlayLists(HWND dialog, UiContext* context, HWND list, bool all);
// The ids (item data) of the selected items, top to bottom.
std::vector<DWORD> SelectedOverlayIds(HWND list);
// Selects, focuses and scrolls to the item with this id; false when none.
bool SelectOverlayItem(HWND list, DWORD id);
// A copy of the definition with this id; false when there is none.
bool CopyOverlayDefinition(UiContext* context, DWORD id, OverlayRecord* record);
// The context both dialogs keep as their window data.
UiContext* OverlayDialogContext(HWND dialog);
// WM_HELP and WM_CONTEXTMENU: the control's topic from the table. TRUE
// when the message was one of them.
bool HandleOverlayDialogHelp(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, const ContextHelpTable* table);
// The string `textId` in a message box captioned with string `captionId`.
int ShowOverlayMessage(HWND owner, HMODULE stringLibrary, UINT captionId, UINT textId, UINT style);
