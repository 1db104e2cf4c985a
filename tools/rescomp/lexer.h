// Tokens of a resource source: numbers, quoted strings, words and the
// punctuation { } |. A # starts a comment that runs to the end of the line.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace rescomp {

// A fault in the source, reported as "file:line: message".
struct SourceError : std::runtime_error {
  SourceError(int line, const std::string& message) : std::runtime_error(message), line(line) {}
  int line;
  std::string file;  // an included file the fault is in; empty for the source itself
};

struct Token {
  enum Kind { Number, String, Word, Punct, End } kind;
  std::u16string text;  // String: the decoded text; Word, Punct: the spelling
  int64_t value = 0;    // Number
  int line = 0;
};

std::vector<Token> Tokenize(const std::string& source);

// UTF-8 to UTF-16; throws SourceError on ill-formed input.
std::u16string DecodeUtf8(const std::string& text, int line);
std::string EncodeUtf8(const std::u16string& text);

}  // namespace rescomp
