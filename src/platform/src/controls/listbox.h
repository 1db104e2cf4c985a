// The list box's items, shared with the combo box, which keeps its own list
// and shows it in a dropped list box.
#pragma once

#include <win/user.h>

#include <string>
#include <vector>

namespace winplat::controls {

struct ListItem {
  std::u16string text;
  ULONG_PTR data = 0;
  bool selected = false;
};

// Where an item goes in a sorted list: after the items that compare lower
// or equal without regard to case.
int SortedPosition(const std::vector<ListItem>& items, const std::u16string& text);
// The first item at or after `start + 1` (wrapping) whose text begins with
// `prefix` (or equals it, when exact), without regard to case; -1 if none.
int FindItem(const std::vector<ListItem>& items, int start, const std::u16string& prefix, bool exact);

// The item operations both keep alike. Inserting at a position past the end
// appends; `current` moves with the items around it, and is cleared when
// its own item goes.
int InsertItem(std::vector<ListItem>& items, int& current, int at, ListItem item, bool sorted);
bool EraseItem(std::vector<ListItem>& items, int& current, WPARAM index);
// The item's text, with its terminator, into `out` when given; its length,
// or -1 (LB_ERR and CB_ERR) when there is no such item.
LRESULT CopyItemText(const std::vector<ListItem>& items, WPARAM index, LPWSTR out);

// Messages between a combo box and its dropped list.
inline constexpr UINT kDroppedPick = WM_USER + 0x300;    // wParam: the index picked, or -1 to cancel
inline constexpr UINT kDroppedAttach = WM_USER + 0x301;  // lParam: the combo box

}  // namespace winplat::controls
