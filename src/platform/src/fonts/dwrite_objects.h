// The DirectWrite objects' common COM plumbing and the constructors each
// area of the stand-in offers the others.
#pragma once

#include "base/faults.h"
#include "com/com_object.h"
#include "fonts/dwrite_fonts.h"

#include <win/dwrite.h>

#include <memory>
#include <string>
#include <utility>

namespace winplat::detail {

// Hands `object` (one reference, or null for lack of memory) to an out
// parameter.
template <class Interface, class T>
HRESULT HandOut(T* object, Interface** out) {
  *out = object;
  return object ? S_OK : E_OUTOFMEMORY;
}

// Copies `text` with its terminator into a caller's buffer of `size` units.
HRESULT CopyName(const std::u16string& text, WCHAR* buffer, UINT32 size);

struct TextFormatValues {
  std::u16string family;
  DWRITE_FONT_WEIGHT weight;
  DWRITE_FONT_STYLE style;
  DWRITE_FONT_STRETCH stretch;
  FLOAT size;
  std::u16string locale;
};

// What a font query asks of fontconfig for these format values.
FontQuery QueryOf(const TextFormatValues& values);

IDWriteTextFormat* NewTextFormat(TextFormatValues values);
// `face` is the font the text is set in.
IDWriteTextLayout* NewTextLayout(TextFormatValues values, std::u16string text, std::shared_ptr<Face> face,
                                 FLOAT maxWidth, FLOAT maxHeight);
IDWriteFont* NewFont(std::shared_ptr<Face> face);
// The face behind one of this layer's fonts; null for any other object.
std::shared_ptr<Face> FaceOfFont(IDWriteFont* font);

}  // namespace winplat::detail
