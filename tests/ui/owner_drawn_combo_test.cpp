// An owner-drawn combo box asks its owner for its heights and has it draw
// the selection field and each item of its dropped list, with the item's
// rectangle, state and data, and what the owner paints is what shows.
#include "ui_support.h"

#include <vector>

namespace {

using ui_test::UiTest;

// Exercises an owner-drawn combo box through a real owner window. OwnerProc copies each measure
// and draw request into one static record, reached through Owner(), and then answers it. The tests
// make a combo as a child of owner_, force painting with UpdateWindow, and compare the copied
// structures and the pixels on screen with what they expect. Since the record is shared by the
// tests, SetUp empties it, and drawn is cleared again before a step whose drawing is to be looked
// at.
constexpr int kComboId = 77;
// The two heights differ, so an answer used for the wrong part shows up in the checks.
constexpr int kFieldHeight = 20;
constexpr int kItemHeight = 17;

// Copies of the requests as they came in. The hDC in a drawn copy was lent for that one message,
// so the tests read pixels through a DC of their own.
struct Heard {
  std::vector<MEASUREITEMSTRUCT> measured;
  std::vector<DRAWITEMSTRUCT> drawn;
};

Heard& Owner() {
  static Heard heard;
  return heard;
}

// Answers the heights and paints each item in the colour its data holds.
LRESULT CALLBACK OwnerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_MEASUREITEM) {
    auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
    // Copied before itemHeight is written, so the record holds the control's question and not our
    // answer.
    Owner().measured.push_back(*mis);
    // An itemID of -1 asks about the selection field and gets 20; item 0 asks for the list and
    // gets 17.
    mis->itemHeight = mis->itemID == static_cast<UINT>(-1) ? kFieldHeight : kItemHeight;
    return TRUE;
  }
  if (msg == WM_DRAWITEM) {
    auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
    Owner().drawn.push_back(*dis);
    HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(dis->itemData));
    FillRect(dis->hDC, &dis->rcItem, brush);
    // FillRect does not take the brush over, and one left behind would fail the GDI count in
    // UiTest::TearDown.
    DeleteObject(brush);
    return TRUE;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// EnumWindows goes on while this returns TRUE and stops at the first visible list. The caller's
// handle stays null if none is found.
BOOL CALLBACK FindDroppedList(HWND hwnd, LPARAM found) {
  if (ui_test::ClassOf(hwnd) != u"ComboLBox" || !IsWindowVisible(hwnd)) return TRUE;
  *reinterpret_cast<HWND*>(found) = hwnd;
  return FALSE;
}

class OwnerDrawnCombo : public UiTest {
 protected:
  void SetUp() override {
    // The base counts live windows and classes first, so the ones made below must be gone again by
    // its TearDown.
    UiTest::SetUp();
    WNDCLASSW wc{};
    wc.lpfnWndProc = OwnerProc;
    wc.lpszClassName = u"ComboOwner";
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    ASSERT_TRUE(RegisterClassW(&wc));
    owner_ = CreateWindowExW(0, u"ComboOwner", u"", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, nullptr, nullptr, nullptr,
                             nullptr);
    ASSERT_NE(owner_, nullptr);
    Owner() = {};
  }
  void TearDown() override {
    // The window goes before its class, which cannot be unregistered while it has windows, and
    // takes the child combo with it.
    if (owner_) DestroyWindow(owner_);
    UnregisterClassW(u"ComboOwner", nullptr);
    UiTest::TearDown();
  }

  // The height of 120 makes room for the dropped list; the closed box is much lower. For a child
  // window the menu argument carries the control id.
  HWND MakeCombo(DWORD style) {
    return CreateWindowExW(0, u"ComboBox", u"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | style,
                           10, 10, 120, 120, owner_, reinterpret_cast<HMENU>(kComboId), nullptr, nullptr);
  }

  // A combo of the three colours with `current` chosen, nothing drawn yet.
  HWND ColourCombo(int current) {
    HWND combo = MakeCombo(CBS_HASSTRINGS);
    for (size_t i = 0; combo && i < std::size(kColours); ++i) {
      // All items have the same text, so the colour set as item data is what tells them apart.
      LRESULT at = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"colour"));
      SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(kColours[i]));
    }
    SendMessageW(combo, CB_SETCURSEL, current, 0);
    Owner().drawn.clear();
    return combo;
  }

  // The pixel at the middle of a rectangle of `hwnd`'s client area.
  static COLORREF MiddleOf(HWND hwnd, const RECT& r) {
    HDC dc = GetDC(hwnd);
    // For a rectangle from top 17 to bottom 34 the row read is (17 + 34) / 2 = 25.
    COLORREF c = GetPixel(dc, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    ReleaseDC(hwnd, dc);
    return c;
  }

  static constexpr COLORREF kColours[] = {RGB(200, 0, 0), RGB(0, 160, 0), RGB(0, 0, 220)};
  HWND owner_ = nullptr;
};

TEST_F(OwnerDrawnCombo, TheOwnerMeasuresTheFieldAndTheItems) {
  HWND combo = MakeCombo(CBS_HASSTRINGS);
  ASSERT_NE(combo, nullptr);
  ASSERT_EQ(Owner().measured.size(), 2u);
  // Both questions come while the window is being created, the field's first.
  const UINT items[] = {static_cast<UINT>(-1), 0};
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i == 0 ? "the selection field" : "the list's items");
    EXPECT_EQ(Owner().measured[i].CtlType, static_cast<UINT>(ODT_COMBOBOX));
    EXPECT_EQ(Owner().measured[i].CtlID, static_cast<UINT>(kComboId));
    EXPECT_EQ(Owner().measured[i].itemID, items[i]);
  }
  EXPECT_EQ(SendMessageW(combo, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0), kFieldHeight);
  EXPECT_EQ(SendMessageW(combo, CB_GETITEMHEIGHT, 0, 0), kItemHeight);
  RECT r;
  GetClientRect(combo, &r);
  EXPECT_GT(r.bottom, kFieldHeight) << "the closed box holds the field";
  EXPECT_LT(r.bottom, kFieldHeight + 10);
}

TEST_F(OwnerDrawnCombo, TheOwnerDrawsTheSelectionField) {
  HWND combo = ColourCombo(1);
  ASSERT_NE(combo, nullptr);
  // UpdateWindow paints nothing unless part of the window is invalid.
  InvalidateRect(combo, nullptr, TRUE);
  UpdateWindow(combo);
  ASSERT_EQ(Owner().drawn.size(), 1u);
  // Refers into the record, so it must not be read once drawn is cleared below.
  const DRAWITEMSTRUCT& d = Owner().drawn[0];
  EXPECT_EQ(d.CtlType, static_cast<UINT>(ODT_COMBOBOX));
  EXPECT_EQ(d.CtlID, static_cast<UINT>(kComboId));
  EXPECT_EQ(d.itemID, 1u);
  EXPECT_EQ(d.itemAction, static_cast<UINT>(ODA_DRAWENTIRE));
  EXPECT_TRUE(d.itemState & ODS_COMBOBOXEDIT);
  EXPECT_FALSE(d.itemState & ODS_FOCUS) << "not focused";
  EXPECT_EQ(d.hwndItem, combo);
  EXPECT_EQ(d.itemData, static_cast<ULONG_PTR>(kColours[1]));
  EXPECT_EQ(d.rcItem.bottom - d.rcItem.top, kFieldHeight);
  EXPECT_EQ(MiddleOf(combo, d.rcItem), kColours[1]);

  SetFocus(combo);
  // Cleared after the focus change, so what is checked comes from the repaint that follows.
  Owner().drawn.clear();
  UpdateWindow(combo);
  ASSERT_FALSE(Owner().drawn.empty());
  EXPECT_EQ(Owner().drawn.back().itemState & (ODS_SELECTED | ODS_FOCUS), static_cast<UINT>(ODS_SELECTED | ODS_FOCUS));
  EnableWindow(combo, FALSE);
  Owner().drawn.clear();
  UpdateWindow(combo);
  ASSERT_FALSE(Owner().drawn.empty());
  EXPECT_TRUE(Owner().drawn.back().itemState & ODS_DISABLED);
}

TEST_F(OwnerDrawnCombo, TheOwnerDrawsEachItemOfTheDroppedList) {
  HWND combo = ColourCombo(2);
  ASSERT_NE(combo, nullptr);
  SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
  HWND list = nullptr;
  EnumWindows(FindDroppedList, reinterpret_cast<LPARAM>(&list));
  ASSERT_NE(list, nullptr);
  UpdateWindow(list);
  std::vector<DRAWITEMSTRUCT> items;
  // The field may be drawn too while the list drops; ODS_COMBOBOXEDIT marks those requests.
  for (const auto& d : Owner().drawn)
    if (!(d.itemState & ODS_COMBOBOXEDIT)) items.push_back(d);
  ASSERT_EQ(items.size(), std::size(kColours));
  for (size_t i = 0; i < items.size(); ++i) {
    SCOPED_TRACE("item " + std::to_string(i));
    const DRAWITEMSTRUCT& d = items[i];
    EXPECT_EQ(d.CtlType, static_cast<UINT>(ODT_COMBOBOX));
    EXPECT_EQ(d.CtlID, static_cast<UINT>(kComboId));
    EXPECT_EQ(d.itemID, i);
    EXPECT_EQ(d.hwndItem, combo);
    EXPECT_EQ(d.itemData, static_cast<ULONG_PTR>(kColours[i]));
    // Tops are counted from the list's own client area: 0, 17 and 34.
    EXPECT_EQ(d.rcItem.top, static_cast<LONG>(i) * kItemHeight);
    EXPECT_EQ(d.rcItem.bottom - d.rcItem.top, kItemHeight);
    EXPECT_EQ((d.itemState & ODS_SELECTED) != 0, i == 2) << "only the current item is selected";
    EXPECT_EQ(MiddleOf(list, d.rcItem), kColours[i]);
  }
  SendMessageW(combo, CB_SHOWDROPDOWN, FALSE, 0);
}

TEST_F(OwnerDrawnCombo, WithoutStringsAnItemIsItsData) {
  HWND combo = MakeCombo(0);
  ASSERT_NE(combo, nullptr);
  // With no CBS_HASSTRINGS the lParam is not read as a text pointer but kept as the item's data.
  LRESULT at = SendMessageW(combo, CB_ADDSTRING, 0, static_cast<LPARAM>(kColours[2]));
  ASSERT_EQ(at, 0);
  EXPECT_EQ(SendMessageW(combo, CB_GETITEMDATA, 0, 0), static_cast<LRESULT>(kColours[2]));
  SendMessageW(combo, CB_SETCURSEL, 0, 0);
  Owner().drawn.clear();
  UpdateWindow(combo);
  ASSERT_EQ(Owner().drawn.size(), 1u);
  EXPECT_EQ(Owner().drawn[0].itemData, static_cast<ULONG_PTR>(kColours[2]));
}

}  // namespace
