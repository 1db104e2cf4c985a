// Reading back the Base64 text of the job information, independently of
// the plug-in's own encoder: the bytes it stands for, up to the padding or
// the first character outside the standard alphabet.
#pragma once

#include <string>
#include <type_traits>

namespace brnt::testing {

template <class Text>
std::string DecodedBase64(const Text& text) {
  static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  unsigned bits = 0;
  int count = 0;
  for (auto c : text) {
    const auto code = static_cast<unsigned>(static_cast<std::make_unsigned_t<decltype(c)>>(c));
    size_t v = code < 128 ? alphabet.find(static_cast<char>(code)) : std::string::npos;
    if (v == std::string::npos) break;
    bits = bits << 6 | static_cast<unsigned>(v);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out += static_cast<char>(bits >> count & 0xFF);
    }
  }
  return out;
}

}  // namespace brnt::testing
