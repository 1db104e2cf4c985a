// The model's user defaults: the UD keys of one model data file over a
// source block.
#include "model_defaults.h"

#include "localized_resources.h"
#include "model_cache.h"
#include "model_helpers.h"
#include "model_merge.h"
#include "model_parse.h"
#include "model_paths.h"
#include "model_sources.h"

#include <win/profile.h>
#include <win/strings.h>
#include <win/strsafe.h>

#include <cstddef>
#include <cstring>

namespace {

constexpr UINT kWatermarkFaceString = 1704;
// The face when the string library does not name one.
constexpr WCHAR kFallbackWatermarkFace[] = u"Arial";

// Tells how a key's value is read and how many bytes are stored. The width must fit the field,
// since values are written through a byte offset.
enum class Kind : BYTE {
  U8,
  U16,
  I16,
  U32,
  I32,
  Text16,  // text converted as an unsigned value, stored in 16 bits
  Text32,
  Zero16,  // a key whose stored value is always 0
};

// One INI key and the place of its value in ModelDefaults.
struct UdKey {
  LPCWSTR section;
  LPCWSTR key;
  WORD offset;
  Kind kind;
};

// The key text is the field's own name, so renaming a field also changes the key looked up in the
// file. The kind is not checked against the field's type: U32 on a 16-bit field would overwrite
// its neighbour.
#define UD(section, field, kind) \
  { u"" section, u"" #field, offsetof(ModelDefaults, field), Kind::kind }

// In the order the keys are read.
const UdKey kUdKeys[] = {
    UD("PAPER", UDfitpage, U32),
    UD("PAPER", UDCoverPrint, U16),
    UD("PAPER", UDSource_Cover, U16),
    UD("PAPER", UDCoverPrintThick, U16),
    UD("PAPER", UDDriverSetting_Pinfof, U16),
    UD("ORIENTAION", UDOrientation, U16),
    UD("ORIENTAION", UDPortDirect, U16),
    UD("ORIENTAION", UDLandDirect, U16),
    UD("ORIENTAION", UDLongEdge, U16),
    UD("ORIENTAION", UDMPFisManual, U16),
    UD("COPIES", UDCopies, U16),
    UD("COPIES", UDwJobType, Zero16),
    UD("COPIES", UDfCollate, U16),
    UD("REQUESTEVERY", UDdwJobTypeOption, U32),
    UD("OPTION", UDSouceOption, U16),
    UD("OPTION", UDautotray, U16),
    UD("OPTION", UDsizechk, U16),
    UD("OPTION", UDMPTsizechk, U16),
    UD("OPTION", UDDuplex, U16),
    UD("OPTION", UDHdd, U16),
    UD("OPTION", UDJobSpool, U16),
    UD("OPTION", UDFinisher, U16),
    UD("OPTION", UDIntraySize, U16),
    UD("OPTION", UDManualDuplex, U16),
    UD("OPTION", UDHideDuplex, U16),
    UD("LAYOUTTYPE", UDdwFinishingMode, U32),
    UD("LAYOUTTYPE", UDmultipage, U32),
    UD("LAYOUTTYPE", UDdwPageBorder, U32),
    UD("LAYOUTTYPE", UDmultiPort, U32),
    UD("LAYOUTTYPE", UDmultiLand, U32),
    UD("LAYOUTTYPE", UDdwSignature, I32),
    UD("LAYOUTTYPE", UD2UP, U32),
    UD("LAYOUTTYPE", UDRightToLeft, U32),
    UD("LAYOUTTYPE", UDEnlarge, U32),
    UD("LAYOUTTYPE", UDRegistMarks, U32),
    UD("LAYOUTTYPE", UDdwRegistColor, Text32),
    UD("LAYOUTTYPE", UDOverlap, U32),
    UD("LAYOUTTYPE", UDOverlapWidth, U32),
    UD("LAYOUTTYPE", UDCstmX, U32),
    UD("LAYOUTTYPE", UDCstmY, U32),
    UD("LAYOUTTYPE", UDDirectionPort, U32),
    UD("LAYOUTTYPE", UDDirectionAuto, U32),
    UD("ETC", UDdmScale, U16),
    UD("ETC", UDBandArea_Nup, U16),
    UD("ETC", UDBandArea_BookLet, U16),
    UD("ETC", UDBandWidth_Nup, Text16),
    UD("ETC", UDBandWidth_BookLet, Text16),
    UD("ETC", UDTonerSave, U16),
    UD("ETC", UDLumakrom, U16),
    UD("ETC", UDIgnoreVQT, U16),
    UD("ETC", UDTrueBk_TonerSave, U32),
    UD("FINISHING", UDOutputBin, U16),
    UD("DUPLEX", UDdmDuplex, U16),
    UD("COLORMODE", UDcolormode, U16),
    UD("COLORMODE", UDColorDensity, U16),
    UD("COLORMODE", UDMonoStupDlg, U16),
    UD("COLORMODECOLOR", UDhalftone, U16),
    UD("COLORMODECOLOR", UDcoloradjust, U16),
    UD("COLORMODECOLOR", UDcoloradjustOpt, U16),
    UD("BLACKFINISH", UDBlackFinish, U16),
    UD("RESOLUTION", UDPrintQuality, I16),
    UD("RESOLUTION", UDUiQuality, I16),
    UD("IMAGEQUALITY", UDImageThinOut, U16),
    UD("MISC", UDBlackLetter, U16),
    UD("MISC", UDOffsetX, U16),
    UD("MISC", UDOffsetY, U16),
    UD("DETAILSETTING", UDfOverPrint, U16),
    UD("DETAILSETTING", UDfDriverExpand, U16),
    UD("DETAILSETTING", UDRop_MultiColor, U16),
    UD("DETAILSETTING", UDAlMatte, U16),
    UD("DETAILSETTING", UDGraphicsBlackCMYK, U16),
    UD("DETAILSETTING", UDSpoolEMF, U16),
    UD("DETAILSETTING", UDTIFF, U16),
    UD("DETAILSETTING", UDAdjLine, U16),
    UD("DETAILSETTING", UDAP_Collate, U16),
    UD("DETAILSETTING", UDMaintenanceCycle, U16),
    UD("APCOLOR", UDfColor, U16),
    UD("PROCESSMODE", UDColorProcessMode, U16),
    UD("FONT", UDOUTorBIT, U16),
    UD("WATERMARK", UDwFontSize, U16),
    UD("WATERMARK", UDwAngle, U16),
    UD("WATERMARK", UDlfWeight, U32),
    UD("WATERMARK", UDlfItalic, U8),
    UD("WATERMARK", UDdwColor, Text32),
    UD("WATERMARK", UDxOffset, U32),
    UD("WATERMARK", UDyOffset, U32),
    UD("WATERMARK", UDBasePos, U16),
    UD("WATERMARK", UDTrim, U16),
    UD("WATERMARK", UDWM_XOffset, U16),
    UD("WATERMARK", UDWM_YOffset, U16),
    UD("WATERMARK", UDJobInfo, U16),
    UD("PCENV", UDDocContents, U16),
    UD("PCENV", UDEnvWarningDlg, U16),
    UD("PCENV", UDFreeHdd_General32, U16),
    UD("PCENV", UDFreeMem_General32, U16),
    UD("PCENV", UDFreeGdi_General32, U16),
    UD("PCENV", UDFreeHdd_DTP32, U16),
    UD("PCENV", UDFreeMem_DTP32, U16),
    UD("PCENV", UDFreeGdi_DTP32, U16),
    UD("PCENV", UDEnableEnv, U16),
    UD("MISC", UDDizaling, U16),
    UD("MISC", UDPrintMode, U16),
    UD("MISC", UDExpand, U16),
    UD("MISC", UDfBanding, U16),
    UD("MISC", UDfHbrMode, U16),
    UD("MISC", UDfPaperKind, U16),
    UD("MISC", UDfUserDefPaper, U16),
    UD("MISC", UDPrDensity, I16),
    UD("MISC", UDScaleField, U16),
    UD("MISC", UDBlankPaper_Skip, U16),
    UD("USERFREESIZE", UDDispType, U16),
    UD("MISC", UDICMMethod, U16),
    UD("MISC", UDICMIntent, U16),
};

#undef UD

// Clears the whole block first, so fields not set below, among them the names and those without a
// key, start as 0.
ModelDefaults MakeBuiltinDefaults() {
  ModelDefaults d;
  std::memset(&d, 0, sizeof(d));
  d.UDSource_Cover = 1;
  d.UDDriverSetting_Pinfof = 1;
  d.UDOrientation = 1;
  d.UDLongEdge = 1;
  d.UDCopies = 1;
  d.UDdwJobTypeOption = 1;
  d.UDautotray = 1;
  d.UDsizechk = 1;
  d.UDdwPageBorder = 1;
  d.UDdwSignature = -1;
  d.UDRegistMarks = 1;
  d.UDdwRegistColor = 0xC0C0C0;
  d.UDOverlap = 1;
  d.UDOverlapWidth = 100;
  d.UDCstmX = 2;
  d.UDCstmY = 2;
  d.UDDirectionPort = 1;
  d.UDDirectionAuto = 1;
  d.UDdmScale = 100;
  d.UDdmDuplex = 1;
  d.UDBlackFinish = 1;
  d.UDfColor = 1;
  d.UDPrintQuality = -3;
  d.UDImageThinOut = 100;
  d.UDAP_Collate = 1;
  d.UDOUTorBIT = 1;
  d.UDwFontSize = 72;
  d.UDwAngle = 45;
  d.UDlfWeight = 400;
  d.UDdwColor = 0xC0C0C0;
  d.UDBasePos = 3;
  d.UDWM_XOffset = 118;
  d.UDWM_YOffset = 118;
  d.UDDizaling = 1;
  d.UDfBanding = 1;
  d.UDfHbrMode = 1;
  d.UDPrDensity = -3;
  d.UDScaleField = 1;
  d.UDUiQuality = -3;
  return d;
}

BYTE* FieldAt(ModelDefaults& d, WORD offset) { return reinterpret_cast<BYTE*>(&d) + offset; }
const BYTE* FieldAt(const ModelDefaults& d, WORD offset) { return reinterpret_cast<const BYTE*>(&d) + offset; }

// Copies bytes instead of casting the pointer, so the field's alignment and declared type do not
// matter.
template <typename T>
T Load(const BYTE* p) {
  T v;
  std::memcpy(&v, p, sizeof(T));
  return v;
}
template <typename T>
void Store(BYTE* p, T v) {
  std::memcpy(p, &v, sizeof(T));
}

// Widens the source's value to the INT that the profile call takes as its default. The bytes of
// 0xFFFD become -3 as I16 but 65533 as U16. The text and zero kinds do not get here, as ReadKey
// deals with them earlier.
INT DefaultOf(const UdKey& k, const BYTE* source) {
  switch (k.kind) {
    case Kind::U8:
      return *source;
    case Kind::U16:
      return Load<WORD>(source);
    case Kind::I16:
      return Load<SHORT>(source);
    case Kind::U32:
    case Kind::I32:
      return static_cast<INT>(Load<DWORD>(source));
    default:
      return 0;
  }
}

// Keeps only the low bits that fit: 300 stored as U8 becomes 44. Signed fields need no case of
// their own, since 0xFFFFFFFD cut to 16 bits is still -3. U32, I32 and Text32 take the default
// branch.
void StoreInt(const UdKey& k, BYTE* field, UINT value) {
  switch (k.kind) {
    case Kind::U8:
      *field = static_cast<BYTE>(value);
      break;
    case Kind::U16:
    case Kind::I16:
    case Kind::Text16:
    case Kind::Zero16:
      Store<WORD>(field, static_cast<WORD>(value));
      break;
    default:
      Store<DWORD>(field, value);
      break;
  }
}

// Reads one key from the file, falling back on the source's value when the key is missing or
// `file` is empty. Zero16 consults neither of them.
void ReadKey(const UdKey& k, LPCWSTR file, const ModelDefaults& source, ModelDefaults& out) {
  BYTE* field = FieldAt(out, k.offset);
  const BYTE* from = FieldAt(source, k.offset);
  if (k.kind == Kind::Zero16) {
    StoreInt(k, field, 0);
    return;
  }
  if (k.kind == Kind::Text16 || k.kind == Kind::Text32) {
    size_t width = k.kind == Kind::Text16 ? 2 : 4;
    // The source's value goes in first and is replaced only by non-empty text. `width` must agree
    // with what StoreInt writes for the kind.
    std::memcpy(field, from, width);
    WCHAR text[kModelTextLength];
    if (file[0] && GetPrivateProfileStringW(k.section, k.key, u"", text, kModelTextLength, file) > 0) {
      LPWSTR cursor = text;
      StoreInt(k, field, ParseUIntValue(cursor));
    }
    return;
  }
  INT def = DefaultOf(k, from);
  // A default of -3 comes back as 0xFFFFFFFD when the key is missing, and StoreInt turns it into
  // -3 again.
  UINT value = file[0] ? GetPrivateProfileIntW(k.section, k.key, def, file) : static_cast<UINT>(def);
  StoreInt(k, field, value);
}

// Derives the default paper's id and size from the selected entry of the record's paper list, so
// `record.info` and the common table must be filled beforehand.
void SetDefaultPaper(const ModelRecord& record, ModelDefaults& d) {
  const PrinterInfoRecord& info = record.info;
  const CommonPaperTable& table = *GetCommonPaperTable();
  // Set first, so that the early returns leave id 0 with 210 by 297 mm, given in tenths of a
  // millimetre.
  d.dwDefaultPaperId = 0;
  d.wCustomWidth = 2100;
  d.wCustomHeight = 2970;
  // `order` is held against the capacity too, because a count larger than the array would let it
  // pass the first test.
  if (info.paper.order >= info.paper.count || info.paper.order >= kPaperListCapacity) return;
  DWORD row = info.paper.index[info.paper.order];
  if (row >= kCommonPaperRows) return;
  const CommonPaperRow& paper = table.rows[row];
  d.dwDefaultPaperId = paper.wPaperId;
  DWORD width = paper.wWidthDots;
  DWORD height = paper.wHeightDots;
  if (paper.wPaperId == 9) ++height;  // A4's dot height falls one short of 297 mm
  d.wCustomWidth = static_cast<WORD>(DotsToTenthMm(width));
  d.wCustomHeight = static_cast<WORD>(DotsToTenthMm(height));
}

// Uses the quoted text of the library's string. Without a library, a string or any text in the
// quotes, the fallback face is taken. At most 31 characters are copied, and the cleared array
// supplies the terminator.
void ReadWatermarkFace(HMODULE stringLibrary, ModelDefaults& d) {
  WCHAR text[128] = {};
  int n = stringLibrary ? LoadLocalizedString(stringLibrary, kWatermarkFaceString, text, 128) : 0;
  LPCWSTR face = kFallbackWatermarkFace;
  if (n > 0) {
    LPWSTR cursor = text;
    LPCWSTR quoted = ParseQuotedValue(cursor);
    if (quoted[0]) face = quoted;
  }
  std::memset(d.szWatermarkFace, 0, sizeof(d.szWatermarkFace));
  StringCchCopyNW(d.szWatermarkFace, 32, face, 31);
}

// Ties an extra step in ReadModelDefaultSettings to a key by its text; a renamed field needs the
// matching literal changed too, or the step silently stops running.
bool Is(const UdKey& k, LPCWSTR key) { return wcscmp(k.key, key) == 0; }

}  // namespace

// Does nothing when no path is found or when the count is 0 or negative.
void MergePredefinedWatermarks() {
  WCHAR path[kModelPathLength];
  GetInitDataFile3Path(path);
  if (!path[0]) return;
  INT count = static_cast<INT>(GetPrivateProfileIntW(u"WatermarkList", u"numDefine", 0, path));
  if (count > 0) MergeWatermarkList(path, count);
}

// Built on the first call and shared from then on, so the returned reference stays valid while the
// module is loaded.
const ModelDefaults& BuiltinModelDefaults() {
  static const ModelDefaults builtin = MakeBuiltinDefaults();
  return builtin;
}

// Fills the record's defaults in table order, with the file's keys taking precedence over
// `source`. `record->info` must be complete beforehand, since the default paper and the cover
// source are looked up in it. A null `modelFile` leaves the source's values in place for keyed
// fields other than Zero16 ones.
void ReadModelDefaultSettings(ModelRecord* record, LPCWSTR modelName, LPCWSTR modelFile, const ModelDefaults& source,
                              BOOL secondPass, HMODULE stringLibrary) {
  // The source may be the record's own block; read from a copy of it.
  const ModelDefaults from = source;
  ModelDefaults& d = record->defaults;
  LPCWSTR file = modelFile ? modelFile : u"";
  std::memset(d.szModelName, 0, sizeof(d.szModelName));
  if (modelName) StringCchCopyNW(d.szModelName, kModelNameLength, modelName, kModelNameLength - 1);
  SetDefaultPaper(*record, d);
  bool watermarksMerged = false;
  for (const UdKey& k : kUdKeys) {
    // Merges once, just before the first WATERMARK key is read; the flag keeps the section's later
    // keys from repeating it.
    if (!watermarksMerged && wcscmp(k.section, u"WATERMARK") == 0) {
      MergePredefinedWatermarks();
      watermarksMerged = true;
    }
    // The face name has no entry in the key table, so its reading is attached to this key.
    if (Is(k, u"UDlfWeight")) ReadWatermarkFace(stringLibrary, d);
    ReadKey(k, file, from, d);
    // Needs the value of UDSource_Cover that ReadKey has just stored, so it cannot move above that
    // call.
    if (Is(k, u"UDSource_Cover")) d.wCoverSourceId = static_cast<WORD>(GetSourceIdAt(&record->info, d.UDSource_Cover));
    if (Is(k, u"UDOutputBin")) d.dwNoKey396 = from.dwNoKey396;
    // The second pass inverts the setting: 1 becomes 0, and anything else becomes 1. The inversion
    // also applies to a value taken from the source, so a further second pass over the record's
    // own block, with no key in the file, turns it back.
    if (Is(k, u"UDSpoolEMF") && secondPass) d.UDSpoolEMF = d.UDSpoolEMF == 1 ? 0 : 1;
  }
  // These fields have no key and are carried over from the source; with the built-in defaults as
  // the source they are 0.
  d.wNoKey312 = from.wNoKey312;
  d.wNoKey314 = from.wNoKey314;
  d.wWatermarkFlags = from.wWatermarkFlags;
  std::memcpy(d.szWatermarkId, from.szWatermarkId, sizeof(d.szWatermarkId));
  // Ends the text even when the source's id has no terminator.
  d.szWatermarkId[19] = 0;
  d.wNoKey568 = from.wNoKey568;
  d.dwNoKey608 = from.dwNoKey608;
  std::memcpy(d.wNoKey614, from.wNoKey614, sizeof(d.wNoKey614));
}
