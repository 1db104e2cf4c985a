// The conflict dialog: a heading naming the user's change, a list of the
// other settings that must change (setting, current value, new value), OK
// to make those changes and Cancel to take the user's change back.
#include "setting_conflicts.h"
#include "setting_conflicts_bits.h"

#include "dib_picture.h"
#include "localized_resources.h"
#include "model_lookup.h"
#include "model_sources.h"
#include "model_userpaper.h"
#include "module_paths.h"

#include <win/commctrl.h>
#include <win/resource.h>
#include <win/strsafe.h>
#include <win/user.h>

#include <string>
#include <vector>

namespace {

constexpr int kPictureItem = 2210;
constexpr int kHeadingItem = 2211;
constexpr int kListItem = 2212;
constexpr WORD kWarningPicture = 294;
// Counted in characters with the terminating null, so a loaded text or a list cell holds at most
// 511 characters.
constexpr int kRowTextLength = 512;

// Rebuilt from zero whenever a conflict dialog opens and applied when it
// closes with OK; the sheet's thread is the only one that opens dialogs.
ConflictPlan g_plan;

// The buffer starts zeroed, so a load that writes nothing gives an empty string; callers test for
// that or show an empty cell.
std::u16string Text(const UiContext* context, UINT id) {
  WCHAR buffer[kRowTextLength] = {};
  LoadLocalizedString(context->stringLibrary, id, buffer, kRowTextLength);
  return buffer;
}

// The request's kind is the index into 19 entries, and several kinds share a name: 6, 11 and 18
// give 9209, while 9 and 17 give 9212. Kind 0 and kinds from 19 up give 0, which the heading takes
// as no name.
WORD ChangeNameId(WORD kind) {
  static const WORD kNames[] = {0,    9204, 9205, 9206, 9207, 9208, 9209, 9210, 9211, 9212,
                                9213, 9209, 9214, 9215, 9218, 9219, 9217, 9212, 9209};
  return kind < sizeof kNames / sizeof kNames[0] ? kNames[kind] : 0;
}

// Ids from 356 up are user papers and are named from the user paper list; lower ids are looked up
// in the model's own table.
std::u16string PaperName(const UiContext* context, WORD paperId) {
  WCHAR name[kPaperDisplayNameLength] = {};
  if (paperId >= 356) {
    // The size goes over in bytes, not characters, and the last character is then forced to null
    // so the text ends whatever the query wrote.
    QueryUserPaperList(&context->model, kUserPaperListAll | 3, name, sizeof name, paperId);
    name[kPaperDisplayNameLength - 1] = 0;
    return name;
  }
  const DEVMODEW* dm = PublicPartOf(context);
  const PrivateDevmode* part = PrivatePartOf(context);
  // The width and length handed over are the document's current ones, even when paperId names
  // another paper.
  GetPaperDisplayName(&context->model, FindPaperIndex(&context->model, paperId), name,
                      static_cast<WORD>(dm->dmPaperWidth), static_cast<WORD>(dm->dmPaperLength), part->wDispType != 0);
  return name;
}

// With fit-to on the paper text names both the document's paper and the
// paper it is fitted to.
std::u16string PaperText(const UiContext* context, WORD fittedTo) {
  const DEVMODEW* dm = PublicPartOf(context);
  const PrivateDevmode* part = PrivatePartOf(context);
  std::u16string paper = PaperName(context, static_cast<WORD>(dm->dmPaperSize));
  // A fittedTo of 0 asks for the present state. Without fit-to, a nonzero fittedTo simply replaces
  // the document's paper. With fit-to, the document's paper stays and only the name after the
  // arrow changes, which matches SetPaper writing only the fit fields in that case.
  if (!(part->dwFitFlags & 1)) return fittedTo ? PaperName(context, fittedTo) : paper;
  return paper + u" -> " + PaperName(context, fittedTo ? fittedTo : static_cast<WORD>(part->lFitPaperId));
}

// Values from 512 up are looked up as paper types and lower ones as sources. A value the model
// doesn't list has a negative index and leaves the name empty.
std::u16string SourceName(const UiContext* context, SHORT source) {
  WCHAR name[64] = {};
  const PrinterInfoRecord* info = &context->model;
  if (source >= 512) {
    int index = FindPaperTypeIndex(info, static_cast<WORD>(source));
    if (index >= 0) GetPaperTypeName(info, index, name, sizeof name);
  } else {
    int index = FindSourceIndex(info, source);
    if (index >= 0) GetSourceName(info, index, name, sizeof name);
  }
  return name;
}

std::u16string MediaName(const UiContext* context, WORD media) {
  int index = FindMediaTypeIndex(&context->model, media);
  const MediaTypeRow* row = index >= 0 ? GetMediaTypeRow(&context->model, index) : nullptr;
  return row ? Text(context, row->wStringId) : std::u16string();
}

// Bin 0 and any number without a text of its own share 4500.
UINT BinTextId(SHORT bin) { return bin == 1 ? 4501 : bin == 17 ? 4502 : bin == 18 ? 4503 : 4500; }

// The same choice can sit at bit 16, 20 or 24, and the three forms share one text: 0x20000,
// 0x200000 and 0x2000000 give 5404. The comparisons are exact, so 0 or a mix of positions falls
// through to 5400.
UINT FinishingTextId(DWORD t) {
  if (t == 1) return 5401;
  if (t == 0x10001 || t == 0x100001 || t == 0x1000001) return 5402;
  if (t == 0x10000 || t == 0x100000 || t == 0x1000000) return 5403;
  if (t == 0x20000 || t == 0x200000 || t == 0x2000000) return 5404;
  return 5400;
}

// A pages-per-sheet choice of 3 gives string 4605, the same text the setup page's layout combo
// shows for its item 3 + 2.
UINT LayoutTextId(const PrivateDevmode* part) {
  if (part->dwLayoutType == kLayoutPoster) return 4602;
  if (part->dwLayoutType == kLayoutBooklet) return 4601;
  return 4602 + part->dwPagesPerSheetChoice;
}

// The name is a string id, resolved only when the row is added; the two values are finished texts.
struct Row {
  UINT name;
  std::u16string current, proposed;
};

void AddConflictListRow(HWND list, int index, const Row& row, const UiContext* context) {
  std::u16string name = Text(context, row.name);
  LVITEMW item{};
  item.mask = LVIF_TEXT | LVIF_PARAM;
  item.iItem = index;
  item.pszText = name.data();
  item.lParam = index;
  // The list answers with the position it really used, and the two sub-items are written to that
  // position rather than to the requested index.
  int at = static_cast<int>(SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
  // The list view takes a writable pointer, so the texts are copied, and cut to 511 characters on
  // the way.
  std::u16string texts[2] = {row.current.substr(0, kRowTextLength - 1), row.proposed.substr(0, kRowTextLength - 1)};
  for (int sub = 1; sub <= 2; ++sub) {
    LVITEMW subItem{};
    subItem.iSubItem = sub;
    subItem.pszText = texts[sub - 1].data();
    SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&subItem));
  }
}

}  // namespace

// Can be called again on the same list: if column 0 already has a title, nothing is added.
void InitConflictListColumns(HWND list, const UiContext* context) {
  WCHAR existing[64] = {};
  LVCOLUMNW probe{};
  probe.mask = LVCF_TEXT;
  probe.pszText = existing;
  probe.cchTextMax = 64;
  if (SendMessageW(list, LVM_GETCOLUMNW, 0, reinterpret_cast<LPARAM>(&probe)) && existing[0]) return;
  RECT client;
  GetClientRect(list, &client);
  const int width = client.right - client.left;
  // The last column takes what the rounded percentages leave, less 4 pixels, so the sum stays
  // below the client width. For a width of 403 the columns are 80, 120 and 199.
  const int widths[3] = {width * 20 / 100, width * 30 / 100, width - width * 20 / 100 - width * 30 / 100 - 4};
  for (int k = 0; k < 3; ++k) {
    std::u16string title = Text(context, 9201 + k);
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    column.cx = widths[k];
    column.pszText = title.data();
    column.iSubItem = k;
    SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(k), reinterpret_cast<LPARAM>(&column));
  }
}

// Each bit tested here has its counterpart in ApplyConflictPlan, and the two must be changed
// together or the user confirms something other than what is done. The current values are read
// from the context, so the rows have to be built before the plan is applied.
void AddConflictListRows(HWND list, const UiContext* context, ConflictPlan plan) {
  const PrivateDevmode* part = PrivatePartOf(context);
  const DEVMODEW* dm = PublicPartOf(context);
  const DWORD a = plan.a, b = plan.b;
  // paper.order is an index into the model's papers, not a paper id; SetPaper is given the same
  // paper when bit 0x1 is applied.
  const WORD defaultPaper = GetPaperIdAt(&context->model, static_cast<int>(context->model.paper.order));
  const bool longEdge = part->wFeedFlags & 0x2;
  const std::u16string bin = Text(context, BinTextId(part->sOutputBin));
  const bool finisher = (context->model.wFinisherType & kFinisherInstalled) != 0;
  const std::u16string on = Text(context, 9300), off = Text(context, 9301);
  std::vector<Row> rows;
  if (a & 0x1) rows.push_back({9204, PaperText(context, 0), PaperText(context, defaultPaper)});
  if (a & 0x4) rows.push_back({9205, SourceName(context, dm->dmDefaultSource), SourceName(context, 4)});
  if (a & 0x8) rows.push_back({9205, SourceName(context, dm->dmDefaultSource), SourceName(context, 7)});
  if (a & 0x10) rows.push_back({9206, MediaName(context, part->bMediaType), MediaName(context, 0)});
  const SHORT cover = static_cast<SHORT>(part->wCoverSource);
  if (b & 0x100) rows.push_back({9218, SourceName(context, cover), SourceName(context, 4)});
  if (b & 0x200) rows.push_back({9218, SourceName(context, cover), SourceName(context, 1)});
  if (b & 0x400) rows.push_back({9219, MediaName(context, part->wCoverThick), MediaName(context, 0)});
  if (a & 0x20) {
    UINT duplex = dm->dmDuplex == 2 ? 4701 : dm->dmDuplex == 3 ? 4702 : 4700;
    rows.push_back({9207, Text(context, duplex), Text(context, 4700)});
  }
  if (a & 0x40) {
    // Foretells the switch made for bit 0x40: without a finisher the bin becomes 1, with one it
    // becomes 17, or 0 if it is 17 already.
    UINT to = !finisher ? 4501 : part->sOutputBin != 17 ? 4502 : 4500;
    rows.push_back({9208, bin, Text(context, to)});
  }
  if (a & 0x2000) rows.push_back({9208, bin, Text(context, 4503)});
  if (a & 0x80) rows.push_back({9209, Text(context, LayoutTextId(part)), Text(context, 4600)});
  if (a & 0x400) rows.push_back({9208, bin, Text(context, 4500)});
  // This bit flips the setting, so the two columns are always opposites.
  if (a & 0x800) rows.push_back({9212, longEdge ? on : off, longEdge ? off : on});
  if (a & 0x1000) rows.push_back({9213, Text(context, FinishingTextId(part->dwStapleChoice)), Text(context, 5400)});
  if (a & 0x4000) rows.push_back({9204, PaperText(context, 0), Text(context, 325)});
  // These two changes can only switch a setting off, so the current value is given as on without
  // reading it.
  if (b & 0x4) rows.push_back({9214, on, off});
  if (b & 0x8) rows.push_back({9215, on, off});
  for (size_t k = 0; k < rows.size(); ++k) AddConflictListRow(list, static_cast<int>(k), rows[k], context);
}

namespace {

// The heading is string 9200 with the change's name where its %s is; the
// text comes from a resource library and is never used as a format.
std::u16string Heading(const UiContext* context) {
  std::u16string format = Text(context, 9200);
  WORD nameId = ChangeNameId(LOWORD(context->conflictRequest));
  // An unknown kind gives an empty name, and the placeholder is then removed rather than shown.
  std::u16string name = nameId ? Text(context, nameId) : std::u16string();
  size_t at = format.find(u"%s");
  if (at != std::u16string::npos) format.replace(at, 2, name);
  return format.substr(0, 255);
}

// When a string is missing, the text from the dialog template stays.
void SetItemText(HWND dialog, int id, const std::u16string& text) {
  if (!text.empty()) SetDlgItemTextW(dialog, id, text.c_str());
}

// A static shows a bitmap as it is, so the sign's magenta is turned into
// the dialog's colour before the static gets it.
HBITMAP LoadOpaquePicture(HMODULE library, WORD id) {
  // Returns a bitmap the caller owns, or null if the resource is absent or its data doesn't check
  // out. In that case the dialog keeps the template's picture.
  HRSRC res = library ? FindResourceW(library, MAKEINTRESOURCEW(id), RT_BITMAP) : nullptr;
  HGLOBAL loaded = res ? LoadResource(library, res) : nullptr;
  const auto* dib = loaded ? static_cast<const BITMAPINFOHEADER*>(LockResource(loaded)) : nullptr;
  if (!ValidPackedDib(dib, SizeofResource(library, res))) {
    if (loaded) FreeResource(loaded);
    return nullptr;
  }
  const SIZE size = DibSize(dib);
  HDC screen = GetDC(nullptr);
  HBITMAP result = CreateCompatibleBitmap(screen, size.cx, size.cy);
  {
    // The inner block ends the life of these DCs before the screen DC they were made from is
    // released.
    PictureDcs picture, mask, work, out;
    picture.Make(screen, CreatePictureBitmap(screen, dib, nullptr));
    MakeTransparencyMask(screen, picture.dc, size, mask, work);
    out.Make(screen, result);
    RECT all{0, 0, size.cx, size.cy};
    FillRect(out.dc, &all, GetSysColorBrush(COLOR_BTNFACE));
    // A monochrome source is expanded with the target's colours, 0 bits as text colour and 1 bits
    // as background. Black and white keep the mask usable in the raster operations below.
    SetTextColor(out.dc, RGB(0, 0, 0));
    SetBkColor(out.dc, RGB(255, 255, 255));
    // MERGEPAINT ors in the inverted mask: black mask pixels turn the target white and white ones
    // leave the button colour. SRCAND then lets the work picture through on the white parts and
    // keeps the background wherever the work picture is white.
    BitBlt(out.dc, 0, 0, size.cx, size.cy, mask.dc, 0, 0, MERGEPAINT);
    BitBlt(out.dc, 0, 0, size.cx, size.cy, work.dc, 0, 0, SRCAND);
    out.bitmap = nullptr;  // the result outlives the DC
  }
  ReleaseDC(nullptr, screen);
  FreeResource(loaded);
  return result;
}

void InitDialog(HWND dialog, UiContext* context) {
  // Stored first, because the dialog procedure fetches the context from here for later messages.
  SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(context));
  std::u16string caption = Text(context, 3801);
  if (!caption.empty()) SetWindowTextW(dialog, caption.c_str());
  if (context->sheetFont) {
    for (int id : {IDOK, IDCANCEL, kHeadingItem, kListItem})
      SendDlgItemMessageW(dialog, id, WM_SETFONT, reinterpret_cast<WPARAM>(context->sheetFont), FALSE);
  }
  // Here 2211 and 2210 are string ids; the equal numbers at the top of the file are dialog item
  // ids.
  SetItemText(dialog, IDCANCEL, Text(context, 2211));
  SetItemText(dialog, IDOK, Text(context, 2210));
  SetDlgItemTextW(dialog, kHeadingItem, Heading(context).c_str());
  if (HBITMAP picture = LoadOpaquePicture(context->dialogLibrary, kWarningPicture)) {
    // The static hands back the bitmap it held before, and that one is deleted here since nothing
    // else refers to it any longer.
    HANDLE old = reinterpret_cast<HANDLE>(
        SendDlgItemMessageW(dialog, kPictureItem, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(picture)));
    if (old) DeleteObject(old);
  }
  HWND list = GetDlgItem(dialog, kListItem);
  InitConflictListColumns(list, context);
  // The plan is built once and kept, so OK applies exactly what was listed.
  g_plan = BuildConflictPlan(context, context->conflictBits);
  AddConflictListRows(list, context, g_plan);
}

// Taking the bitmap out of the static returns its handle for deletion. This works during
// WM_DESTROY because child windows still exist at that point.
void FreePicture(HWND dialog) {
  HANDLE old = reinterpret_cast<HANDLE>(SendDlgItemMessageW(dialog, kPictureItem, STM_SETIMAGE, IMAGE_BITMAP, 0));
  if (old) DeleteObject(old);
}

}  // namespace

INT_PTR CALLBACK ConflictDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Null until InitDialog has stored it, which is why OK tests it before applying the plan.
  auto* context = reinterpret_cast<UiContext*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG:
      if (!lParam) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      InitDialog(dialog, reinterpret_cast<UiContext*>(lParam));
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK && context) {
        // The settings are written before the dialog ends, so they are in place when
        // RunConflictDialog returns kStoreChange.
        ApplyConflictPlan(context, g_plan);
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      // Esc and the close box arrive here too, since the dialog manager turns them into IDCANCEL.
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    case WM_DESTROY:
      FreePicture(dialog);
      return FALSE;
    default:
      return FALSE;
  }
}

// The template is taken in the best language of the dialog library; the
// dialog belongs to the plug-in module.
int RunConflictDialog(HWND page, UiContext* context) {
  // Without a library for the template the user can't be asked, so the change is taken back. The
  // same holds for any dialog result other than IDOK.
  if (!context || !context->dialogLibrary) return kTakeChangeBack;
  INT_PTR result = LocalizedDialogBoxParam(GetPluginModule(), context->dialogLibrary, kConflictDialogTemplate, page,
                                           ConflictDlgProc, reinterpret_cast<LPARAM>(context));
  return result == IDOK ? kStoreChange : kTakeChangeBack;
}
