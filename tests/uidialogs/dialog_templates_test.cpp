// The dialog templates of the driver's resource library, opened through the
// window manager in both languages: every control a dialog procedure reads
// is there with the class it expects, inside the dialog, and the buttons
// that close a dialog are where a click finds them. Each dialog is kept as
// a picture to look at.
#include "bitmap_control.h"
#include "custom_controls.h"
#include "dialog_helpers.h"

#include "../ui/ui_support.h"

#include <winplat/testctl.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// What a dialog procedure expects a control to be. IsKind turns each value into a test of window
// class and style, and KindName uses the value as an array index, so a new kind needs an entry in
// both, at the same position in the name array.
enum class Kind {
  Any,  // a label or frame whose text the dialog sets
  Push,
  Check,
  Radio,
  Group,
  Static,
  Edit,
  Combo,
  OwnerCombo,  // drawn by the dialog
  List,
  UpDown,
  Track,
  ListView,
  Picture,
  WatermarkPreview,
  LayoutPreview,
};

// One control a dialog must contain: the id GetDlgItem finds it by, and the kind IsKind checks it
// against.
struct Expected {
  int id;
  Kind kind;
};

// One dialog template: the id of its RT_DIALOG resource, a description that appears only in
// failure traces, and the controls it must have. The list need not be complete, as controls in the
// template that are not listed here are not reported.
struct TemplateRow {
  WORD id;
  const char* what;
  std::vector<Expected> controls;
};

using K = Kind;

// Ids 1 and 2 are the standard IDOK and IDCANCEL; 50 is the help button, which With can leave out.
const Expected kOkCancelHelp[] = {{1, K::Push}, {2, K::Push}, {50, K::Push}};

// Appends the shared closing buttons to a dialog's own controls. With help set to false, id 50 is
// skipped, so the row for 2100 becomes 2110, 2111, 2112, 1, 2. Dialogs that lack one of the other
// two buttons, such as 1400 with only 1 and 50, list their buttons directly instead.
std::vector<Expected> With(std::vector<Expected> controls, bool help = true) {
  for (const Expected& e : kOkCancelHelp)
    if (help || e.id != 50) controls.push_back(e);
  return controls;
}

const std::vector<TemplateRow>& TemplateTable() {
  // Built on the first call and kept for the whole run, so the returned reference stays valid and
  // the tests share one table.
  static const std::vector<TemplateRow> rows = {
      {600, "paper options",
       With({{610, K::Any},    {611, K::Check}, {612, K::Any},    {613, K::Combo}, {620, K::Any},   {621, K::Check},
             {622, K::Static}, {623, K::Combo}, {624, K::Static}, {625, K::Combo}, {631, K::Check}, {632, K::Check},
             {633, K::Any},    {634, K::Any},   {635, K::Check},  {636, K::Check}, {642, K::Check}, {643, K::Check},
             {640, K::Group},  {641, K::Check}, {650, K::Any},    {20, K::Push}})},
      {700, "layout options",
       With({{30, K::LayoutPreview}, {31, K::Static},  {710, K::Any},        {120, K::Group},      {2742, K::Group},
             {720, K::Any},          {721, K::Combo},  {722, K::Static},     {723, K::OwnerCombo}, {724, K::Static},
             {725, K::Static},       {726, K::Static}, {727, K::OwnerCombo}, {728, K::OwnerCombo}, {729, K::Static},
             {730, K::Combo},        {746, K::Check},  {750, K::Edit},       {751, K::UpDown},     {752, K::Static},
             {250, K::Any},          {251, K::Any},    {2744, K::Any},       {741, K::Any},        {742, K::Combo},
             {745, K::Check},        {2746, K::Check}, {2747, K::Check},     {744, K::Check},      {760, K::Any},
             {761, K::Combo},        {762, K::Push},   {763, K::Check},      {764, K::Push},       {765, K::Check},
             {766, K::Edit},         {767, K::UpDown}, {768, K::Static},     {2682, K::Check},     {21, K::Push}})},
      {800, "poster detail",
       With({{810, K::Any},
             {811, K::Check},
             {812, K::Radio},
             {813, K::Radio},
             {820, K::Any},
             {821, K::Any},
             {822, K::Combo},
             {823, K::Any},
             {824, K::Combo}})},
      {1700, "spool check",
       With({{1710, K::Any},
             {1711, K::Any},
             {1712, K::Static},
             {1713, K::Any},
             {1714, K::Any},
             {1715, K::Static},
             {1716, K::Any},
             {1717, K::Any},
             {1718, K::Static},
             {1719, K::Any},
             {1720, K::Any},
             {1721, K::Radio},
             {1722, K::Radio},
             {1730, K::Any},
             {1731, K::Static},
             {1723, K::Check},
             {20, K::Push},
             {21, K::Push}})},
      {2300, "manual two-sided notice", {{2310, K::Static}, {2311, K::Check}, {1, K::Push}}},
      {1800,
       "version",
       {{1810, K::Any},
        {1811, K::Static},
        {1812, K::Static},
        {1813, K::Static},
        {1814, K::Static},
        {2731, K::Any},
        {1, K::Push}}},
      {901, "watermark list",
       With({{910, K::Any},
             {911, K::List},
             {912, K::WatermarkPreview},
             {913, K::Push},
             {914, K::Push},
             {915, K::Push},
             {916, K::Check},
             {20, K::Push},
             {21, K::Push}})},
      {1000, "watermark edit",
       With({{1010, K::Any},
             {2716, K::Any},
             {1011, K::Edit},
             {1012, K::Any},
             {1013, K::Edit},
             {2717, K::UpDown},
             {1014, K::Track},
             {1015, K::Any},
             {1016, K::Edit},
             {2718, K::UpDown},
             {1017, K::Track},
             {1018, K::Push},
             {1019, K::Push},
             {1020, K::Any},
             {1021, K::Radio},
             {1022, K::Radio},
             {1023, K::Radio},
             {1024, K::Radio},
             {1030, K::Any},
             {1031, K::Combo},
             {1032, K::Any},
             {1033, K::Any},
             {1034, K::Edit},
             {1035, K::UpDown},
             {1036, K::Any},
             {1037, K::Edit},
             {1038, K::UpDown},
             {2721, K::Track},
             {2722, K::Track},
             {2719, K::Radio},
             {2720, K::Radio},
             {1040, K::Any},
             {1041, K::Check},
             {1042, K::Check},
             {1043, K::Check},
             {1044, K::Check},
             {912, K::WatermarkPreview},
             {2728, K::Any}})},
      {1201, "print options",
       With({{1210, K::Any},    {1211, K::Track},  {2703, K::Static}, {1212, K::Any},    {1213, K::Any},
             {1220, K::Any},    {1221, K::Check},  {2794, K::Check},  {1225, K::Check},  {1227, K::Check},
             {1228, K::Check},  {2796, K::Check},  {1242, K::Check},  {1226, K::Check},  {1223, K::Check},
             {1222, K::Check},  {1231, K::Check},  {1224, K::Check},  {1235, K::Check},  {1234, K::Check},
             {1236, K::Check},  {1237, K::Track},  {1238, K::Static}, {1239, K::Static}, {1243, K::Any},
             {1244, K::Any},    {1245, K::Any},    {1246, K::Edit},   {1247, K::UpDown}, {1248, K::Edit},
             {1249, K::UpDown}, {1250, K::Static}, {1251, K::Static}, {2789, K::Any},    {2790, K::Any},
             {2791, K::Any},    {2792, K::Any},    {2793, K::Any},    {20, K::Push}})},
      {1100, "job user name and PIN",
       With({{1110, K::Static},
             {1111, K::Static},
             {1112, K::Edit},
             {1113, K::Check},
             {1120, K::Static},
             {1121, K::Edit},
             {1122, K::Static},
             {2808, K::Check}},
            false)},
      {1300, "overlay list",
       With({{1310, K::Check},
             {1311, K::Static},
             {1312, K::ListView},
             {1313, K::Picture},
             {1314, K::Picture},
             {1320, K::Static},
             {1321, K::ListView},
             {1322, K::Push},
             {1323, K::Push},
             {20, K::Push},
             {21, K::Push}})},
      {1400,
       "overlay edit",
       {{1410, K::Static},
        {1411, K::ListView},
        {1412, K::Push},
        {1413, K::Push},
        {1414, K::Push},
        {1420, K::Static},
        {1421, K::Edit},
        {1422, K::Static},
        {1423, K::Edit},
        {1424, K::Static},
        {1425, K::Combo},
        {1426, K::Static},
        {1427, K::Edit},
        {1428, K::Static},
        {1, K::Push},
        {50, K::Push}}},
      {2100, "saved-settings name", With({{2110, K::Static}, {2111, K::Edit}, {2112, K::Check}}, false)},
  };
  return rows;
}

const char* KindName(Kind kind) {
  // In the order of the Kind enumerators, since the value itself is the index: Kind::Check is 2
  // and gives "check box".
  static const char* names[] = {"any",           "push button", "check box",
                                "radio button",  "group box",   "static",
                                "edit",          "combo box",   "owner-drawn combo box",
                                "list box",      "up-down",     "trackbar",
                                "list view",     "picture",     "watermark preview",
                                "layout preview"};
  return names[static_cast<int>(kind)];
}

// Whether the control is of the kind: its class, and for buttons and combo
// boxes the type in its style.
bool IsKind(HWND control, Kind kind) {
  std::u16string cls = ui_test::ClassOf(control);
  DWORD style = static_cast<DWORD>(GetWindowLongPtrW(control, GWL_STYLE));
  // The low bits of a style mean different things in each window class, so this value is used only
  // after the class has been compared with "Button".
  DWORD type = style & BS_TYPEMASK;
  switch (kind) {
    // Accepts whatever class is there, so for these controls only their presence and their place
    // in the dialog are checked.
    case Kind::Any:
      return true;
    case Kind::Push:
      // A dialog's default button carries BS_DEFPUSHBUTTON instead of BS_PUSHBUTTON, so both count
      // as push buttons.
      return cls == u"Button" && (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON);
    case Kind::Check:
      // The automatic and the manual form both pass; they differ in who toggles the mark, not in
      // what the user sees.
      return cls == u"Button" && (type == BS_AUTOCHECKBOX || type == BS_CHECKBOX);
    case Kind::Radio:
      return cls == u"Button" && (type == BS_AUTORADIOBUTTON || type == BS_RADIOBUTTON);
    case Kind::Group:
      return cls == u"Button" && type == BS_GROUPBOX;
    case Kind::Static:
      return cls == u"Static";
    case Kind::Edit:
      return cls == u"Edit";
    case Kind::Combo:
      // The two lowest bits hold the combo box type: simple is 1, drop-down 2, drop-down list 3.
      // Comparing the masked value matters, because testing single bits would also let the other
      // two types through. The owner-draw bit separates this kind from OwnerCombo.
      return cls == u"ComboBox" && (style & 0x3) == CBS_DROPDOWNLIST && !(style & CBS_OWNERDRAWFIXED);
    case Kind::OwnerCombo:
      return cls == u"ComboBox" && (style & 0x3) == CBS_DROPDOWNLIST && (style & CBS_OWNERDRAWFIXED);
    case Kind::List:
      // Without LBS_NOTIFY a list box does not tell its dialog about selection changes or double
      // clicks, so the style is part of what is expected.
      return cls == u"ListBox" && (style & LBS_NOTIFY);
    case Kind::UpDown:
      return cls == u"msctls_updown32";
    case Kind::Track:
      return cls == u"msctls_trackbar32";
    case Kind::ListView:
      // The view type is a masked number and not a flag; only the report view, with its columns,
      // passes.
      return cls == u"SysListView32" && (style & LVS_TYPEMASK) == LVS_REPORT;
    case Kind::Picture:
      return cls == u"ZEMBITMAP_CTL";
    case Kind::WatermarkPreview:
      return cls == u"ZEMPAGE_WATERMARK_CTL";
    case Kind::LayoutPreview:
      return cls == u"ZEMLAYOUTPREVIEW_CTL";
  }
  // Reached only by a value outside the enumeration.
  return false;
}

// Holds the resource library open and the custom control classes registered for the length of each
// test, and gives the tests Open to create a dialog from a template.
class DialogTemplates : public ui_test::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // The classes must exist before the first dialog is created, as the dialog manager normally
    // refuses to create a dialog when the class of one of its controls is unknown.
    ASSERT_TRUE(RegisterCustomControls(nullptr, nullptr));
    // Loaded as data only: the resources can be read, but no code of the library runs.
    library_ = LoadLibraryExW(u"BRNTRLOC.DLL", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(library_, nullptr);
  }
  void TearDown() override {
    // TearDown also runs when an assertion in SetUp has failed, so the library may never have been
    // loaded.
    if (library_) FreeLibrary(library_);
    UnregisterCustomControls(nullptr, nullptr);
    UiTest::TearDown();
  }
  // Creates the dialog from the template in the given language and shows it. The dialog is
  // modeless, so the call returns at once without a message loop. It gives null when the template
  // is not found or the window cannot be created; otherwise the caller must destroy the window.
  HWND Open(WORD id, WORD language) {
    HRSRC info = FindResourceExW(library_, RT_DIALOG, MAKEINTRESOURCEW(id), language);
    if (!info) return nullptr;
    auto* data = static_cast<LPCDLGTEMPLATEW>(LockResource(LoadResource(library_, info)));
    HWND dlg = CreateDialogIndirectParamW(library_, data, nullptr, ui_test::SpyDialogProc, 0);
    if (dlg) ShowWindow(dlg, SW_SHOW);
    return dlg;
  }
  HMODULE library_ = nullptr;
};

TEST_F(DialogTemplates, EveryControlTheDialogsReadIsThereWithItsClass) {
  // 0x0409 is US English and 0x0407 is German.
  for (WORD language : {WORD{0x0409}, WORD{0x0407}}) {
    for (const TemplateRow& row : TemplateTable()) {
      SCOPED_TRACE(std::string(row.what) + " (" + std::to_string(row.id) + ", language " + ui_test::Hex(language) +
                   ")");
      HWND dlg = Open(row.id, language);
      // An assertion ends the whole test here, since nothing below can be checked without a
      // window.
      ASSERT_NE(dlg, nullptr) << "the template is in the library in this language";
      RECT client;
      GetClientRect(dlg, &client);
      for (const Expected& e : row.controls) {
        SCOPED_TRACE("control " + std::to_string(e.id) + ", " + KindName(e.kind));
        HWND control = GetDlgItem(dlg, e.id);
        ASSERT_NE(control, nullptr);
        EXPECT_TRUE(IsKind(control, e.kind))
            << "class " << std::string(ui_test::ClassOf(control).begin(), ui_test::ClassOf(control).end());
        RECT r;
        GetWindowRect(control, &r);
        // A RECT is laid out as two POINTs, so a count of 2 converts both corners from screen
        // coordinates to the dialog's client coordinates, in which the client area starts at 0,0.
        MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&r), 2);
        EXPECT_GE(r.left, 0);
        EXPECT_GE(r.top, 0);
        EXPECT_LE(r.right, client.right);
        // The height a template gives a drop-down combo box includes its opened list, which may
        // reach below the dialog's edge, so the lower edge is not checked for these.
        if (e.kind != Kind::Combo && e.kind != Kind::OwnerCombo) {
          EXPECT_LE(r.bottom, client.bottom);
        }
        // The buttons that close a dialog are never under another control.
        if (e.id == 1 || e.id == 2 || e.id == 50) {
          // ChildWindowFromPoint takes client coordinates and returns the topmost child that
          // contains the point, so a frame or label lying over the button would be returned in its
          // place. A button from 10 to 60 across is tested at 35.
          POINT middle{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
          EXPECT_EQ(ChildWindowFromPoint(dlg, middle), control);
        }
      }
      // For example dialog_600_en.png and dialog_600_de.png, so the two languages do not overwrite
      // each other's picture.
      std::string name = "dialog_" + std::to_string(row.id) + (language == 0x0407 ? "_de" : "_en") + ".png";
      EXPECT_TRUE(winplat::ui::WriteWindowPicture(dlg, (PictureDir() / name).string()));
      DestroyWindow(dlg);
    }
  }
}

// Each child's id, class, style and place, in creation order.
std::vector<std::string> Children(HWND dlg) {
  std::vector<std::string> out;
  // Walks the siblings from the top of the z-order. The order is part of the result: two dialogs
  // with the same controls in a different order give different lists.
  for (HWND child = GetWindow(dlg, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    std::u16string cls = ui_test::ClassOf(child);
    RECT r;
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&r), 2);
    char line[160];
    // One line of text per child lets a failed comparison print readable differences, in the form
    // "1 Button 50010001 10,20,60,34". The caption is left out on purpose, as it changes with the
    // language.
    std::snprintf(line, sizeof line, "%d %s %08lX %d,%d,%d,%d", GetDlgCtrlID(child),
                  std::string(cls.begin(), cls.end()).c_str(),
                  static_cast<unsigned long>(GetWindowLongPtrW(child, GWL_STYLE)), int(r.left), int(r.top),
                  int(r.right), int(r.bottom));
    out.push_back(line);
  }
  return out;
}

TEST_F(DialogTemplates, TheGermanDialogsHaveTheEnglishControlsInTheSamePlaces) {
  for (const TemplateRow& row : TemplateTable()) {
    SCOPED_TRACE(row.what);
    HWND english = Open(row.id, 0x0409);
    HWND german = Open(row.id, 0x0407);
    ASSERT_NE(english, nullptr);
    ASSERT_NE(german, nullptr);
    RECT a, b;
    GetWindowRect(english, &a);
    GetWindowRect(german, &b);
    // Sizes are compared and not positions, because the two windows may be placed at different
    // points on the screen.
    EXPECT_EQ(a.right - a.left, b.right - b.left);
    EXPECT_EQ(a.bottom - a.top, b.bottom - b.top);
    // Compares ids, classes, style bits, places and order in one step, for every child and not
    // only for those in the table.
    EXPECT_EQ(Children(english), Children(german));
    DestroyWindow(english);
    DestroyWindow(german);
  }
}

// The sample string library fills the dialogs' item texts with what their
// templates show, in the user's language: a page or dialog that sets its
// texts from the library looks as its template does.
TEST_F(DialogTemplates, TheSampleStringsAreTheTemplatesTexts) {
  HMODULE strings = LoadLibraryExW(u"BRNTSLOC.DLL", nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(strings, nullptr);
  // A dialog and a selection of its controls, each paired with the string that belongs in it.
  struct Row {
    WORD dialog;
    std::vector<DialogItemTextTable> texts;
  } rows[] = {
      {600, {{611, 4801}, {621, 4213}, {632, 7808}, {643, 10902}, {641, 10901}, {1, 2210}, {2, 2211}}},
      {700, {{720, 5301}, {724, 5500}, {2744, 5302}, {765, 10508}}},
      {800, {{811, 10607}, {812, 10602}, {823, 10606}}},
      {1700, {{1711, 9903}, {1713, 9900}, {1721, 9907}, {1723, 9910}}},
      {2300, {{2311, 11700}}},
      {901, {{910, 10406}, {913, 2701}, {916, 2716}}},
      {1000, {{1012, 2707}, {1021, 10402}, {1041, 11601}, {1033, 2714}}},
      {1201, {{1210, 8200}, {1225, 9411}, {1244, 9420}}},
      {1100, {{1111, 7902}, {1113, 7903}, {2808, 7906}}},
      {1300, {{1310, 8500}, {1322, 8505}, {1323, 8506}}},
      {1400, {{1420, 8603}, {1428, 8610}, {1, 8607}}},
      {2100, {{2110, 9605}, {2112, 9600}}},
  };
  for (WORD language : {WORD{0x0409}, WORD{0x0407}}) {
    // Set before the texts are filled in, because the strings are chosen by the user's language
    // and must match the language of the template just opened.
    winplat::test::SetUserLocale(language);
    for (Row& row : rows) {
      SCOPED_TRACE(std::to_string(row.dialog) + " in " + ui_test::Hex(language));
      HWND dlg = Open(row.dialog, language);
      ASSERT_NE(dlg, nullptr);
      // The template's own texts, read before SetDialogItemTexts overwrites them; entry i belongs
      // to row.texts[i].
      std::vector<std::u16string> before;
      for (const auto& t : row.texts) {
        WCHAR text[256] = {};
        GetDlgItemTextW(dlg, static_cast<int>(t.controlId), text, 256);
        before.push_back(text);
      }
      // The table is passed as a bare pointer, so it needs an end marker. The marker goes on a
      // copy, because the rows are used again for the second language and the loops over row.texts
      // must not meet it.
      std::vector<DialogItemTextTable> table = row.texts;
      table.push_back({kDialogItemTextEnd, 0});
      SetDialogItemTexts(dlg, table.data(), strings);
      for (size_t i = 0; i < row.texts.size(); ++i) {
        SCOPED_TRACE("control " + std::to_string(row.texts[i].controlId));
        WCHAR text[256] = {};
        GetDlgItemTextW(dlg, static_cast<int>(row.texts[i].controlId), text, 256);
        // Two empty texts would compare equal and prove nothing, so the template must show
        // something in each of these controls.
        EXPECT_FALSE(before[i].empty());
        EXPECT_EQ(std::u16string(text), before[i]);
      }
      DestroyWindow(dlg);
    }
  }
  // The range message of the length boxes, from the sample library.
  struct Box {
    LCID locale;
    UINT label;
    std::u16string text;
  } boxes[] = {
      {0x0409, 4302, u"The gutter must lie between 0.0 and 30.0."},
      {0x0407, 4316, u"Die \u00DCberlappung muss zwischen 0.0 und 30.0 liegen."},
  };
  // The string library is the only field this test fills in.
  auto context = std::make_unique<UiContext>();
  context->stringLibrary = strings;
  for (const Box& box : boxes) {
    SCOPED_TRACE(box.label);
    winplat::test::SetUserLocale(box.locale);
    // The answer has to be arranged before the call, which would otherwise wait for someone to
    // close the message box.
    winplat::ui::AnswerNextMessageBox(IDOK);
    // The limit 300 appears in the expected message as 30.0, so the value passed counts tenths.
    // The label selects the name at the start of the sentence.
    ShowNumberRangeError(context.get(), nullptr, box.label, 300, FALSE, 1);
    // The list keeps earlier message boxes too, so the newest is taken from its end.
    EXPECT_EQ(winplat::ui::MessageBoxesShown().back().text, box.text);
  }
  // Freed only now, since the context used above still refers to it.
  FreeLibrary(strings);
}

TEST_F(DialogTemplates, OverlayButtonsShowTheArrowPictures) {
  HWND dlg = Open(1300, 0x0409);
  ASSERT_NE(dlg, nullptr);
  UpdateWindow(dlg);  // painted before the pictures come, as at WM_INITDIALOG
  constexpr COLORREF kArrow = RGB(0, 102, 51);
  // A picture control, the bitmap resource it is given, and the direction its arrow must point.
  struct Row {
    int id;
    WORD picture;
    bool pointsRight;
  } rows[] = {{1313, 290, true}, {1314, 291, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.id);
    HWND button = GetDlgItem(dlg, row.id);
    ASSERT_NE(button, nullptr);
    // The control receives the module and the resource id, and not a finished bitmap handle.
    SendMessageW(button, BMPCTL_SETBITMAP, reinterpret_cast<WPARAM>(library_), row.picture);
    // Forces the painting to happen now, so that the pixels read below already include the
    // picture.
    UpdateWindow(button);
    RECT r;
    GetClientRect(button, &r);
    POINT origin{0, 0};
    // The pixels are read through the dialog's device context, so the button's corner is needed as
    // an offset to its own coordinates.
    MapWindowPoints(button, dlg, &origin, 1);
    HDC dc = GetDC(dlg);
    // The arrow's pixels by column: the tip is the thin end, the shaft's
    // end the thick one; magenta shows nowhere.
    std::vector<int> columns(static_cast<size_t>(r.right), 0);
    // The total counts arrow pixels over the whole button, while columns holds the same count for
    // each x position.
    int total = 0, magenta = 0;
    for (int y = 0; y < r.bottom; ++y)
      for (int x = 0; x < r.right; ++x) {
        COLORREF c = GetPixel(dc, origin.x + x, origin.y + y);
        if (c == kArrow) ++columns[static_cast<size_t>(x)], ++total;
        if (c == RGB(255, 0, 255)) ++magenta;
      }
    ReleaseDC(dlg, dc);
    // Asks for a solid shape, so that a few pixels of that colour are not taken for an arrow.
    EXPECT_GT(total, 60);
    // The expectation above does not stop the test, and without a single arrow pixel the two
    // searches below would run past the ends of columns.
    if (total == 0) continue;
    size_t first = 0, last = columns.size() - 1;
    while (columns[first] == 0) ++first;
    while (columns[last] == 0) --last;
    // The first and last columns that hold arrow pixels are the two ends of the arrow. With 8
    // pixels in the leftmost and 1 in the rightmost, the thin tip is on the right and the
    // comparison is true; mirrored, it is false.
    EXPECT_EQ(columns[first] > columns[last], row.pointsRight);
    EXPECT_EQ(magenta, 0) << "magenta is the transparent colour";
  }
  // Taken after the loop, so the picture shows both arrows in place.
  EXPECT_TRUE(winplat::ui::WriteWindowPicture(dlg, (PictureDir() / "dialog_1300_pictures.png").string()));
  DestroyWindow(dlg);
}

}  // namespace
