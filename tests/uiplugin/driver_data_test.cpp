// The driver's data files as the installed plug-in finds them: the sample
// driver package is installed on a test machine and the plug-in loaded from
// the driver folder.
#include "driver_data.h"
#include "localized_resources.h"
#include "machine_fixture.h"
#include "module_paths.h"
#include "version_text.h"

#include <win/com.h>
#include <win/errors.h>
#include <win/files.h>
#include <win/module.h>
#include <win/profile.h>
#include <win/shell.h>
#include <win/spooler.h>
#include <winplat/spooler_host.h>
#include <winplat/testctl.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;
using brnt::testing::ReadHostFile;
using brnt::testing::WriteHostFile;

namespace {

// Ends in a backslash, which In() relies on when it simply appends a file name.
constexpr char16_t kDriverFolder[] = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\";
// The three models cover three situations: one with values of its own, one whose sections lack
// some keys, and one that the data files do not list at all.
constexpr char16_t kSample[] = u"Velnora BRNT Sample";
constexpr char16_t kLite[] = u"Velnora BRNT Lite";
constexpr char16_t kUnlisted[] = u"Velnora BRNT Other";

std::u16string In(const std::u16string& name) { return kDriverFolder + name; }

// Installs a driver and a printer for each model, then loads the plug-in from the driver folder.
// The functions under test are called from the test itself and find their files relative to the
// module passed to SetPluginModule.
class DriverDataTest : public brnt::testing::MachineTest {
 protected:
  void SetUp() override {
    for (const char16_t* model : {kSample, kLite, kUnlisted}) {
      winplat::DriverPackage package;
      package.name = model;
      package.driverFile = u"mxdwdrv.dll";
      package.configFile = u"BRNT_UI.dll";
      package.dataFile = u"BRNT.DAT";
      package.dependentFiles = {u"BRNTSLOC.dll", u"BRNT.CAP", u"BRNT.VER"};
      // Two sources, because the data files are kept in the source tree while the libraries come
      // from the build folder.
      std::vector<std::string> sources = {(brnt::testing::SourceDir() / "data/driver").string(),
                                          brnt::testing::BinDir().string()};
      ASSERT_EQ(winplat::InstallDriverPackage(package, sources, nullptr), ERROR_SUCCESS);
      winplat::PrinterSetup setup;
      // Printer() builds the same name, the model followed by " printer", so the two have to
      // change together.
      setup.name = std::u16string(model) + u" printer";
      setup.driver = model;
      ASSERT_EQ(winplat::AddLocalPrinter(setup), ERROR_SUCCESS);
    }
    // Loaded by its full path, so the module's folder is the driver folder that the path tests
    // expect.
    plugin_ = LoadLibraryW(In(u"BRNT_UI.dll").c_str());
    ASSERT_TRUE(plugin_);
    SetPluginModule(plugin_);
  }
  // The module is unset before it is freed, so that no later path lookup uses a handle that has
  // been unloaded.
  void TearDown() override {
    for (HANDLE printer : printers_) ClosePrinter(printer);
    SetPluginModule(nullptr);
    if (plugin_) FreeLibrary(plugin_);
  }
  // The handle stays in printers_ and is closed in TearDown, so callers can pass the result
  // straight into a call.
  HANDLE Printer(const std::u16string& model) {
    std::u16string name = model + u" printer";
    HANDLE printer = nullptr;
    EXPECT_TRUE(OpenPrinterW(name.data(), &printer, nullptr));
    printers_.push_back(printer);
    return printer;
  }
  // Narrows the path one character at a time, which is right only for ASCII folder names. The
  // shell allocates the string, and the caller has to free it with CoTaskMemFree.
  static std::string Roaming() {
    PWSTR folder = nullptr;
    EXPECT_EQ(SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &folder), S_OK);
    std::string narrow;
    for (const WCHAR* p = folder; p && *p; ++p) narrow += static_cast<char>(*p);
    CoTaskMemFree(folder);
    return narrow;
  }
  fs::path HostDriverFolder() { return machine_.drive() / "Windows/System32/spool/drivers/x64/3"; }

  HMODULE plugin_ = nullptr;
  std::vector<HANDLE> printers_;
};

TEST_F(DriverDataTest, ModuleFolderDataFolderAndSharedIni) {
  WCHAR path[kPathLength];
  ASSERT_TRUE(GetModuleDirectory(path, kPathLength));
  EXPECT_EQ(std::u16string(path), kDriverFolder);
  // This function takes its size in bytes, hence sizeof, while GetModuleDirectory and
  // GetDriverDataFolder take a number of characters. Mixing them up would double or halve the
  // room.
  ASSERT_TRUE(GetModuleFilePath(u"BRNT.CAP", path, sizeof(path)));
  EXPECT_EQ(std::u16string(path), In(u"BRNT.CAP"));
  ASSERT_TRUE(GetDriverDataFolder(path, kPathLength));
  EXPECT_EQ(std::u16string(path), u"C:\\ProgramData\\VelNora\\Drv\\BRNT");
  // Sets up the path that SharedIniPath() returns on the next line, so it has to run first.
  InitIniFilePath();
  EXPECT_EQ(std::u16string(SharedIniPath()), u"C:\\ProgramData\\VelNora\\Drv\\BRNT\\BRNT.ini");
}

TEST_F(DriverDataTest, PathsThatDoNotFitFail) {
  WCHAR path[kPathLength] = u"#";
  // With a size of 0 there is no room even for a terminator, so the buffer must stay untouched and
  // keep its '#'.
  EXPECT_FALSE(GetModuleDirectory(path, 0));
  EXPECT_EQ(path[0], u'#');
  size_t folderLength = std::u16string(kDriverFolder).size();
  // One character short: the folder fits but its terminator does not. Here the buffer is emptied,
  // so no cut-off path is left in it.
  EXPECT_FALSE(GetModuleDirectory(path, static_cast<DWORD>(folderLength)));
  EXPECT_EQ(path[0], 0);
  // The folder fits, the file name after it does not.
  EXPECT_FALSE(GetModuleFilePath(u"BRNT.CAP", path, static_cast<DWORD>((folderLength + 8) * 2)));
  // "BRNT.CAP" has 8 characters and the terminator makes 9, each 2 bytes wide. Nine characters
  // behind the folder are thus the smallest size that works, and eight must fail.
  EXPECT_TRUE(GetModuleFilePath(u"BRNT.CAP", path, static_cast<DWORD>((folderLength + 9) * 2)));
  EXPECT_FALSE(GetDriverDataFolder(path, 0));
  EXPECT_FALSE(GetDriverDataFolder(path, 10));
}

// A value is looked for in the model's section first and then in [General]. An empty value in the
// model's section counts as missing, and a key found in neither place gives an empty string and a
// length of 0.
TEST_F(DriverDataTest, DriverDataKeys) {
  struct Row {
    const char* name;
    DWORD key;
    const char16_t* section;
    std::u16string value;
  } rows[] = {
      {"model's own value", kHelpFile, kSample, u"BRNTS01.CHM"},
      {"model without the key: General", kHelpFile, kLite, u"BRNT.CHM"},
      {"empty in the model: General", kNetworkExtensionFile, kSample, u"QDFERNAX.DLL"},
      {"model not in the file: General", kStringResDLL, kUnlisted, u"BRNTSLOC.DLL"},
      {"no section: General", kDialogResDLL, nullptr, u"BRNTRLOC.DLL"},
      {"key nowhere", kSwatchFile, kSample, u""},
      {"unknown id", 3, kSample, u""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    WCHAR pathBuffer[kDriverDataPathLength];
    // The buffer is both input and output. It goes in with the plug-in's own path and comes back
    // with BRNT.DAT in the same folder, so it is filled again for every row.
    ASSERT_TRUE(GetPluginFileName(pathBuffer, kDriverDataPathLength));
    WCHAR value[kPathLength] = u"#";
    DWORD n = GetDriverDataFileString(row.key, row.section, value, kPathLength, pathBuffer);
    EXPECT_EQ(std::u16string(value), row.value);
    EXPECT_EQ(n, row.value.size());
    EXPECT_EQ(std::u16string(pathBuffer), In(u"BRNT.DAT"));
  }
  WCHAR pathBuffer[kDriverDataPathLength] = u"C:\\Drv\\BRNT_UI.dll";
  // A buffer of size 0 may not receive even a terminator; the '#' shows whether one was written.
  WCHAR none[1] = {u'#'};
  EXPECT_EQ(GetDriverDataFileString(kHelpFile, kSample, none, 0, pathBuffer), 0u);
  EXPECT_EQ(none[0], u'#');
}

TEST_F(DriverDataTest, FileNamesFromTheDataFileMustBePlain) {
  std::string dat = ReadHostFile(HostDriverFolder() / "BRNT.DAT");
  // Gives the model without a section one whose values all contain a folder: a relative climb, a
  // full path and a bare "..". None of them may be used as a file or folder name.
  dat += "\n[Velnora BRNT Other]\nHelp File=..\\..\\help.chm\nStringResDLL=C:\\Temp\\evil.dll\nDataFolder=..\n";
  WriteHostFile(HostDriverFolder() / "BRNT.DAT", dat);
  WCHAR name[kPathLength];
  // The help file has no fallback for a refused name, so the call fails. GetDriverDataFileName is
  // given a default by its caller and succeeds with that instead.
  EXPECT_FALSE(GetHelpFilePath(kUnlisted, name, kPathLength));
  ASSERT_TRUE(GetDriverDataFileName(kStringResDLL, kUnlisted, u"BRNTSLOC.DLL", name, kPathLength));
  EXPECT_EQ(std::u16string(name), u"BRNTSLOC.DLL");
  // A plain name from the same edited file still works, so the refusals above come from the names
  // and not from a file that can no longer be read.
  ASSERT_TRUE(GetHelpFilePath(kSample, name, kPathLength));
  EXPECT_EQ(std::u16string(name), In(u"BRNTS01.CHM"));
  // A data folder of ".." would put the network data file beside the
  // roaming folder; the default folder is used instead.
  char narrow[kPathLength];
  ASSERT_TRUE(GetNetExtDatPath(Printer(kUnlisted), kUnlisted, narrow));
  EXPECT_EQ(std::string(narrow), Roaming() + "\\VelNora\\QDTEBSO.DAT");
}

// A missing entry has three outcomes, depending on the getter: a default library with TRUE, an
// empty string with FALSE, or FALSE with the buffer left alone. Callers that reuse a buffer depend
// on which one applies.
TEST_F(DriverDataTest, CapabilityFileAndDefaults) {
  struct Row {
    const char* name;
    const char16_t* model;
    BOOL (*get)(HANDLE, LPCWSTR, LPWSTR);
    BOOL ok;
    std::u16string path;  // "(untouched)" when the getter must leave it
  } rows[] = {
      {"GetIPDll listed", kSample, GetIPDllPath, TRUE, In(u"BRNTNIP.DLL")},
      {"GetIPDll missing from the section", kLite, GetIPDllPath, TRUE, In(u"QDRAVLEN.DLL")},
      {"GetIPDll for an unlisted model", kUnlisted, GetIPDllPath, TRUE, In(u"QDRAVLEN.DLL")},
      {"USBExtDLL missing", kLite, GetUSBExtDllPath, TRUE, In(u"QDWEXLON.DLL")},
      {"USBExtDLL listed", kSample, GetUSBExtDllPath, TRUE, In(u"BRNTUSB.DLL")},
      {"CCMInfoFile listed", kSample, GetCCMInfoFilePath, TRUE, In(u"BRNTCCM.INI")},
      {"CCMInfoFile missing: empty", kLite, GetCCMInfoFilePath, FALSE, u""},
      {"JobInfoWMK missing: empty", kLite, GetJobInfoWMKPath, FALSE, u""},
      {"JobInfoDll listed", kSample, GetJobInfoDllPath, TRUE, In(u"BRNTJINF.DLL")},
      {"JobInfoDll missing: untouched", kLite, GetJobInfoDllPath, FALSE, u"(untouched)"},
      {"AskZemRES missing fails", kUnlisted, GetAskZemRES, FALSE, u"(untouched)"},
      {"TabURL", kSample, GetTabURL, TRUE, u"https://www.velnora.example/support/brnt"},
      {"TabURL missing fails", kLite, GetTabURL, FALSE, u"(untouched)"},
      {"AskZemURL", kSample, GetAskZemURL, TRUE, u"https://www.velnora.example/ask"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Filled in beforehand so that a getter that leaves the buffer alone can be told from one that
    // empties it.
    WCHAR out[kPathLength + 1] = u"(untouched)";
    EXPECT_EQ(row.get(Printer(row.model), row.model, out), row.ok);
    EXPECT_EQ(std::u16string(out), row.path);
  }
  struct IntRow {
    const char16_t* model;
    const char16_t* key;
    INT value;
  } ints[] = {
      {kSample, u"InstalledOptions", 1},   {kSample, u"NewLogo", 1}, {kLite, u"NewLogo", 0}, {kLite, u"Lumakrom", 0},
      {kUnlisted, u"InstalledOptions", 0},
  };
  for (const IntRow& row : ints) {
    // Narrows the key for the trace message by casting each character, which is enough for these
    // ASCII keys.
    SCOPED_TRACE(std::string(row.key, row.key + std::char_traits<char16_t>::length(row.key)));
    EXPECT_EQ(GetCapabilityInt(Printer(row.model), row.model, row.key), row.value);
  }
}

// These paths are narrow strings, unlike the others. The network data file lies in a VelNora
// folder below the roaming folder, the USB one directly in the roaming folder, where it shares its
// base name with the model's USB library: BRNTUSB.DLL goes with BRNTUSB.DAT.
TEST_F(DriverDataTest, ExtensionDataFiles) {
  char narrow[kPathLength];
  ASSERT_TRUE(GetNetExtDatPath(Printer(kSample), kSample, narrow));
  EXPECT_EQ(std::string(narrow), Roaming() + "\\VelNora\\BRNTNET.DAT");
  // The data folder is created for the extension library.
  std::string roaming = Roaming();
  std::u16string dir = std::u16string(roaming.begin(), roaming.end()) + u"\\VelNora";
  // Nothing in the test makes this folder, so finding it shows that the call above sees to it.
  DWORD attributes = GetFileAttributesW(dir.c_str());
  ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
  ASSERT_TRUE(GetNetExtDatPath(Printer(kLite), kLite, narrow));
  EXPECT_EQ(std::string(narrow), Roaming() + "\\VelNora\\QDTEBSO.DAT");
  ASSERT_TRUE(GetUSBExtDatPath(Printer(kLite), kLite, narrow));
  EXPECT_EQ(std::string(narrow), Roaming() + "\\QDWEXLON.DAT");
  ASSERT_TRUE(GetUSBExtDatPath(Printer(kSample), kSample, narrow));
  EXPECT_EQ(std::string(narrow), Roaming() + "\\BRNTUSB.DAT");
}

TEST_F(DriverDataTest, CapabilityNamesMustBePlain) {
  std::string cap = ReadHostFile(HostDriverFolder() / "BRNT.CAP");
  // Each entry carries a folder in a different form: a climb with backslashes, a drive path, and a
  // forward slash, which has to be recognised as a separator too.
  cap +=
      "\n[Capability]\nVelnora BRNT Other=BRNT_OTHER\n[BRNT_OTHER]\nGetIPDll=..\\..\\evil.dll\n"
      "USBExtDLL=C:\\Temp\\evil.dll\nJobInfoDll=sub/evil.dll\nNetExtDAT=..\\x.dat\n";
  WriteHostFile(HostDriverFolder() / "BRNT.CAP", cap);
  WCHAR out[kPathLength] = u"(untouched)";
  ASSERT_TRUE(GetIPDllPath(Printer(kUnlisted), kUnlisted, out));
  EXPECT_EQ(std::u16string(out), In(u"QDRAVLEN.DLL"));
  ASSERT_TRUE(GetUSBExtDllPath(Printer(kUnlisted), kUnlisted, out));
  EXPECT_EQ(std::u16string(out), In(u"QDWEXLON.DLL"));
  // Holds the USB path from the call before. JobInfoDll has no default, so its refusal must return
  // FALSE and leave exactly this text in the buffer.
  std::u16string before = out;
  EXPECT_FALSE(GetJobInfoDllPath(Printer(kUnlisted), kUnlisted, out));
  EXPECT_EQ(std::u16string(out), before);
  char narrow[kPathLength];
  ASSERT_TRUE(GetNetExtDatPath(Printer(kUnlisted), kUnlisted, narrow));
  EXPECT_EQ(std::string(narrow), Roaming() + "\\VelNora\\QDTEBSO.DAT");
}

TEST_F(DriverDataTest, VersionText) {
  WCHAR file[kPathLength];
  ASSERT_TRUE(GetVersionFileName(Printer(kSample), file, kPathLength));
  EXPECT_EQ(std::u16string(file), In(u"BRNT.VER"));
  WCHAR text[kVersionTextLength];
  ASSERT_TRUE(ReadVersionStrings(file, text));
  EXPECT_EQ(std::u16string(text), u"2.1.2 (R24.0117)");

  struct Row {
    const char* name;
    std::string file;
    std::u16string text;
  } rows[] = {
      {"OptionVer is the whole answer", "OptionVer=Option 3\nDriverVer=2.1.2.10\nInternalVer=A-B-C", u"Option 3"},
      {"two-digit last part", "DriverVer=2.1.2.10\nInternalVer=A-B-C", u"2.1.2C"},
      {"one-digit last part", "DriverVer=2.1.2.5", u"2.1.2"},
      {"no DriverVer: empty", "InternalVer=A-B-C", u""},
      {"at most nine characters", "DriverVer=10.20.30.40.50", u"10.20.30."},
      {"one character", "DriverVer=7", u""},
      {"two characters", "DriverVer=.7", u""},
      {"lone quote after the hyphen", "DriverVer=1.0.5\nInternalVer=A-B-\"", u"1.0"},
      {"quoted tail", "DriverVer=1.0.5\nInternalVer=A-B-\" R1\"", u"1.0 R1"},
      {"unclosed quote keeps its text", "DriverVer=1.0.5\nInternalVer=A-B-\"R1", u"1.0R1"},
      {"hyphens inside quotes do not count", "DriverVer=1.0.5\nInternalVer=\"A-B\"-C-D", u"1.0D"},
      {"one hyphen only", "DriverVer=1.0.5\nInternalVer=A-B", u"1.0"},
      {"tail of 246 is appended", "DriverVer=1.0.5\nInternalVer=A-B-" + std::string(245, 'x'),
       u"1.0" + std::u16string(245, u'x')},
      {"tail of 247 is not", "DriverVer=1.0.5\nInternalVer=A-B-" + std::string(246, 'x'), u"1.0"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    WriteHostFile(machine_.drive() / "T.VER", "[Version]\n" + row.file + "\n");
    // Overwrites the previous row's text, so an answer that was not written cannot pass as a
    // match.
    std::fill(std::begin(text), std::end(text), u'#');
    ASSERT_TRUE(ReadVersionStrings(u"C:\\T.VER", text));
    EXPECT_EQ(std::u16string(text), row.text);
  }
  // A missing file is no error: the call succeeds with an empty text. The buffer still holds the
  // last row's answer here, so the call itself must have cleared it.
  EXPECT_TRUE(ReadVersionStrings(u"C:\\missing.VER", text));
  EXPECT_EQ(text[0], 0);
}

TEST_F(DriverDataTest, SampleStringLibraryInTwoLanguages) {
  struct Row {
    // 0x0407 is German for Germany and 0x0C07 German for Austria. Both expect the same caption, so
    // a regional variant has to find the strings of its main language.
    LCID user;
    std::u16string caption;
  } rows[] = {{0x0409, u"Printer Driver"}, {0x0407, u"Druckertreiber"}, {0x0C07, u"Druckertreiber"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.user);
    // Set before the library is loaded and the string is read, so both steps see the row's
    // language.
    winplat::test::SetUserLocale(row.user);
    HMODULE strings = LoadStringResourceDll(kSample);
    ASSERT_TRUE(strings);
    WCHAR text[64];
    EXPECT_GT(LoadLocalizedString(strings, 3801, text, 64), 0);
    EXPECT_EQ(std::u16string(text), row.caption);
    FreeLibrary(strings);
  }
}

// The network-extension library comes from the system folder: the model's
// own name when that library is there, else the default one.
TEST_F(DriverDataTest, NetworkExtensionLibraryFromTheSystemFolder) {
  fs::path system = machine_.drive() / "Windows" / "System32";
  fs::create_directories(system);
  // Copies a test module into the system folder under the name the driver looks for. The data file
  // says .DLL while the file on the host ends in .so, which is why the loaded names below end in
  // .so.
  auto install = [&](const char* moduleName, const char* as) {
    fs::copy_file(brnt::testing::BinDir() / moduleName, system / as, fs::copy_options::overwrite_existing);
  };
  auto loadedFile = [](HMODULE module) {
    WCHAR path[MAX_PATH] = {};
    GetModuleFileNameW(module, path, MAX_PATH);
    std::u16string text(path);
    // Keeps what follows the last backslash, which is enough to tell which of the two libraries
    // was loaded. Without a backslash the whole text is returned.
    return text.substr(text.find_last_of(u'\\') + 1);
  };
  std::u16string data = In(u"BRNT.DAT");

  EXPECT_EQ(LoadNetworkExtensionDll(kSample), nullptr) << "no library installed: nothing loads";

  install("TstAlpha.so", "QDFERNAX.so");
  HMODULE module = LoadNetworkExtensionDll(kSample);  // empty model value: [General]'s QDFERNAX.DLL
  ASSERT_TRUE(module);
  EXPECT_EQ(loadedFile(module), u"QDFERNAX.so");
  FreeLibrary(module);

  // Changes the installed BRNT.DAT itself, so the setting stays for the following steps: first the
  // library it names is missing, then it is installed and must be preferred to the default.
  ASSERT_TRUE(WritePrivateProfileStringW(kLite, u"NetworkExtensionFile", u"OTHERNET.DLL", data.c_str()));
  module = LoadNetworkExtensionDll(kLite);
  ASSERT_TRUE(module) << "a model's library that is missing falls back to the default";
  EXPECT_EQ(loadedFile(module), u"QDFERNAX.so");
  FreeLibrary(module);

  install("TstBeta.so", "OTHERNET.so");
  module = LoadNetworkExtensionDll(kLite);
  ASSERT_TRUE(module);
  EXPECT_EQ(loadedFile(module), u"OTHERNET.so");
  FreeLibrary(module);

  // OTHERNET is installed by now, so a missing file cannot explain the fallback; only the folder
  // in the name can.
  ASSERT_TRUE(WritePrivateProfileStringW(kLite, u"NetworkExtensionFile", u"..\\OTHERNET.DLL", data.c_str()));
  module = LoadNetworkExtensionDll(kLite);
  ASSERT_TRUE(module);
  EXPECT_EQ(loadedFile(module), u"QDFERNAX.so") << "a name with a folder in it is not taken";
  FreeLibrary(module);
}

TEST_F(DriverDataTest, FileExists) {
  EXPECT_TRUE(FileExists(In(u"BRNT.CAP").c_str()));
  EXPECT_FALSE(FileExists(In(u"NONE.CAP").c_str()));
  // A folder that exists does not count as a file.
  EXPECT_FALSE(FileExists(kDriverFolder));
}

}  // namespace
