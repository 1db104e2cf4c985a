// Small COM helpers shared by the pipeline's objects: an owning interface
// pointer, a reference-counted base, BSTR conversions.
#pragma once

#include <win/com.h>

#include <atomic>
#include <string>
#include <utility>

namespace winplat::xps {

template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(std::nullptr_t) {}
  // Takes a new reference on p.
  explicit ComPtr(T* p) : p_(p) {
    if (p_) p_->AddRef();
  }
  ComPtr(const ComPtr& o) : ComPtr(o.p_) {}
  ComPtr(ComPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  ComPtr& operator=(ComPtr o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  ~ComPtr() {
    if (p_) p_->Release();
  }
  // Adopts a reference that the caller already owns.
  static ComPtr Adopt(T* p) {
    ComPtr c;
    c.p_ = p;
    return c;
  }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  // For out parameters: releases what is held first.
  T** put() {
    *this = nullptr;
    return &p_;
  }
  // Hands the reference to the caller.
  T* detach() { return std::exchange(p_, nullptr); }

 private:
  T* p_ = nullptr;
};

template <class To, class From>
ComPtr<To> QueryAs(From* from) {
  ComPtr<To> to;
  if (from) from->QueryInterface(InterfaceId<To>::value, reinterpret_cast<void**>(to.put()));
  return to;
}

// The reference count of an object that implements one interface chain;
// the object deletes itself on its last Release.
template <class Iface>
class RefCounted : public Iface {
 public:
  STDMETHODIMP_(ULONG) AddRef() override { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }
  STDMETHODIMP_(ULONG) Release() override {
    ULONG left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return left;
  }

 protected:
  RefCounted() = default;
  virtual ~RefCounted() = default;
  // Answers IUnknown and the interfaces listed, each one a base of this
  // object's chain.
  template <class... Ifaces>
  HRESULT AnswerQuery(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (riid == IID_IUnknown) {
      *ppv = static_cast<IUnknown*>(static_cast<Iface*>(this));
    } else {
      ((riid == InterfaceId<Ifaces>::value && !*ppv ? (*ppv = static_cast<Ifaces*>(this), 0) : 0), ...);
    }
    if (!*ppv) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }

 private:
  std::atomic<ULONG> refs_{1};
};

// A BSTR copy of the text, or null when memory runs out.
BSTR NewBstr(const std::u16string& text);
// S_OK with *out set, E_POINTER for a null out, E_OUTOFMEMORY.
HRESULT ReturnBstr(const std::u16string& text, BSTR* out);

}  // namespace winplat::xps
