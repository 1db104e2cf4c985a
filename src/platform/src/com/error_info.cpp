// The per-thread COM error object.
#include "com/com_object.h"

#include <win/errorinfo.h>

#include <string>

namespace {

using winplat::detail::RefCounted;

// The creator fills this object through ICreateErrorInfo, and a reader gets the same fields back
// through IErrorInfo after a QueryInterface. The setters store their own copies and the getters
// hand out fresh ones, so neither side holds a pointer into the object.
class ErrorInfo final : public RefCounted<IErrorInfo, ICreateErrorInfo> {
 public:
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    return AnswerQuery<IErrorInfo, ICreateErrorInfo>(riid, ppv);
  }

  STDMETHODIMP GetGUID(GUID* guid) override {
    if (!guid) return E_INVALIDARG;
    *guid = guid_;
    return S_OK;
  }
  STDMETHODIMP GetSource(BSTR* out) override { return Give(source_, out); }
  STDMETHODIMP GetDescription(BSTR* out) override { return Give(description_, out); }
  STDMETHODIMP GetHelpFile(BSTR* out) override { return Give(helpFile_, out); }
  STDMETHODIMP GetHelpContext(DWORD* context) override {
    if (!context) return E_INVALIDARG;
    *context = helpContext_;
    return S_OK;
  }

  STDMETHODIMP SetGUID(REFGUID guid) override {
    guid_ = guid;
    return S_OK;
  }
  STDMETHODIMP SetSource(LPOLESTR text) override { return Keep(text, &source_); }
  STDMETHODIMP SetDescription(LPOLESTR text) override { return Keep(text, &description_); }
  STDMETHODIMP SetHelpFile(LPOLESTR text) override { return Keep(text, &helpFile_); }
  STDMETHODIMP SetHelpContext(DWORD context) override {
    helpContext_ = context;
    return S_OK;
  }

 private:
  // The caller owns the returned BSTR and must free it with SysFreeString. A field that was never
  // set comes back as S_OK with a zero-length string, not as null.
  static HRESULT Give(const std::u16string& text, BSTR* out) {
    if (!out) return E_INVALIDARG;
    *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
  }
  // A null text clears the field to empty. The exception is caught because it must not leave a COM
  // method.
  static HRESULT Keep(LPOLESTR text, std::u16string* into) {
    try {
      *into = text ? text : u"";
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    return S_OK;
  }

  GUID guid_{};
  std::u16string source_, description_, helpFile_;
  DWORD helpContext_ = 0;
};

// Released when the thread ends, like every other per-thread state.
thread_local ComPtr<IErrorInfo> threadError;

}  // namespace

// The new object isn't the thread's error yet: the caller fills it, queries it for IErrorInfo and
// passes that to SetErrorInfo.
HRESULT CreateErrorInfo(ICreateErrorInfo** pperrinfo) {
  if (!pperrinfo) return E_INVALIDARG;
  *pperrinfo = nullptr;
  auto* info = new (std::nothrow) ErrorInfo;
  if (!info) return E_OUTOFMEMORY;
  *pperrinfo = info;
  return S_OK;
}

HRESULT SetErrorInfo(ULONG dwReserved, IErrorInfo* perrinfo) {
  if (dwReserved != 0) return E_INVALIDARG;
  // This replaces whatever error the thread held. A null perrinfo empties the slot, so the next
  // GetErrorInfo returns S_FALSE.
  threadError = ComPtr<IErrorInfo>(perrinfo);
  return S_OK;
}

HRESULT GetErrorInfo(ULONG dwReserved, IErrorInfo** pperrinfo) {
  if (!pperrinfo) return E_INVALIDARG;
  *pperrinfo = nullptr;
  if (dwReserved != 0) return E_INVALIDARG;
  // Reading takes the error away: Detach passes the slot's reference to the caller and leaves the
  // slot empty, so a second call returns S_FALSE until SetErrorInfo is called again.
  if (!threadError) return S_FALSE;
  *pperrinfo = threadError.Detach();
  return S_OK;
}
