// The maker's two companion libraries that ask a printer which options are
// installed: the USB extension library and the network option library. The
// plug-in loads them by path and finds these exports by name; each answers
// non-zero on success and, once a query has succeeded, the library's data
// file holds the printer's `Installed` bits in the printer's section.
#pragma once

#include <win/types.h>

// USB extension library.
inline constexpr char kReadPrinterOptionUSBName[] = "ReadPrinterOptionUSB";
inline constexpr char kReadPrinterOptionUSB2Name[] = "ReadPrinterOptionUSB2";
using ReadPrinterOptionUSBProc = BOOL(WINAPI*)(LPCSTR printerName);
using ReadPrinterOptionUSB2Proc = BOOL(WINAPI*)(LPCSTR printerName);

// Network option library.
inline constexpr char kIsValidPortName[] = "IsValidPort";
inline constexpr char kGetNetextCapabilityName[] = "GetNetextCapability";
inline constexpr char kReadPrinterOptionItemFlagDirect32Name[] = "ReadPrinterOptionItemFlagDirect32";
using IsValidPortProc = BOOL(WINAPI*)(LPCSTR printerName);
using GetNetextCapabilityProc = DWORD(WINAPI*)(LPCSTR printerName);
// Writes the printer's options into `dataFile`; 1 when it did. The plug-in
// passes 0 for every reserved argument, kOptionItemFlags and kOptionItemList.
using ReadPrinterOptionItemFlagDirect32Proc = int(WINAPI*)(LPCSTR printerName, DWORD reserved1, DWORD reserved2,
                                                           DWORD reserved3, DWORD itemFlags, LPCSTR itemName,
                                                           DWORD reserved4, LPCSTR dataFile, DWORD reserved5,
                                                           DWORD reserved6);
inline constexpr DWORD kOptionItemFlags = 0xA00000;
inline constexpr char kOptionItemList[] = "ItemList";

// Keys of the data files (and of the installer's file), in the printer's
// section.
inline constexpr char kInstalledKey[] = "Installed";
inline constexpr char kDrvInstDuplexKey[] = "DrvInst_DuplexPrinting";

// Bits of `Installed`.
enum : DWORD {
  kInstalledTray1 = 0x01,
  kInstalledTray2 = 0x02,
  kInstalledTray3 = 0x04,
  kInstalledTray4 = 0x08,
  kInstalledDuplex = 0x20,
  kInstalledFinisher = 0x40,
  kInstalledHardDisk = 0x80,
};

// Network-extension library, which the device page asks for the printer's
// options while the user watches (it may show its own window owned by the
// page) and whose data file it then lists.
inline constexpr char kReadPrinterOption32Name[] = "ReadPrinterOption32";
inline constexpr char kGetDataFileNameName[] = "GetDataFileName";
// 1 when the options were read and stored in the library's data file.
using ReadPrinterOption32Proc = int(WINAPI*)(LPCSTR printerName, HWND owner, DWORD reserved1, DWORD reserved2);
using GetDataFileNameProc = BOOL(WINAPI*)(LPCSTR printerName, LPSTR buffer, DWORD length);
inline constexpr DWORD kNetworkDataFileLength = 260;
// Further `Installed` bit of the network-extension data file.
inline constexpr DWORD kInstalledFeeder = 0x10;
