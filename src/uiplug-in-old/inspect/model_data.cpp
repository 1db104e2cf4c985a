// model-data: the installed plug-in's record of a printer's model, as the
// plug-in core loads it from the driver folder's data files or from their
// binary caches, in readable text.
#include "commands.h"
#include "linked_core.h"

#include "driver_data.h"
#include "localized_resources.h"
#include "model_cache.h"
#include "model_lookup.h"
#include "model_resolution.h"
#include "model_sources.h"
#include "model_userpaper.h"
#include "module_paths.h"
#include "module_state.h"

#include <host_text.h>

#include <win/errors.h>
#include <win/memory.h>
#include <win/module.h>
#include <win/shell.h>
#include <win/spooler.h>

#include <cstdio>
#include <string>

namespace plugininspect {
namespace {

using printhost::Utf8;

void PrintCapabilities(DWORD flags) {
  static const struct {
    DWORD bit;
    const char* name;
  } kNames[] = {
      {kCapTrue1200, "True1200"},
      {kCapResidentFont, "ResidentFont"},
      {kCapPaperListFixed, "PaperListFixed"},
      {kCapA3Printer, "A3Printer"},
      {kCapDuplex, "Duplex"},
      {kCapHeiseFont, "HeiseFont"},
      {kCapCollate, "Collate"},
      {kCapFontSubstitution, "FontSubstitution"},
      {kCapDuplexOption, "DuplexOption"},
      {kCapFast600, "Fast600"},
      {kCapOnlyFast600, "OnlyFast600"},
      {kCapMonochrome, "Monochrome"},
      {kCapMKK, "MKK"},
      {kCapGL2, "GL2"},
      {kCapTonerSave3, "TonerSave3"},
      {kCapMediaCheckMPT, "MediaCheckMPT"},
      {kCapFinisher, "Finisher"},
      {kCapWideUserDefinePaper, "WideUserDefinePaper"},
      {kCapMPTDuplex, "MPT_Duplex"},
      {kCapOptionTray, "OptionTray"},
      {kCapOperationPanel, "OperationPanel"},
      {kCapFastMonoPrint, "FastMonoPrint"},
      {kCapOfficeDocument, "OfficeDocument"},
      {kCapPermanentOverlay, "PermanentOverlay"},
      {kCapMptIsManual, "MptIsManual"},
  };
  std::printf("capabilities: 0x%08X", static_cast<unsigned>(flags));
  for (const auto& n : kNames) {
    if (flags & n.bit) std::printf(" %s", n.name);
  }
  std::printf("\n");
}

void PrintPapers(const PrinterInfoRecord* info, HMODULE strings) {
  std::printf("papers (%d, default %u):\n", info->paper.count, static_cast<unsigned>(info->paper.order));
  for (int i = 0; i < info->paper.count; ++i) {
    WCHAR name[kPaperDisplayNameLength] = {};
    WCHAR longName[128] = {};
    WORD w = 0, h = 0;
    WORD id = GetPaperDisplayName(info, i, name, 2100, 2970, FALSE);
    LoadPaperName(strings, info, i, longName, sizeof(longName));
    GetPaperPhysicalSize(info, i, &w, &h);
    std::printf("  %2d id %3u %-28s %4u x %4u  mask 0x%08X flags 0x%04X  %s\n", i, id, Utf8(name).c_str(), w, h,
                static_cast<unsigned>(GetPaperSourceTypeMask(info, i)), GetPaperTypeFlags(info, i),
                Utf8(longName).c_str());
  }
}

void PrintSources(const PrinterInfoRecord* info) {
  std::printf("sources (%d, default %u):\n", info->source.count, static_cast<unsigned>(info->source.order));
  for (int i = 0; i < info->source.count; ++i) {
    WCHAR name[32] = {};
    GetSourceName(info, i, name, sizeof(name));
    std::printf("  %2d id %3d %s\n", i, GetSourceIdAt(info, i), Utf8(name).c_str());
  }
  std::printf("paper types (%d, default %u):\n", info->paperType.count, static_cast<unsigned>(info->paperType.order));
  for (int i = 0; i < info->paperType.count; ++i) {
    WCHAR name[32] = {};
    GetPaperTypeName(info, i, name, sizeof(name));
    std::printf("  %2d id %3u %s\n", i, GetPaperTypeIdAt(info, kPaperTypeIndexBase + i), Utf8(name).c_str());
  }
  std::printf("media (%d, default %u):\n", info->media.count, static_cast<unsigned>(info->media.order));
  for (int i = 0; i < info->media.count; ++i) {
    const MediaTypeRow* row = GetMediaTypeRow(info, i);
    if (row) {
      std::printf("  %2d id %2u string %4u mask 0x%08X\n", i, row->wMediaId, row->wStringId,
                  static_cast<unsigned>(row->dwSourceMask));
    }
  }
}

void PrintQuality(const PrinterInfoRecord* info) {
  std::printf("quality slots:");
  for (int i = 0; i < kQualitySlots; ++i) std::printf(" %d", info->sQuality[i]);
  std::printf("\ntime-outs:");
  for (int i = 0; i < kQualitySlots; ++i) std::printf(" %d", info->sTimeOut[i]);
  std::printf("\nresolutions:");
  for (SHORT code = -4; code <= -1; ++code) {
    DWORD x = 0, y = 0, level = 0;
    if (GetResolutionXY(info, code, &x, &y, &level)) {
      std::printf(" %d=%ux%u/%u", code, static_cast<unsigned>(x), static_cast<unsigned>(y),
                  static_cast<unsigned>(level));
    }
  }
  std::printf(" (default %d, %u dpi)\n", GetDefaultResolutionCode(info),
              GetResolutionDpi(info, GetDefaultResolutionCode(info)));
}

void PrintRecord(const ModelRecord* record, const PrinterInfoRecord* info, HMODULE strings) {
  std::printf("versions: paper file %u, user file %u, default file %u, custom file %u\n", record->wVerPaperFile,
              record->wVerUserFile, record->wVerDefaultFile, record->wVerCustomFile);
  PrintCapabilities(info->dwCapabilityFlags);
  std::printf("pages per minute %u, model id %u, logo %u, memory %u, finisher 0x%04X\n", info->wPPM, info->wModelID,
              static_cast<unsigned>(info->dwLogoBmpId), static_cast<unsigned>(info->dwDefAvlMemory),
              info->wFinisherType);
  PrintPapers(info, strings);
  PrintSources(info);
  PrintQuality(info);
  const UserSizeLimits* limits = GetUserSizeLimits(info);
  if (limits) {
    std::printf("custom sizes: %u x %u to %u x %u (0.1 mm)\n", limits->minWidth, limits->minHeight, limits->maxWidth,
                limits->maxHeight);
  }
  std::printf("font substitutions:");
  for (const SubstTableRow& row : record->subst) {
    if (row.szFont[0]) std::printf(" %s=%s", Utf8(row.szFont).c_str(), Utf8(row.szSubstitute).c_str());
  }
  const ModelDefaults& d = record->defaults;
  std::printf(
      "\ndefaults: paper %u (%u x %u), orientation %u, copies %u, collate %u, duplex %u (%u), "
      "colour mode %u, quality %d, scale %u, spool EMF word %u, output bin %u\n",
      static_cast<unsigned>(d.dwDefaultPaperId), d.wCustomWidth, d.wCustomHeight, d.UDOrientation, d.UDCopies,
      d.UDfCollate, d.UDDuplex, d.UDdmDuplex, d.UDcolormode, d.UDPrintQuality, d.UDdmScale, d.UDSpoolEMF,
      d.UDOutputBin);
  std::printf("watermark defaults: face %s, %u pt, %u degrees, colour 0x%06X\n", Utf8(d.szWatermarkFace).c_str(),
              d.UDwFontSize, d.UDwAngle, static_cast<unsigned>(d.UDdwColor));
}

}  // namespace

int ShowModelData(const Args& args) {
  LinkedCore core;
  if (int rc = core.OpenFor("model-data", args)) return rc;
  const DRIVER_INFO_3W* driver = core.driver();
  // This host's own copy of the plug-in core starts as the module would.
  InitializeModuleLock();
  // The caches live in the data folder, which a printer's initialisation creates.
  WCHAR folder[kPathLength];
  if (GetDriverDataFolder(folder, kPathLength)) SHCreateDirectoryExW(nullptr, folder, nullptr);
  LoadModelData(driver->pName, FALSE);
  const ModelRecord* record = FindModelRecord(driver->pName);
  int rc = 0;
  if (!record) {
    std::fprintf(stderr, "plugininspect: no model data for '%s'\n", Utf8(driver->pName).c_str());
    rc = 1;
  } else {
    std::printf("model: %s\n", Utf8(driver->pName).c_str());
    std::printf("record: %s\n",
                ModelRecordCameFromCacheFile(driver->pName) ? "from its cache file" : "built from the data files");
    std::printf("paper table: %s, %u rows\n",
                CommonTableCameFromCacheFile() ? "from its cache file" : "built from the data files",
                GetCommonPaperTable()->count);
    HMODULE strings = LoadStringResourceDll(driver->pName);
    LoadSourceNames(strings);
    LoadPaperTypeNames(strings);
    PrintRecord(record, GetLocalizedPrinterInfo(driver->pName), strings);
    if (strings) FreeLibrary(strings);
  }
  FreeModelDataCache();
  DeleteModuleLock();
  return rc;
}

}  // namespace plugininspect
