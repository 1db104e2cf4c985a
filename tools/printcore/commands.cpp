#include "commands.h"

#include "manifest.h"

#include <host_text.h>

#include <win/errors.h>
#include <win/spooler.h>
#include <winplat/spooler_host.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

namespace fs = std::filesystem;

namespace printcore {
namespace {

using printhost::Utf16;
using printhost::Utf8;

std::string Narrow(const std::u16string& text) { return Utf8(text.c_str()); }
std::string Narrow(const WCHAR* text) { return Utf8(text); }
// Command-line text is taken as UTF-8; what is not becomes U+FFFD.
std::u16string Widen(const std::string& text) { return Utf16(text); }

int Fail(const std::string& message) {
  std::fprintf(stderr, "printcore: %s\n", message.c_str());
  return 1;
}

int Usage(const std::string& message) {
  std::fprintf(stderr, "printcore: %s (see printcore --help)\n", message.c_str());
  return 2;
}

std::string ErrorText(DWORD error) {
  switch (error) {
    case ERROR_INVALID_PRINTER_NAME:
      return "no such printer, or a name a printer cannot have";
    case ERROR_PRINTER_ALREADY_EXISTS:
      return "a printer of that name exists already";
    case ERROR_UNKNOWN_PRINTER_DRIVER:
      return "the driver is not installed";
    case ERROR_INVALID_NAME:
      return "a file name with a folder in it";
    case ERROR_INVALID_ENVIRONMENT:
      return "unknown environment";
    case ERROR_ACCESS_DENIED:
      return "access denied";
    default:
      return "error " + std::to_string(error);
  }
}

// An open printer that closes itself.
struct Printer {
  HANDLE handle = nullptr;
  ~Printer() {
    if (handle) ClosePrinter(handle);
  }
};

bool Open(const std::string& name, Printer* printer) {
  std::u16string wide = Widen(name);
  if (OpenPrinterW(name.empty() ? nullptr : wide.data(), &printer->handle, nullptr)) return true;
  printer->handle = nullptr;
  Fail("cannot open printer '" + name + "': " + ErrorText(GetLastError()));
  return false;
}

// Runs a size query and then the call itself into a buffer of that size.
template <class Call>
bool QueryBuffer(std::vector<BYTE>* buffer, Call call) {
  DWORD needed = 0;
  if (call(nullptr, 0, &needed)) return true;
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return false;
  buffer->assign(needed, 0);
  return call(buffer->data(), needed, &needed);
}

bool ParseOption(const Args& args, size_t* i, const char* name, std::string* value) {
  if (args[*i] != name) return false;
  if (*i + 1 >= args.size()) return false;
  *value = args[++*i];
  return true;
}

std::string Hex(DWORD value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

std::string DataText(const winplat::PrinterDataEntry& e) {
  if (e.type == REG_DWORD && e.data.size() == 4) {
    DWORD v = 0;
    std::memcpy(&v, e.data.data(), 4);
    return "REG_DWORD\t" + Hex(v);
  }
  if (e.type == REG_SZ) {
    std::u16string text(e.data.size() / 2, u'\0');
    std::memcpy(text.data(), e.data.data(), text.size() * 2);
    while (!text.empty() && text.back() == u'\0') text.pop_back();
    return "REG_SZ\t\"" + Narrow(text) + "\"";
  }
  std::string out = (e.type == REG_BINARY ? "REG_BINARY\t" : "type " + std::to_string(e.type) + "\t");
  char byte[4];
  for (size_t i = 0; i < e.data.size() && i < 16; ++i) {
    std::snprintf(byte, sizeof byte, "%02X", e.data[i]);
    out += (i ? " " : "") + std::string(byte);
  }
  if (e.data.size() > 16) out += " ...";
  return out + " (" + std::to_string(e.data.size()) + " bytes)";
}

}  // namespace

std::string SamplePackageDir() { return std::string(BRNT_SOURCE_DIR) + "/data/driver"; }

std::string ModulesDir() {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string(".") : self.parent_path().string();
}

int InstallDriver(const Args& args) {
  if (args.size() > 1) return Usage("install-driver takes at most one folder");
  std::string dir = args.empty() ? SamplePackageDir() : args[0];
  winplat::DriverPackage package;
  std::string error;
  if (!ReadManifest(dir + "/driver.ini", &package, &error)) return Fail(error);
  winplat::DriverInstallReport report;
  DWORD e = winplat::InstallDriverPackage(package, {dir, ModulesDir()}, &report);
  if (e != ERROR_SUCCESS) return Fail("cannot install '" + Narrow(package.name) + "': " + ErrorText(e));
  for (const auto& missing : report.missing)
    std::fprintf(stderr, "printcore: note: %s is neither in the package nor built yet; recorded, not copied\n",
                 Narrow(missing).c_str());
  return 0;
}

int AddPrinter(const Args& args) {
  winplat::PrinterSetup setup;
  std::string name, driver, port, comment, location;
  for (size_t i = 0; i < args.size(); ++i) {
    if (ParseOption(args, &i, "--driver", &driver) || ParseOption(args, &i, "--port", &port) ||
        ParseOption(args, &i, "--comment", &comment) || ParseOption(args, &i, "--location", &location))
      continue;
    if (args[i] == "--network") {
      setup.attributes = (setup.attributes & ~DWORD{PRINTER_ATTRIBUTE_LOCAL}) | PRINTER_ATTRIBUTE_NETWORK;
    } else if (args[i].rfind("--", 0) == 0) {
      return Usage("unknown or incomplete option " + args[i]);
    } else if (name.empty()) {
      name = args[i];
    } else {
      return Usage("add-printer takes one printer name");
    }
  }
  if (name.empty()) return Usage("add-printer needs a printer name");
  if (driver.empty()) {
    winplat::DriverPackage sample;
    std::string error;
    if (!ReadManifest(SamplePackageDir() + "/driver.ini", &sample, &error)) return Fail(error);
    setup.driver = sample.name;
  } else {
    setup.driver = Widen(driver);
  }
  setup.name = Widen(name);
  if (!port.empty()) setup.port = Widen(port);
  setup.comment = Widen(comment);
  setup.location = Widen(location);
  DWORD e = winplat::AddLocalPrinter(setup);
  if (e != ERROR_SUCCESS) return Fail("cannot add printer '" + name + "': " + ErrorText(e));
  return 0;
}

int ListPrinters(const Args& args) {
  if (!args.empty()) return Usage("printers takes no arguments");
  for (const auto& name : winplat::PrinterNames()) {
    Printer printer;
    if (!Open(Narrow(name), &printer)) return 1;
    std::vector<BYTE> buffer;
    if (!QueryBuffer(&buffer,
                     [&](BYTE* b, DWORD n, DWORD* need) { return GetPrinterW(printer.handle, 2, b, n, need); }))
      return Fail("cannot read printer '" + Narrow(name) + "': " + ErrorText(GetLastError()));
    auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buffer.data());
    std::printf("%s\t%s\t%s\t%s\n", Narrow(info->pPrinterName).c_str(), Narrow(info->pDriverName).c_str(),
                Narrow(info->pPortName).c_str(), info->Attributes & PRINTER_ATTRIBUTE_NETWORK ? "network" : "local");
  }
  return 0;
}

int ShowPrinter(const Args& args) {
  if (args.size() != 1) return Usage("printer takes one printer name");
  Printer printer;
  if (!Open(args[0], &printer)) return 1;
  std::vector<BYTE> buffer;
  if (!QueryBuffer(&buffer, [&](BYTE* b, DWORD n, DWORD* need) { return GetPrinterW(printer.handle, 2, b, n, need); }))
    return Fail("cannot read printer '" + args[0] + "': " + ErrorText(GetLastError()));
  auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buffer.data());
  std::printf("name: %s\n", Narrow(info->pPrinterName).c_str());
  std::printf("driver: %s\n", Narrow(info->pDriverName).c_str());
  std::printf("port: %s\n", Narrow(info->pPortName).c_str());
  std::printf("comment: %s\n", Narrow(info->pComment).c_str());
  std::printf("location: %s\n", Narrow(info->pLocation).c_str());
  std::printf("print processor: %s\n", Narrow(info->pPrintProcessor).c_str());
  std::printf("data type: %s\n", Narrow(info->pDatatype).c_str());
  std::printf("attributes: %s%s\n", Hex(info->Attributes).c_str(),
              info->Attributes & PRINTER_ATTRIBUTE_NETWORK ? " (network)" : " (local)");
  std::printf("status: %s\n", Hex(info->Status).c_str());
  std::printf("jobs: %u\n", info->cJobs);
  if (info->pDevMode) {
    std::printf("default DEVMODE: %u + %u bytes\n", info->pDevMode->dmSize, info->pDevMode->dmDriverExtra);
  } else {
    std::printf("default DEVMODE: none\n");
  }
  return 0;
}

int ShowDriver(const Args& args) {
  if (args.size() != 1) return Usage("driver takes one printer name");
  Printer printer;
  if (!Open(args[0], &printer)) return 1;
  std::vector<BYTE> buffer;
  if (!QueryBuffer(&buffer, [&](BYTE* b, DWORD n, DWORD* need) {
        return GetPrinterDriverW(printer.handle, nullptr, 3, b, n, need);
      }))
    return Fail("cannot read the driver of '" + args[0] + "': " + ErrorText(GetLastError()));
  auto* info = reinterpret_cast<DRIVER_INFO_3W*>(buffer.data());
  std::printf("name: %s\n", Narrow(info->pName).c_str());
  std::printf("environment: %s\n", Narrow(info->pEnvironment).c_str());
  std::printf("version: %u\n", info->cVersion);
  std::printf("driver file: %s\n", Narrow(info->pDriverPath).c_str());
  std::printf("config file: %s\n", Narrow(info->pConfigFile).c_str());
  std::printf("data file: %s\n", Narrow(info->pDataFile).c_str());
  std::printf("help file: %s\n", Narrow(info->pHelpFile).c_str());
  for (const WCHAR* f = info->pDependentFiles; f && *f; f += std::char_traits<char16_t>::length(f) + 1)
    std::printf("dependent file: %s\n", Narrow(f).c_str());
  std::printf("default data type: %s\n", Narrow(info->pDefaultDataType).c_str());
  return 0;
}

int ShowPrinterData(const Args& args) {
  if (args.size() != 1) return Usage("printer-data takes one printer name");
  std::vector<winplat::PrinterDataEntry> entries;
  if (!winplat::ListPrinterData(Widen(args[0]), &entries))
    return Fail("cannot open printer '" + args[0] + "': " + ErrorText(ERROR_INVALID_PRINTER_NAME));
  for (const auto& e : entries)
    std::printf("%s\\%s\t%s\n", Narrow(e.key).c_str(), Narrow(e.value).c_str(), DataText(e).c_str());
  return 0;
}

int ListForms(const Args& args) {
  if (args.size() > 1) return Usage("forms takes at most one printer name");
  Printer printer;
  if (!Open(args.empty() ? std::string() : args[0], &printer)) return 1;
  std::vector<BYTE> buffer;
  DWORD count = 0;
  if (!QueryBuffer(&buffer,
                   [&](BYTE* b, DWORD n, DWORD* need) { return EnumFormsW(printer.handle, 1, b, n, need, &count); }))
    return Fail("cannot list forms: " + ErrorText(GetLastError()));
  auto* forms = reinterpret_cast<FORM_INFO_1W*>(buffer.data());
  for (DWORD i = 0; i < count; ++i) {
    std::printf("%u\t%s\t%d x %d\t%s\n", i + 1, Narrow(forms[i].pName).c_str(), forms[i].Size.cx, forms[i].Size.cy,
                forms[i].Flags & FORM_BUILTIN ? "builtin" : "user");
  }
  return 0;
}

}  // namespace printcore
