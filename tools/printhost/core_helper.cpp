#include "core_helper.h"

#include <win/com.h>
#include <win/errors.h>

namespace printhost {

STDMETHODIMP HostCoreHelper::QueryInterface(REFIID riid, void** ppv) {
  InterlockedIncrement(&queries_);
  if (!ppv) return E_POINTER;
  bool helper = behaviour_.answersHelper &&
                (riid == IID_IPrintCoreHelper || (behaviour_.answersUni && riid == IID_IPrintCoreHelperUni));
  if (riid == IID_IUnknown || helper) {
    *ppv = static_cast<IPrintCoreHelperUni*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) HostCoreHelper::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }

STDMETHODIMP_(ULONG) HostCoreHelper::Release() {
  LONG count = InterlockedDecrement(&refs_);
  if (count == 0) delete this;
  return static_cast<ULONG>(count);
}

STDMETHODIMP HostCoreHelper::GetOption(const DEVMODEW*, DWORD, PCSTR, PCSTR*) { return E_NOTIMPL; }
STDMETHODIMP HostCoreHelper::SetOptions(PDEVMODEW, DWORD, BOOL, const PRINT_FEATURE_OPTION*, DWORD, PDWORD, PDWORD) {
  return E_NOTIMPL;
}
STDMETHODIMP HostCoreHelper::EnumConstrainedOptions(const DEVMODEW*, DWORD, PCSTR, PCSTR**, PDWORD) {
  return E_NOTIMPL;
}
STDMETHODIMP HostCoreHelper::WhyConstrained(const DEVMODEW*, DWORD, PCSTR, PCSTR, const PRINT_FEATURE_OPTION**,
                                            PDWORD) {
  return E_NOTIMPL;
}
STDMETHODIMP HostCoreHelper::EnumFeatures(PCSTR**, PDWORD) { return E_NOTIMPL; }
STDMETHODIMP HostCoreHelper::EnumOptions(PCSTR, PCSTR**, PDWORD) { return E_NOTIMPL; }
STDMETHODIMP HostCoreHelper::GetFontSubstitution(PCWSTR, PCWSTR*) { return E_NOTIMPL; }
STDMETHODIMP HostCoreHelper::SetFontSubstitution(PCWSTR, PCWSTR) { return E_NOTIMPL; }

STDMETHODIMP HostCoreHelper::CreateInstanceOfMSXMLObject(REFCLSID rclsid, LPUNKNOWN outer, DWORD context, REFIID riid,
                                                         LPVOID* ppv) {
  InterlockedIncrement(&xmlObjectsAsked_);
  if (behaviour_.xmlObjectFailure != S_OK) {
    if (ppv) *ppv = nullptr;
    return behaviour_.xmlObjectFailure;
  }
  // The XML classes are in-process ones; a caller that names no context
  // means them.
  return CoCreateInstance(rclsid, outer, context ? context : CLSCTX_INPROC_SERVER, riid, ppv);
}

STDMETHODIMP HostCoreHelper::CreateGDLSnapshot(PDEVMODEW, DWORD, DWORD, IStream**) { return E_NOTIMPL; }
STDMETHODIMP HostCoreHelper::CreateDefaultGDLSnapshot(DWORD, IStream**) { return E_NOTIMPL; }

LONG HostCoreHelper::References() const { return InterlockedCompareExchange(&refs_, 0, 0); }
LONG HostCoreHelper::Queries() const { return InterlockedCompareExchange(&queries_, 0, 0); }
LONG HostCoreHelper::XmlObjectsAsked() const { return InterlockedCompareExchange(&xmlObjectsAsked_, 0, 0); }

}  // namespace printhost
