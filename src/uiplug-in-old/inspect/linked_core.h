// What the plug-in core's own code, linked into this program, runs
// against: a printer, its driver information and the plug-in module
// installed for it, set as the core's own module for as long as the
// command runs.
#pragma once

#include "commands.h"
#include "driver_data.h"
#include "module_paths.h"

#include <host_text.h>

#include <win/errors.h>
#include <win/memory.h>
#include <win/module.h>
#include <win/spooler.h>

#include <cstdio>
#include <string>

namespace plugininspect {

class LinkedCore {
 public:
  LinkedCore() = default;
  LinkedCore(const LinkedCore&) = delete;
  LinkedCore& operator=(const LinkedCore&) = delete;
  ~LinkedCore() {
    if (module_) {
      SetPluginModule(nullptr);
      FreeLibrary(module_);
    }
    if (driver_) GlobalFree(driver_);
    if (printer_) ClosePrinter(printer_);
  }

  // For a command that takes one printer name: opens it as Open does. 0,
  // or the exit status after a message on standard error.
  int OpenFor(const char* command, const Args& args) {
    if (args.size() != 1) {
      std::fprintf(stderr, "plugininspect: %s takes one printer name (see plugininspect --help)\n", command);
      return 2;
    }
    return Open(args[0]) ? 0 : 1;
  }

  // Opens the printer and loads its config module; false after a message
  // on standard error.
  bool Open(const std::string& printerName) {
    // Command-line text is UTF-8, as printcore takes it.
    std::u16string name = printhost::Utf16(printerName);
    if (!OpenPrinterW(name.data(), &printer_, nullptr)) {
      printer_ = nullptr;
      std::fprintf(stderr, "plugininspect: cannot open printer '%s' (error %u)\n", printerName.c_str(),
                   static_cast<unsigned>(GetLastError()));
      return false;
    }
    driver_ = reinterpret_cast<DRIVER_INFO_3W*>(AllocPrinterDriverInfo(printer_, 3));
    module_ = driver_ ? LoadLibraryW(driver_->pConfigFile) : nullptr;
    if (!module_) {
      std::fprintf(stderr, "plugininspect: cannot load the plug-in of '%s' (error %u)\n", printerName.c_str(),
                   static_cast<unsigned>(GetLastError()));
      return false;
    }
    SetPluginModule(module_);
    InitIniFilePath();
    return true;
  }

  HANDLE printer() const { return printer_; }
  const DRIVER_INFO_3W* driver() const { return driver_; }

 private:
  HANDLE printer_ = nullptr;
  DRIVER_INFO_3W* driver_ = nullptr;
  HMODULE module_ = nullptr;
};

}  // namespace plugininspect
