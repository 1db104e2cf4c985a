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

namespace {

template <size_t N>
bool Ended(const WCHAR (&text)[N]) {
  for (size_t i = 0; i < N; ++i)
    if (text[i] == 0) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string input;
  for (size_t i = 0; i + 1 < size; i += 2) input += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
  // The profile reader ends every string at its first NUL.
  input = input.substr(0, input.find(u'\0'));
  size_t equals = input.find(u'=');
  std::u16string key = equals == std::u16string::npos ? u"" : input.substr(0, equals);
  std::u16string value = equals == std::u16string::npos ? input : input.substr(equals + 1);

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
