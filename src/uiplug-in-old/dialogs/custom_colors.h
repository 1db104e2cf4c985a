// The sixteen custom colours of the colour dialogs, kept for every user
// and printer of the machine in the shared INI file's "Custom Colors"
// section: loaded just before each colour dialog the sheets open and saved
// just after it, whether the user confirmed it or not.
#pragma once

#include <win/commdlg.h>
#include <win/types.h>

inline constexpr int kCustomColorCount = 16;
using CustomColors = COLORREF[kCustomColorCount];

// The two process-wide arrays, each starting as sixteen 0xC0C0C0; every
// sheet of the process shares them from the sheet's thread, hence no lock.
CustomColors& WatermarkCustomColors();
CustomColors& LayoutCustomColors();

// Sizes of the blocks the callers allocate.
inline constexpr SIZE_T kCustomColorKeyListBytes = 1024;
inline constexpr SIZE_T kCustomColorValueBytes = 64;

// Fills `colors` from the section of `iniPath`: key n (in file order, the
// first sixteen, whatever their names) into slot n; slots past the last key
// keep their contents. Frees `keyList` in every case. 0 on success, 1 when
// the value buffer could not be allocated.
int LoadCustomColors(CustomColors& colors, HGLOBAL keyList, LPCWSTR iniPath);
// Rewrites the section as Color0 to Color15; frees `valueText`.
void SaveCustomColors(const CustomColors& colors, HGLOBAL valueText, LPCWSTR iniPath);

// ChooseColorW over `colors` as the dialog's custom colours, loaded from
// the shared INI file before and saved after; cc's lpCustColors is set
// here. The dialog's result.
BOOL ChooseColorWithCustomColors(CHOOSECOLORW& cc, CustomColors& colors);
