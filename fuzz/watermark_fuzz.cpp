// Watermark values of the shared INI file, which every user may edit. The
// input is UTF-16LE text "key=value" (no "=": all value). The reader must
// give a record whose numbers lie in their ranges, whose texts are ended
// inside their arrays, and whose list links are untouched; what the writer
// makes of that record, when it was not cut, must read back the same.
#include "fuzz_support.h"

#include "watermark_record.h"

#include <cstring>
#include <string>

namespace {

using fuzz::Ended;

void CheckBounds(const WatermarkRecord& r) {
  FUZZ_CHECK(r.fontSize >= 1 && r.fontSize <= 600);
  FUZZ_CHECK(r.angle >= -180 && r.angle <= 180);
  FUZZ_CHECK(r.color <= 0xFFFFFF);
  FUZZ_CHECK(r.xOffset >= -1000 && r.xOffset <= 1000);
  FUZZ_CHECK(r.yOffset >= -1000 && r.yOffset <= 1000);
  FUZZ_CHECK(Ended(r.id) && Ended(r.faceName) && Ended(r.text));
  FUZZ_CHECK(std::u16string(r.faceName).find(u',') == std::u16string::npos);
  FUZZ_CHECK(std::u16string(r.text).find(u',') == std::u16string::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto [key, value] = fuzz::IniEntryFromBytes(data, size);

  WatermarkRecord record;
  std::memset(&record, 0xA5, sizeof record);
  GlobalMemListLinks links = record.links;
  ParseWatermarkValue(key.c_str(), value.c_str(), record);
  FUZZ_CHECK(std::memcmp(&record.links, &links, sizeof links) == 0);
  CheckBounds(record);
  FUZZ_CHECK(std::u16string(record.id) == key.substr(0, 63));

  // A null key or value reads as empty.
  WatermarkRecord none{};
  ParseWatermarkValue(nullptr, nullptr, none);
  CheckBounds(none);

  std::u16string written = FormatWatermarkValue(record);
  FUZZ_CHECK(written.size() <= static_cast<size_t>(kWatermarkValueChars));
  if (written.size() < static_cast<size_t>(kWatermarkValueChars)) {
    WatermarkRecord again{};
    ParseWatermarkValue(record.id, written.c_str(), again);
    FUZZ_CHECK(SameWatermarkSettings(record, again));
    FUZZ_CHECK(std::u16string(again.id) == record.id);
    FUZZ_CHECK(FormatWatermarkValue(again) == written);
  }
  return 0;
}
