// A machine with the sample driver's data files in the plug-in's folder, a
// stand-in module as the plug-in (its file name is what the data file names
// come from) and the sample string library beside it.
#pragma once

#include "core_fixture.h"
#include "machine_fixture.h"
#include "model_cache.h"
#include "model_lookup.h"

#include <win/files.h>
#include <win/module.h>
#include <win/types.h>
#include <winplat/testctl.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace model_test {

namespace fs = std::filesystem;

inline const char16_t kSample[] = u"Velnora BRNT Sample";
inline const char16_t kLite[] = u"Velnora BRNT Lite";
inline const char16_t kPluginPath[] = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\BRNT_UI.dll";

inline std::u16string W(const std::string& s) { return std::u16string(s.begin(), s.end()); }
inline std::string N(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out += static_cast<char>(c);
  return out;
}

class ModelDataTest : public brnt::testing::MachineTest {
 protected:
  ModelDataTest() {
    driverDir_ = machine_.drive() / "Windows/System32/spool/drivers/x64/3";
    dataDir_ = machine_.drive() / "ProgramData/VelNora/Drv/BRNT";
    fs::create_directories(driverDir_);
    fs::create_directories(dataDir_);
    for (const auto& entry : fs::directory_iterator(brnt::testing::SourceDir() / "data/driver")) {
      fs::copy_file(entry.path(), driverDir_ / entry.path().filename());
    }
    fs::copy_file(brnt::testing::BinDir() / "TstAlpha.so", driverDir_ / "BRNT_UI.so");
    fs::copy_file(brnt::testing::BinDir() / "BRNTSLOC.so", driverDir_ / "BRNTSLOC.so");
    // What the module's attach does before anything loads model data.
    core_.emplace(kPluginPath);
    plugin_ = core_->module();
    // The shared INI file exists before a load merges into it, UTF-16 as the
    // printer's initialisation creates it.
    brnt::testing::WriteHostFile(dataDir_ / "BRNT.ini", std::string("\xFF\xFE", 2));
  }
  ~ModelDataTest() override { core_.reset(); }

  // Replaces or adds a file in the plug-in's folder.
  void WriteDriverFile(const std::string& name, const std::string& text) {
    brnt::testing::WriteHostFile(driverDir_ / name, text);
  }
  // Adds a model section to the driver data file.
  void AddModel(const std::string& model, const std::string& defaultFile, const std::string& customFile) {
    std::ofstream out(driverDir_ / "BRNT.DAT", std::ios::app);
    out << "\n[" << model << "]\n";
    if (!defaultFile.empty()) out << "DefaultFile=" << defaultFile << "\n";
    if (!customFile.empty()) out << "CustomFile=" << customFile << "\n";
  }
  fs::path CacheFile(const std::string& name) const { return dataDir_ / name; }
  std::string SharedIni() const { return brnt::testing::ReadHostFile(dataDir_ / "BRNT.ini"); }

  std::optional<brnt::testing::LinkedCore> core_;
  HMODULE plugin_ = nullptr;
  fs::path driverDir_;
  fs::path dataDir_;
};

// The UTF-16LE shared INI file as narrow text (its text is ASCII).
inline std::string Narrow16(const std::string& bytes) {
  std::string out;
  for (size_t i = 2; i + 1 < bytes.size(); i += 2) out += bytes[i];
  return out;
}

}  // namespace model_test
