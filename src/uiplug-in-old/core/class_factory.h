// The plug-in's class factory behind DllGetClassObject. It makes the
// plug-in object itself; the PrintTicket provider, which builds on this
// core, is made by a creator that the module registers when it starts.
#pragma once

#include <win/com.h>

// Both class IDs give the same factory; the interface asked of it decides
// which object it makes.
inline constexpr CLSID CLSID_OemUiPlugin = MakeGuid("{ABCE80D7-9F46-11D1-882A-00C04FB961EC}");
inline constexpr CLSID CLSID_OemUiPluginAlt = MakeGuid("{91723892-45D2-48E2-9EC9-562379DAF992}");

// Makes an object and asks it for riid: one reference in *ppv on success,
// null otherwise.
using ObjectCreator = HRESULT (*)(REFIID riid, void** ppv);

// The creator the factory falls back to for every interface the plug-in
// object does not answer; null (the default) makes the factory answer
// E_NOINTERFACE for those.
void SetPrintTicketProviderCreator(ObjectCreator creator);

// What the module's DllGetClassObject answers.
HRESULT GetPluginClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv);

class OemClassFactory final : public IClassFactory {
 public:
  OemClassFactory() = default;
  OemClassFactory(const OemClassFactory&) = delete;
  OemClassFactory& operator=(const OemClassFactory&) = delete;

  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;
  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override;
  STDMETHODIMP LockServer(BOOL lock) override;

 private:
  ~OemClassFactory() = default;
  LONG refCount_ = 1;
};
