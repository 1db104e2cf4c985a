/*
 * Turns the raw bytes of a dialog template into one structure, whichever of the two binary layouts
 * they use. ReadDialogTemplate tells the layouts apart by the first two words, reads the header,
 * the names and the optional font, then calls ReadItem once for each counted control. All reads go
 * through one Reader and share its position, so their order is the format itself: dropping or
 * swapping one shifts everything after it. A read that does not fit in the remaining bytes fails,
 * and the whole result is then empty.
 */
#include "user/dialog_template.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace winplat::user {

namespace {

class Reader {
 public:
  Reader(const BYTE* data, size_t size) : data_(data), size_(size) {}

  bool Word(WORD* v) { return Take(v, 2); }
  bool Dword(DWORD* v) { return Take(v, 4); }
  bool Short(short* v) { return Take(v, 2); }
  bool Byte(BYTE* v) { return Take(v, 1); }
  bool Text(std::u16string* out) {
    out->clear();
    for (;;) {
      WORD c;
      if (!Word(&c)) return false;
      if (!c) return true;
      out->push_back(static_cast<char16_t>(c));
    }
  }
  // A zero word means no name and leaves `out` as it was. 0xFFFF announces an ordinal in the next
  // word, so 0xFFFF, 0x0080 gives id 0x80. Any other word is already the first character of a
  // string.
  bool Name(NameOrOrdinal* out) {
    WORD first;
    if (!Word(&first)) return false;
    if (first == 0) return true;
    out->present = true;
    if (first == 0xFFFF) {
      out->ordinal = true;
      return Word(&out->id);
    }
    out->name.push_back(static_cast<char16_t>(first));
    std::u16string rest;
    if (!Text(&rest)) return false;
    out->name += rest;
    return true;
  }
  bool Bytes(size_t n, std::vector<BYTE>* out) {
    if (n > size_ - at_) return false;
    out->insert(out->end(), data_ + at_, data_ + at_ + n);
    at_ += n;
    return true;
  }
  // Rounds up to a multiple of four counted from the template's start: 18 becomes 20, and 20
  // stays. The clamp keeps at_ within size_, which the subtractions in Take and Bytes depend on.
  void AlignDword() { at_ = std::min(size_, (at_ + 3) & ~size_t{3}); }

 private:
  bool Take(void* v, size_t n) {
    // Comparing with what is left cannot wrap, while at_ + n could for a huge n.
    if (n > size_ - at_) return false;
    std::memcpy(v, data_ + at_, n);
    at_ += n;
    return true;
  }
  const BYTE* data_;
  size_t size_;
  size_t at_ = 0;
};

bool Rect(Reader& r, short* x, short* y, short* cx, short* cy) {
  return r.Short(x) && r.Short(y) && r.Short(cx) && r.Short(cy);
}

bool ReadItem(Reader& r, bool extended, DialogItemData* item) {
  r.AlignDword();
  // The layouts differ in field order as well as in fields: the extended one puts exStyle before
  // style and has a 32-bit id, the older one starts with style and has a 16-bit id.
  if (extended) {
    if (!r.Dword(&item->helpId) || !r.Dword(&item->exStyle) || !r.Dword(&item->style)) return false;
    if (!Rect(r, &item->x, &item->y, &item->cx, &item->cy) || !r.Dword(&item->id)) return false;
  } else {
    WORD id;
    if (!r.Dword(&item->style) || !r.Dword(&item->exStyle)) return false;
    if (!Rect(r, &item->x, &item->y, &item->cx, &item->cy) || !r.Word(&id)) return false;
    item->id = id;
  }
  if (!r.Name(&item->windowClass) || !item->windowClass.present || !r.Name(&item->title)) return false;
  WORD extra;
  if (!r.Word(&extra)) return false;
  if (extra) {
    // The creation data is handed over with its size word in front.
    item->creationData = {static_cast<BYTE>(extra), static_cast<BYTE>(extra >> 8)};
    // The extended size word counts only the bytes after it, the older one counts itself too. A
    // size of 6 reads six more bytes in the first case and four in the second.
    if (!r.Bytes(extended ? extra : (extra >= 2 ? extra - 2 : 0), &item->creationData)) return false;
  }
  return true;
}

}  // namespace

std::optional<DialogTemplateData> ReadDialogTemplate(const void* data, size_t size) {
  // 18 bytes is the fixed header of the older layout: two DWORDs, the count and four shorts.
  if (!data || size < 18) return std::nullopt;
  Reader r(static_cast<const BYTE*>(data), size);
  DialogTemplateData t;
  WORD version, signature, count;
  // Peeked at without moving the reader, because in the older layout these four bytes are the
  // style and must be read again as such.
  std::memcpy(&version, data, 2);
  std::memcpy(&signature, static_cast<const BYTE*>(data) + 2, 2);
  t.extended = version == 1 && signature == 0xFFFF;
  if (t.extended) {
    r.Word(&version);
    r.Word(&signature);
    if (!r.Dword(&t.helpId) || !r.Dword(&t.exStyle) || !r.Dword(&t.style)) return std::nullopt;
  } else if (!r.Dword(&t.style) || !r.Dword(&t.exStyle)) {
    return std::nullopt;
  }
  if (!r.Word(&count) || !Rect(r, &t.x, &t.y, &t.cx, &t.cy)) return std::nullopt;
  if (!r.Name(&t.menu) || !r.Name(&t.windowClass) || !r.Text(&t.title)) return std::nullopt;
  if (t.style & DS_SETFONT) {
    t.hasFont = true;
    if (!r.Word(&t.pointSize)) return std::nullopt;
    // The older layout has only a point size and a typeface; weight, italic and charset then keep
    // their defaults.
    if (t.extended && (!r.Word(&t.weight) || !r.Byte(&t.italic) || !r.Byte(&t.charset))) return std::nullopt;
    if (!r.Text(&t.typeface)) return std::nullopt;
  }
  t.items.resize(count);
  for (auto& item : t.items)
    if (!ReadItem(r, t.extended, &item)) return std::nullopt;
  return t;
}

}  // namespace winplat::user
