/*
 * Turns references found in package parts into absolute part names, checks names against the
 * package rules, and reduces names to keys that compare as plain strings. A reference loses its
 * fragment and query, is joined to the folder of its source, is cleared of dot segments and only
 * then has its segments checked; a part's own name goes through the same segment check in a
 * stricter form. The other functions cut a name at its last slash to derive related names or to
 * recognise a piece. No state is kept between calls.
 */
#include "xps/xps_partnames.h"

#include "strings/unicode.h"

#include <cstdint>
#include <vector>

namespace winplat::xps {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A percent sign without two hex digits after it is copied as it stands, so decoding cannot fail.
// The text is decoded once only: "%2541" becomes "%41", not "A".
std::string PercentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      int hi = HexValue(text[i + 1]), lo = HexValue(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

bool IsUnreserved(int c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

// A segment of a part name as the package rules allow it: not ending with
// a dot, not dots alone, and no escape that is malformed or that stands
// for a slash or a backslash; in a part's own name (`strict`) not one that
// stands for a character that needs none either. A reference may escape
// such a character: it names the part whose name has it plain.
bool IsValidSegment(std::u16string_view segment, bool strict) {
  if (segment.empty() || (strict && segment.back() == u'.')) return false;
  for (size_t i = 0; i < segment.size(); ++i) {
    if (segment[i] != u'%') continue;
    if (i + 2 >= segment.size()) return false;
    // Units of 0x80 and above are ruled out before the cast, which would otherwise cut U+0141 down
    // to 0x41 and take it for the hex digit A.
    int hi = segment[i + 1] < 0x80 ? HexValue(static_cast<char>(segment[i + 1])) : -1;
    int lo = segment[i + 2] < 0x80 ? HexValue(static_cast<char>(segment[i + 2])) : -1;
    if (hi < 0 || lo < 0) return false;
    // For "%2F" this is 2 * 16 + 15 = 47, a slash, refused in both modes; "%41" gives 65, the
    // letter A, refused only when strict; "%20" gives 32 and passes in both.
    int c = hi * 16 + lo;
    if (c == '/' || c == '\\' || (strict && IsUnreserved(c))) return false;
    i += 2;
  }
  return true;
}

bool HasScheme(std::u16string_view reference) {
  for (char16_t c : reference) {
    if (c == u':') return true;
    if (c == u'/' || c == u'?' || c == u'#') return false;
  }
  return false;
}

}  // namespace

std::optional<std::u16string> ResolvePartName(std::u16string_view source, std::u16string_view reference) {
  if (size_t cut = reference.find_first_of(u"#?"); cut != std::u16string_view::npos)
    reference = reference.substr(0, cut);
  if (reference.empty() || HasScheme(reference) || reference.find(u'\\') != std::u16string_view::npos) {
    return std::nullopt;
  }
  std::u16string path;
  if (reference[0] != u'/') {
    size_t slash = source.rfind(u'/');
    path.reserve((slash == std::u16string_view::npos ? 1 : slash + 1) + reference.size());
    path.assign(slash == std::u16string_view::npos ? std::u16string_view(u"/") : source.substr(0, slash + 1));
  }
  path += reference;
  // Segments are kept in place: each one that stays is moved down over
  // what ".." and "." took out, and `starts` says where each begins.
  std::vector<size_t> starts;
  size_t kept = 0;
  // With source "/a/b.fpage" and reference "../c/d.ttf" the path is "/a/../c/d.ttf": "a" sets kept
  // to 2, ".." takes it back to 0, "c" makes it 2 again and "d.ttf" makes it 8, leaving
  // "/c/d.ttf". The bound includes path.size() so that a trailing slash yields an empty segment
  // and is refused.
  for (size_t start = 1; start <= path.size();) {
    size_t end = path.find(u'/', start);
    if (end == std::u16string::npos) end = path.size();
    std::u16string_view segment(path.data() + start, end - start);
    if (segment.empty()) return std::nullopt;
    if (segment == u"..") {
      if (starts.empty()) return std::nullopt;
      kept = starts.back();
      starts.pop_back();
    } else if (segment != u".") {
      starts.push_back(kept);
      path[kept] = u'/';
      // The two ranges can overlap, which move allows. What is kept is never longer than what has
      // been read, so the write cannot reach segments still to come.
      std::char_traits<char16_t>::move(path.data() + kept + 1, segment.data(), segment.size());
      kept += 1 + segment.size();
    }
    start = end + 1;
  }
  if (starts.empty()) return std::nullopt;
  path.resize(kept);
  for (size_t i = 0; i < starts.size(); ++i) {
    size_t from = starts[i] + 1, to = i + 1 < starts.size() ? starts[i + 1] : kept;
    // The check waits until the dot segments are gone, so a segment that ".." took out is not
    // checked at all.
    if (!IsValidSegment(std::u16string_view(path).substr(from, to - from), false)) return std::nullopt;
  }
  return path;
}

bool IsValidPartName(std::u16string_view name) {
  if (name.empty() || name[0] != u'/') return false;
  for (size_t start = 1; start <= name.size();) {
    size_t end = name.find(u'/', start);
    if (end == std::u16string_view::npos) end = name.size();
    if (!IsValidSegment(name.substr(start, end - start), true)) return false;
    start = end + 1;
  }
  return true;
}

namespace {

// Names are almost always plain ASCII without escapes: their key is the
// name with its letters folded, made in one pass.
template <class Char>
bool PlainAsciiKey(std::basic_string_view<Char> name, std::string* key) {
  // The cast turns a negative char into a large value, so the bytes of multi-byte UTF-8 fail the
  // test whether char is signed or not. The key is still untouched when false is returned.
  for (Char c : name)
    if (static_cast<uint32_t>(c) >= 0x80 || c == Char('%')) return false;
  // A missing leading slash is supplied, so the ZIP item name "a/b" and the part name "/a/b" get
  // the same key.
  bool rooted = !name.empty() && name[0] == Char('/');
  key->reserve(name.size() + (rooted ? 0 : 1));
  if (!rooted) key->push_back('/');
  for (Char c : name) key->push_back(c >= Char('a') && c <= Char('z') ? char(c - 32) : char(c));
  return true;
}

}  // namespace

std::string PartKey(std::string_view utf8Name) {
  std::string key;
  if (PlainAsciiKey(utf8Name, &key)) return key;
  // Escapes are decoded as bytes before the conversion, because one character may be spread over
  // several: "%C3%A9" becomes two bytes and then the single unit U+00E9.
  std::u16string wide = detail::Utf8ToUtf16(PercentDecode(utf8Name));
  if (wide.empty() || wide[0] != u'/') wide.insert(wide.begin(), u'/');
  for (char16_t& c : wide) c = detail::FoldCase(c);
  return detail::Utf16ToUtf8(wide);
}

std::string PartKey(std::u16string_view name) {
  std::string key;
  if (PlainAsciiKey(name, &key)) return key;
  return PartKey(detail::Utf16ToUtf8(name));
}

std::u16string RelationshipsPartName(std::u16string_view name) {
  if (name.empty() || name == u"/") return u"/_rels/.rels";
  size_t slash = name.rfind(u'/');
  // Without a slash, npos + 1 wraps to 0: the folder is empty and the whole name goes before
  // ".rels".
  return std::u16string(name.substr(0, slash + 1)) + u"_rels/" + std::u16string(name.substr(slash + 1)) + u".rels";
}

std::string ExtensionOf(std::u16string_view name) {
  size_t slash = name.rfind(u'/');
  std::u16string_view last = slash == std::u16string_view::npos ? name : name.substr(slash + 1);
  size_t dot = last.rfind(u'.');
  if (dot == std::u16string_view::npos) return {};
  std::u16string ext(last.substr(dot + 1));
  for (char16_t& c : ext) c = detail::FoldCase(c);
  return detail::Utf16ToUtf8(ext);
}

std::u16string FolderOf(std::u16string_view name) {
  size_t slash = name.rfind(u'/');
  if (slash == std::u16string_view::npos) return u"/";
  return std::u16string(name.substr(0, slash + 1));
}

std::optional<PieceName> ParsePieceName(std::string_view zipName) {
  size_t slash = zipName.rfind('/');
  if (slash == std::string_view::npos || slash == 0) return std::nullopt;
  std::string last;
  for (char c : zipName.substr(slash + 1)) last.push_back(c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c);
  if (last.size() < 3 || last[0] != '[') return std::nullopt;
  size_t close = last.find(']');
  // The bracket's index is the digit count plus one, so "[]" is refused and at most nine digits
  // pass; the largest index, 999999999, fits in 32 bits.
  if (close == std::string::npos || close == 1 || close > 10) return std::nullopt;
  unsigned index = 0;
  for (size_t i = 1; i < close; ++i) {
    if (last[i] < '0' || last[i] > '9') return std::nullopt;
    index = index * 10 + unsigned(last[i] - '0');
  }
  std::string rest = last.substr(close + 1);
  if (rest != ".piece" && rest != ".last.piece") return std::nullopt;
  return PieceName{std::string(zipName.substr(0, slash)), index, rest == ".last.piece"};
}

}  // namespace winplat::xps
