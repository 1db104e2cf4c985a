// Overlay definitions of the shared INI file, which every user may edit.
// The input is UTF-16LE text "key=value" (no "=": all value). An entry the
// reader takes must hold a one-bit id, a name without "!" ended inside its
// array, form numbers the edit dialog would accept as they are, a known page
// mode and custom pages only with mode 4; what the writer makes of it must
// read back the same.
#include "fuzz_support.h"

#include "overlays_list.h"

#include <cstring>
#include <string>

using fuzz::Ended;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto [key, value] = fuzz::IniEntryFromBytes(data, size);

  OverlayRecord record;
  std::memset(&record, 0xA5, sizeof record);
  GlobalMemListLinks links = record.links;
  bool taken = ParseOverlayEntry(key.c_str(), value.c_str(), record);
  FUZZ_CHECK(std::memcmp(&record.links, &links, sizeof links) == 0);
  FUZZ_CHECK(Ended(record.name) && Ended(record.formNumbers) && Ended(record.customPages));
  if (!taken) return 0;
  FUZZ_CHECK(record.id && !(record.id & (record.id - 1)));
  FUZZ_CHECK(record.name[0] && std::u16string(record.name).find(u'!') == std::u16string::npos);
  WCHAR forms[32] = {};
  FUZZ_CHECK(NormalizeFormNumbers(record.formNumbers, forms) == 0);
  FUZZ_CHECK(std::u16string(forms) == record.formNumbers);
  FUZZ_CHECK(record.pageMode <= kOverlayCustomPages);
  FUZZ_CHECK((record.pageMode == kOverlayCustomPages) == (record.customPages[0] != 0));

  std::u16string written = FormatOverlayValue(record);
  FUZZ_CHECK(written.size() <= static_cast<size_t>(kOverlayValueLength));
  OverlayRecord again{};
  FUZZ_CHECK(ParseOverlayEntry(key.c_str(), written.c_str(), again));
  FUZZ_CHECK(FormatOverlayValue(again) == written);
  return 0;
}
