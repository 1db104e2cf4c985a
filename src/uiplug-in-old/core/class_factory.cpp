#include "class_factory.h"

#include "module_state.h"
#include "oem_ui_object.h"

#include <win/comptr.h>

#include <atomic>
#include <new>

namespace {

std::atomic<ObjectCreator> g_providerCreator{nullptr};

bool IsServedClass(REFCLSID rclsid) { return rclsid == CLSID_OemUiPlugin || rclsid == CLSID_OemUiPluginAlt; }

}  // namespace

void SetPrintTicketProviderCreator(ObjectCreator creator) { g_providerCreator.store(creator); }

HRESULT GetPluginClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (!IsServedClass(rclsid)) return CLASS_E_CLASSNOTAVAILABLE;
  auto factory = ComPtr<OemClassFactory>::Adopt(new (std::nothrow) OemClassFactory);
  if (!factory) return E_OUTOFMEMORY;
  // The caller holds the only reference, or none when riid is not answered.
  return factory->QueryInterface(riid, ppv);
}

STDMETHODIMP OemClassFactory::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IClassFactory) {
    *ppv = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) OemClassFactory::AddRef() { return SharedAddRef(&refCount_); }

STDMETHODIMP_(ULONG) OemClassFactory::Release() {
  ULONG count = SharedRelease(&refCount_);
  if (count == 0) delete this;
  return count;
}

STDMETHODIMP OemClassFactory::CreateInstance(IUnknown* outer, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (outer) return CLASS_E_NOAGGREGATION;
  auto object = ComPtr<OemUiObject>::Adopt(new (std::nothrow) OemUiObject);
  if (!object) return E_OUTOFMEMORY;
  HRESULT hr = object->QueryInterface(riid, ppv);
  object.Reset();
  if (SUCCEEDED(hr)) return hr;
  ObjectCreator createProvider = g_providerCreator.load();
  return createProvider ? createProvider(riid, ppv) : hr;
}

STDMETHODIMP OemClassFactory::LockServer(BOOL lock) {
  if (lock) {
    AddServerLock();
  } else {
    RemoveServerLock();
  }
  return S_OK;
}
