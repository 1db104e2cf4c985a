// The plug-in's constant model data: string ids of the papers, the source,
// paper-type, media, quality and resolution tables, and the built-in texts
// that stand in for missing data-file keys.
#pragma once

#include <keyword_table.h>

#include <win/types.h>

struct PaperIdRow {
  WORD paperId;
  WORD shortNameId;
  WORD longNameId;
};
inline constexpr int kPaperIdRows = 59;
extern const PaperIdRow kPaperIdTable[kPaperIdRows];

// Source and paper-type rows carry a name loaded at run time from the
// string resource library.
inline constexpr int kTableNameLength = 30;
struct SourceRow {
  SHORT sourceId;  // a DEVMODE bin number or the maker's own
  WORD stringId;
  WCHAR name[kTableNameLength];
};
static_assert(sizeof(SourceRow) == 64);
inline constexpr int kSourceRows = 32;

struct PaperTypeRow {
  WORD paperTypeId;
  WORD stringId;
  WCHAR name[kTableNameLength];
};
static_assert(sizeof(PaperTypeRow) == 64);
inline constexpr int kPaperTypeRows = 9;

// The built-in ids of both tables; the names come from LoadSourceNames and
// LoadPaperTypeNames (they are empty until then).
extern const SourceRow kSourceTableIds[kSourceRows];
extern const PaperTypeRow kPaperTypeTableIds[kPaperTypeRows];

struct MediaTypeTableRow {
  WORD mediaId;
  WORD stringId;
  WORD extra;
};
inline constexpr int kMediaTypeRows = 29;
extern const MediaTypeTableRow kMediaTypeTable[kMediaTypeRows];

struct QualityRow {
  WORD dpi;
  WORD flags;
};
inline constexpr int kQualityRows = 13;
extern const QualityRow kQualityTable[kQualityRows];

// Parallel to the quality table: the PrintSchema vocabulary's
// ResolutionTextTable (x dpi, y dpi and level as decimal texts, empty where
// a quality has no resolution text). The plug-in holds that table once.
static_assert(sizeof(ResolutionTextTable) / sizeof(ResolutionTextTable[0]) == kQualityRows);

// Built-in texts of the model data keys.
extern const WCHAR kBuiltinPaperList[];
extern const WCHAR kBuiltinSourceList[];
extern const WCHAR kBuiltinPaperTypeList[];
extern const WCHAR kBuiltinMediaList[];
extern const WCHAR kBuiltinDefAvlMemory[];
extern const WCHAR kBuiltinFinisherType[];
extern const WCHAR kBuiltinQualityType[];
extern const WCHAR kBuiltinTimeOut[];
extern const WCHAR kBuiltinPaperSourceType[];
extern const WCHAR* const kBuiltinUserSizeLimits[6];

// Unit texts of the paper display names.
inline constexpr int kUnitTextLength = 32;
extern const WCHAR kInchUnitText[];
