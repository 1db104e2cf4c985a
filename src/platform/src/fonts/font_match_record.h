// Fontconfig's answers to font requests, kept on disk for later processes.
// Starting fontconfig (parsing every configuration file, loading its
// caches) costs a process more than the rest of a small print job; a
// Windows machine keeps its font collection warm across processes, and this
// record is the stand-in. It holds, with each answer, what fontconfig's
// answer depends on: the environment that steers it and the state of every
// configuration file, font folder and cache folder it knows. Any change
// there and the record is worth nothing.
#pragma once

#include "fonts/dwrite_fonts.h"

#include <fontconfig/fontconfig.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace winplat::detail {

// One file or folder as stat saw it.
struct PathMark {
  std::string path;
  bool present = false;
  int64_t mtimeNs = 0;
  int64_t size = 0;
  bool operator==(const PathMark&) const = default;
};

struct EnvMark {
  std::string name;
  std::optional<std::string> value;  // none: not set
  bool operator==(const EnvMark&) const = default;
};

struct FontMatchFingerprint {
  std::vector<EnvMark> env;
  std::vector<PathMark> paths;
  bool operator==(const FontMatchFingerprint&) const = default;
};

struct RecordedMatch {
  std::string key;                 // FontMatchKey of the request
  std::vector<FontFileRef> files;  // fontconfig's best first, up to the one taken
};

struct FontMatchRecord {
  FontMatchFingerprint fingerprint;
  std::vector<RecordedMatch> matches;  // oldest first

  // The files kept for a request; null when it was not asked before.
  const std::vector<FontFileRef>* Find(const std::string& key) const;
  // Keeps `files` as the answer to `key`, in place of an earlier one; the
  // oldest answers go when the record is full.
  void Put(const std::string& key, std::vector<FontFileRef> files);
};

// The most files kept for one request: a caller reaching further down
// fontconfig's list than this asks fontconfig.
inline constexpr size_t kMaxKeptFiles = 8;

// Everything a request tells fontconfig, as one string.
std::string FontMatchKey(const FontQuery& query);

// The fingerprint of the configuration a started fontconfig loaded.
FontMatchFingerprint FingerprintOf(FcConfig* config);
// Whether the machine still looks as `fingerprint` saw it: the same
// environment and each path as it was.
bool FingerprintHolds(const FontMatchFingerprint& fingerprint);

// The record as bytes, and back. Parsing takes nothing on trust: a damaged,
// truncated or oversized record gives none.
std::string SerializeFontMatchRecord(const FontMatchRecord& record);
std::optional<FontMatchRecord> ParseFontMatchRecord(std::string_view bytes);

// The machine's record, read from under the machine root; none when there
// is none or it is damaged. The fingerprint is not checked here.
std::optional<FontMatchRecord> ReadFontMatchRecord();
// Puts the record in place whole. A machine root that cannot be written
// keeps no record; that is no error.
void WriteFontMatchRecord(const FontMatchRecord& record);

}  // namespace winplat::detail
