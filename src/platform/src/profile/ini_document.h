// An INI document: sections of key=value lines, read from and written back to
// the bytes of a file. Lines that no edit touches are written back exactly as
// they were read, line ending included, so a file edited here differs from
// its old self only in the lines that were edited.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace winplat::detail {

enum class IniEncoding {
  kAnsi,     // the ANSI code page (Windows-1252), no mark
  kUtf16Le,  // UTF-16 little-endian after the mark FF FE
};

// Blanks around names and values are not part of them.
std::u16string_view TrimBlanks(std::u16string_view text);
std::u16string_view TrimTrailingBlanks(std::u16string_view text);

class IniDocument {
 public:
  // An empty document in `encoding`.
  explicit IniDocument(IniEncoding encoding = IniEncoding::kAnsi);

  // Any bytes are accepted: a file that starts with FF FE is UTF-16LE, any
  // other is in the ANSI code page.
  static IniDocument Parse(std::string_view bytes);
  std::string Serialize() const;

  IniEncoding encoding() const { return encoding_; }

  // Names match without regard to case; the first section or key of a name
  // is the one that counts.
  std::vector<std::u16string> SectionNames() const;
  // The keys of a section in file order; nullopt when there is no section.
  std::optional<std::vector<std::u16string>> KeyNames(std::u16string_view section) const;
  // The value trimmed of blanks, one enclosing pair of matching quotes
  // removed; nullopt when the section or the key is missing.
  std::optional<std::u16string> Value(std::u16string_view section, std::u16string_view key) const;
  // What Parse(bytes).Value(section, key) gives, read from the bytes only as
  // far as the first section of the name reaches: a reader after one key of
  // a large file need not take all of it apart.
  static std::optional<std::u16string> ValueIn(std::string_view bytes, std::u16string_view section,
                                               std::u16string_view key);

  // The key lines of a section in file order, each "key=value" with the key
  // as the file spells it and the value as the file holds it (blanks around
  // both removed, quotes kept); a line without '=' gives its key alone.
  // nullopt when there is no section.
  std::optional<std::vector<std::u16string>> Entries(std::u16string_view section) const;

  // Edits. Each returns true when the document changed. A new key goes after
  // the last line of its section that is not blank, a new section at the end;
  // an existing key keeps its place and the spelling of its name.
  bool SetValue(std::u16string_view section, std::u16string_view key, std::u16string_view value);
  bool DeleteKey(std::u16string_view section, std::u16string_view key);
  bool DeleteSection(std::u16string_view section);
  // Puts `lines` in place of everything the section holds, the section
  // made at the end when it is missing; the blank lines that end it stay.
  bool ReplaceSection(std::u16string_view section, const std::vector<std::u16string>& lines);

 private:
  enum class Kind { kBlank, kComment, kSection, kEntry, kOther };
  struct Line {
    Line(std::u16string_view t, std::u16string_view e) : text(t), ending(e) {}
    std::u16string text;    // without its line ending
    std::u16string ending;  // "\r\n", "\n", "\r", or empty for an unended last line
    Kind kind = Kind::kBlank;
    std::u16string name;  // section name or key, trimmed
  };
  struct SectionSpan {
    size_t header;  // index of the [name] line
    size_t end;     // one past its last line
  };

  struct LineClass {
    Kind kind;
    std::u16string_view name;  // a view into the text classified
  };
  static LineClass ClassifyText(std::u16string_view text, bool inSection);
  static void Classify(Line& line, bool inSection);
  void Reclassify();
  std::optional<SectionSpan> FindSection(std::u16string_view section) const;
  std::optional<size_t> FindEntry(const SectionSpan& span, std::u16string_view key) const;
  void InsertLine(size_t at, std::u16string_view text);

  IniEncoding encoding_;
  std::vector<Line> lines_;
  std::string oddByte_;  // a last byte of a UTF-16 file that makes no whole unit
};

}  // namespace winplat::detail
