/*
 * Measures free disk space, physical memory and page file, compares them with the thresholds of
 * the chosen spool mode and shows the outcome in a modal dialog. The measuring (QuerySpoolSpace)
 * and the judging (SpoolShortages) are kept apart from the window code, which joins them in
 * UpdateSpoolSpaceInfo. The dialog's state is the sheet's UiContext, stored in DWLP_USER at
 * WM_INITDIALOG. Clicks change its device options at once, so OK has nothing left to store, while
 * Cancel writes back the two values saved when the dialog opened.
 */
#include "spool_check.h"

#include "dialog_helpers.h"
#include "localized_resources.h"
#include "model_cache.h"
#include "restore_groups.h"

#include <win/files.h>
#include <win/memory.h>
#include <win/module.h>
#include <win/process.h>
#include <win/registry.h>
#include <win/strings.h>

#include <algorithm>
#include <iterator>
#include <string>

namespace {

enum : int {
  kDiskValue = 1712,
  kMemoryValue = 1715,
  kPageFileValue = 1718,
  kDataRadio = 1721,
  kContentsRadio = 1722,
  kWarningBox = 1723,
  kResultText = 1731,
  kDefaultButton = 20,
  kAllDefaultsButton = 21,
  kHelpButton = 50,
};

constexpr UINT kCaptionString = 2012;
constexpr UINT kEnoughString = 10200;
constexpr UINT kDiskShortString = 10201;
constexpr UINT kMemoryShortString = 10202;
constexpr UINT kShortTrailerString = 10204;
constexpr UINT kHelpTopic = 5309;
// A size in bytes, not characters: 260 bytes hold 130 WCHARs. The buffers derived from it have 131
// elements, so a full-length value still has room for a terminator.
constexpr DWORD kSpoolDirectoryBytes = 260;
constexpr int kResultLength = 1024;

constexpr DialogItemTextTable kItemTexts[] = {
    {1710, 9902}, {1711, 9903}, {1714, 9904}, {1717, 9905}, {1713, 9900},           {1716, 9900},
    {1719, 9900}, {1720, 9906}, {1721, 9907}, {1722, 9908}, {1730, 9909},           {1723, 9910},
    {20, 2207},   {50, 2209},   {1, 2210},    {2, 2211},    {kDialogItemTextEnd, 0}};

constexpr ContextHelpTable kHelp[] = {{1710, 5320}, {1711, 5320}, {1712, 5320}, {1713, 5320}, {1714, 5320},
                                      {1715, 5320}, {1716, 5320}, {1717, 5320}, {1718, 5320}, {1719, 5320},
                                      {1720, 5321}, {1721, 5321}, {1722, 5321}, {1723, 5321}, {1730, 5323},
                                      {20, 5027},   {50, 5047},   {1, 5011},    {2, 5012},    {0, 0}};

using DiskFreeSpaceExProc = BOOL(WINAPI*)(LPCWSTR, PULARGE_INTEGER, PULARGE_INTEGER, PULARGE_INTEGER);

// Rounds down: 1,572,864 bytes (1.5 MB) become 1.
constexpr ULONGLONG Megabytes(ULONGLONG bytes) { return bytes >> 20; }

// The spool folder's volume when the system can say so per folder, else
// the current drive's; each call into the system library is followed by a
// short pause, as the spooler's own tools do.
BOOL QueryDiskMegabytes(ULONGLONG* megabytes) {
  HMODULE kernel = LoadLibraryW(u"kernel32.dll");
  Sleep(1);
  if (!kernel) return FALSE;
  BOOL ok = FALSE;
  // Looked up at run time, so that a system without this export takes the GetDiskFreeSpaceW branch
  // below.
  auto freeSpaceEx = reinterpret_cast<DiskFreeSpaceExProc>(GetProcAddress(kernel, "GetDiskFreeSpaceExW"));
  Sleep(1);
  if (freeSpaceEx) {
    WCHAR folder[kSpoolDirectoryBytes / sizeof(WCHAR) + 1] = {};
    // A null folder makes the call report on the current drive.
    LPCWSTR where = ReadDefaultSpoolDirectory(folder, static_cast<DWORD>(std::size(folder))) ? folder : nullptr;
    ULARGE_INTEGER freeBytes{};
    // The fourth argument receives the volume's total free bytes; the per-user figure, which
    // quotas can lower, is the second one and is not asked for.
    ok = freeSpaceEx(where, nullptr, nullptr, &freeBytes);
    Sleep(1);
    if (ok) *megabytes = Megabytes(freeBytes.QuadPart);
  } else {
    DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, totalClusters = 0;
    ok = GetDiskFreeSpaceW(nullptr, &sectorsPerCluster, &bytesPerSector, &freeClusters, &totalClusters);
    Sleep(1);
    // Widening the first factor makes the whole product 64-bit. With 8 sectors of 512 bytes and
    // 1,048,576 free clusters it is 4,294,967,296, which would wrap to 0 in 32 bits but here gives
    // 4096 MB.
    if (ok) *megabytes = Megabytes(ULONGLONG{sectorsPerCluster} * bytesPerSector * freeClusters);
  }
  FreeLibrary(kernel);
  return ok;
}

// Null until OnInitDialog has stored the context, so callers must test the result for messages
// that arrive earlier.
UiContext* DialogContext(HWND dialog) { return reinterpret_cast<UiContext*>(GetWindowLongPtrW(dialog, DWLP_USER)); }

void ShowMegabytes(HWND dialog, int id, ULONGLONG megabytes) {
  // SetDlgItemInt takes a 32-bit value; larger amounts are shown as 4294967295 rather than wrapped
  // to a small number.
  SetDlgItemInt(dialog, id, static_cast<UINT>(std::min<ULONGLONG>(megabytes, 0xFFFFFFFFull)), FALSE);
}

std::u16string LoadText(const UiContext* context, UINT id) {
  WCHAR text[512] = {};
  LoadLocalizedString(context->stringLibrary, id, text, 512);
  return text;
}

// Measures afresh on each call and rebuilds the whole result text: one line per shortage and then
// the trailer, or just the "enough" string when the list is empty. It reads the spool mode from
// the device options, so these must be up to date before the call.
void UpdateSpoolSpaceInfo(HWND dialog, const UiContext* context) {
  SpoolSpace space = QuerySpoolSpace();
  // An unknown disk figure is shown as blank, since 0 would read as a full disk.
  if (space.diskKnown)
    ShowMegabytes(dialog, kDiskValue, space.diskMegabytes);
  else
    SetDlgItemTextW(dialog, kDiskValue, u"");
  ShowMegabytes(dialog, kMemoryValue, space.physicalMegabytes);
  ShowMegabytes(dialog, kPageFileValue, space.pageFileMegabytes);
  std::vector<UINT> shortages = SpoolShortages(space, context->deviceOptions);
  std::u16string result;
  for (UINT id : shortages) result += LoadText(context, id) + u"\r\n";
  result += LoadText(context, shortages.empty() ? kEnoughString : kShortTrailerString);
  // Two shortage texts and a trailer of up to 511 characters each, plus two line breaks, could
  // reach 1537 characters; the text is cut at 1024.
  if (result.size() > kResultLength) result.resize(kResultLength);
  SetDlgItemTextW(dialog, kResultText, result.c_str());
}

void ShowSpoolChoices(HWND dialog, const UiContext* context) {
  const DeviceOptionRecord& options = context->deviceOptions;
  // Just the value 1 selects the contents mode; other values fall to the data radio, matching the
  // test in SpoolShortages.
  CheckRadioButton(dialog, kDataRadio, kContentsRadio, options.EnvDocContents == 1 ? kContentsRadio : kDataRadio);
  CheckDlgButton(dialog, kWarningBox, options.EnvWarningDisplay ? BST_CHECKED : BST_UNCHECKED);
  UpdateSpoolSpaceInfo(dialog, context);
}

void OnInitDialog(HWND dialog, UiContext* context) {
  SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(context));
  WCHAR caption[256] = {};
  if (LoadLocalizedString(context->stringLibrary, kCaptionString, caption, 256)) SetWindowTextW(dialog, caption);
  if (HWND owner = GetParent(dialog)) {
    if (auto font = reinterpret_cast<HFONT>(SendMessageW(owner, WM_GETFONT, 0, 0))) SetDialogFont(dialog, font);
  }
  SetDialogItemTexts(dialog, kItemTexts, context->stringLibrary);
  // Saved before the user can touch a control, because the handlers edit deviceOptions directly
  // and Cancel needs the earlier values.
  context->saved.spoolCheck[0] = context->deviceOptions.EnvDocContents;
  context->saved.spoolCheck[1] = context->deviceOptions.EnvWarningDisplay;
  ShowSpoolChoices(dialog, context);
}

// Changes the options only, so the caller must redraw the controls. A model without a defaults
// record leaves the current choices as they are.
void TakeModelSpoolDefaults(UiContext* context) {
  const ModelDefaults* defaults = FindModelDefaults(context->driverName);
  if (!defaults) return;
  context->deviceOptions.EnvDocContents = defaults->UDDocContents;
  context->deviceOptions.EnvWarningDisplay = defaults->UDEnvWarningDlg;
}

void OnCommand(HWND dialog, UiContext* context, int id) {
  DeviceOptionRecord& options = context->deviceOptions;
  switch (id) {
    case kDataRadio:
    case kContentsRadio:
      // Stored before the refresh below, which picks its thresholds by this field.
      options.EnvDocContents = id == kContentsRadio ? 1 : 0;
      UpdateSpoolSpaceInfo(dialog, context);
      break;
    case kWarningBox:
      // Flips the stored value instead of reading the box, so the two stay in step only if each
      // click toggles both. Any nonzero value turns to 0.
      options.EnvWarningDisplay = options.EnvWarningDisplay ? 0 : 1;
      break;
    case kDefaultButton:
      TakeModelSpoolDefaults(context);
      ShowSpoolChoices(dialog, context);
      break;
    case kAllDefaultsButton:
      RestoreAllDefaults(context);
      ShowSpoolChoices(dialog, context);
      break;
    case kHelpButton:
      ShowHelpTopic(dialog, context->helpFile, kHelpTopic);
      break;
    case IDOK:
      EndDialog(dialog, IDOK);
      break;
    case IDCANCEL:
      options.EnvDocContents = context->saved.spoolCheck[0];
      options.EnvWarningDisplay = context->saved.spoolCheck[1];
      EndDialog(dialog, IDCANCEL);
      break;
  }
}

}  // namespace

BOOL ReadDefaultSpoolDirectory(LPWSTR folder, DWORD length) {
  if (!folder || length == 0) return FALSE;
  // Emptied first, so that a FALSE return after this point leaves the caller with an empty string.
  folder[0] = 0;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers", 0, KEY_READ, &key) !=
      ERROR_SUCCESS)
    return FALSE;
  WCHAR value[kSpoolDirectoryBytes / sizeof(WCHAR) + 1] = {};
  // The query gets 260 bytes although the buffer is one WCHAR larger. The zeroed last element ends
  // a value stored without its terminator, and a longer value fails the query, so the function
  // returns FALSE.
  DWORD type = 0, size = kSpoolDirectoryBytes;
  LSTATUS status =
      RegQueryValueExW(key, u"DefaultSpoolDirectory", nullptr, &type, reinterpret_cast<LPBYTE>(value), &size);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ) || !value[0]) return FALSE;
  // Copies at most length - 1 characters and terminates the result, so a smaller caller buffer
  // receives a shortened path.
  lstrcpynW(folder, value, static_cast<int>(length));
  return TRUE;
}

SpoolSpace QuerySpoolSpace() {
  SpoolSpace space{};
  // When the query fails, diskMegabytes keeps the 0 from the initializer; diskKnown tells that
  // apart from a disk with no space left.
  space.diskKnown = QueryDiskMegabytes(&space.diskMegabytes);
  MEMORYSTATUS memory{};
  memory.dwLength = sizeof memory;
  GlobalMemoryStatus(&memory);
  space.physicalMegabytes = Megabytes(memory.dwAvailPhys);
  space.pageFileMegabytes = Megabytes(memory.dwAvailPageFile);
  return space;
}

// Disk and memory are judged separately, so the result can hold both strings, with the disk first.
std::vector<UINT> SpoolShortages(const SpoolSpace& space, const DeviceOptionRecord& options) {
  const bool contents = options.EnvDocContents == 1;
  const ULONGLONG disk = contents ? options.UDFreeHdd_DTP32 : options.UDFreeHdd_General32;
  const ULONGLONG memory = contents ? options.UDFreeMem_DTP32 : options.UDFreeMem_General32;
  std::vector<UINT> shortages;
  if (space.diskKnown && space.diskMegabytes < disk) shortages.push_back(kDiskShortString);
  // Physical memory and page file count as one pool: 300 MB and 500 MB free fall short of a
  // threshold of 1000 but meet one of 800, since equality is enough.
  if (space.physicalMegabytes + space.pageFileMegabytes < memory) shortages.push_back(kMemoryShortString);
  return shortages;
}

INT_PTR CALLBACK SpoolCheckDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      // Without a context there is nothing to show or edit, so the dialog closes at once as if
      // cancelled.
      if (!lParam) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      OnInitDialog(dialog, reinterpret_cast<UiContext*>(lParam));
      return TRUE;
    case WM_COMMAND:
      if (UiContext* context = DialogContext(dialog)) {
        OnCommand(dialog, context, LOWORD(wParam));
        return TRUE;
      }
      return FALSE;
    case WM_HELP: {
      const auto* info = reinterpret_cast<const HELPINFO*>(lParam);
      UiContext* context = DialogContext(dialog);
      if (info && context) ShowContextHelp(static_cast<HWND>(info->hItemHandle), context->helpFile, kHelp);
      return TRUE;
    }
    case WM_CONTEXTMENU:
      if (UiContext* context = DialogContext(dialog))
        ShowContextHelp(reinterpret_cast<HWND>(wParam), context->helpFile, kHelp);
      return TRUE;
  }
  return FALSE;
}
