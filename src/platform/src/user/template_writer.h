// DLGTEMPLATEEX built in memory, for the boxes the platform makes itself
// (message boxes, property sheets, the common dialogs).
#pragma once

#include <win/user.h>

#include <string>
#include <vector>

namespace winplat::user {

class TemplateWriter {
 public:
  // Dialog units; the font is "MS Shell Dlg" at 8 points.
  TemplateWriter(DWORD style, DWORD exStyle, short x, short y, short cx, short cy, const std::u16string& title);
  // An item of a class given by name, with a text.
  void Item(DWORD style, DWORD exStyle, short x, short y, short cx, short cy, DWORD id, const std::u16string& cls,
            const std::u16string& text);
  // An item whose text is a resource ordinal (a static's picture).
  void OrdinalItem(DWORD style, short x, short y, short cx, short cy, DWORD id, const std::u16string& cls,
                   WORD ordinal);
  const BYTE* Data();
  size_t Size() const { return bytes_.size(); }

 private:
  void Word(WORD v);
  void Dword(DWORD v);
  void Text(const std::u16string& s);
  void Align();
  std::vector<BYTE> bytes_;
  size_t countAt_ = 0;
  WORD count_ = 0;
};

}  // namespace winplat::user
