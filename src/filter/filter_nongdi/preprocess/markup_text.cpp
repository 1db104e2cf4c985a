#include "markup_text.h"

#include <charconv>
#include <cmath>

namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }
bool IsSeparator(char16_t c) { return c == u'/' || c == u'\\'; }

}  // namespace

std::u16string TrimLeadingWhitespace(const std::u16string& text) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  return text.substr(i);
}

HRESULT ResolveRelativeUri(const std::u16string& baseFolder, const std::u16string& value, std::u16string* out) {
  std::u16string uri = TrimLeadingWhitespace(value);
  if (!uri.empty() && IsSeparator(uri[0])) return S_FALSE;
  std::u16string result = baseFolder;
  size_t cut = result.find_last_of(u"/\\");
  result.erase(cut == std::u16string::npos ? 0 : cut);
  size_t last = uri.find_last_of(u"/\\");
  std::u16string folder = last == std::u16string::npos ? std::u16string() : uri.substr(0, last + 1);
  std::u16string file = last == std::u16string::npos ? uri : uri.substr(last + 1);
  for (size_t at = 0; at < folder.size();) {
    size_t end = folder.find_first_of(u"/\\", at);
    std::u16string segment = folder.substr(at, end - at);
    at = end + 1;
    if (segment == u"..") {
      size_t up = result.find_last_of(u"/\\");
      if (up == std::u16string::npos) return E_FAIL;
      result.erase(up);
    } else if (segment == u".") {
      continue;
    } else if (!segment.empty() && segment[0] == u'.') {
      break;
    } else if (!segment.empty()) {
      result += u'/';
      result += segment;
    }
  }
  *out = result + u"/" + file;
  return S_OK;
}

void AppendEscapedAttributeValue(std::u16string_view text, std::u16string* out) {
  // Most values need no escape: runs without one go in whole.
  size_t run = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // Every character escaped sorts at or below '>'.
    if (text[i] > u'>') continue;
    const char16_t* escape;
    switch (text[i]) {
      case u'&':
        escape = u"&amp;";
        break;
      case u'<':
        escape = u"&lt;";
        break;
      case u'>':
        escape = u"&gt;";
        break;
      case u'"':
        escape = u"&quot;";
        break;
      case u'\'':
        escape = u"&apos;";
        break;
      case u'\t':
        escape = u"&#x9;";
        break;
      case u'\n':
        escape = u"&#xA;";
        break;
      case u'\r':
        escape = u"&#xD;";
        break;
      default:
        continue;
    }
    out->append(text.substr(run, i - run));
    out->append(escape);
    run = i + 1;
  }
  out->append(text.substr(run));
}

void EscapeAttributeValue(std::u16string* text) {
  std::u16string out;
  out.reserve(text->size());
  AppendEscapedAttributeValue(*text, &out);
  *text = std::move(out);
}

std::vector<std::u16string> SplitOnWhitespace(std::u16string_view text) {
  std::vector<std::u16string> items(1);
  for (char16_t c : text) {
    if (IsBlank(c))
      items.emplace_back();
    else
      items.back() += c;
  }
  return items;
}

bool ParseMarkupNumber(std::u16string_view text, double* value) {
  std::string narrow;
  for (char16_t c : text) {
    if (c > 0x7F) return false;
    if (!IsBlank(c)) narrow += static_cast<char>(c);
  }
  if (narrow.empty()) return false;
  const char* begin = narrow.data();
  if (*begin == '+') ++begin;
  // Infinity and NaN are no lengths: written back out they give "inf",
  // which no reader of the mark-up takes.
  auto [end, ec] = std::from_chars(begin, narrow.data() + narrow.size(), *value);
  return ec == std::errc() && end == narrow.data() + narrow.size() && std::isfinite(*value);
}
