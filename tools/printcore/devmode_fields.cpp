#include "devmode_fields.h"

#include "plugin_session.h"

#include <private_devmode.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace printcore {
namespace {

enum class Kind { U8, U16, I16, U32, I32, Text, Bytes };

struct Field {
  const char* name;
  size_t offset;
  size_t size;
  Kind kind;
};

#define BRNT_FIELD(field, kind) \
  { #field, offsetof(PrivateDevmode, field), sizeof(PrivateDevmode::field), Kind::kind }
const Field kFields[] = {
    BRNT_FIELD(dwSize, U32),
    BRNT_FIELD(dwSignature, U32),
    BRNT_FIELD(dwVersion, U32),
    BRNT_FIELD(dwReservedPercent1, U32),
    BRNT_FIELD(dwReservedPercent2, U32),
    BRNT_FIELD(dwLayoutType, U32),
    BRNT_FIELD(dwPagesPerSheet, U32),
    BRNT_FIELD(dwPagesAcross, U32),
    BRNT_FIELD(dwPagesDown, U32),
    BRNT_FIELD(dwPageOrder, U32),
    BRNT_FIELD(dwPageBorder, U32),
    BRNT_FIELD(dwPagesPerSheetChoice, U32),
    BRNT_FIELD(lBookletSignature, I32),
    BRNT_FIELD(dwBookletFlags, U32),
    BRNT_FIELD(lFitPaperId, I32),
    BRNT_FIELD(dwFitFlags, U32),
    BRNT_FIELD(wFitPaperWidth, U16),
    BRNT_FIELD(wFitPaperLength, U16),
    BRNT_FIELD(lPosterPages, I32),
    BRNT_FIELD(lPosterAcross, I32),
    BRNT_FIELD(lPosterDown, I32),
    BRNT_FIELD(dwPosterFlags, U32),
    BRNT_FIELD(crCropMarkColor, U32),
    BRNT_FIELD(lOverlapMargin, I32),
    BRNT_FIELD(dwPosterChoice, U32),
    BRNT_FIELD(dwReservedFlag200, U32),
    BRNT_FIELD(wMonoDithering, U16),
    BRNT_FIELD(wHbrMode, U16),
    BRNT_FIELD(sGreyBrightness, I16),
    BRNT_FIELD(sGreyContrast, I16),
    BRNT_FIELD(wReservedChoice230, U16),
    BRNT_FIELD(wGreyFlags, U16),
    BRNT_FIELD(wCustomShortEdge, U16),
    BRNT_FIELD(wCustomLongEdge, U16),
    BRNT_FIELD(wUserDefPaper, U16),
    BRNT_FIELD(wPaperKind, U16),
    BRNT_FIELD(bMediaType, U8),
    BRNT_FIELD(sDarkness, I16),
    BRNT_FIELD(wTonerSave, U16),
    BRNT_FIELD(wAutoTray, U16),
    BRNT_FIELD(wWatermarkFlags, U16),
    BRNT_FIELD(szWatermarkId, Text),
    BRNT_FIELD(szWatermarkText, Text),
    BRNT_FIELD(szWatermarkFace, Text),
    BRNT_FIELD(wWatermarkSize, U16),
    BRNT_FIELD(sWatermarkAngle, I16),
    BRNT_FIELD(crWatermarkColor, U32),
    BRNT_FIELD(wWatermarkAdjustX, U16),
    BRNT_FIELD(wWatermarkAdjustY, U16),
    BRNT_FIELD(dwWatermarkWeight, U32),
    BRNT_FIELD(bWatermarkItalic, U8),
    BRNT_FIELD(bWatermarkCharSet, U8),
    BRNT_FIELD(wWatermarkPosition, U16),
    BRNT_FIELD(wWatermarkFrame, U16),
    BRNT_FIELD(wLandscapeDirection, U16),
    BRNT_FIELD(wLandscapeDirectionByKind, U16),
    BRNT_FIELD(wPortraitDirection, U16),
    BRNT_FIELD(wPrintMode, U16),
    BRNT_FIELD(wPrintModeCompanion, U16),
    BRNT_FIELD(wFontSubstitution, U16),
    BRNT_FIELD(szModelName, Text),
    BRNT_FIELD(wBindingEdge, U16),
    BRNT_FIELD(wBindingEdgeNup, U16),
    BRNT_FIELD(wBindingEdgeBooklet, U16),
    BRNT_FIELD(wGutter, U16),
    BRNT_FIELD(wGutterNup, U16),
    BRNT_FIELD(wGutterBooklet, U16),
    BRNT_FIELD(wColorPrinting, U16),
    BRNT_FIELD(wBlackTreatment, U16),
    BRNT_FIELD(wReservedFlag606, U16),
    BRNT_FIELD(wReservedFlag608, U16),
    BRNT_FIELD(wHalftone, U16),
    BRNT_FIELD(wColorManagement, U16),
    BRNT_FIELD(wColorAdjust, U16),
    BRNT_FIELD(wColorMatchingChoice, U16),
    BRNT_FIELD(wUserColorKind, U16),
    BRNT_FIELD(wUserColorId, U16),
    BRNT_FIELD(sColorBrightness, I16),
    BRNT_FIELD(sColorSaturation, I16),
    BRNT_FIELD(wLayoutOptionFlag, U16),
    BRNT_FIELD(wReservedFlag628, U16),
    BRNT_FIELD(wJobType, U16),
    BRNT_FIELD(sOutputBin, I16),
    BRNT_FIELD(wDeviceOption, U16),
    BRNT_FIELD(sUiQuality, I16),
    BRNT_FIELD(wSourceOption, U16),
    BRNT_FIELD(wColorMode, U16),
    BRNT_FIELD(dwJobPin, U32),
    BRNT_FIELD(szJobUserName, Text),
    BRNT_FIELD(dwJobTypeOption, U32),
    BRNT_FIELD(wRopMultiColor, U16),
    BRNT_FIELD(wBlackFinish, U16),
    BRNT_FIELD(wOverlayMode, U16),
    BRNT_FIELD(wReservedFlag754, U16),
    BRNT_FIELD(wCollate, U16),
    BRNT_FIELD(wColorProcessMode, U16),
    BRNT_FIELD(wImageThinOut, U16),
    BRNT_FIELD(wJobFlags, U16),
    BRNT_FIELD(wColorFlags, U16),
    BRNT_FIELD(wReservedNumber766, U16),
    BRNT_FIELD(wOverprint, U16),
    BRNT_FIELD(dwStapleChoice, U32),
    BRNT_FIELD(wCoverPrint, U16),
    BRNT_FIELD(wCoverSource, U16),
    BRNT_FIELD(wCoverThick, U16),
    BRNT_FIELD(wMpfManual, U16),
    BRNT_FIELD(wEnvDocContents, U16),
    BRNT_FIELD(wEnvButtonEnable, U16),
    BRNT_FIELD(wEnvWarningDisplay, U16),
    BRNT_FIELD(sSavedSettingIndex, I16),
    BRNT_FIELD(szSavedSettingName, Text),
    BRNT_FIELD(wSavedSettingCount, U16),
    BRNT_FIELD(wSavedSettingPaperInfo, U16),
    BRNT_FIELD(abColorTableA, Bytes),
    BRNT_FIELD(wColorTableALength, U16),
    BRNT_FIELD(abColorTableB, Bytes),
    BRNT_FIELD(wColorTableBLength, U16),
    BRNT_FIELD(wFeedFlags, U16),
    BRNT_FIELD(wColorDensity, U16),
    BRNT_FIELD(wLumakrom, U16),
    BRNT_FIELD(wSkipBlankPages, U16),
    BRNT_FIELD(wWatermarkStyle, U16),
    BRNT_FIELD(wDispType, U16),
    BRNT_FIELD(wIgnoreVqt, U16),
    BRNT_FIELD(wMonoSetupDialog, U16),
    BRNT_FIELD(wColorModeCopy, U16),
    BRNT_FIELD(sResolution, I16),
    BRNT_FIELD(dwPublicFields, U32),
    BRNT_FIELD(wManualDuplex, U16),
    BRNT_FIELD(sScaling, I16),
    BRNT_FIELD(dwJobIdStamp, U32),
    BRNT_FIELD(dwTrueBlackTonerSave, U32),
    BRNT_FIELD(wOffsetX, U16),
    BRNT_FIELD(wOffsetY, U16),
};
#undef BRNT_FIELD

std::string FieldValue(const BYTE* at, const Field& f) {
  char text[64];
  switch (f.kind) {
    case Kind::U8:
      std::snprintf(text, sizeof text, "%u", at[0]);
      return text;
    case Kind::U16: {
      uint16_t v;
      std::memcpy(&v, at, 2);
      std::snprintf(text, sizeof text, "%u (0x%04X)", v, v);
      return text;
    }
    case Kind::I16: {
      int16_t v;
      std::memcpy(&v, at, 2);
      std::snprintf(text, sizeof text, "%d", v);
      return text;
    }
    case Kind::U32: {
      uint32_t v;
      std::memcpy(&v, at, 4);
      std::snprintf(text, sizeof text, "%u (0x%08X)", v, v);
      return text;
    }
    case Kind::I32: {
      int32_t v;
      std::memcpy(&v, at, 4);
      std::snprintf(text, sizeof text, "%d", v);
      return text;
    }
    case Kind::Text: {
      std::u16string s;
      for (size_t i = 0; i + 1 < f.size; i += 2) {
        char16_t c;
        std::memcpy(&c, at + i, 2);
        if (!c) break;
        s += c;
      }
      return "\"" + Utf8(s.c_str()) + "\"";
    }
    case Kind::Bytes: {
      size_t used = 0;
      for (size_t i = 0; i < f.size; ++i)
        if (at[i]) used = i + 1;
      std::snprintf(text, sizeof text, "%zu bytes, %zu up to the last non-zero one", f.size, used);
      return text;
    }
  }
  return "?";
}

}  // namespace

std::string PrivateFieldsText(const void* part, size_t bytes) {
  std::string out;
  auto* base = static_cast<const BYTE*>(part);
  for (const Field& f : kFields) {
    if (f.offset + f.size > bytes) break;
    out += "  " + std::string(f.name) + " @" + std::to_string(f.offset) + ": " + FieldValue(base + f.offset, f) + "\n";
  }
  return out;
}

std::string PublicFieldsText(const DEVMODEW& dm) {
  char text[512];
  std::snprintf(text, sizeof text,
                "  dmFields: 0x%08X\n  dmOrientation: %d\n  dmPaperSize: %d\n  dmPaperLength: %d\n"
                "  dmPaperWidth: %d\n  dmScale: %d\n  dmCopies: %d\n  dmDefaultSource: %d\n  dmPrintQuality: %d\n"
                "  dmColor: %d\n  dmDuplex: %d\n  dmYResolution: %d\n  dmTTOption: %d\n  dmCollate: %d\n",
                static_cast<unsigned>(dm.dmFields), dm.dmOrientation, dm.dmPaperSize, dm.dmPaperLength, dm.dmPaperWidth,
                dm.dmScale, dm.dmCopies, dm.dmDefaultSource, dm.dmPrintQuality, dm.dmColor, dm.dmDuplex,
                dm.dmYResolution, dm.dmTTOption, dm.dmCollate);
  WCHAR form[CCHFORMNAME + 1] = {};
  std::memcpy(form, dm.dmFormName, sizeof dm.dmFormName);
  char icm[96];
  std::snprintf(icm, sizeof icm, "  dmICMMethod: %u\n  dmICMIntent: %u\n", static_cast<unsigned>(dm.dmICMMethod),
                static_cast<unsigned>(dm.dmICMIntent));
  return std::string(text) + "  dmFormName: \"" + Utf8(form) + "\"\n" + icm;
}

}  // namespace printcore
