// What the harnesses share: one machine of their own for the whole run, host
// file helpers, and a check that stops the run when a property
// of the code under test does not hold (the fuzzer then keeps the input).
#pragma once

#include <win/com.h>
#include <win/comptr.h>
#include <winplat/testctl.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace fuzz {

namespace fs = std::filesystem;

// A temporary machine root, made on first use and removed at exit.
class Machine {
 public:
  static const Machine& Get() {
    static Machine machine;
    return machine;
  }
  const fs::path& root() const { return root_; }
  fs::path drive() const { return root_ / "drive_c"; }
  ~Machine() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

 private:
  Machine() {
    std::string pattern = (fs::temp_directory_path() / "brnt-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    root_ = pattern;
    winplat::test::SetMachineRoot(root_.string());
    fs::create_directories(drive());
  }
  fs::path root_;
};

// Whether a fixed text field ends inside its array.
template <class Char, size_t N>
bool Ended(const Char (&text)[N]) {
  for (size_t i = 0; i < N; ++i)
    if (text[i] == 0) return true;
  return false;
}

// One line of a shared INI section from UTF-16LE input: "key=value", or
// all value without an "=". Cut at the first NUL, as the profile reader
// ends every string there.
struct IniEntry {
  std::u16string key;
  std::u16string value;
};

inline IniEntry IniEntryFromBytes(const uint8_t* data, size_t size) {
  std::u16string input;
  for (size_t i = 0; i + 1 < size; i += 2) input += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
  input = input.substr(0, input.find(u'\0'));
  size_t equals = input.find(u'=');
  if (equals == std::u16string::npos) return {u"", input};
  return {input.substr(0, equals), input.substr(equals + 1)};
}

inline void WriteHostFile(const fs::path& path, std::string_view bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadHostFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

[[noreturn]] inline void Broken(const char* what, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: property broken: %s\n", file, line, what);
  std::abort();
}

// Not an assert: it stays in release builds, where the fuzzer runs.
#define FUZZ_CHECK(cond) ((cond) ? (void)0 : ::fuzz::Broken(#cond, __FILE__, __LINE__))

}  // namespace fuzz
