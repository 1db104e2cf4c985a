#include "failure_reason.h"

#include <win/codepage.h>
#include <win/comptr.h>
#include <win/errorinfo.h>

namespace {

std::u16string Wide(const std::string& text) {
  if (text.empty()) return {};
  int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::u16string out(n > 0 ? static_cast<size_t>(n) : 0, u'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

std::string Narrow(const char16_t* text, size_t length) {
  if (!text || !length) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
  std::string out(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), out.data(), n, nullptr, nullptr);
  return out;
}

}  // namespace

void SetFailureReason(const std::string& reason) {
  try {
    ComPtr<ICreateErrorInfo> create;
    if (FAILED(CreateErrorInfo(create.ReleaseAndGetAddressOf()))) return;
    std::u16string text = Wide(reason);
    create->SetDescription(text.data());
    ComPtr<IErrorInfo> info;
    if (SUCCEEDED(create.As(&info))) SetErrorInfo(0, info.Get());
  } catch (const std::bad_alloc&) {
    // The HRESULT still says that it failed.
  }
}

std::string PeekFailureReason() {
  ComPtr<IErrorInfo> info;
  if (GetErrorInfo(0, info.ReleaseAndGetAddressOf()) != S_OK || !info) return {};
  SetErrorInfo(0, info.Get());
  BSTR text = nullptr;
  std::string reason;
  if (SUCCEEDED(info->GetDescription(&text)) && text) {
    try {
      reason = Narrow(text, SysStringLen(text));
    } catch (const std::bad_alloc&) {
    }
  }
  SysFreeString(text);
  return reason;
}

void AddFailedPage(int pageNumber, IFixedPage* page) {
  try {
    std::string where = "page " + std::to_string(pageNumber);
    BSTR uri = nullptr;
    if (page && SUCCEEDED(page->GetUri(&uri)) && uri) where += " (" + Narrow(uri, SysStringLen(uri)) + ")";
    SysFreeString(uri);
    std::string reason = PeekFailureReason();
    SetFailureReason(reason.empty() ? where : where + ": " + reason);
  } catch (const std::bad_alloc&) {
  }
}

void ClearFailureReason() { SetErrorInfo(0, nullptr); }
