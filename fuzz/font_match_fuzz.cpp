// The record of font matches that earlier processes left under the machine
// root, which any process of the machine may have written: whatever it
// holds, a font request must still get a font. The first byte of the input
// says whether the rest gets a check sum that fits, so that the fields
// behind the check sum are reached as a hostile writer would reach them.
#include "fuzz_support.h"

#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::Machine& machine = fuzz::Machine::Get();
  if (size == 0) return 0;
  std::string record(reinterpret_cast<const char*>(data) + 1, size - 1);
  if ((data[0] & 1) && record.size() >= 4) {
    record.resize(record.size() - 4);
    auto crc = static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(record.data()), static_cast<uInt>(record.size())));
    for (int i = 0; i < 4; ++i) record.push_back(static_cast<char>(crc >> (8 * i)));
  }
  std::filesystem::path folder = machine.drive() / "Windows/ServiceProfiles/LocalService/AppData/Local/FontCache";
  std::filesystem::create_directories(folder);
  fuzz::WriteHostFile(folder / "FontMatches.dat", record);
  winplat::test::ForgetFontMatchRecord();
  FUZZ_CHECK(!winplat::test::MatchedFontFile(u"DejaVu Sans", 700, false).empty());
  return 0;
}
