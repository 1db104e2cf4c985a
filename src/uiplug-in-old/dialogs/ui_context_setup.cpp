/*
 * Builds and frees the UiContext that a property sheet's pages share, and translates paper numbers
 * through its form table. CreateUiContext works in dependent steps: the driver name comes first,
 * since the resource libraries and the model record are looked up by it, and the device options
 * come after the model record, which they modify. A failure in a required step goes through
 * FreeUiContext, which copes with a half-built context because the memory starts out zeroed.
 */
#include "ui_context_setup.h"

#include "custom_controls.h"
#include "driver_data.h"
#include "installed_options.h"
#include "localized_resources.h"
#include "model_cache.h"
#include "model_lookup.h"
#include "model_sources.h"
#include "module_paths.h"

#include <win/memory.h>
#include <win/nls.h>
#include <win/spooler.h>
#include <win/strings.h>

#include <cstring>

namespace {

HANDLE HeapOf(const UiContext* context) { return context->params ? context->params->hOEMHeap : nullptr; }

// The block comes from the print core's heap, which is reached through params, so params must stay
// valid until FreeUiContext has run. Zero-filling matters: the cleanup takes a zero handle,
// pointer or count to mean that there is nothing to release.
UiContext* AllocateContext(PPROPSHEETUI_INFO info) {
  auto* params = reinterpret_cast<POEMUIPSPARAM>(info->lParamInit);
  if (!params || !params->hOEMHeap) return nullptr;
  auto* context = static_cast<UiContext*>(HeapAlloc(params->hOEMHeap, HEAP_ZERO_MEMORY, sizeof(UiContext)));
  if (!context) return nullptr;
  context->sheet = info->hComPropSheet;
  context->sheetFunction = info->pfnComPropSheet;
  context->params = params;
  context->overlays.nodeSize = sizeof(OverlayRecord);
  context->watermarks.nodeSize = sizeof(WatermarkRecord);
  // Points into the context itself, so a bytewise copy of the context would still refer to the
  // original's slots.
  context->selectableMedia = context->selectableMediaSlots;
  return context;
}

BOOL ReadDriverName(UiContext* context) {
  auto* driver = reinterpret_cast<DRIVER_INFO_2W*>(AllocPrinterDriverInfo(context->params->hPrinter, 2));
  if (!driver) return FALSE;
  // Keeps at most 31 characters and a terminator; the later lookups use this possibly shortened
  // name.
  if (driver->pName) lstrcpynW(context->driverName, driver->pName, 32);
  GlobalFree(driver);
  return context->driverName[0] != 0;
}

// The model's localized printer information, loading the model when the
// cache does not hold it yet.
BOOL CopyModelInformation(UiContext* context) {
  PrinterInfoRecord* info = GetLocalizedPrinterInfo(context->driverName);
  if (!info) {
    LoadModelData(context->driverName, FALSE);
    info = GetLocalizedPrinterInfo(context->driverName);
  }
  if (!info) return FALSE;
  // The context gets its own copy, so the finisher bit set later does not alter the record that
  // the lookup returned.
  std::memcpy(&context->model, info, sizeof(PrinterInfoRecord));
  return TRUE;
}

constexpr WORD kFinisherInstalledBit = 0x8000;

// Must run after CopyModelInformation, whose memcpy would overwrite the finisher bit. Both
// branches write the bit, so a value already present in the model record does not survive.
void ReadContextDeviceOptions(UiContext* context) {
  ReadDeviceOptions(context->params->hPrinter, &context->deviceOptions, context->driverName);
  if (context->deviceOptions.DeviceOption & kDeviceOptionFinisher)
    context->model.wFinisherType |= kFinisherInstalledBit;
  else
    context->model.wFinisherType &= static_cast<WORD>(~kFinisherInstalledBit);
}

// Asks for the length first, then reads the text and parses its leading digits, so "1" gives 1. On
// failure the field keeps the 0 of the fresh context.
void ReadMeasurementSystem(UiContext* context) {
  int length = GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_IMEASURE, nullptr, 0);
  if (length <= 0) return;
  auto* text = static_cast<LPWSTR>(GlobalAlloc(GPTR, static_cast<SIZE_T>(length) * sizeof(WCHAR)));
  if (!text) return;
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_IMEASURE, text, length) > 0) {
    DWORD value = 0;
    for (LPCWSTR c = text; *c >= u'0' && *c <= u'9'; ++c) value = value * 10 + static_cast<DWORD>(*c - u'0');
    context->measurementSystem = value;
  }
  GlobalFree(text);
}

void LoadModelNames(const UiContext* context) {
  LoadPaperNames(context->stringLibrary);
  LoadSourceNames(context->stringLibrary);
  LoadPaperTypeNames(context->stringLibrary);
}

void FreeLibraryOnce(HMODULE& library) {
  if (library) FreeLibrary(library);
  library = nullptr;
}

}  // namespace

UiContext* CreateUiContext(PPROPSHEETUI_INFO info, BOOL deviceSheet) {
  if (!info) return nullptr;
  UiContext* context = AllocateContext(info);
  if (!context) return nullptr;
  if (!ReadDriverName(context)) {
    FreeUiContext(context);
    return nullptr;
  }
  context->stringLibrary = LoadStringResourceDll(context->driverName);
  context->dialogLibrary = LoadDialogResourceDll(context->driverName);
  if (!CopyModelInformation(context)) {
    FreeUiContext(context);
    return nullptr;
  }
  // Detection runs before the device options are read in the next step, and for the device sheet
  // only.
  if (deviceSheet) DetectInstalledOptions(context->params->hPrinter, context->driverName, TRUE, FALSE);
  ReadContextDeviceOptions(context);
  ReadMeasurementSystem(context);
  LoadModelNames(context);
  InitHelpFilePath(context);
  return context;
}

void FreeUiContext(UiContext* context) {
  if (!context) return;
  // The controls are unregistered while dialogLibrary is still loaded, because the call needs its
  // handle.
  if (context->controlsRegistered) UnregisterCustomControls(GetPluginModule(), context->dialogLibrary);
  context->controlsRegistered = 0;
  if (context->watermarks.count) ListClear(&context->watermarks);
  if (context->overlays.count) ListClear(&context->overlays);
  FreeLibraryOnce(context->networkLibrary);
  FreeLibraryOnce(context->stringLibrary);
  FreeLibraryOnce(context->dialogLibrary);
  FreeLibraryOnce(context->infoPageLibrary);
  if (context->forms) GlobalFree(context->forms);
  context->forms = nullptr;
  // Must come last: the heap handle is itself read from the context, before the block is released.
  HeapFree(HeapOf(context), 0, context);
}

namespace {

// The first form-table row whose `from` paper equals dmPaperSize gives its
// `to` paper.
void MapPaper(UiContext* context, WORD FormRecord::*from, WORD FormRecord::*to) {
  DEVMODEW* dm = context->params->pPublicDM;
  if (!dm || !context->forms) return;
  for (DWORD i = 0; i < context->formCount; ++i) {
    // dmPaperSize is signed, so an id of 40000 is stored as -25536; the cast turns it back into
    // 40000 for the comparison.
    if (context->forms[i].*from == static_cast<WORD>(dm->dmPaperSize)) {
      dm->dmPaperSize = static_cast<short>(context->forms[i].*to);
      // Stopping here maps the paper once; going on could match the new number against a later row
      // and map it again.
      return;
    }
  }
}

}  // namespace

void MapPaperToModel(UiContext* context) { MapPaper(context, &FormRecord::wDmPaperId, &FormRecord::wModelPaperId); }

void MapPaperToDevmode(UiContext* context) { MapPaper(context, &FormRecord::wModelPaperId, &FormRecord::wDmPaperId); }
