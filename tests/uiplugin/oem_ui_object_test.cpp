// The plug-in object's own answers, with their buffer-size errors and last
// errors, through an object made by the loaded module.
#include "plugin_fixture.h"

#include <win/errors.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using brnt::testing::PluginTest;

namespace {

// A sentinel that differs from every value the calls in these tests are expected to write, such as
// 1, 4 or 1460. Where it is still found after a call, the call left that place alone.
constexpr DWORD kUntouched = 0xDEADBEEF;

// Gives each test one plug-in object holding a single reference, and keeps the module loaded
// around the object's whole life.
class PluginObjectTest : public PluginTest {
 protected:
  void SetUp() override {
    PluginTest::SetUp();
    // A failed ASSERT in the base only leaves the base's own SetUp. Without this check NewPlugin
    // would go on and call through a null getClassObject_.
    if (HasFatalFailure()) return;
    plugin_ = NewPlugin();
    ASSERT_NE(plugin_, nullptr);
  }
  void TearDown() override {
    // The object must go before PluginTest::TearDown frees the library that holds its code. A
    // count of 0 shows that no call in the test left an extra reference behind; plugin_ is null
    // when SetUp stopped early.
    if (plugin_) {
      EXPECT_EQ(plugin_->Release(), 0u);
    }
    PluginTest::TearDown();
  }
  IPrintOemUI2* plugin_ = nullptr;
};

TEST_F(PluginObjectTest, GetInfoAnswers) {
  struct Row {
    const char* name;
    DWORD mode;
    DWORD expected;
  } rows[] = {
      {"signature ZMUI, Z in the most significant byte", OEMGI_GETSIGNATURE, 0x5A4D5549},
      {"version", OEMGI_GETVERSION, 1},
      {"the core helper is requested", OEMGI_GETREQUESTEDHELPERINTERFACES, OEMPUBLISH_IPRINTCOREHELPER},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The 8 bytes offered are twice what an answer takes, so needed must come back as 4 and not as
    // the size passed in, and a write that is too long shows in the second element.
    DWORD buffer[2] = {kUntouched, kUntouched};
    DWORD needed = 0;
    EXPECT_EQ(plugin_->GetInfo(row.mode, buffer, sizeof buffer, &needed), S_OK);
    EXPECT_EQ(needed, 4u);
    EXPECT_EQ(buffer[0], row.expected);
    EXPECT_EQ(buffer[1], kUntouched) << "only four bytes are written";
  }
}

TEST_F(PluginObjectTest, GetInfoFailures) {
  DWORD buffer = kUntouched;
  DWORD needed = kUntouched;
  // The pointers lead to the two locals above, or are null where that is the case under test.
  // expectedNeeded is what the local holds afterwards: 4 if the size was reported, the sentinel if
  // not.
  struct Row {
    const char* name;
    DWORD mode;
    void* buffer;
    DWORD size;
    DWORD* needed;
    DWORD error;
    DWORD expectedNeeded;
  } rows[] = {
      {"interface version is not answered", OEMGI_GETINTERFACEVERSION, &buffer, 4, &needed, ERROR_INVALID_PARAMETER,
       kUntouched},
      {"publisher information is not answered", OEMGI_GETPUBLISHERINFO, &buffer, 4, &needed, ERROR_INVALID_PARAMETER,
       kUntouched},
      {"mode 0", 0, &buffer, 4, &needed, ERROR_INVALID_PARAMETER, kUntouched},
      {"mode 6", 6, &buffer, 4, &needed, ERROR_INVALID_PARAMETER, kUntouched},
      {"no needed-size pointer", OEMGI_GETSIGNATURE, &buffer, 4, nullptr, ERROR_INVALID_PARAMETER, kUntouched},
      {"three-byte buffer", OEMGI_GETSIGNATURE, &buffer, 3, &needed, ERROR_INSUFFICIENT_BUFFER, 4},
      {"no buffer", OEMGI_GETVERSION, nullptr, 4, &needed, ERROR_INSUFFICIENT_BUFFER, 4},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The rows share both locals, so each starts afresh. Otherwise the 4 reported for the
    // three-byte buffer would still be there for the row without a buffer, which also expects 4,
    // and would hide a missing write.
    buffer = kUntouched;
    needed = kUntouched;
    // Cleared so that an error code left by the row before cannot pass for this one's.
    SetLastError(0);
    EXPECT_EQ(plugin_->GetInfo(row.mode, row.buffer, row.size, row.needed), E_FAIL);
    EXPECT_EQ(GetLastError(), row.error);
    EXPECT_EQ(needed, row.expectedNeeded);
    EXPECT_EQ(buffer, kUntouched);
  }
}

TEST_F(PluginObjectTest, DevModeSize) {
  OEMDMPARAM param{};
  param.cbSize = sizeof param;
  // S_OK alone is not enough: the size has to replace the sentinel in the caller's block.
  param.cbBufSize = kUntouched;
  EXPECT_EQ(plugin_->DevMode(OEMDM_SIZE, &param), S_OK);
  EXPECT_EQ(param.cbBufSize, 1460u);
}

TEST_F(PluginObjectTest, DevModeRefusals) {
  struct Row {
    const char* name;
    DWORD mode;
    // False passes a null pointer with a mode the plug-in knows; true passes a block with a mode
    // it does not know.
    bool withParam;
  } rows[] = {
      {"size without a parameter block", OEMDM_SIZE, false},
      {"defaults without a parameter block", OEMDM_DEFAULT, false},
      {"mode 0", 0, true},
      {"mode 5", 5, true},
      {"mode 0xFFFFFFFF", 0xFFFFFFFF, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    OEMDMPARAM param{};
    param.cbBufSize = kUntouched;
    SetLastError(0);
    EXPECT_EQ(plugin_->DevMode(row.mode, row.withParam ? &param : nullptr), E_FAIL);
    EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_PARAMETER});
    // A refused call must not leave anything in the block that could be taken for a size.
    EXPECT_EQ(param.cbBufSize, kUntouched);
  }
}

// Without a printer and without private parts there is nothing to default,
// convert or merge, and that is never reported as done.
TEST_F(PluginObjectTest, DevModeWithoutPartsIsNoSuccess) {
  for (DWORD mode : {OEMDM_DEFAULT, OEMDM_CONVERT, OEMDM_MERGE}) {
    SCOPED_TRACE(mode);
    // Apart from cbSize the block stays zero, so it carries no printer handle and no DEVMODE
    // pointers.
    OEMDMPARAM param{};
    param.cbSize = sizeof param;
    // Which error comes back is left open; only a success code would be wrong here.
    EXPECT_TRUE(FAILED(plugin_->DevMode(mode, &param)));
  }
}

TEST_F(PluginObjectTest, QueryColorProfileNamesTheProfileFile) {
  BYTE buffer[40];
  std::memset(buffer, 0xCC, sizeof buffer);
  // Exactly the size the plug-in asks for; the failure test below shows 31 being refused. The name
  // itself needs 30 bytes, 14 characters and a terminator of two bytes each.
  ULONG size = 32;
  FLONG flags = kUntouched;
  ASSERT_EQ(plugin_->QueryColorProfile(nullptr, nullptr, nullptr, nullptr, QCP_DEVICEPROFILE, buffer, &size, &flags),
            S_OK);
  EXPECT_EQ(size, 32u);
  EXPECT_EQ(flags, FLONG{QCP_PROFILEDISK});
  // The string is read up to its terminator. As the buffer was filled with 0xCC and not with
  // zeros, the terminator must have been written by the call.
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(buffer)), u"OEMPROFILE.icm");
  EXPECT_EQ(buffer[32], 0xCC) << "nothing beyond the 32 bytes";

  // The size goes both ways: 40 bytes offered on the way in, 32 bytes used on the way out.
  size = sizeof buffer;
  EXPECT_EQ(plugin_->QueryColorProfile(nullptr, nullptr, nullptr, nullptr, QCP_DEVICEPROFILE, buffer, &size, &flags),
            S_OK);
  EXPECT_EQ(size, 32u) << "a larger buffer still reports the profile's size";
}

TEST_F(PluginObjectTest, QueryColorProfileFailures) {
  BYTE buffer[32] = {};
  struct Row {
    const char* name;
    ULONG mode;
    void* data;
    ULONG size;
    bool withSize;
    bool withFlags;
    DWORD error;  // 0: none set
    ULONG expectedSize;
  } rows[] = {
      {"31 bytes", QCP_DEVICEPROFILE, buffer, 31, true, true, ERROR_INSUFFICIENT_BUFFER, 32},
      {"no buffer", QCP_DEVICEPROFILE, nullptr, 32, true, true, ERROR_INSUFFICIENT_BUFFER, 32},
      {"no buffer, size 0", QCP_DEVICEPROFILE, nullptr, 0, true, true, ERROR_INSUFFICIENT_BUFFER, 32},
      {"source profile", QCP_SOURCEPROFILE, buffer, 32, true, true, 0, 32},
      {"no size pointer", QCP_DEVICEPROFILE, buffer, 32, false, true, ERROR_INVALID_PARAMETER, 32},
      {"no flags pointer", QCP_DEVICEPROFILE, buffer, 32, true, false, ERROR_INVALID_PARAMETER, 32},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ULONG size = row.size;
    FLONG flags = kUntouched;
    std::memset(buffer, 0xCC, sizeof buffer);
    SetLastError(0);
    EXPECT_EQ(plugin_->QueryColorProfile(nullptr, nullptr, nullptr, nullptr, row.mode, row.data,
                                         row.withSize ? &size : nullptr, row.withFlags ? &flags : nullptr),
              E_FAIL);
    EXPECT_EQ(GetLastError(), row.error);
    if (row.withSize) {
      // Only a missing or short buffer gets the wanted size written back, so 31 and 0 both become
      // 32. After the other failures the caller's value must be unchanged, and without a size
      // pointer there is nothing to compare.
      EXPECT_EQ(size, row.error == ERROR_INSUFFICIENT_BUFFER ? row.expectedSize : row.size);
    }
    EXPECT_EQ(flags, kUntouched);
    EXPECT_EQ(buffer[0], 0xCC);
  }
}

TEST_F(PluginObjectTest, MethodsWithNothingToDoOrNotProvided) {
  PWSTR printer = const_cast<PWSTR>(u"Office Printer");
  // The rows hold results, not calls: every method in the table has already run, in this order, by
  // the time the loop below compares them.
  struct Row {
    const char* name;
    HRESULT got;
    HRESULT expected;
  } rows[] = {
      {"CommonUIProp", plugin_->CommonUIProp(OEMCUIP_DOCPROP, nullptr), S_OK},
      {"HideStandardUI", plugin_->HideStandardUI(0), S_OK},
      {"PrinterEvent for another event", plugin_->PrinterEvent(printer, PRINTER_EVENT_DELETE, 0, 0), S_OK},
      {"PrinterEvent initialisation without a name", plugin_->PrinterEvent(nullptr, PRINTER_EVENT_INITIALIZE, 0, 0),
       S_OK},
      // Failures are swallowed, also when the printer cannot be opened.
      {"PrinterEvent initialisation of a missing printer",
       plugin_->PrinterEvent(printer, PRINTER_EVENT_INITIALIZE, 0, 0), S_OK},
      {"DevQueryPrintEx", plugin_->DevQueryPrintEx(nullptr, nullptr, nullptr, nullptr), E_NOTIMPL},
      {"UpgradePrinter", plugin_->UpgradePrinter(1, nullptr), E_NOTIMPL},
      {"DriverEvent", plugin_->DriverEvent(1, 1, nullptr, 0), E_NOTIMPL},
      {"FontInstallerDlgProc", plugin_->FontInstallerDlgProc(nullptr, 0, 0, 0), E_NOTIMPL},
      {"UpdateExternalFonts", plugin_->UpdateExternalFonts(nullptr, nullptr, nullptr), E_NOTIMPL},
      {"QueryJobAttributes", plugin_->QueryJobAttributes(nullptr, nullptr, 1, nullptr), E_NOTIMPL},
      // The sheets are handed on to the dialogs, which refuse a missing block.
      {"DocumentPropertySheets without a block", plugin_->DocumentPropertySheets(nullptr, 0), E_FAIL},
      {"DevicePropertySheets without a block", plugin_->DevicePropertySheets(nullptr, 0), E_FAIL},
      {"DeviceCapabilities without a result",
       plugin_->DeviceCapabilities(nullptr, nullptr, printer, 1, nullptr, nullptr, nullptr, 0, nullptr), E_POINTER},
      // The document-event handler answers every event, wanted or not.
      {"DocumentEvent", plugin_->DocumentEvent(nullptr, nullptr, 0, 0, nullptr, 0, nullptr, nullptr), S_OK},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.got, row.expected);
  }
  // A start value unlike the expected one, to show that the handler wrote the result. The return
  // value is S_OK even for an event it does not support; that answer travels only through the last
  // pointer, which the table above passes as null.
  INT result = -5;
  EXPECT_EQ(plugin_->DocumentEvent(nullptr, nullptr, DOCUMENTEVENT_STARTPAGE, 0, nullptr, 0, nullptr, &result), S_OK);
  EXPECT_EQ(result, DOCUMENTEVENT_UNSUPPORTED);
}

}  // namespace
