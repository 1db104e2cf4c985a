// What OK and Apply commit. The pages edit both DEVMODEs in place; this
// fills what is derived from them (the colour tables, the collate field,
// the colour-management fields), brings the print core's own options into
// step with the public DEVMODE and tells the core that the settings stand.
#include "color_tables.h"
#include "device_options.h"
#include "devmode_validate.h"
#include "private_devmode.h"
#include "ui_context_setup.h"

#include <win/compstui.h>
#include <win/devmode.h>
#include <win/memory.h>
#include <win/spooler.h>

namespace {

constexpr DWORD kPublicDevmodeSize = sizeof(DEVMODEW);

void ApplyDeviceSheet(UiContext* context) {
  HANDLE printer = context->params->hPrinter;
  WriteDeviceOptions(printer, context->deviceOptions);
  // A printer published in the directory carries its options there too.
  PRINTER_INFO_7W directory{nullptr, DSPRINT_UPDATE};
  SetPrinterW(printer, 7, reinterpret_cast<LPBYTE>(&directory), 0);
}

void FillColorTables(UiContext* context, PrivateDevmode* part) {
  bool fromFile = part->wColorPrinting && part->wColorMode == 0 && part->wColorAdjust == 1;
  bool fromIni = part->wColorPrinting && part->wColorMode == 0 && part->wColorAdjust == 3;
  if (fromFile) {
    LoadColorTablesFromFile(part);
  } else if (fromIni) {
    LoadColorTablesFromIni(context->params->hPrinter, part);
  } else {
    part->wColorTableALength = 0;
    part->wColorTableBLength = 0;
  }
}

// The core keeps its own idea of the options; each feature is set again to
// what the core holds now, so that the public DEVMODE and the core agree.
void SyncCoreOptions(UiContext* context, DEVMODEW* dm) {
  IPrintCoreHelper* helper = context->coreHelper;
  if (!helper) return;
  PCSTR* features = nullptr;
  DWORD count = 0;
  if (FAILED(helper->EnumFeatures(&features, &count)) || !features) count = 0;
  auto* pairs =
      static_cast<PRINT_FEATURE_OPTION*>(GlobalAlloc(GPTR, (count ? count : 1) * sizeof(PRINT_FEATURE_OPTION)));
  if (!pairs) return;
  for (DWORD i = 0; i < count; ++i) {
    pairs[i].pszFeature = features[i];
    PCSTR option = nullptr;
    if (SUCCEEDED(helper->GetOption(nullptr, 0, features[i], &option))) pairs[i].pszOption = option;
  }
  DWORD written = 0, result = 0;
  helper->SetOptions(dm, kPublicDevmodeSize, TRUE, pairs, count, &written, &result);
  GlobalFree(pairs);
}

void ApplyDocumentSheet(UiContext* context) {
  DEVMODEW* dm = context->params->pPublicDM;
  auto* part = static_cast<PrivateDevmode*>(context->params->pOEMDM);
  if (!dm || !part) return;
  FillColorTables(context, part);
  dm->dmFields |= DM_COLLATE;
  dm->dmCollate = static_cast<short>(part->wCollate);
  ApplyModelIcmSettings(dm, part, &context->model);
  part->dwPublicFields = dm->dmFields;
  // The core and the sheet function know the spooler's paper numbers only.
  MapPaperToDevmode(context);
  SyncCoreOptions(context, dm);
  if (context->sheetFunction) context->sheetFunction(context->sheet, CPSFUNC_SET_RESULT, 0, CPSUI_OK);
  MapPaperToModel(context);
}

}  // namespace

int ApplyUiContext(UiContext* context) {
  if (!context) return -1;
  if (!(context->sheetFlags & kSheetApplyRequested)) return 1;
  if (context->sheetFlags & kSheetIsDevice)
    ApplyDeviceSheet(context);
  else
    ApplyDocumentSheet(context);
  return 1;
}
