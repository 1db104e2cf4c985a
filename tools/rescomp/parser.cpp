// The statements of a resource source (see SYNTAX.md) and what each adds to
// the library.
#include "lexer.h"
#include "model.h"

#include <fstream>
#include <iterator>
#include <map>
#include <utility>

namespace rescomp {
namespace {

constexpr uint16_t kRtIcon = 3, kRtBitmap = 2, kRtDialog = 5, kRtString = 6, kRtRcdata = 10, kRtGroupIcon = 14;
constexpr uint32_t kDsSetFont = 0x40;
constexpr uint32_t kDefaultDialogStyle = 0x80000000 | 0x00C00000 | 0x00080000 | 0x0080;  // popup, caption, menu, frame
constexpr uint32_t kDefaultItemStyle = 0x40000000 | 0x10000000;                          // child, visible

ResId ById(uint16_t id) { return {false, id, {}}; }

class Parser {
 public:
  Parser(std::vector<Token> tokens, std::filesystem::path folder) : t_(std::move(tokens)), folder_(std::move(folder)) {}

  Library Run() {
    while (Peek().kind != Token::End) Statement();
    AddStringBlocks();
    AddIcons();
    return std::move(lib_);
  }

 private:
  const Token& Peek() const { return t_[at_]; }
  const Token& Next() { return t_[at_ == t_.size() - 1 ? at_ : at_++]; }
  [[noreturn]] void Fail(const std::string& message) const { throw SourceError(Peek().line, message); }
  static std::string Spelling(const Token& t) { return EncodeUtf8(t.text); }

  bool IsWord(const char* w) const { return Peek().kind == Token::Word && Spelling(Peek()) == w; }
  bool IsPunct(char16_t c) const { return Peek().kind == Token::Punct && Peek().text[0] == c; }
  void ExpectPunct(char16_t c) {
    if (!IsPunct(c)) Fail(std::string("expected '") + static_cast<char>(c) + "', found " + Describe(Peek()));
    Next();
  }
  static std::string Describe(const Token& t) {
    switch (t.kind) {
      case Token::Number:
        return "number " + std::to_string(t.value);
      case Token::String:
        return "string \"" + EncodeUtf8(t.text) + "\"";
      case Token::End:
        return "end of file";
      default:
        return "'" + EncodeUtf8(t.text) + "'";
    }
  }

  int64_t Number(int64_t least, int64_t most, const char* what) {
    if (Peek().kind != Token::Number) Fail(std::string("expected ") + what + ", found " + Describe(Peek()));
    int64_t v = Peek().value;
    if (v < least || v > most) Fail(std::string(what) + " out of range: " + std::to_string(v));
    Next();
    return v;
  }
  std::u16string String(const char* what) {
    if (Peek().kind != Token::String) Fail(std::string("expected ") + what + ", found " + Describe(Peek()));
    return Next().text;
  }

  // A resource type or name: a number from 1 to 65535 or a quoted name.
  ResId Id(const char* what) {
    if (Peek().kind == Token::String) {
      std::u16string name = Next().text;
      if (name.empty()) Fail(std::string("empty ") + what);
      if (name[0] == u'#') Fail(std::string(what) + " starting with '#': write the number itself");
      return {true, 0, name};
    }
    return ById(static_cast<uint16_t>(Number(1, 0xFFFF, what)));
  }

  uint32_t Flags(const char* what) {
    uint32_t value = 0;
    for (;;) {
      if (Peek().kind == Token::Word) {
        auto constant = StyleConstant(Spelling(Peek()));
        if (!constant) Fail("unknown style constant " + Spelling(Peek()));
        value |= *constant;
        Next();
      } else {
        value |= static_cast<uint32_t>(Number(0, 0xFFFFFFFF, what));
      }
      if (!IsPunct(u'|')) return value;
      Next();
    }
  }

  Bytes ReadFile(const std::u16string& name, int line) {
    std::filesystem::path path = folder_ / EncodeUtf8(name);
    std::ifstream in(path, std::ios::binary);
    if (!in) throw SourceError(line, "cannot read " + path.string());
    lib_.inputs.push_back(path);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // A file name, or { bytes } written as numbers.
  Bytes FileOrBytes() {
    if (Peek().kind == Token::String) {
      int line = Peek().line;
      return ReadFile(Next().text, line);
    }
    ExpectPunct(u'{');
    Bytes out;
    while (!IsPunct(u'}')) out.push_back(static_cast<uint8_t>(Number(0, 255, "byte")));
    Next();
    return out;
  }

  void Add(ResId type, ResId name, Bytes data, int line) {
    lib_.resources.push_back({std::move(type), std::move(name), language_, std::move(data), line});
  }

  template <class F>
  static auto Converted(F convert, const Bytes& file, int line) -> decltype(convert(file)) {
    try {
      return convert(file);
    } catch (const std::runtime_error& e) {
      throw SourceError(line, e.what());
    }
  }

  void Statement() {
    int line = Peek().line;
    if (Peek().kind != Token::Word) Fail("expected a statement, found " + Describe(Peek()));
    std::string word = Spelling(Next());
    if (word == "language") {
      language_ = static_cast<uint16_t>(Number(0, 0xFFFF, "language id"));
    } else if (word == "include") {
      Include(String("source file name"), line);
    } else if (word == "strings") {
      StringTable();
    } else if (word == "dialog") {
      ResId name = Id("dialog name");
      Add(ById(kRtDialog), name, DialogTemplateEx(DialogBody()), line);
    } else if (word == "bitmap") {
      ResId name = Id("bitmap name");
      Bytes file = ReadFile(String("BMP file name"), line);
      Add(ById(kRtBitmap), name, Converted(PackedDibFromBmp, file, line), line);
    } else if (word == "icon") {
      ResId name = Id("icon name");
      Bytes file = ReadFile(String("ICO file name"), line);
      icons_.push_back({name, language_, Converted(ReadIcoFile, file, line), line});
    } else if (word == "rcdata") {
      ResId name = Id("resource name");
      Add(ById(kRtRcdata), name, FileOrBytes(), line);
    } else if (word == "resource") {
      ResId type = Id("resource type");
      ResId name = Id("resource name");
      Add(type, name, FileOrBytes(), line);
    } else {
      throw SourceError(line, "unknown statement '" + word + "'");
    }
  }

  // The included file's statements read as if written in its place, so a
  // language it sets carries on after it; its file names, like the
  // including source's, are taken from the first source's folder.
  void Include(const std::u16string& name, int line) {
    constexpr int kMostNested = 16;
    if (nesting_ == kMostNested)
      throw SourceError(line, "includes nested more than 16 deep (does a file include itself?)");
    std::filesystem::path path = folder_ / EncodeUtf8(name);
    std::ifstream in(path, std::ios::binary);
    if (!in) throw SourceError(line, "cannot read " + path.string());
    lib_.inputs.push_back(path);
    std::string text(std::istreambuf_iterator<char>(in), {});
    std::vector<Token> outer = std::exchange(t_, {});
    size_t outer_at = std::exchange(at_, 0);
    ++nesting_;
    try {
      t_ = Tokenize(text);
      while (Peek().kind != Token::End) Statement();
    } catch (SourceError& e) {
      if (e.file.empty()) e.file = path.string();
      throw;
    }
    --nesting_;
    t_ = std::move(outer);
    at_ = outer_at;
  }

  void StringTable() {
    ExpectPunct(u'{');
    auto& table = strings_[language_];
    while (!IsPunct(u'}')) {
      int line = Peek().line;
      auto id = static_cast<uint16_t>(Number(0, 0xFFFF, "string id"));
      std::u16string text = String("string text");
      if (text.size() > 0xFFFF) throw SourceError(line, "string longer than 65535 characters");
      if (!table.emplace(id, std::make_pair(text, line)).second) {
        throw SourceError(line, "string " + std::to_string(id) + " defined twice for the same language");
      }
    }
    Next();
  }

  void Position(int16_t& x, int16_t& y, int16_t& cx, int16_t& cy) {
    for (int16_t* v : {&x, &y, &cx, &cy}) *v = static_cast<int16_t>(Number(-32768, 32767, "coordinate"));
  }

  Dialog DialogBody() {
    Dialog d;
    d.style = kDefaultDialogStyle;
    bool positioned = false;
    ExpectPunct(u'{');
    while (!IsPunct(u'}')) {
      if (Peek().kind != Token::Word) Fail("expected a dialog property, found " + Describe(Peek()));
      std::string word = Spelling(Next());
      if (word == "caption") {
        d.title = String("caption");
      } else if (word == "position") {
        Position(d.x, d.y, d.cx, d.cy);
        positioned = true;
      } else if (word == "style") {
        d.style = Flags("style");
      } else if (word == "exstyle") {
        d.exStyle = Flags("extended style");
      } else if (word == "helpid") {
        d.helpId = static_cast<uint32_t>(Number(0, 0xFFFFFFFF, "help id"));
      } else if (word == "font") {
        d.font = Font();
      } else if (word == "menu") {
        d.menu = Id("menu name");
      } else if (word == "class") {
        d.windowClass = Id("window class");
      } else if (word == "control") {
        d.items.push_back(Control());
      } else {
        Fail("unknown dialog property '" + word + "'");
      }
    }
    if (!positioned) Fail("dialog without position");
    if (d.items.size() > 0xFFFF) Fail("too many controls");
    if (d.font) d.style |= kDsSetFont;
    if ((d.style & kDsSetFont) && !d.font) Fail("DS_SETFONT needs a font line");
    Next();
    return d;
  }

  DialogFont Font() {
    DialogFont f;
    f.pointSize = static_cast<uint16_t>(Number(1, 0xFFFF, "point size"));
    f.weight = static_cast<uint16_t>(Number(0, 1000, "font weight"));
    f.italic = static_cast<uint8_t>(Number(0, 1, "italic flag"));
    f.charset = static_cast<uint8_t>(Number(0, 255, "character set"));
    f.typeface = String("typeface");
    return f;
  }

  ResId ControlClass() {
    static const char* kAtoms[] = {"button", "edit", "static", "listbox", "scrollbar", "combobox"};
    if (Peek().kind == Token::String) return {true, 0, Next().text};
    if (Peek().kind == Token::Number) return ById(static_cast<uint16_t>(Number(1, 0xFFFF, "class atom")));
    std::string word = Peek().kind == Token::Word ? Spelling(Peek()) : "";
    for (auto& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (uint16_t i = 0; i < std::size(kAtoms); ++i) {
      if (word == kAtoms[i]) {
        Next();
        return ById(static_cast<uint16_t>(0x80 + i));
      }
    }
    Fail("expected a control class, found " + Describe(Peek()));
  }

  DialogItem Control() {
    DialogItem item;
    item.id = static_cast<uint32_t>(Number(-1, 0xFFFFFFFF, "control id"));
    item.windowClass = ControlClass();
    item.title = Peek().kind == Token::Number ? ById(static_cast<uint16_t>(Number(0, 0xFFFF, "ordinal")))
                                              : ResId{true, 0, String("control text")};
    Position(item.x, item.y, item.cx, item.cy);
    item.style = kDefaultItemStyle;
    for (;;) {
      if (IsWord("style")) {
        Next();
        item.style = Flags("style");
      } else if (IsWord("exstyle")) {
        Next();
        item.exStyle = Flags("extended style");
      } else if (IsWord("helpid")) {
        Next();
        item.helpId = static_cast<uint32_t>(Number(0, 0xFFFFFFFF, "help id"));
      } else {
        return item;
      }
    }
  }

  // Each block of sixteen ids, in each language, is one RT_STRING resource
  // named block + 1, holding its sixteen strings with their lengths.
  void AddStringBlocks() {
    for (const auto& [language, table] : strings_) {
      std::map<uint16_t, std::vector<std::u16string>> blocks;
      std::map<uint16_t, int> lines;
      for (const auto& [id, entry] : table) {
        auto& block = blocks[id >> 4];
        block.resize(16);
        block[id & 15] = entry.first;
        lines.emplace(id >> 4, entry.second);
      }
      for (const auto& [number, texts] : blocks) {
        Bytes data;
        for (const auto& s : texts) {
          for (char16_t c : std::u16string(1, static_cast<char16_t>(s.size())) + s) {
            data.push_back(static_cast<uint8_t>(c));
            data.push_back(static_cast<uint8_t>(c >> 8));
          }
        }
        lib_.resources.push_back(
            {ById(kRtString), ById(static_cast<uint16_t>(number + 1)), language, data, lines[number]});
      }
    }
  }

  // Icon images take ids after every icon id the source gave itself.
  void AddIcons() {
    uint32_t next = 1;
    for (const auto& r : lib_.resources) {
      if (!r.type.named && r.type.id == kRtIcon && !r.name.named) next = std::max<uint32_t>(next, r.name.id + 1u);
    }
    for (const auto& icon : icons_) {
      if (next + icon.set.images.size() > 0x10000) throw SourceError(icon.line, "too many icon images");
      for (size_t i = 0; i < icon.set.images.size(); ++i) {
        lib_.resources.push_back(
            {ById(kRtIcon), ById(static_cast<uint16_t>(next + i)), icon.language, icon.set.images[i], icon.line});
      }
      lib_.resources.push_back({ById(kRtGroupIcon), icon.name, icon.language,
                                IconGroupWithIds(icon.set.group, static_cast<uint16_t>(next)), icon.line});
      next += static_cast<uint32_t>(icon.set.images.size());
    }
  }

  struct PendingIcon {
    ResId name;
    uint16_t language;
    IconSet set;
    int line;
  };

  std::vector<Token> t_;
  size_t at_ = 0;
  std::filesystem::path folder_;
  uint16_t language_ = 0;
  int nesting_ = 0;
  Library lib_;
  std::map<uint16_t, std::map<uint16_t, std::pair<std::u16string, int>>> strings_;
  std::vector<PendingIcon> icons_;
};

}  // namespace

Library CompileSource(const std::string& text, const std::filesystem::path& folder) {
  return Parser(Tokenize(text), folder).Run();
}

}  // namespace rescomp
