/*
 * Gathers what the watermark list loader needs for a document sheet: the shared INI path, a
 * no-watermark record, a built-in record and whether the latter may be offered. Both records start
 * from the model's defaults, and the loaded list lands in the context, where FreeUiContext clears
 * it.
 */
#include "driver_data.h"
#include "localized_resources.h"
#include "model_cache.h"
#include "module_paths.h"
#include "private_devmode.h"
#include "ui_context_setup.h"
#include "watermark_list.h"

#include <win/strings.h>

namespace {

constexpr UINT kBuiltInWatermarkText = 1706;
constexpr WORD kBuiltInWatermarkSize = 50;
constexpr WORD kBuiltInWatermarkItems = 0x1007;

// What the no-watermark record and the built-in one share: the model's
// default look.
WatermarkRecord ModelLook(const ModelDefaults* defaults) {
  WatermarkRecord r{};
  // 1 is DEFAULT_CHARSET. For a model without defaults it is the one nonzero field.
  r.charSet = 1;
  if (!defaults) return r;
  r.fontSize = defaults->UDwFontSize;
  r.angle = static_cast<SHORT>(defaults->UDwAngle);
  lstrcpynW(r.faceName, defaults->szWatermarkFace, 32);
  r.color = defaults->UDdwColor;
  r.xOffset = static_cast<LONG>(defaults->UDxOffset);
  r.yOffset = static_cast<LONG>(defaults->UDyOffset);
  r.position = defaults->UDBasePos;
  r.trim = defaults->UDTrim;
  r.weight = static_cast<LONG>(defaults->UDlfWeight);
  r.italic = defaults->UDlfItalic;
  return r;
}

BOOL WatermarkInfoFileExists(const UiContext* context, LPCWSTR model) {
  WCHAR path[kPathLength] = {};
  GetJobInfoWMKPath(context->params->hPrinter, model, path);
  return path[0] && FileExists(path);
}

}  // namespace

int LoadSheetWatermarkList(UiContext* context) {
  const auto* part = static_cast<const PrivateDevmode*>(context->params->pOEMDM);
  // The part's name may lack its terminator; it is read within its field.
  WCHAR model[32] = {};
  // The model name in the private DEVMODE takes precedence; the driver name serves when that part
  // is absent or its name is empty.
  lstrcpynW(model, part && part->szModelName[0] ? part->szModelName : context->driverName, 32);
  const ModelDefaults* defaults = FindModelDefaults(model);
  context->watermarkInfoFilePresent = WatermarkInfoFileExists(context, model) ? 1 : 0;

  WatermarkListSource source{};
  source.iniPath = SharedIniPath();
  source.noWatermark = ModelLook(defaults);
  source.builtIn = ModelLook(defaults);
  // These overrides must follow ModelLook, which has already put the model's own font size here.
  source.builtIn.fontSize = kBuiltInWatermarkSize;
  source.builtIn.style = kBuiltInWatermarkItems;
  LoadLocalizedString(context->stringLibrary, kBuiltInWatermarkText, source.builtIn.text, 64);
  // The built-in record needs all three: no watermark information file, a defaults record and a
  // nonzero UDJobInfo.
  source.builtInAllowed = !context->watermarkInfoFilePresent && defaults && defaults->UDJobInfo != 0;
  return LoadWatermarkList(&context->watermarks, source);
}
