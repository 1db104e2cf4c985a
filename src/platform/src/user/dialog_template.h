// Dialog templates as Windows lays them out, DLGTEMPLATEEX and the older
// DLGTEMPLATE, read into one form. Every count and string is checked against
// the bytes the template has, so a damaged template is refused whole.
#pragma once

#include <win/user.h>

#include <optional>
#include <string>
#include <vector>

namespace winplat::user {

// A name or an ordinal (sz_Or_Ord).
struct NameOrOrdinal {
  bool present = false;
  bool ordinal = false;
  WORD id = 0;
  std::u16string name;
};

struct DialogItemData {
  DWORD helpId = 0;
  DWORD exStyle = 0;
  DWORD style = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  DWORD id = 0;
  NameOrOrdinal windowClass;
  NameOrOrdinal title;
  std::vector<BYTE> creationData;  // with its leading size word
};

struct DialogTemplateData {
  bool extended = false;
  DWORD helpId = 0;
  DWORD exStyle = 0;
  DWORD style = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  NameOrOrdinal menu;
  NameOrOrdinal windowClass;
  std::u16string title;
  bool hasFont = false;
  WORD pointSize = 0;
  WORD weight = FW_NORMAL;
  BYTE italic = 0;
  BYTE charset = DEFAULT_CHARSET;
  std::u16string typeface;
  std::vector<DialogItemData> items;
};

// The template in `size` bytes at `data`; nothing when it is damaged.
std::optional<DialogTemplateData> ReadDialogTemplate(const void* data, size_t size);

}  // namespace winplat::user
