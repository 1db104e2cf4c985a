/*
 * Builds a DLGTEMPLATEEX in a byte vector, low byte first. The constructor writes the header and
 * the font, each item call appends one control and counts it, and Data writes the count into the
 * place the header kept for it. Call Data after the last item; adding more can move the bytes and
 * leave its pointer dangling.
 */
#include "user/template_writer.h"

namespace winplat::user {

TemplateWriter::TemplateWriter(DWORD style, DWORD exStyle, short x, short y, short cx, short cy,
                               const std::u16string& title) {
  Word(1);
  Word(0xFFFF);
  Dword(0);
  Dword(exStyle);
  // DS_SETFONT is forced because the font fields are written every time, and a reader looks for
  // them only with this style.
  Dword(style | DS_SETFONT);
  countAt_ = bytes_.size();
  Word(0);
  for (short v : {x, y, cx, cy}) Word(static_cast<WORD>(v));
  Word(0);
  Word(0);
  Text(title);
  Word(8);
  Word(FW_NORMAL);
  bytes_.push_back(0);
  bytes_.push_back(DEFAULT_CHARSET);
  Text(u"MS Shell Dlg");
}

void TemplateWriter::Item(DWORD style, DWORD exStyle, short x, short y, short cx, short cy, DWORD id,
                          const std::u16string& cls, const std::u16string& text) {
  // Each item must start on a four-byte boundary, and the texts before it can end off one.
  Align();
  Dword(0);
  Dword(exStyle);
  Dword(style);
  for (short v : {x, y, cx, cy}) Word(static_cast<WORD>(v));
  Dword(id);
  Text(cls);
  Text(text);
  Word(0);
  ++count_;
}

void TemplateWriter::OrdinalItem(DWORD style, short x, short y, short cx, short cy, DWORD id, const std::u16string& cls,
                                 WORD ordinal) {
  Align();
  Dword(0);
  Dword(0);
  Dword(style);
  for (short v : {x, y, cx, cy}) Word(static_cast<WORD>(v));
  Dword(id);
  Text(cls);
  Word(0xFFFF);
  Word(ordinal);
  Word(0);
  ++count_;
}

const BYTE* TemplateWriter::Data() {
  bytes_[countAt_] = static_cast<BYTE>(count_);
  bytes_[countAt_ + 1] = static_cast<BYTE>(count_ >> 8);
  return bytes_.data();
}

void TemplateWriter::Word(WORD v) {
  bytes_.push_back(static_cast<BYTE>(v));
  bytes_.push_back(static_cast<BYTE>(v >> 8));
}

void TemplateWriter::Dword(DWORD v) {
  Word(static_cast<WORD>(v));
  Word(static_cast<WORD>(v >> 16));
}

void TemplateWriter::Text(const std::u16string& s) {
  for (char16_t c : s) Word(c);
  Word(0);
}

void TemplateWriter::Align() {
  while (bytes_.size() % 4) bytes_.push_back(0);
}

}  // namespace winplat::user
