// What the stand-ins for the maker's option libraries share: each answers
// for a printer from its own data file, the module's path with .INI in place
// of its extension, one section per printer name:
//   Answers=1         the printer can be queried (0 or missing: it cannot)
//   Installed=167     the printer's installed-option bits, in decimal
//   DrvInst_DuplexPrinting=2   (USB only) the installer's duplex default
//   JobInfo=..., Refuses=1     (job information only, see job_information.cpp)
//   ReadAnswer=1      (network extension only) what reading the options answers
#pragma once

#include <win/types.h>

#include <string>

namespace standin {

// Called from DllMain with the module's own handle.
void Remember(HINSTANCE module);
// Reads an integer of the printer's section of the own data file.
int ReadInt(LPCSTR printerName, LPCWSTR key, int fallback);
// A text of the printer's section of the own data file, else of section
// `fallback` (when given), in the ANSI code page; empty when neither has it.
std::string ReadText(LPCSTR printerName, LPCWSTR key, LPCWSTR fallback = nullptr);
// True when the printer's section has the key.
bool Has(LPCSTR printerName, LPCWSTR key);
// Copies `key` of the printer's section, when it has one, into the same
// section of `dataFile` (a narrow path).
void CopyKey(LPCSTR printerName, LPCWSTR key, LPCSTR dataFile);
// The own data file's path in the ANSI code page; empty when it has none.
std::string DataFileName();
// The module's file name without folder and extension.
std::u16string Stem();

}  // namespace standin
