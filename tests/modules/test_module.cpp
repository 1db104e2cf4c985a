// A module for the loader's tests. Its DllMain appends one line per call to
// the file named by BRNT_MODULE_EVENT_LOG ("<module> attach <own file name>",
// "<module> detach"), and refuses to attach when BRNT_MODULE_REFUSE names it.
// When BRNT_MODULE_HOLD is "<module> <fd> <fd>" and names it, its attach
// writes a byte to the first descriptor and waits for one on the second, so
// that a test can act while a load is inside DllMain.
#include <win/module.h>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

HINSTANCE g_instance = nullptr;

std::string Narrow(const WCHAR* text) {
  std::string out;
  for (; *text; ++text) out += *text < 0x80 ? static_cast<char>(*text) : '?';
  return out;
}

void Record(const std::string& line) {
  const char* log = std::getenv("BRNT_MODULE_EVENT_LOG");
  if (!log) return;
  if (FILE* f = std::fopen(log, "a")) {
    std::fprintf(f, "%s\n", line.c_str());
    std::fclose(f);
  }
}

void HoldIfAsked() {
  const char* hold = std::getenv("BRNT_MODULE_HOLD");
  char name[64] = {};
  int entered = -1, release = -1;
  if (!hold || std::sscanf(hold, "%63s %d %d", name, &entered, &release) != 3 || std::strcmp(name, MODULE_NAME) != 0)
    return;
  char byte = 1;
  if (write(entered, &byte, 1) != 1) return;
  while (read(release, &byte, 1) < 0 && errno == EINTR) {
  }
}

// Not exported: GetProcAddress must not find it.
[[maybe_unused]] int HiddenHelper() { return 7; }

}  // namespace

WINPLAT_EXPORT BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    g_instance = instance;
    WCHAR path[MAX_PATH] = {};
    GetModuleFileNameW(instance, path, MAX_PATH);
    Record(std::string(MODULE_NAME) + " attach " + Narrow(path));
    HoldIfAsked();
    const char* refuse = std::getenv("BRNT_MODULE_REFUSE");
    return !(refuse && std::strcmp(refuse, MODULE_NAME) == 0);
  }
  if (reason == DLL_PROCESS_DETACH) Record(std::string(MODULE_NAME) + " detach");
  return TRUE;
}

// The instance handle DllMain was given.
WINPLAT_EXPORT HINSTANCE ModuleInstance() { return g_instance; }
WINPLAT_EXPORT const char* ModuleName() { return MODULE_NAME; }
