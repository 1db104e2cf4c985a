/*
 * Converts strings between UTF-8 and UTF-16 and turns COM failures into single-line text for
 * messages. The functions keep no state of their own, but TakeErrorDescription consumes the
 * calling thread's error object and relies on Narrow for its result.
 */
#include "text.h"

#include <win/codepage.h>
#include <win/comptr.h>
#include <win/errorinfo.h>
#include <win/errors.h>

#include <cstdio>

namespace xpspipeline {

// Converts in two passes, the first to count and the second to fill, so "é" goes from two bytes to
// one unit. Lengths are passed explicitly, which keeps embedded zeros and adds no terminator.
std::u16string Widen(const std::string& text) {
  // The conversion call treats a length of zero as an error, so empty text is answered here.
  if (text.empty()) return {};
  int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  // A failed count gives an empty string, which the caller cannot tell from empty input.
  std::u16string out(n > 0 ? n : 0, u'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

// The reverse of Widen, with the same two passes and the same empty result on failure. The last
// two arguments must be null for UTF-8.
std::string Narrow(const std::u16string& text) {
  if (text.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(n > 0 ? n : 0, '\0');
  if (n > 0) {
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  }
  return out;
}

std::string DescribeHresult(HRESULT hr) {
  // Ten characters and the terminator fit with room to spare.
  char code[16];
  std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(hr));
  const struct {
    HRESULT hr;
    const char* text;
  } known[] = {
      {E_FAIL, "unspecified failure"},
      {E_ABORT, "aborted"},
      {E_OUTOFMEMORY, "out of memory"},
      {E_INVALIDARG, "invalid argument"},
      {E_POINTER, "null pointer"},
      {E_NOINTERFACE, "interface not supported"},
      {E_UNEXPECTED, "unexpected call"},
      {E_NOTIMPL, "not implemented"},
      {CLASS_E_CLASSNOTAVAILABLE, "class not available"},
      {HRESULT_FROM_WIN32(ERROR_CANCELLED), "cancelled"},
      {HRESULT_FROM_WIN32(ERROR_BROKEN_PIPE), "the next filter has ended"},
      {HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED), "not supported"},
      {HRESULT_FROM_WIN32(ERROR_INVALID_DATA), "invalid data"},
      {HRESULT_FROM_WIN32(ERROR_NOT_FOUND), "not found"},
      {HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), "file not found"},
      {HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND), "module not found"},
      {HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND), "entry point not found"},
      {HRESULT_FROM_WIN32(ERROR_BAD_EXE_FORMAT), "not a library"},
      {HRESULT_FROM_WIN32(ERROR_XML_PARSE_ERROR), "not well-formed XML"},
      {HRESULT_FROM_WIN32(ERROR_BAD_FORMAT), "not in the expected format"},
      {HRESULT_FROM_WIN32(ERROR_BAD_PATHNAME), "a name outside the package"},
      {HRESULT_FROM_WIN32(ERROR_CANTREAD), "cannot read"},
      {HRESULT_FROM_WIN32(ERROR_CANTWRITE), "cannot write"},
      {HRESULT_FROM_WIN32(ERROR_WRITE_FAULT), "write fault"},
      {HRESULT_FROM_WIN32(ERROR_READ_FAULT), "read fault"},
      {HRESULT_FROM_WIN32(ERROR_DISK_FULL), "the disk is full"},
      {HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED), "access denied"},
      {HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND), "path not found"},
      {HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE), "too large"},
      {HRESULT_FROM_WIN32(ERROR_TIMEOUT), "timed out"},
      {HRESULT_FROM_WIN32(ERROR_INVALID_PARAMETER), "invalid parameter"},
      {HRESULT_FROM_WIN32(ERROR_INVALID_PRINTER_NAME), "no such printer"},
      {HRESULT_FROM_WIN32(ERROR_UNKNOWN_PRINTER_DRIVER), "the printer driver is not installed"},
      {E_ACCESSDENIED, "access denied"},
      {E_HANDLE, "invalid handle"},
      {E_PENDING, "not yet available"},
  };
  // The first row with the code wins, so order matters where two names share one value.
  for (const auto& k : known) {
    if (k.hr == hr) return std::string(code) + " (" + k.text + ")";
  }
  // Splits the code into its parts: 0x80070020 has facility 7 and number 32, giving "Windows error
  // 32", while 0x80040154 gives "failure 340 of facility 4".
  unsigned facility = (static_cast<unsigned>(hr) >> 16) & 0x1FFF, number = static_cast<unsigned>(hr) & 0xFFFF;
  // Tested before the facility, so a success code is never worded as an error.
  if (!FAILED(hr)) return std::string(code) + " (success)";
  if (facility == 7) return std::string(code) + " (Windows error " + std::to_string(number) + ")";
  return std::string(code) + " (failure " + std::to_string(number) + " of facility " + std::to_string(facility) + ")";
}

std::string TakeErrorDescription() {
  ComPtr<IErrorInfo> info;
  // Fetching the object also clears it, so a second call in a row returns empty. The test is for
  // S_OK exactly, because having no object is reported as S_FALSE, which is also a success code.
  if (GetErrorInfo(0, info.ReleaseAndGetAddressOf()) != S_OK || !info) return {};
  BSTR text = nullptr;
  std::string description;
  // The length comes from the BSTR itself, so the text is not cut at an embedded zero.
  if (SUCCEEDED(info->GetDescription(&text)) && text) description = Narrow(std::u16string(text, SysStringLen(text)));
  // The caller owns the returned string; freeing null is allowed, so no check is needed when there
  // was no description.
  SysFreeString(text);
  // One line, as the host reports.
  for (char& c : description)
    if (c == '\n' || c == '\r') c = ' ';
  return description;
}

}  // namespace xpspipeline
