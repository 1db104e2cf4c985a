// The one reference-counted base of the platform's own COM objects, and the
// few helpers every such object needs. References to other objects are held
// in the public ComPtr (win/comptr.h).
#pragma once

#include "base/faults.h"

#include <win/com.h>
#include <win/comptr.h>
#include <win/dispatch.h>

#include <atomic>
#include <new>
#include <utility>

namespace winplat::detail {

// AddRef and Release for an object that implements `Primary` and, beside
// it, each of `Others` (interfaces of chains of their own). The object starts
// with the one reference its creator holds and deletes itself with its last
// Release; references may be taken and dropped on any thread.
template <class Primary, class... Others>
class RefCounted : public Primary, public Others... {
 public:
  STDMETHODIMP_(ULONG) AddRef() override { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }
  STDMETHODIMP_(ULONG) Release() override {
    // Acquire-release, so that the thread that deletes the object sees every
    // write the other holders made before they let go.
    ULONG left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return left;
  }

  RefCounted(const RefCounted&) = delete;
  RefCounted& operator=(const RefCounted&) = delete;

 protected:
  RefCounted() = default;
  virtual ~RefCounted() = default;

  // The body of QueryInterface: IUnknown and each of `Ifaces` (a base of this
  // object, listed in the order to try). IUnknown is always answered through
  // `Primary`, so that every answer for it is the same pointer, as COM's
  // identity rule asks. Anything else is E_NOINTERFACE with *ppv null.
  template <class... Ifaces>
  HRESULT AnswerQuery(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (riid == IID_IUnknown) {
      *ppv = static_cast<IUnknown*>(static_cast<Primary*>(this));
    } else {
      ((!*ppv && riid == InterfaceId<Ifaces>::value ? (void)(*ppv = static_cast<Ifaces*>(this)) : void()), ...);
    }
    if (!*ppv) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }

 private:
  std::atomic<ULONG> refs_{1};
};

// The four IDispatch slots of an object that offers no type information
// (`Primary` derives from IDispatch); late binding answers E_NOTIMPL.
template <class Primary, class... Others>
class NoDispatch : public RefCounted<Primary, Others...> {
 public:
  STDMETHODIMP GetTypeInfoCount(UINT* count) override {
    if (count) *count = 0;
    return E_NOTIMPL;
  }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    if (info) *info = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }
};

// A new object with its creator's one reference, or null when memory is
// short (or the test control fails this allocation).
template <class T, class... Args>
T* NewComObject(Args&&... args) {
  if (TakeAllocationFault()) return nullptr;
  return new (std::nothrow) T(std::forward<Args>(args)...);
}

// The class-registry creator of an in-process class whose objects are `T`:
// a new object, asked for `riid`. Aggregation is not offered.
template <class T>
HRESULT CreateInstanceOf(IUnknown* outer, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (outer) return CLASS_E_NOAGGREGATION;
  auto object = ComPtr<T>::Adopt(new (std::nothrow) T);
  if (!object) return E_OUTOFMEMORY;
  return object->QueryInterface(riid, ppv);
}

// Another interface of `from` (null `from` or no such interface: empty).
template <class To, class From>
ComPtr<To> QueryAs(From* from) {
  ComPtr<To> to;
  if (from) from->QueryInterface(InterfaceId<To>::value, to.ReleaseAndGetVoidAddress());
  return to;
}

}  // namespace winplat::detail
