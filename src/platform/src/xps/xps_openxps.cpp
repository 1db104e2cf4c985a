/*
 * Rewrites OpenXPS namespace URIs as their XPS counterparts in one left-to-right scan of the
 * bytes, without parsing the XML. Each quote is tried as the start of a value that is exactly one
 * of two URIs, and a look backwards from it confirms that an xmlns attribute holds the value. The
 * caller's buffer is replaced only at the end, and only if something matched.
 */
#include "xps/xps_openxps.h"

#include "xps/xps_package.h"

#include <cstring>
#include <string>
#include <string_view>

namespace winplat::xps {
namespace {

constexpr char kOpenXpsKey[] = "http://schemas.openxps.org/oxps/v1.0/resourcedictionary-key";
constexpr char kXpsKey[] = "http://schemas.microsoft.com/xps/2005/06/resourcedictionary-key";

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsNameChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
         c == '.' || c == ':' || static_cast<unsigned char>(c) >= 0x80;
}

// Whether the quoted value that starts at `open` (the quote) belongs to a
// namespace declaration: xmlns or xmlns:prefix, then blanks, "=", blanks.
bool IsDeclarationValue(std::string_view text, size_t open) {
  size_t at = open;
  while (at > 0 && IsBlank(text[at - 1])) --at;
  if (at == 0 || text[at - 1] != '=') return false;
  --at;
  while (at > 0 && IsBlank(text[at - 1])) --at;
  size_t end = at;
  while (at > 0 && IsNameChar(text[at - 1])) --at;
  std::string_view name = text.substr(at, end - at);
  return name == "xmlns" || name.starts_with("xmlns:");
}

}  // namespace

bool ConvertOpenXpsMarkup(std::vector<uint8_t>* markup) {
  std::string_view text(reinterpret_cast<const char*>(markup->data()), markup->size());
  const struct { std::string_view from, to; } names[] = {{kOpenXpsKey, kXpsKey}, {kOpenXpsNamespace, kXpsNamespace}};
  std::string out;
  size_t copied = 0;
  bool changed = false;
  for (size_t at = 0; at < text.size(); ++at) {
    char quote = text[at];
    if (quote != '"' && quote != '\'') continue;
    for (const auto& n : names) {
      size_t close = at + 1 + n.from.size();
      // The closing quote must follow the URI at once, so a longer URI that merely begins with it
      // is left alone.
      if (close < text.size() && text[close] == quote && text.compare(at + 1, n.from.size(), n.from) == 0 &&
          IsDeclarationValue(text, at)) {
        out.append(text.substr(copied, at + 1 - copied));
        out.append(n.to);
        // The closing quote is left for the next piece to copy; the loop's ++at then steps past
        // it, so it is not tried as an opening one.
        copied = close;
        at = close;
        changed = true;
        break;
      }
    }
  }
  if (!changed) return false;
  out.append(text.substr(copied));
  markup->assign(out.begin(), out.end());
  return true;
}

}  // namespace winplat::xps
