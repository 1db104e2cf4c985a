// Plumbing shared by the XML area's COM objects: reference counting, BSTR
// and VARIANT conversions, an owning interface pointer.
#pragma once

#include <win/com.h>
#include <win/dispatch.h>

#include <atomic>
#include <string>
#include <string_view>

namespace winplat::xml {

// AddRef and Release for an object that implements `Base`; the object is
// deleted with its last reference.
template <class Base>
class RefCounted : public Base {
 public:
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
  STDMETHODIMP_(ULONG) Release() override {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  RefCounted() = default;
  virtual ~RefCounted() = default;

 private:
  std::atomic<ULONG> refs_{1};
};

// The four IDispatch slots of an object without type information.
template <class Base>
class NoDispatch : public RefCounted<Base> {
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

// Holds one reference on an interface and releases it on scope exit.
template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  explicit ComPtr(T* adopted) : p_(adopted) {}
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  ~ComPtr() {
    if (p_) p_->Release();
  }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  T** out() {
    if (p_) p_->Release();
    p_ = nullptr;
    return &p_;
  }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

// Text of a caller's string, which callers often pass as a plain
// NUL-terminated literal rather than a true BSTR: the length prefix is not
// trusted. Null reads as empty.
std::string TextOf(const WCHAR* text);
std::u16string_view ViewOf(const WCHAR* text);

// A new BSTR that the caller frees, or null when allocation failed.
BSTR NewBstr(std::string_view utf8);
BSTR NewBstr(std::u16string_view utf16);
// Stores a new BSTR of `utf8` in *out: E_POINTER, E_OUTOFMEMORY or S_OK.
HRESULT ReturnBstr(std::string_view utf8, BSTR* out);

// The text a VARIANT carries, for the DOM's value setters: strings as they
// are, numbers and booleans in their usual text form. False for other types.
bool VariantText(const VARIANT& value, std::string* text);

// Stores `object` (already holding the reference the caller receives) in
// *out, or releases it when out is null.
template <class T>
HRESULT ReturnObject(T* object, T** out) {
  if (!out) {
    if (object) object->Release();
    return E_POINTER;
  }
  *out = object;
  return object ? S_OK : S_FALSE;
}

}  // namespace winplat::xml
