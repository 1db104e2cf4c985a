/*
 * Shows and edits a printer's installed options, such as trays, feeder, duplex, hard disk and
 * finisher, beside a matching picture. RefreshDevicePage fills the controls from the context's
 * device-option record; the dialog procedure hands clicks and edits to OnCommand, which writes
 * them straight into that record and reports whether the sheet must be told. The record can also
 * be filled from the printer: the network library names a data file, whose Installed bits pass
 * through DeviceOptionsFromInstalled before the page is drawn again. The tray limits depend on
 * gTrayRow, process-wide state set when the page is initialised.
 */
#include "device_page.h"

#include "bitmap_control.h"
#include "dialog_helpers.h"
#include "driver_data.h"
#include "localized_resources.h"
#include "module_paths.h"
#include "property_pages.h"
#include "spool_check.h"
#include "version_dialog.h"

#include <option_extensions.h>

#include <win/codepage.h>
#include <win/commctrl.h>
#include <win/memory.h>
#include <win/module.h>
#include <win/profile.h>
#include <win/spooler.h>
#include <win/strings.h>

#include <cstring>

namespace {

enum : int {
  kTrayLabel = 410,
  kTrayCaption = 411,
  kTrayEdit = 412,
  kTraySpin = 413,
  kDuplexBox = 414,
  kHardDiskBox = 415,
  kJobSpoolBox = 416,
  kFinisherBox = 417,
  kPicture = 420,
  kNetworkLabel = 430,
  kNetworkList = 431,
  kNetworkRead = 432,
  kSpoolCheckButton = 440,
  kSpoolCheckLabel = 441,
  kVersionButton = 442,
  kOneTrayBox = 2749,
  kFeederBox = 2750,
};

// DeviceTrayRowOfModel returns indexes into this table, so the order matters: row 0 allows up to 5
// trays, row 1 up to 3, row 2 up to 2 and row 3 up to 4. A new row also needs the bound in
// DeviceTrayRow raised.
constexpr SpinTableRow kTrayRows[] = {
    {kTraySpin, kTrayEdit, 1, 5, 0, 0},
    {kTraySpin, kTrayEdit, 1, 3, 0, 0},
    {kTraySpin, kTrayEdit, 1, 2, 0, 0},
    {kTraySpin, kTrayEdit, 1, 4, 0, 0},
};

// Process-wide, as the page has always kept them: a model the row table
// does not name takes the row chosen last.
int gTrayRow = 0;
// Passed to HandleNumericEdit with each tray-edit notification, so it has to outlive the single
// call.
WCHAR gTrayLastGood[kNumericTextLength + 1];

// SetDialogItemTexts walks the rows until kDialogItemTextEnd; a row added after that one would not
// be reached.
constexpr DialogItemTextTable kItemTexts[] = {
    {2801, 10000}, {410, 7801},  {411, 7802},  {2749, 4000}, {2750, 4001},           {414, 7807}, {415, 7804},
    {416, 7805},   {417, 7803},  {430, 10001}, {650, 10003}, {432, 10002},           {140, 9601}, {142, 9602},
    {143, 9603},   {440, 11003}, {441, 11004}, {442, 7700},  {kDialogItemTextEnd, 0}};

constexpr ContextHelpTable kHelp[] = {{410, 5300},  {411, 5301}, {412, 5301}, {413, 5301}, {2749, 5301},
                                      {2750, 5301}, {414, 5302}, {415, 5303}, {416, 5304}, {417, 5305},
                                      {420, 5306},  {432, 5307}, {430, 5308}, {431, 5308}, {650, 5046},
                                      {442, 5311},  {60, 5010},  {440, 5313}, {441, 5314}, {0, 0}};

constexpr UINT kNameColumnString = 10004;
constexpr UINT kValueColumnString = 10005;
constexpr UINT kLogoBitmap = 330;
constexpr UINT kNewLogoBitmap = 331;
constexpr WORD kTrayCountMask = 0x00FF;

// The low byte of SourceOption counts the trays beyond the standard one, so 0 means 1 tray and 2
// means 3 trays.
int TrayCount(const DeviceOptionRecord& options) { return (options.SourceOption & kTrayCountMask) + 1; }

void SetTrayText(HWND page, int trays) { SetDlgItemInt(page, kTrayEdit, static_cast<UINT>(trays), FALSE); }

// The count comes from the record, not from the edit box, so a new count must be stored in
// SourceOption before this is called.
void UpdatePicture(HWND page, const UiContext* context) {
  HWND picture = GetDlgItem(page, kPicture);
  if (!picture) return;
  UINT id =
      GetPrinterPictureId(context->model.wModelID, TrayCount(context->deviceOptions), context->model.dwCapabilityFlags);
  SendMessageW(picture, BMPCTL_SETCHECK, 1, 0);
  SendMessageW(picture, BMPCTL_SETBITMAP, reinterpret_cast<WPARAM>(context->dialogLibrary), id);
}

void InitExtensionColumns(HWND page, const UiContext* context) {
  HWND list = GetDlgItem(page, kNetworkList);
  if (!list) return;
  // The columns are made once; the list keeps them over every activation.
  if (SendMessageW(list, LVM_GETCOLUMNWIDTH, 0, 0) > 0) return;
  RECT area{};
  GetClientRect(list, &area);
  // Leaves room for a vertical scroll bar and 4 pixels more, so that both columns fit beside it. A
  // client width of 321 with a 17-pixel bar leaves 300, split into 120 and 180.
  int width = area.right - area.left - GetSystemMetrics(SM_CXVSCROLL) - 4;
  int first = width * 40 / 100;
  const struct {
    UINT string;
    int width;
  } columns[] = {{kNameColumnString, first}, {kValueColumnString, width - first}};
  for (int i = 0; i < 2; ++i) {
    WCHAR title[64] = {};
    LoadLocalizedString(context->stringLibrary, columns[i].string, title, 64);
    LVCOLUMNW added{};
    added.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    added.pszText = title;
    // Never 0, which would read as no column at the next activation.
    added.cx = columns[i].width > 0 ? columns[i].width : 1;
    added.iSubItem = i;
    SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&added));
  }
}

// Runs at a page refresh and again after a read from the printer, so it must stay repeatable.
// CheckDlgButton sends no BN_CLICKED, so setting the boxes here does not flip their bits through
// OnCommand.
void InitDeviceOptionsPage(HWND page, UiContext* context) {
  const DeviceOptionRecord& options = context->deviceOptions;
  const DWORD caps = context->model.dwCapabilityFlags;
  const WORD modelId = context->model.wModelID;
  InitExtensionColumns(page, context);
  // The edit answers with EN_CHANGE. OnTrayCountChanged then reads back the stored count and
  // reports no change, unless a finisher restriction moves it.
  SetTrayText(page, TrayCount(options));
  InitSpinControls(page, &kTrayRows[gTrayRow], 1);
  CheckDlgButton(page, kOneTrayBox, (options.SourceOption & 0x1) ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(page, kFeederBox, (options.SourceOption & kSourceOptionFeeder) ? BST_CHECKED : BST_UNCHECKED);
  const BOOL optionTray = (caps & kCapOptionTray) != 0;
  // Without optional trays these two models lose the tray and duplex controls altogether;
  // otherwise the tray controls are left in place here and are enabled or greyed by the capability
  // bit.
  if ((modelId == 48 || modelId == 49) && !optionTray) {
    for (int id : {kTrayLabel, kTrayCaption, kTrayEdit, kTraySpin, kDuplexBox, kOneTrayBox})
      ShowDialogItem(page, id, FALSE);
  } else {
    for (int id : {kTrayCaption, kTrayEdit, kTraySpin, kOneTrayBox}) EnableDialogItem(page, id, optionTray);
  }
  CheckDlgButton(page, kDuplexBox, (options.DeviceOption & kDeviceOptionDuplex) ? BST_CHECKED : BST_UNCHECKED);
  EnableDialogItem(page, kDuplexBox, (caps & kCapDuplex) != 0);
  CheckDlgButton(page, kHardDiskBox, (options.DeviceOption & kDeviceOptionHardDisk) ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(page, kJobSpoolBox, (options.DeviceOption & kDeviceOptionJobSpool) ? BST_CHECKED : BST_UNCHECKED);
  // Job spooling depends on the hard disk; a click on the hard disk box applies the same rule in
  // OnCommand.
  EnableDialogItem(page, kJobSpoolBox, (options.DeviceOption & kDeviceOptionHardDisk) != 0);
  CheckDlgButton(page, kFinisherBox, (options.DeviceOption & kDeviceOptionFinisher) ? BST_CHECKED : BST_UNCHECKED);
  ShowAndEnableDialogItem(page, kSpoolCheckButton, options.EnvButtonEnable != 0);
  UpdatePicture(page, context);
  // Comes after the picture and the enabling steps because it hides controls they have just set
  // up, whatever the capability bits say.
  if (modelId == 23 || modelId == 24) {
    for (int id : {kTrayLabel, kTrayCaption, kTrayEdit, kTraySpin, kDuplexBox, kPicture})
      ShowDialogItem(page, id, FALSE);
  }
  if (HWND logo = GetDlgItem(page, kPageLinkItem)) {
    UINT bitmap = GetCapabilityInt(context->params->hPrinter, context->driverName, u"NewLogo") == 1 ? kNewLogoBitmap
                                                                                                    : kLogoBitmap;
    SendMessageW(logo, BMPCTL_SETCHECK, 1, 0);
    SendMessageW(logo, BMPCTL_SETBITMAP, reinterpret_cast<WPARAM>(context->dialogLibrary), bitmap);
  }
}

void ReadPrinterNames(UiContext* context) {
  HANDLE printer = context->params->hPrinter;
  DWORD needed = 0;
  // This call only asks for the size. If it reports none, or the allocation fails, both stored
  // names stay as they were.
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  if (!needed) return;
  auto* buffer = static_cast<BYTE*>(GlobalAlloc(GPTR, needed));
  if (!buffer) return;
  if (GetPrinterW(printer, 2, buffer, needed, &needed)) {
    const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer);
    // The name lies inside the buffer, so it is copied before GlobalFree; the copy is cut to 255
    // characters and a terminator.
    if (info->pPrinterName) lstrcpynW(context->printerName, info->pPrinterName, 256);
  }
  GlobalFree(buffer);
  WideCharToMultiByte(CP_ACP, 0, context->printerName, -1, context->printerNameNarrow,
                      sizeof(context->printerNameNarrow), nullptr, nullptr);
  // WideCharToMultiByte writes no terminator when the name does not fit, so the last byte is
  // forced to 0.
  context->printerNameNarrow[sizeof(context->printerNameNarrow) - 1] = 0;
}

// Null stands both for a library that is not loaded and for an export it lacks, so callers test
// one pointer. The cast is unchecked: Proc must match the export's real signature.
template <typename Proc>
Proc NetworkExport(const UiContext* context, const char* name) {
  if (!context->networkLibrary) return nullptr;
  return reinterpret_cast<Proc>(GetProcAddress(context->networkLibrary, name));
}

// There are three outcomes: without the library the group is hidden; with a port it rejects or no
// reported capability the group is shown greyed; otherwise it is usable. The queries go by the
// narrow printer name, so ReadPrinterNames has to run first.
void InitNetworkGroup(HWND page, const UiContext* context) {
  const int group[] = {kNetworkLabel, kNetworkList, kNetworkRead};
  if (!context->networkLibrary) {
    for (int id : group) ShowDialogItem(page, id, FALSE);
    return;
  }
  BOOL enable = FALSE;
  auto isValidPort = NetworkExport<IsValidPortProc>(context, kIsValidPortName);
  if (isValidPort && isValidPort(context->printerNameNarrow)) {
    auto capability = NetworkExport<GetNetextCapabilityProc>(context, kGetNetextCapabilityName);
    enable = capability && capability(context->printerNameNarrow) != 0;
  }
  for (int id : group) {
    ShowDialogItem(page, id, TRUE);
    EnableDialogItem(page, id, enable);
  }
}

// The version button, 442, is not in the list, so its dialog can still be opened on a read-only
// page.
void DisableForReadOnly(HWND page) {
  for (int id : {411, 412, 413, 414, 415, 416, 417, 420, 430, 431, 432, 440, 441, 60, 20, 21, 2749, 2750})
    EnableDialogItem(page, id, FALSE);
}

// The order matters: the network group needs the names just read, and the read-only pass comes
// last because the steps before it enable controls.
void RefreshDevicePage(HWND page, UiContext* context) {
  InitDeviceOptionsPage(page, context);
  ReadPrinterNames(context);
  InitNetworkGroup(page, context);
  if (!context->mayEdit) DisableForReadOnly(page);
}

// The keys of the printer's section and their values, in the file's order.
std::vector<std::pair<std::u16string, std::u16string>> ReadSection(LPCWSTR file, LPCWSTR section) {
  std::vector<std::pair<std::u16string, std::u16string>> entries;
  WCHAR keys[1024] = {};
  // With a null key the call returns the key names, each ended by a NUL, and n leaves out the
  // final extra NUL. For the keys Tray and Duplex n is 12; the loop visits offsets 0 and 5 and
  // stops at 12.
  DWORD n = GetPrivateProfileStringW(section, nullptr, u"", keys, 1024, file);
  for (LPCWSTR key = keys; key < keys + n && *key; key += lstrlenW(key) + 1) {
    WCHAR value[256] = {};
    GetPrivateProfileStringW(section, key, u"", value, 256, file);
    entries.emplace_back(key, value);
  }
  return entries;
}

void ListNetworkExtensionData(HWND page, LPCWSTR file, LPCWSTR section) {
  HWND list = GetDlgItem(page, kNetworkList);
  if (!list) return;
  SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
  int row = 0;
  // The rows are strings of their own and the loop keeps them alive, so the pointers handed to the
  // list stay valid while it copies the text.
  for (auto& [first, second] : NetworkExtensionRows(ReadSection(file, section))) {
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = row;
    item.pszText = first.data();
    int at = static_cast<int>(SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    // A failed insertion does not advance the row, so the next entry takes its place and no gap
    // appears.
    if (at < 0) continue;
    LVITEMW sub{};
    sub.iSubItem = 1;
    sub.pszText = second.data();
    // Inserting an item fills the first column only; the second is set afterwards, at the index
    // the list returned.
    SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&sub));
    ++row;
  }
}

// Reads the options from the printer; TRUE when it did and the page shows
// them.
BOOL ReadOptionsFromPrinter(HWND page, UiContext* context) {
  // Each early return comes before the options are changed, so a failed read leaves the record as
  // it was. The exports take the narrow printer name, while the data file's section is looked up
  // by the wide one.
  auto read = NetworkExport<ReadPrinterOption32Proc>(context, kReadPrinterOption32Name);
  if (!read || read(context->printerNameNarrow, page, 0, 0) != 1) return FALSE;
  auto dataFileName = NetworkExport<GetDataFileNameProc>(context, kGetDataFileNameName);
  char narrow[kNetworkDataFileLength + 1] = {};
  if (!dataFileName || !dataFileName(context->printerNameNarrow, narrow, kNetworkDataFileLength)) return FALSE;
  // The library was offered one character less than the buffer holds; ending the buffer here gives
  // the conversion below a terminator even when the name fills it.
  narrow[kNetworkDataFileLength] = 0;
  WCHAR file[kNetworkDataFileLength + 1] = {};
  if (!MultiByteToWideChar(CP_ACP, 0, narrow, -1, file, kNetworkDataFileLength + 1)) return FALSE;
  ListNetworkExtensionData(page, file, context->printerName);
  // A missing Installed key reads as 0, which clears the feeder, hard disk and finisher and, on
  // models with optional trays, sets the count to 1.
  UINT installed = GetPrivateProfileIntW(context->printerName, u"Installed", 0, file);
  DeviceOptionsFromInstalled(installed, context->model, &context->deviceOptions);
  // No read-only pass has to follow, because DisableForReadOnly greys the button that leads here.
  InitDeviceOptionsPage(page, context);
  return TRUE;
}

// Mirrors the finisher option into the model record, leaving the other bits of wFinisherType
// alone.
void SetFinisherBit(UiContext* context) {
  if (context->deviceOptions.DeviceOption & kDeviceOptionFinisher)
    context->model.wFinisherType |= kFinisherInstalled;
  else
    context->model.wFinisherType &= static_cast<WORD>(~kFinisherInstalled);
}

// EN_CHANGE of the tray count; TRUE when the count changed.
BOOL OnTrayCountChanged(HWND page, UiContext* context) {
  const SpinTableRow& row = kTrayRows[gTrayRow];
  BOOL ok = FALSE;
  int trays = static_cast<int>(GetDlgItemInt(page, kTrayEdit, &ok, FALSE));
  // Empty or unreadable text reads as 0. Stored unchanged, 0 - 1 would be masked to 0xFF and count
  // as 256 trays.
  if (trays == 0) trays = 1;
  // Taken before SourceOption is overwritten: it gives the direction for stepping over a count and
  // decides the return value.
  const int previous = TrayCount(context->deviceOptions);
  if (context->deviceOptions.DeviceOption & kDeviceOptionFinisher) {
    int stepped = StepOverFinisherTrays(trays, previous, row.minimum, row.maximum, context->model.wFinisherType);
    if (stepped != trays) {
      trays = stepped;
      SetTrayText(page, trays);
    }
  }
  WORD& source = context->deviceOptions.SourceOption;
  // Replaces the low byte alone, so 4 trays store 3 and the remaining bits are kept.
  source = static_cast<WORD>((source & ~kTrayCountMask) | ((trays - 1) & kTrayCountMask));
  UpdatePicture(page, context);
  return trays != previous;
}

// The bit is flipped without asking the control, so record and check mark must agree beforehand;
// InitDeviceOptionsPage sees to that.
void Invert(WORD& word, WORD bit) { word ^= bit; }

// The dialogs the page's buttons open, each modal with the sheet's context.
struct PageDialog {
  int buttonId;
  UINT templateId;
  DLGPROC procedure;
};
// A button with a row here is handled before the switch in OnCommand and needs no case there.
constexpr PageDialog kDialogs[] = {
    {kSpoolCheckButton, kSpoolCheckTemplate, SpoolCheckDlgProc},
    {kVersionButton, kVersionDialogTemplate, VersionInfoDlgProc},
};

// TRUE when the button opens a dialog and the dialog ran to an end (a
// template that cannot be found is no result).
BOOL OpenPageDialog(HWND page, UiContext* context, int id, BOOL* ran) {
  for (const PageDialog& d : kDialogs) {
    if (d.buttonId != id) continue;
    INT_PTR result = LocalizedDialogBoxParam(GetPluginModule(), context->dialogLibrary, d.templateId, page, d.procedure,
                                             reinterpret_cast<LPARAM>(context));
    *ran = result > 0;
    return TRUE;
  }
  return FALSE;
}

// TRUE when the command changed something the page stores.
BOOL OnCommand(HWND page, UiContext* context, int id, UINT notification) {
  DeviceOptionRecord& options = context->deviceOptions;
  if (BOOL ran = FALSE; notification == BN_CLICKED && OpenPageDialog(page, context, id, &ran)) {
    return ran;
  }
  switch (id) {
    case kTrayEdit: {
      const SpinTableRow& row = kTrayRows[gTrayRow];
      HandleNumericEdit(page, notification, kTrayEdit, row.minimum, row.minimum, row.maximum, gTrayLastGood, FALSE);
      // Other notifications just feed the filter; EN_CHANGE alone goes on to store the count.
      return notification == EN_CHANGE && OnTrayCountChanged(page, context);
    }
    case kFinisherBox:
      Invert(options.DeviceOption, kDeviceOptionFinisher);
      // Writing the same number again makes the edit send EN_CHANGE. The finisher bit is already
      // set by then, so OnTrayCountChanged tests the present count against the finisher's tray
      // bits.
      if (options.DeviceOption & kDeviceOptionFinisher) SetTrayText(page, TrayCount(options));
      SetFinisherBit(context);
      UpdatePicture(page, context);
      return TRUE;
    case kDuplexBox:
      Invert(options.DeviceOption, kDeviceOptionDuplex);
      return TRUE;
    case kHardDiskBox:
      Invert(options.DeviceOption, kDeviceOptionHardDisk);
      EnableDialogItem(page, kJobSpoolBox, (options.DeviceOption & kDeviceOptionHardDisk) != 0);
      return TRUE;
    case kJobSpoolBox:
      Invert(options.DeviceOption, kDeviceOptionJobSpool);
      return TRUE;
    case kOneTrayBox:
      // Bit 0 is part of the tray count itself, so a count of 1 becomes 2 or the reverse, and the
      // picture has to follow.
      Invert(options.SourceOption, 0x1);
      UpdatePicture(page, context);
      return TRUE;
    case kFeederBox:
      Invert(options.SourceOption, kSourceOptionFeeder);
      UpdatePicture(page, context);
      return TRUE;
    case kNetworkRead:
      return ReadOptionsFromPrinter(page, context);
  }
  return FALSE;
}

// Nothing here calls RefreshDevicePage directly; it is reached through this record, which the
// shared page handler receives.
constexpr PageConvention kDevicePageConvention{kDevicePageHelp, false, RefreshDevicePage, nullptr};

}  // namespace

// The result is an index into kTrayRows, not a tray count: model 17 gives row 2, which allows at
// most 2 trays.
int DeviceTrayRowOfModel(WORD modelId) {
  switch (modelId) {
    case 1:
      return 0;
    case 0:
    case 3:
    case 5:
    case 6:
    case 7:
    case 8:
    case 32:
      return 1;
    case 46:
    case 47:
      return 3;
  }
  if (modelId >= 16 && modelId <= 22) return 2;
  return -1;
}

// An index outside the table, -1 included, yields row 0, so the reference is valid for whatever
// DeviceTrayRowOfModel returns.
const SpinTableRow& DeviceTrayRow(int row) { return kTrayRows[row >= 0 && row < 4 ? row : 0]; }

// For most models the id is a base plus the tray count: model 3 with 2 trays gives 302, and model
// 17 gives 402 with an operation panel or 412 without. The first two groups have just two
// pictures, one for exactly 2 trays and one for other counts.
UINT GetPrinterPictureId(WORD modelId, int trays, DWORD capabilityFlags) {
  const UINT n = static_cast<UINT>(trays);
  const bool panel = (capabilityFlags & kCapOperationPanel) != 0;
  switch (modelId) {
    case 44:
    case 48:
    case 50:
    case 53:
      return n == 2 ? 469 : 468;
    case 45:
    case 49:
    case 51:
    case 52:
      return n == 2 ? 473 : 472;
    case 46:
    case 47:
      return 475 + n;
    case 3:
    case 4:
    case 5:
    case 6:
      return 300 + n;
    case 7:
      return 439 + n;
    case 8:
      return 445 + n;
    case 17:
      return (panel ? 400 : 410) + n;
    case 19:
      return 320 + n;
    case 20:
      return 390 + n;
    case 21:
    case 22:
      return 430 + n;
  }
  // Models not named above choose their base by the panel bit; 19 and 20 use these same two bases
  // but ignore that bit.
  return (panel ? 320 : 390) + n;
}

// Bits 0x100 to 0x4000 of the finisher type allow 1 to 7 trays. With 0x0500 the counts 1 and 3 are
// allowed, so moving from 1 to 2 gives 3 and moving from 3 to 2 gives 1. With none of these bits
// set there is no restriction.
int StepOverFinisherTrays(int trays, int previous, int minimum, int maximum, WORD finisherType) {
  constexpr WORD kTrayBits = 0x7F00;
  if (!(finisherType & kTrayBits) || trays < 1 || trays > 7) return trays;
  if (finisherType & (0x100 << (trays - 1))) return trays;
  // A wrap at a limit looks like a jump the other way. With limits 1 to 4, going from 4 to 1 is an
  // upward step, so a refused 1 becomes 2 rather than going back to 4.
  const bool wrappedUp = previous == maximum && trays == minimum;
  const bool wrappedDown = previous == minimum && trays == maximum;
  // An unchanged count is treated as moving down, which matters when the finisher is switched on
  // with a refused count already set.
  const bool upward = wrappedUp || (!wrappedDown && trays > previous);
  if (upward) return trays >= maximum ? minimum : trays + 1;
  return trays <= minimum ? maximum : trays - 1;
}

void DeviceOptionsFromInstalled(DWORD installed, const PrinterInfoRecord& model, DeviceOptionRecord* options) {
  int trays = TrayCount(*options);
  if (model.dwCapabilityFlags & kCapOptionTray) {
    trays = 1;
    // Counts the tray bits from the first up to the first gap: trays 1 and 2 give a count of 3
    // with the standard one, while tray 2 without tray 1 leaves it at 1.
    for (DWORD bit = kInstalledTray1; bit <= kInstalledTray4 && (installed & bit); bit <<= 1) ++trays;
  }
  WORD device = options->DeviceOption;
  auto follow = [&](WORD deviceBit, DWORD installedBit) {
    device =
        (installed & installedBit) ? static_cast<WORD>(device | deviceBit) : static_cast<WORD>(device & ~deviceBit);
  };
  follow(kDeviceOptionHardDisk, kInstalledHardDisk);
  // A model without the duplex capability keeps its present duplex bit, whatever the data file
  // says.
  if (model.dwCapabilityFlags & kCapDuplex) follow(kDeviceOptionDuplex, kInstalledDuplex);
  follow(kDeviceOptionFinisher, kInstalledFinisher);
  options->DeviceOption = device;
  // The word is built afresh, so nothing of the old SourceOption survives except a tray count
  // carried over for models without optional trays.
  options->SourceOption = static_cast<WORD>((trays - 1) | ((installed & kInstalledFeeder) ? kSourceOptionFeeder : 0));
}

std::vector<std::pair<std::u16string, std::u16string>> NetworkExtensionRows(
    const std::vector<std::pair<std::u16string, std::u16string>>& entries) {
  auto hidden = [](const std::u16string& key) {
    // The comparison ignores case. It comes before the test for an empty value, so a hidden key
    // without a value does not end the list.
    for (LPCWSTR name : {u"Installed", u"ZEM Network Extension", u"JobLimitationMode", u"ZEMUser"})
      if (!lstrcmpiW(key.c_str(), name)) return true;
    return false;
  };
  std::vector<std::pair<std::u16string, std::u16string>> rows;
  for (const auto& [key, value] : entries) {
    if (hidden(key)) continue;
    // An empty value ends the whole list, not just this entry.
    if (value.empty()) break;
    size_t start = 0;
    for (bool first = true;; first = false) {
      size_t comma = value.find(u',', start);
      // One row is made for each comma-separated part, with the key on the first alone: Trays with
      // the value A,B gives {Trays, A} and { , B}. A trailing comma adds a row with an empty
      // second column.
      rows.emplace_back(first ? key : u" ", value.substr(start, comma == std::u16string::npos ? comma : comma - start));
      if (comma == std::u16string::npos) break;
      start = comma + 1;
    }
  }
  return rows;
}

INT_PTR CALLBACK DeviceOptionsPageDlgProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      // The shared handler gets the message before PageContext is asked, and the page's own setup
      // is skipped when there is no context.
      HandlePageConvention(page, message, wParam, lParam, kDevicePageConvention);
      if (UiContext* context = PageContext(page)) {
        SetDialogItemTexts(page, kItemTexts, context->stringLibrary);
        DisableInputMethod(page, kTrayEdit);
        int row = DeviceTrayRowOfModel(context->model.wModelID);
        // Models with a tray row also lose the finisher box; the others keep it and leave gTrayRow
        // untouched.
        if (row >= 0) {
          gTrayRow = row;
          ShowAndEnableDialogItem(page, kFinisherBox, FALSE);
        }
      }
      return FALSE;
    }
    case WM_COMMAND: {
      UiContext* context = PageContext(page);
      // Controls can send notifications before the page has a context; those are dropped here.
      if (context && OnCommand(page, context, LOWORD(wParam), HIWORD(wParam))) NotifyPageChanged(page);
      return TRUE;
    }
    case WM_VSCROLL: {
      const SpinTableRow& row = kTrayRows[gTrayRow];
      // The new number is written to the edit box, and its EN_CHANGE carries the count on to the
      // record through OnCommand.
      HandleSpinScroll(page, reinterpret_cast<HWND>(lParam), wParam, &row, 1);
      return TRUE;
    }
    case WM_HELP: {
      const auto* info = reinterpret_cast<const HELPINFO*>(lParam);
      UiContext* context = PageContext(page);
      if (info && context) ShowContextHelp(static_cast<HWND>(info->hItemHandle), context->helpFile, kHelp);
      return TRUE;
    }
    case WM_CONTEXTMENU: {
      UiContext* context = PageContext(page);
      HWND control = reinterpret_cast<HWND>(wParam);
      // The link control gets no popup on a right click, although its row in kHelp still answers
      // WM_HELP.
      if (context && control != GetDlgItem(page, kPageLinkItem)) ShowContextHelp(control, context->helpFile, kHelp);
      return TRUE;
    }
    case WM_NCPAINT:
    case WM_QUERYNEWPALETTE:
      // Passed on so that the picture control can deal with its palette; FALSE leaves the message
      // itself to the default handling.
      if (HWND picture = GetDlgItem(page, kPicture)) SendMessageW(picture, WM_QUERYNEWPALETTE, 0, 0);
      return FALSE;
  }
  return HandlePageConvention(page, message, wParam, lParam, kDevicePageConvention);
}
