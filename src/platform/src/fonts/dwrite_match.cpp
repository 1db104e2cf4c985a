// Font matching through fontconfig.
#include "fonts/dwrite_fonts.h"
#include "fonts/font_match_record.h"
#include "fonts/freetype_library.h"
#include "strings/unicode.h"

#include <winplat/testctl.h>

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstring>
#include <optional>

// The leak checker of sanitizer builds; absent from other builds.
extern "C" void __lsan_disable() __attribute__((weak));
extern "C" void __lsan_enable() __attribute__((weak));

namespace winplat::detail {
namespace {

// Fontconfig (Debian's 2.14) loses a few hundred bytes each time it parses
// its configuration. This process parses it once; the leak checker is told
// not to count those bytes, so that it keeps watching everything else.
FcConfig* LoadConfig() {
  if (__lsan_disable) __lsan_disable();
  FcConfig* config = detail::FontconfigLib().FcInitLoadConfigAndFonts();
  if (__lsan_enable) __lsan_enable();
  return config;
}

// Fontconfig's configuration is loaded at the first request the record of
// earlier matches cannot answer, and shared; calls on it are serialised
// because older fontconfig releases are not thread-safe. The same lock
// guards the record.
struct FontconfigState {
  std::mutex mutex;
  bool started = false;
  FcConfig* config = nullptr;
  // The record is read and its fingerprint checked once per process.
  bool recordRead = false;
  std::optional<FontMatchRecord> record;
};

FontconfigState& Fontconfig() {
  static FontconfigState* state = new FontconfigState;
  return *state;
}

// The configuration, loaded on first use; null when fontconfig cannot start.
FcConfig* StartedConfig(FontconfigState& fc) {
  if (!fc.started) {
    fc.started = true;
    fc.config = LoadConfig();
  }
  return fc.config;
}

// The record of this machine, while everything it was made from holds.
FontMatchRecord* ValidRecord(FontconfigState& fc) {
  if (!fc.recordRead) {
    fc.recordRead = true;
    fc.record = ReadFontMatchRecord();
    if (fc.record && !FingerprintHolds(fc.record->fingerprint)) fc.record.reset();
  }
  return fc.record ? &*fc.record : nullptr;
}

int FcSlantOf(FontSlant slant) {
  switch (slant) {
    case FontSlant::kOblique:
      return FC_SLANT_OBLIQUE;
    case FontSlant::kItalic:
      return FC_SLANT_ITALIC;
    default:
      return FC_SLANT_ROMAN;
  }
}

int FcWidthOf(int stretch) {
  static constexpr int kWidths[] = {FC_WIDTH_NORMAL,       FC_WIDTH_ULTRACONDENSED, FC_WIDTH_EXTRACONDENSED,
                                    FC_WIDTH_CONDENSED,    FC_WIDTH_SEMICONDENSED,  FC_WIDTH_NORMAL,
                                    FC_WIDTH_SEMIEXPANDED, FC_WIDTH_EXPANDED,       FC_WIDTH_EXTRAEXPANDED,
                                    FC_WIDTH_ULTRAEXPANDED};
  return stretch >= 1 && stretch <= 9 ? kWidths[stretch] : FC_WIDTH_NORMAL;
}

const FcChar8* Bytes(const std::string& s) { return reinterpret_cast<const FcChar8*>(s.c_str()); }

// The request as a fontconfig pattern, with the configuration's
// substitutions applied; the caller destroys it.
FcPattern* NewPattern(FcConfig* config, const FontQuery& query) {
  const auto& lib = detail::FontconfigLib();
  FcPattern* pattern = lib.FcPatternCreate();
  if (!pattern) return nullptr;
  if (!query.family.empty()) lib.FcPatternAddString(pattern, FC_FAMILY, Bytes(Narrow(query.family)));
  lib.FcPatternAddDouble(pattern, FC_WEIGHT, lib.FcWeightFromOpenTypeDouble(query.weight));
  lib.FcPatternAddInteger(pattern, FC_SLANT, FcSlantOf(query.slant));
  lib.FcPatternAddInteger(pattern, FC_WIDTH, FcWidthOf(query.stretch));
  lib.FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  if (!query.locale.empty()) {
    if (FcChar8* lang = lib.FcLangNormalize(Bytes(Narrow(query.locale)))) {
      lib.FcPatternAddString(pattern, FC_LANG, lang);
      lib.FcStrFree(lang);
    }
  }
  lib.FcConfigSubstitute(config, pattern, FcMatchPattern);
  lib.FcDefaultSubstitute(pattern);
  return pattern;
}

// Only TrueType and CFF outlines are fonts DirectWrite would offer; Type 1
// and bitmap files of the same family are passed over.
bool IsOutlineFont(FcPattern* font) {
  FcChar8* format = nullptr;
  if (detail::FontconfigLib().FcPatternGetString(font, FC_FONTFORMAT, 0, &format) != FcResultMatch) return false;
  const char* f = reinterpret_cast<const char*>(format);
  if (std::strcmp(f, "TrueType") != 0 && std::strcmp(f, "CFF") != 0) return false;
  FcBool outline = FcFalse;
  return detail::FontconfigLib().FcPatternGetBool(font, FC_OUTLINE, 0, &outline) == FcResultMatch && outline;
}

// Fontconfig's outline font files for `query`, best first.
std::vector<FontFileRef> AskFontconfig(FcConfig* config, const FontQuery& query) {
  const auto& lib = detail::FontconfigLib();
  std::vector<FontFileRef> files;
  FcPattern* pattern = NewPattern(config, query);
  if (!pattern) return files;
  FcResult result = FcResultNoMatch;
  FcFontSet* set = lib.FcFontSort(config, pattern, FcFalse, nullptr, &result);
  lib.FcPatternDestroy(pattern);
  if (!set) return files;
  for (int i = 0; i < set->nfont; ++i) {
    FcPattern* font = set->fonts[i];
    FcChar8* file = nullptr;
    int index = 0;
    if (!IsOutlineFont(font) || lib.FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) continue;
    lib.FcPatternGetInteger(font, FC_INDEX, 0, &index);
    files.push_back({reinterpret_cast<const char*>(file), index});
  }
  lib.FcFontSetDestroy(set);
  return files;
}

// The index of the first file `open` takes; none when it takes none.
std::optional<size_t> OfferFiles(const std::vector<FontFileRef>& files, const FontFileOpener& open) {
  for (size_t i = 0; i < files.size(); ++i) {
    if (open(files[i])) return i;
  }
  return std::nullopt;
}

// Keeps fontconfig's answer up to the file taken: a later process offered
// the same files in the same order takes the same one.
void RecordMatch(FontconfigState& fc, const std::string& key, const std::vector<FontFileRef>& files, size_t taken) {
  if (taken >= kMaxKeptFiles) return;
  FontMatchRecord* record = ValidRecord(fc);
  if (!record) {
    fc.record = FontMatchRecord{FingerprintOf(fc.config), {}};
    record = &*fc.record;
  }
  record->Put(key, {files.begin(), files.begin() + static_cast<std::ptrdiff_t>(taken) + 1});
  WriteFontMatchRecord(*record);
}

}  // namespace

bool OpenMatchingFont(const FontQuery& query, const FontFileOpener& open) {
  FontconfigState& fc = Fontconfig();
  std::string key = FontMatchKey(query);
  std::vector<FontFileRef> files;
  {
    std::lock_guard lock(fc.mutex);
    if (const FontMatchRecord* record = ValidRecord(fc)) {
      if (const std::vector<FontFileRef>* kept = record->Find(key)) files = *kept;
    }
  }
  if (OfferFiles(files, open)) return true;
  {
    std::lock_guard lock(fc.mutex);
    FcConfig* config = StartedConfig(fc);
    files = config ? AskFontconfig(config, query) : std::vector<FontFileRef>();
  }
  std::optional<size_t> taken = OfferFiles(files, open);
  if (!taken) return false;
  std::lock_guard lock(fc.mutex);
  RecordMatch(fc, key, files, *taken);
  return true;
}

std::vector<std::u16string> ListFontFamilies(const std::u16string& family) {
  const auto& lib = detail::FontconfigLib();
  std::vector<std::u16string> families;
  FontconfigState& fc = Fontconfig();
  std::lock_guard lock(fc.mutex);
  FcConfig* config = StartedConfig(fc);
  if (!config) return families;
  FcPattern* pattern = lib.FcPatternCreate();
  FcObjectSet* objects = lib.FcObjectSetBuild(FC_FAMILY, FC_FONTFORMAT, FC_OUTLINE, nullptr);
  FcFontSet* set = pattern && objects ? lib.FcFontList(config, pattern, objects) : nullptr;
  if (set) {
    for (int i = 0; i < set->nfont; ++i) {
      FcChar8* name = nullptr;
      if (!IsOutlineFont(set->fonts[i]) || lib.FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &name) != FcResultMatch)
        continue;
      std::u16string wide = Widen(reinterpret_cast<const char*>(name));
      if (!family.empty() && !EqualsNoCase(wide, family)) continue;
      families.push_back(std::move(wide));
    }
    lib.FcFontSetDestroy(set);
  }
  if (objects) lib.FcObjectSetDestroy(objects);
  if (pattern) lib.FcPatternDestroy(pattern);
  std::sort(families.begin(), families.end());
  families.erase(std::unique(families.begin(), families.end()), families.end());
  return families;
}

std::shared_ptr<Face> FindFace(FontEngine& engine, const FontQuery& query) {
  std::shared_ptr<Face> face;
  OpenMatchingFont(query, [&](const FontFileRef& file) { return (face = engine.OpenFace(file)) != nullptr; });
  return face;
}

}  // namespace winplat::detail

namespace winplat::test {

std::string MatchedFontFile(const std::u16string& family, int weight, bool italic) {
  static auto* engine = new std::shared_ptr<detail::FontEngine>(detail::FontEngine::Create());
  if (!*engine) return {};
  detail::FontQuery query;
  query.family = family;
  query.weight = weight;
  query.slant = italic ? detail::FontSlant::kItalic : detail::FontSlant::kNormal;
  std::string path;
  detail::OpenMatchingFont(query, [&](const detail::FontFileRef& file) {
    if (!(*engine)->OpenFace(file)) return false;
    path = file.path;
    return true;
  });
  return path;
}

bool FontconfigStarted() {
  detail::FontconfigState& fc = detail::Fontconfig();
  std::lock_guard lock(fc.mutex);
  return fc.started;
}

void ForgetFontMatchRecord() {
  detail::FontconfigState& fc = detail::Fontconfig();
  std::lock_guard lock(fc.mutex);
  fc.recordRead = false;
  fc.record.reset();
}

}  // namespace winplat::test
