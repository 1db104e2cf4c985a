/*
 * Carries the custom colours between a process-wide array and the shared INI file around each
 * colour dialog. ChooseColorWithCustomColors loads the array, lets the dialog work on it and
 * writes it back. Colours are stored as decimal "r,g,b" text, which is parsed leniently on the way
 * in and written in one fixed form on the way out. The load and save functions take over the
 * memory block they are given and free it, so a caller must not use it afterwards.
 */
#include "custom_colors.h"

#include "module_paths.h"

#include <win/memory.h>
#include <win/profile.h>
#include <win/resource.h>

#include <climits>
#include <cstdio>

namespace {

constexpr UINT kSectionNameId = 2045;
// In characters: 512 of them fill the 1024 bytes the caller allocates for the key list, so the two
// sizes must change together.
constexpr DWORD kKeyListChars = 512;
constexpr DWORD kValueChars = 32;
constexpr COLORREF kStartColor = 0xC0C0C0;

struct ProcessColors {
  ProcessColors() {
    for (COLORREF& c : colors) c = kStartColor;
  }
  CustomColors colors;
};

// The section's name is the plug-in's own string, where it has one.
void SectionName(WCHAR (&name)[64]) {
  if (LoadStringW(GetPluginModule(), kSectionNameId, name, 64) > 0) return;
  const char16_t fallback[] = u"Custom Colors";
  for (size_t k = 0; k < sizeof fallback / sizeof fallback[0]; ++k) name[k] = fallback[k];
}

// One field of "r,g,b" as a decimal integer: leading blanks and a sign,
// then digits up to the first other character; no digits read as 0. The
// file is writable by everyone, so a long run of digits saturates rather
// than overflows.
int FieldValue(const WCHAR* p, const WCHAR* end) {
  while (p < end && (*p == u' ' || *p == u'\t')) ++p;
  bool negative = false;
  if (p < end && (*p == u'-' || *p == u'+')) negative = *p++ == u'-';
  long long v = 0;
  for (; p < end && *p >= u'0' && *p <= u'9'; ++p) {
    v = v * 10 + (*p - u'0');
    // Held one above INT_MAX so that a negative number can still reach INT_MIN after the sign is
    // applied.
    if (v > INT_MAX) v = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) v = -v;
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

// Fields that are missing stay 0: "255,128" gives red 255, green 128, blue 0, and an empty value
// gives black.
COLORREF ParseColor(const WCHAR* value) {
  BYTE rgb[3] = {0, 0, 0};
  const WCHAR* p = value;
  for (int field = 0; field < 3 && p; ++field) {
    const WCHAR* end = p;
    while (*end && *end != u',') ++end;
    // Each field is read as at most 31 characters.
    const WCHAR* cut = end - p > 31 ? p + 31 : end;
    // Only the low byte counts, so 300 becomes 44 and -1 becomes 255.
    rgb[field] = static_cast<BYTE>(FieldValue(p, cut) & 0xFF);
    p = *end ? end + 1 : nullptr;
  }
  return RGB(rgb[0], rgb[1], rgb[2]);
}

}  // namespace

CustomColors& WatermarkCustomColors() {
  static ProcessColors colors;
  return colors.colors;
}

CustomColors& LayoutCustomColors() {
  static ProcessColors colors;
  return colors.colors;
}

int LoadCustomColors(CustomColors& colors, HGLOBAL keyList, LPCWSTR iniPath) {
  HGLOBAL valueBlock = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kValueChars * sizeof(WCHAR));
  if (!valueBlock) {
    if (keyList) GlobalFree(keyList);
    return 1;
  }
  auto* keys = keyList ? static_cast<WCHAR*>(GlobalLock(keyList)) : nullptr;
  auto* value = static_cast<WCHAR*>(GlobalLock(valueBlock));
  if (keys && value && iniPath) {
    WCHAR section[64];
    SectionName(section);
    // A null key name asks for all key names of the section, each ended by a null, with an empty
    // one after the last.
    const DWORD n = GetPrivateProfileStringW(section, nullptr, u"", keys, kKeyListChars, iniPath);
    keys[n < kKeyListChars ? n : kKeyListChars - 1] = 0;
    DWORD at = 0;
    for (int slot = 0; slot < kCustomColorCount && at < n && keys[at]; ++slot) {
      const WCHAR* key = keys + at;
      while (at < n && keys[at]) ++at;
      ++at;
      GetPrivateProfileStringW(section, key, u"", value, kValueChars, iniPath);
      value[kValueChars - 1] = 0;
      colors[slot] = ParseColor(value);
    }
  }
  if (value) GlobalUnlock(valueBlock);
  GlobalFree(valueBlock);
  // Unlocked only if the lock succeeded, but freed below either way.
  if (keys) GlobalUnlock(keyList);
  if (keyList) GlobalFree(keyList);
  return 0;
}

void SaveCustomColors(const CustomColors& colors, HGLOBAL valueText, LPCWSTR iniPath) {
  auto* value = valueText ? static_cast<WCHAR*>(GlobalLock(valueText)) : nullptr;
  if (value && iniPath) {
    WCHAR section[64];
    SectionName(section);
    // A null key deletes the whole section, so keys with other names do not survive and come
    // before the new ones at the next load.
    WritePrivateProfileStringW(section, nullptr, nullptr, iniPath);
    const DWORD room = kCustomColorValueBytes / sizeof(WCHAR);
    for (int slot = 0; slot < kCustomColorCount; ++slot) {
      const COLORREF c = colors[slot];
      char text[room];
      std::snprintf(text, sizeof text, "%u,%u,%u", unsigned{GetRValue(c)}, unsigned{GetGValue(c)},
                    unsigned{GetBValue(c)});
      char16_t key[8] = u"Color";
      int k = 5;
      // Two digits from slot 10 on: slot 12 gives "Color12", slot 7 "Color7".
      if (slot >= 10) key[k++] = static_cast<char16_t>(u'0' + slot / 10);
      key[k++] = static_cast<char16_t>(u'0' + slot % 10);
      key[k] = 0;
      DWORD i = 0;
      for (; text[i] && i + 1 < room; ++i) value[i] = static_cast<WCHAR>(text[i]);
      value[i] = 0;
      WritePrivateProfileStringW(section, key, value, iniPath);
    }
  }
  if (value) GlobalUnlock(valueText);
  if (valueText) GlobalFree(valueText);
}

BOOL ChooseColorWithCustomColors(CHOOSECOLORW& cc, CustomColors& colors) {
  // Without the key-list block the dialog shows the colours as they are;
  // without the value block nothing is saved.
  if (HGLOBAL keyList = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kCustomColorKeyListBytes))
    LoadCustomColors(colors, keyList, SharedIniPath());
  // The dialog edits this array in place, so what is saved below includes its changes.
  cc.lpCustColors = colors;
  const BOOL chosen = ChooseColorW(&cc);
  if (HGLOBAL valueText = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kCustomColorValueBytes))
    SaveCustomColors(colors, valueText, SharedIniPathForWrite());
  return chosen;
}
