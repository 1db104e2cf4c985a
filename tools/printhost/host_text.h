// Text between the platform's UTF-16 and a host's UTF-8 arguments and
// output, through the platform's own conversions (ill-formed text becomes
// U+FFFD), and HRESULTs as hosts print them.
#pragma once

#include <win/codepage.h>
#include <win/types.h>

#include <cstdio>
#include <string>

namespace printhost {

// "(none)" for a null text.
inline std::string Utf8(const WCHAR* text) {
  if (!text) return "(none)";
  int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return "?";
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
  out.pop_back();
  return out;
}

inline std::u16string Utf16(const std::string& text) {
  int n = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
  if (n <= 0) return u"";
  std::u16string out(static_cast<size_t>(n), u'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, out.data(), n);
  out.pop_back();
  return out;
}

inline std::string HResultText(HRESULT hr) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
  return text;
}

}  // namespace printhost
