// The built-in forms, generated at build time from data/forms.
#pragma once

#include <win/types.h>

#include <cstddef>

namespace winplat::detail {

struct StandardForm {
  WORD id;  // DMPAPER id; the table is in id order from 1
  const char16_t* name;
  LONG width;   // micrometres
  LONG height;  // micrometres
};

extern const StandardForm kStandardForms[];
extern const size_t kStandardFormCount;

}  // namespace winplat::detail
