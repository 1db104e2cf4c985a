// The core helper that the print core publishes to the plug-in's objects,
// as the hosts play it, and as the tests use it with a chosen failure. It
// keeps no feature and option table of the printer, so the option calls
// answer E_NOTIMPL; XML objects come from the platform's COM classes, as
// the real core makes them.
#pragma once

#include <win/comptr.h>
#include <win/prcomoem.h>

namespace printhost {

// How the helper answers. A host takes the defaults.
struct CoreHelperBehaviour {
  // Whether QueryInterface answers IPrintCoreHelper (and, with answersUni,
  // IPrintCoreHelperUni); IUnknown is always answered.
  bool answersHelper = true;
  bool answersUni = true;
  // What CreateInstanceOfMSXMLObject answers instead of making the object;
  // S_OK makes it.
  HRESULT xmlObjectFailure = S_OK;
};

// Made on the heap with one reference, which the maker holds; it deletes
// itself with its last reference.
class HostCoreHelper final : public IPrintCoreHelperUni {
 public:
  explicit HostCoreHelper(CoreHelperBehaviour behaviour = {}) : behaviour_(behaviour) {}
  HostCoreHelper(const HostCoreHelper&) = delete;
  HostCoreHelper& operator=(const HostCoreHelper&) = delete;

  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;
  STDMETHODIMP GetOption(const DEVMODEW*, DWORD, PCSTR, PCSTR*) override;
  STDMETHODIMP SetOptions(PDEVMODEW, DWORD, BOOL, const PRINT_FEATURE_OPTION*, DWORD, PDWORD, PDWORD) override;
  STDMETHODIMP EnumConstrainedOptions(const DEVMODEW*, DWORD, PCSTR, PCSTR**, PDWORD) override;
  STDMETHODIMP WhyConstrained(const DEVMODEW*, DWORD, PCSTR, PCSTR, const PRINT_FEATURE_OPTION**, PDWORD) override;
  STDMETHODIMP EnumFeatures(PCSTR**, PDWORD) override;
  STDMETHODIMP EnumOptions(PCSTR, PCSTR**, PDWORD) override;
  STDMETHODIMP GetFontSubstitution(PCWSTR, PCWSTR*) override;
  STDMETHODIMP SetFontSubstitution(PCWSTR, PCWSTR) override;
  STDMETHODIMP CreateInstanceOfMSXMLObject(REFCLSID rclsid, LPUNKNOWN outer, DWORD context, REFIID riid,
                                           LPVOID* ppv) override;
  STDMETHODIMP CreateGDLSnapshot(PDEVMODEW, DWORD, DWORD, IStream**) override;
  STDMETHODIMP CreateDefaultGDLSnapshot(DWORD, IStream**) override;

  // What the helper has seen: its reference count now, and how often it
  // was asked for an interface and for an XML object.
  LONG References() const;
  LONG Queries() const;
  LONG XmlObjectsAsked() const;

 private:
  ~HostCoreHelper() = default;

  CoreHelperBehaviour behaviour_;
  // Read with an interlocked exchange, hence mutable.
  mutable LONG volatile refs_ = 1;
  mutable LONG volatile queries_ = 0;
  mutable LONG volatile xmlObjectsAsked_ = 0;
};

// A new helper; the holder has its only reference.
inline ComPtr<HostCoreHelper> NewCoreHelper(CoreHelperBehaviour behaviour = {}) {
  return ComPtr<HostCoreHelper>::Adopt(new HostCoreHelper(behaviour));
}

}  // namespace printhost
