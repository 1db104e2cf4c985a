// Test control of the platform layer: make chosen calls fail, record calls,
// and set the machine's root, locale, user and folders. Only tests include
// this header; production code never does.
#pragma once

#include <win/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace winplat::test {

// The nth call of `function` from now on (1 = the next one) fails with the
// given last error; functions that return an HRESULT return
// HRESULT_FROM_WIN32 of it.
WINPLAT_API void FailCall(const char* function, int nth, DWORD lastError);
// The same, for functions that report an HRESULT: they return `hr`.
WINPLAT_API void FailCallHr(const char* function, int nth, HRESULT hr);
// Every call of `function` from the nth on fails, not only the nth.
WINPLAT_API void FailCallsFrom(const char* function, int nth, DWORD lastError);
// The nth allocation from now on made through the platform's allocators
// (global, local, process heap, task memory, BSTR) returns null.
WINPLAT_API void FailAllocation(int nth);
// Starts or stops recording the names of the platform functions called.
WINPLAT_API void RecordCalls(bool on);
WINPLAT_API std::vector<std::string> RecordedCalls();
// How often `function` was called since the last Reset; counted always.
WINPLAT_API int CallCount(const char* function);
// Disarms every failure, clears recorded calls and counts.
WINPLAT_API void ResetFaults();

// Machine settings for this process. SetMachineRoot takes effect for every
// later call; the others override what the machine's database holds.
WINPLAT_API void SetMachineRoot(const std::string& hostPath);
WINPLAT_API void SetUserLocale(LCID lcid);
WINPLAT_API void SetUserUILanguage(LANGID langid);
WINPLAT_API void SetUserName(const std::u16string& name);
// Returns every machine setting to the machine's own values.
WINPLAT_API void ResetMachineSettings();

// Trace messages of every provider, as they were written.
struct TraceRecord {
  std::string provider;  // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"
  UCHAR level;
  ULONGLONG flags;
  std::string message;  // UTF-8
};
// On: every level and flag of every provider is captured (from an empty
// buffer); off: capturing stops and the buffer is kept.
WINPLAT_API void CaptureTrace(bool on);
WINPLAT_API std::vector<TraceRecord> CapturedTrace();

// Built-in system modules: GetProcAddress fails for a removed export, as on a
// Windows that lacks the function; Restore brings every removed one back.
WINPLAT_API void RemoveBuiltinExport(const char* module, const char* exportName);
WINPLAT_API void RestoreBuiltinExports();

// UuidCreate gives a fixed sequence of UUIDs from this seed on, the same in
// every run; 0 returns it to random UUIDs.
WINPLAT_API void SetUuidSeed(uint64_t seed);

// The library GDI text is drawn with, by the name the loader opens (a name
// that does not exist makes every text call fail as on a machine without
// it). Takes effect only before the process's first font or text call.
WINPLAT_API void SetTextLibrary(const char* soname);

// The font file the platform's matching takes for a family, weight and
// italic as a GDI description gives them: the first match FreeType opens,
// as DirectWrite's fonts take it; empty when none opens.
WINPLAT_API std::string MatchedFontFile(const std::u16string& family, int weight, bool italic);
// Whether this process has started fontconfig. Requests that the record of
// earlier processes' matches answers do not start it.
WINPLAT_API bool FontconfigStarted();
// The next font request reads the record of earlier matches again and
// checks it, as the first request of a new process does.
WINPLAT_API void ForgetFontMatchRecord();

// GDI objects alive now (pens, brushes, fonts, bitmaps, palettes, regions and
// DCs), stock objects not counted.
WINPLAT_API int LiveGdiObjects();
// What printer DCs sent with the PASSTHROUGH escape, oldest first: the
// printer, the job of the document then open (0 for none) and the bytes
// after the count word. Cleared by ClearPassThrough.
struct PassThroughRecord {
  std::u16string printer;
  DWORD jobId;
  std::vector<BYTE> bytes;
};
WINPLAT_API std::vector<PassThroughRecord> RecordedPassThrough();
WINPLAT_API void ClearPassThrough();
// The DEVMODE a printer or information DC works with now (the one it was
// created with, or the last one ResetDCW gave it); empty for any other DC.
WINPLAT_API std::vector<BYTE> PrinterDcDevmode(HDC hdc);
// Turns the classic-look visual style on or off (off by default, as on a
// Windows without themes): while on, OpenThemeData answers and the theme
// calls draw the classic look.
WINPLAT_API void SetThemeActive(bool on);

// A window DC made the way the window manager makes them, over a white
// 32-bit surface of the given size that the test control owns: device
// (0, 0) lies at `origin` on the surface and drawing is limited to
// `visible` (device coordinates). CloseTestWindowDc ends the DC and frees
// the surface; TestWindowPixel reads the surface at surface coordinates.
WINPLAT_API HDC OpenTestWindowDc(int surfaceWidth, int surfaceHeight, POINT origin, RECT visible);
WINPLAT_API bool CloseTestWindowDc(HDC hdc);
WINPLAT_API COLORREF TestWindowPixel(HDC hdc, int x, int y);

// While held, the writing thread of every XPS package writer writes
// nothing, as over a disk that takes nothing: the parts added wait in
// memory (deflated meanwhile) or the adding waits for room. Release it
// before the writer commits or goes.
WINPLAT_API void HoldPackageWriting(bool on);
// What waited in the package writers for their writing threads since the
// last take: the most bytes (raw and deflated) at any moment, how often a
// part waited for room, and how often a stretch of a large part was
// deflated before the one ahead of it. Taking it starts a new record.
struct PackageWriterQueueRecord {
  uint64_t peakBytes = 0;
  int waits = 0;
  int stretchesAhead = 0;
};
WINPLAT_API PackageWriterQueueRecord TakePackageWriterQueueRecord();
// The size from which the package writers cut a part into stretches that
// several workers deflate at once, and the size of each but the last.
WINPLAT_API size_t PackageWriterStretchBytes();

// While on, every XPath selection goes through libxml2's XPath engine, the
// reference the platform's own walk of simple paths is held to.
WINPLAT_API void SelectNodesWithLibxml2(bool on);

// The part names that the package readers and writers of the process keep
// now for their jobs: how many, the names' own bytes, and what keeping them
// takes (the blocks they are in, their index entries and tables).
struct PackageNamesRecord {
  uint64_t names = 0;
  uint64_t nameBytes = 0;
  uint64_t bytesHeld = 0;
};
WINPLAT_API PackageNamesRecord PackageNamesHeld();

}  // namespace winplat::test
