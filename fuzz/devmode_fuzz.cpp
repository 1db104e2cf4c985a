// DEVMODEs from outside: an application or a saved document hands the print
// core a public DEVMODE with the plug-in's private part behind it, and the
// core asks the plug-in to convert and merge it (DevMode, OEMDM_MERGE) into
// its own for the sample printer. The input is that whole DEVMODE; the
// core's own guarantees (dmSize and dmDriverExtra inside what it holds) are
// made to hold. The merge must succeed with a part of the right size,
// signature and version that the part locator finds again, and a second
// validation of what it made must change nothing.
//
// With BRNT_FUZZ_SEED_OUT=<file> the merged DEVMODE is written there: the
// seeds were made so, from an empty input (the printer's defaults) and from
// those defaults edited.
#include "plugin_support.h"

#include "devmode_defaults.h"
#include "devmode_validate.h"
#include "oem_ui_object.h"

#include <private_devmode.h>

#include <win/printoem.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

namespace {

using fuzz::SampleDriver;

struct FullDevmode {
  DEVMODEW pub;
  PrivateDevmode part;
};

// The plug-in object the print core holds, released at exit.
class Plugin {
 public:
  static OemUiObject* Get() {
    static Plugin plugin;
    return plugin.object_;
  }
  ~Plugin() { object_->Release(); }

 private:
  Plugin() : object_(new OemUiObject) {}
  OemUiObject* object_;
};

// The input as the print core would pass it: a public part of a size it
// knows, and a driver-extra area that lies inside the buffer.
std::vector<BYTE> AsCoreHandsIt(const uint8_t* data, size_t size) {
  std::vector<BYTE> buffer(data, data + size);
  buffer.resize(std::max(buffer.size(), sizeof(DEVMODEW) + sizeof(OEM_DMEXTRAHEADER)));
  DEVMODEW head;
  std::memcpy(&head, buffer.data(), sizeof head);
  if (head.dmSize < offsetof(DEVMODEW, dmFields) + sizeof(DWORD) || head.dmSize > sizeof(DEVMODEW))
    head.dmSize = sizeof(DEVMODEW);
  size_t room = buffer.size() - head.dmSize;
  if (head.dmDriverExtra > room) head.dmDriverExtra = static_cast<WORD>(std::min<size_t>(room, 0xFFFF));
  std::memcpy(buffer.data(), &head, sizeof head);
  return buffer;
}

void SaveSeed(const char* path, const FullDevmode& dm) {
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(&dm), sizeof dm);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SampleDriver& driver = SampleDriver::Get();
  static HANDLE printer = [] {
    HANDLE h = nullptr;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (!OpenPrinterW(const_cast<LPWSTR>(fuzz::kSamplePrinter), &h, &defaults)) std::abort();
    return h;
  }();
  (void)driver;

  std::vector<BYTE> in = AsCoreHandsIt(data, size);
  auto* inPublic = reinterpret_cast<DEVMODEW*>(in.data());
  FullDevmode out{};
  std::memcpy(&out.pub, in.data(), inPublic->dmSize);
  out.pub.dmSize = sizeof(DEVMODEW);
  out.pub.dmDriverExtra = sizeof(PrivateDevmode);

  OEMDMPARAM param{};
  param.cbSize = sizeof param;
  param.hPrinter = printer;
  param.pPublicDMIn = inPublic;
  param.pOEMDMIn = in.data() + inPublic->dmSize;
  param.pPublicDMOut = &out.pub;
  param.pOEMDMOut = &out.part;
  param.cbBufSize = sizeof(PrivateDevmode);
  FUZZ_CHECK(SUCCEEDED(Plugin::Get()->DevMode(OEMDM_MERGE, &param)));
  FUZZ_CHECK(out.part.dwSize == kPrivateDevmodeSize && out.part.dwSignature == kPrivateDevmodeSignature &&
             out.part.dwVersion == kPrivateDevmodeVersion);
  FUZZ_CHECK(FindPrivateDevmode(&out.pub, sizeof out) == &out.part);
  if (const char* seed = std::getenv("BRNT_FUZZ_SEED_OUT")) SaveSeed(seed, out);

  // What validation made is valid.
  FullDevmode again = out;
  OEMDMPARAM check{};
  check.cbSize = sizeof check;
  check.hPrinter = printer;
  check.pPublicDMOut = &again.pub;
  check.pOEMDMOut = &again.part;
  FUZZ_CHECK(ValidatePrivateDevmode(&check));
  FUZZ_CHECK(std::memcmp(&again, &out, sizeof out) == 0);
  return 0;
}
