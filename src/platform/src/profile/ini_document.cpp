/*
 * Splits a file's bytes into lines, tags each line as blank, comment, section header, entry or
 * other, and answers lookups and edits by scanning those tagged lines. The line list is the only
 * store: no index of sections exists, so a section is a range of line indices worked out afresh
 * for each call. Edits that add or remove lines run the tagging again over the whole list, which
 * leaves earlier ranges stale. A separate path finds one value straight from the bytes, sharing
 * the same classification and value rules so that both paths agree.
 */
#include "profile/ini_document.h"

#include "strings/unicode.h"

namespace winplat::detail {
namespace {

constexpr std::u16string_view kCrLf = u"\r\n";

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

bool HasUtf16Mark(std::string_view bytes) {
  return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
         static_cast<unsigned char>(bytes[1]) == 0xFE;
}

std::u16string DecodeUtf16Le(std::string_view bytes) {
  // Halving rounds down, so an odd last byte is left out here; Parse keeps it separately.
  std::u16string text(bytes.size() / 2, u'\0');
  for (size_t i = 0; i < text.size(); ++i) {
    auto lo = static_cast<unsigned char>(bytes[2 * i]);
    auto hi = static_cast<unsigned char>(bytes[2 * i + 1]);
    // Low byte first: the bytes 22 21 make 0x2122.
    text[i] = static_cast<char16_t>(lo | (hi << 8));
  }
  return text;
}

void AppendUtf16Le(std::string& out, std::u16string_view text) {
  for (char16_t c : text) {
    out += static_cast<char>(c & 0xFF);
    out += static_cast<char>(c >> 8);
  }
}

std::u16string_view StripQuotes(std::u16string_view value) {
  // The size test keeps a lone quote, which is both front and back, from counting as a pair. One
  // pair goes at most: ""a"" becomes "a".
  if (value.size() >= 2 && value.front() == value.back() && (value.front() == u'"' || value.front() == u'\''))
    return value.substr(1, value.size() - 2);
  return value;
}

// The value of a key line: trimmed, one pair of enclosing quotes removed.
std::u16string ValueOfLine(std::u16string_view text) {
  // The first '=' divides the line, so a=b=c has the value b=c. Trimming comes before the quotes
  // are removed, so blanks inside quotes survive.
  size_t eq = text.find(u'=');
  if (eq == std::u16string_view::npos) return std::u16string();
  return std::u16string(StripQuotes(TrimBlanks(text.substr(eq + 1))));
}

// The lines of a file's bytes as Parse splits them, each decoded alone:
// both encodings end lines only with CR and LF, which no other character
// of either decodes to.
class LineReader {
 public:
  explicit LineReader(std::string_view bytes) : utf16_(HasUtf16Mark(bytes)) {
    if (utf16_) {
      bytes.remove_prefix(2);
      // With an even length left, every unit start has its second byte, which UnitAt reads without
      // a check.
      bytes.remove_suffix(bytes.size() % 2);  // a last odd byte makes no character
    }
    bytes_ = bytes;
  }
  bool Next(std::u16string& line) {
    // Steps go by whole units, so a 0D or 0A byte that is half of another UTF-16 character is not
    // taken for a line end.
    const size_t unit = utf16_ ? 2 : 1;
    if (at_ >= bytes_.size()) return false;
    size_t stop = at_;
    while (stop < bytes_.size() && !IsLineEnd(stop)) stop += unit;
    line = Decode(bytes_.substr(at_, stop - at_));
    at_ = stop;
    // CR LF is passed over as one ending, while a lone CR or LF ends a line by itself. Bytes that
    // finish with an ending yield no extra empty line, the same as in Parse.
    if (at_ < bytes_.size()) {
      bool cr = UnitAt(at_) == u'\r';
      at_ += unit;
      if (cr && at_ < bytes_.size() && UnitAt(at_) == u'\n') at_ += unit;
    }
    return true;
  }

 private:
  char16_t UnitAt(size_t i) const {
    auto lo = static_cast<unsigned char>(bytes_[i]);
    return utf16_ ? static_cast<char16_t>(lo | (static_cast<unsigned char>(bytes_[i + 1]) << 8)) : lo;
  }
  bool IsLineEnd(size_t i) const {
    char16_t c = UnitAt(i);
    return c == u'\r' || c == u'\n';
  }
  std::u16string Decode(std::string_view piece) const { return utf16_ ? DecodeUtf16Le(piece) : AnsiToUtf16(piece); }

  bool utf16_;
  std::string_view bytes_;
  // Start of the next unread line, on a unit boundary.
  size_t at_ = 0;
};

}  // namespace

// The result is a view into the caller's text, and is empty when the text is all blanks.
std::u16string_view TrimBlanks(std::u16string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  return TrimTrailingBlanks(text);
}

std::u16string_view TrimTrailingBlanks(std::u16string_view text) {
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

IniDocument::IniDocument(IniEncoding encoding) : encoding_(encoding) {}

IniDocument IniDocument::Parse(std::string_view bytes) {
  IniDocument doc(HasUtf16Mark(bytes) ? IniEncoding::kUtf16Le : IniEncoding::kAnsi);
  std::u16string decoded;
  if (doc.encoding_ == IniEncoding::kUtf16Le) {
    bytes.remove_prefix(2);
    decoded = DecodeUtf16Le(bytes);
    // Kept so that Serialize can put it back after the last whole unit.
    if (bytes.size() % 2) doc.oddByte_ = bytes.substr(bytes.size() - 1);
  } else {
    decoded = AnsiToUtf16(bytes);
  }
  std::u16string_view text = decoded;
  size_t start = 0;
  while (start < text.size()) {
    size_t stop = text.find_first_of(u"\r\n", start);
    if (stop == std::u16string_view::npos) {
      // Only the last line can have an empty ending; InsertLine and ReplaceSection supply one
      // before adding text after it.
      doc.lines_.emplace_back(text.substr(start), u"");
      break;
    }
    // In "a\r\nb" the stop is 1 and the next start 3; with "a\nb" the next start is 2.
    size_t after = stop + (text[stop] == u'\r' && stop + 1 < text.size() && text[stop + 1] == u'\n' ? 2 : 1);
    doc.lines_.emplace_back(text.substr(start, stop - start), text.substr(stop, after - stop));
    start = after;
  }
  // New lines carry the default kind and no name until this pass.
  doc.Reclassify();
  return doc;
}

std::string IniDocument::Serialize() const {
  std::u16string text;
  for (const Line& line : lines_) {
    text += line.text;
    text += line.ending;
  }
  std::string out;
  if (encoding_ == IniEncoding::kUtf16Le) {
    // Parse took the mark off, so it is written again here.
    out = "\xFF\xFE";
    AppendUtf16Le(out, text);
    out += oddByte_;
  } else {
    // Characters the code page lacks become '?', as Windows writes them.
    out = Utf16ToAnsi(text);
  }
  return out;
}

IniDocument::LineClass IniDocument::ClassifyText(std::u16string_view text, bool inSection) {
  std::u16string_view t = TrimBlanks(text);
  if (t.empty()) return {Kind::kBlank, {}};
  if (t.front() == u';') return {Kind::kComment, {}};
  if (t.front() == u'[') {
    std::u16string_view inner = t.substr(1);
    // Without a ']' the find gives npos and the rest of the line is the name: "[abc" names abc.
    // Anything after the first ']' is ignored.
    return {Kind::kSection, TrimBlanks(inner.substr(0, inner.find(u']')))};
  }
  // A line without '=' is a key with an empty value.
  if (inSection) return {Kind::kEntry, TrimBlanks(t.substr(0, t.find(u'=')))};
  return {Kind::kOther, {}};  // text before the first section belongs to none
}

void IniDocument::Classify(Line& line, bool inSection) {
  LineClass c = ClassifyText(line.text, inSection);
  line.kind = c.kind;
  // Copies the name, as the view it comes from points into the line's own text.
  line.name = c.name;
}

void IniDocument::Reclassify() {
  bool inSection = false;
  for (Line& line : lines_) {
    Classify(line, inSection);
    // Once a header has been seen this stays true, so kOther occurs only above the first header.
    inSection = inSection || line.kind == Kind::kSection;
  }
}

std::optional<IniDocument::SectionSpan> IniDocument::FindSection(std::u16string_view section) const {
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (lines_[i].kind != Kind::kSection || !EqualsNoCase(lines_[i].name, section)) continue;
    size_t end = i + 1;
    while (end < lines_.size() && lines_[end].kind != Kind::kSection) ++end;
    // The end is the next header of whatever name, or the line count for the last section.
    return SectionSpan{i, end};
  }
  return std::nullopt;
}

std::optional<size_t> IniDocument::FindEntry(const SectionSpan& span, std::u16string_view key) const {
  for (size_t i = span.header + 1; i < span.end; ++i) {
    if (lines_[i].kind == Kind::kEntry && EqualsNoCase(lines_[i].name, key)) return i;
  }
  return std::nullopt;
}

std::vector<std::u16string> IniDocument::SectionNames() const {
  std::vector<std::u16string> names;
  for (const Line& line : lines_) {
    if (line.kind == Kind::kSection) names.push_back(line.name);
  }
  return names;
}

std::optional<std::vector<std::u16string>> IniDocument::KeyNames(std::u16string_view section) const {
  auto span = FindSection(section);
  if (!span) return std::nullopt;
  std::vector<std::u16string> keys;
  for (size_t i = span->header + 1; i < span->end; ++i) {
    // A key written twice is listed twice, though lookups find only the first.
    if (lines_[i].kind == Kind::kEntry) keys.push_back(lines_[i].name);
  }
  return keys;
}

std::optional<std::u16string> IniDocument::Value(std::u16string_view section, std::u16string_view key) const {
  auto span = FindSection(section);
  if (!span) return std::nullopt;
  auto entry = FindEntry(*span, key);
  if (!entry) return std::nullopt;
  return ValueOfLine(lines_[*entry].text);
}

std::optional<std::u16string> IniDocument::ValueIn(std::string_view bytes, std::u16string_view section,
                                                   std::u16string_view key) {
  LineReader reader(bytes);
  std::u16string line;
  bool inSection = false, inWanted = false;
  while (reader.Next(line)) {
    // Takes the same running flag as Reclassify does, so a line gets the same kind on either path.
    LineClass c = ClassifyText(line, inSection);
    inSection = inSection || c.kind == Kind::kSection;
    if (!inWanted) {
      // The header line only switches the state; keys are compared from the following line on.
      inWanted = c.kind == Kind::kSection && EqualsNoCase(c.name, section);
    } else if (c.kind == Kind::kSection) {
      return std::nullopt;  // only the first section of a name counts
    } else if (c.kind == Kind::kEntry && EqualsNoCase(c.name, key)) {
      return ValueOfLine(line);
    }
  }
  return std::nullopt;
}

std::optional<std::vector<std::u16string>> IniDocument::Entries(std::u16string_view section) const {
  auto span = FindSection(section);
  if (!span) return std::nullopt;
  std::vector<std::u16string> entries;
  for (size_t i = span->header + 1; i < span->end; ++i) {
    if (lines_[i].kind != Kind::kEntry) continue;
    std::u16string_view text = lines_[i].text;
    size_t eq = text.find(u'=');
    // Built from the trimmed name, so " a = 'b' " comes out as a='b'.
    std::u16string entry = lines_[i].name;
    if (eq != std::u16string_view::npos) entry += u"=" + std::u16string(TrimBlanks(text.substr(eq + 1)));
    entries.push_back(std::move(entry));
  }
  return entries;
}

void IniDocument::InsertLine(size_t at, std::u16string_view text) {
  // Without an ending, the new text would run on from the previous line when written out.
  if (at > 0 && lines_[at - 1].ending.empty()) lines_[at - 1].ending = kCrLf;
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), Line(text, kCrLf));
  Reclassify();
}

bool IniDocument::SetValue(std::u16string_view section, std::u16string_view key, std::u16string_view value) {
  auto span = FindSection(section);
  if (!span) {
    InsertLine(lines_.size(), u"[" + std::u16string(section) + u"]");
    // The size is read again because the header has just been added.
    InsertLine(lines_.size(), std::u16string(key) + u"=" + std::u16string(value));
    return true;
  }
  if (auto entry = FindEntry(*span, key)) {
    Line& line = lines_[*entry];
    // The line is rebuilt whole, so blanks around '=' and old quotes go. Its kind and name stay
    // right without reclassifying, since the key is unchanged.
    std::u16string text = line.name + u"=" + std::u16string(value);
    if (line.text == text && line.ending == kCrLf) return false;
    line.text = std::move(text);
    line.ending = kCrLf;
    return true;
  }
  // Blank lines that end a section keep it apart from the next one.
  size_t at = span->end;
  while (at > span->header + 1 && lines_[at - 1].kind == Kind::kBlank) --at;
  // With the header at 0, an entry at 1, a blank at 2 and the next header at 3, the new line goes
  // in at 2.
  InsertLine(at, std::u16string(key) + u"=" + std::u16string(value));
  return true;
}

bool IniDocument::DeleteKey(std::u16string_view section, std::u16string_view key) {
  auto span = FindSection(section);
  if (!span) return false;
  auto entry = FindEntry(*span, key);
  if (!entry) return false;
  // Only the first match goes; a later duplicate in the section then becomes the one found.
  lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(*entry));
  Reclassify();
  return true;
}

bool IniDocument::ReplaceSection(std::u16string_view section, const std::vector<std::u16string>& lines) {
  auto span = FindSection(section);
  bool created = !span;
  if (created) {
    InsertLine(lines_.size(), u"[" + std::u16string(section) + u"]");
    // The insertion changed the list, so the range has to be looked up again.
    span = FindSection(section);
  }
  size_t first = span->header + 1;
  size_t last = span->end;
  while (last > first && lines_[last - 1].kind == Kind::kBlank) --last;
  // Text and ending must both match for nothing to change; a line ending in a lone LF is therefore
  // rewritten.
  bool same = last - first == lines.size();
  for (size_t i = 0; same && i < lines.size(); ++i) {
    same = lines_[first + i].text == lines[i] && lines_[first + i].ending == kCrLf;
  }
  // A section just made counts as a change even when no lines were given for it.
  if (same) return created;
  // The header may be the file's unended last line.
  if (lines_[span->header].ending.empty()) lines_[span->header].ending = kCrLf;
  std::vector<Line> replacement;
  replacement.reserve(lines.size());
  for (const std::u16string& text : lines) replacement.emplace_back(text, kCrLf);
  lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(first), lines_.begin() + static_cast<std::ptrdiff_t>(last));
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(first), replacement.begin(), replacement.end());
  // The given lines are raw text, so one of them may be a comment, or a header that starts another
  // section.
  Reclassify();
  return true;
}

bool IniDocument::DeleteSection(std::u16string_view section) {
  auto span = FindSection(section);
  if (!span) return false;
  // Takes the header and everything up to the next one, comments and closing blank lines included.
  // A later section of the same name then becomes the one that counts.
  lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(span->header),
               lines_.begin() + static_cast<std::ptrdiff_t>(span->end));
  Reclassify();
  return true;
}

}  // namespace winplat::detail
