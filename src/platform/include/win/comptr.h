// The one owning holder for COM interface references, and one for BSTRs.
//
// ComPtr has a single meaning, the one Windows' own ComPtr gives it:
//   ComPtr<T> p(raw);        adds a reference; the caller keeps its own.
//   p.Attach(raw);           adopts a reference the caller already owns.
//   ComPtr<T>::Adopt(raw)    the same, as an expression.
//   p.Detach()               hands the held reference to the caller.
//   p.CopyTo(&out)           gives the caller a new reference of its own.
//   Call(p.ReleaseAndGetAddressOf())  for out-parameters that hand one over.
// Copying adds a reference; moving passes the one held.
#pragma once

#include <win/com.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

template <class T>
class ComPtr {
 public:
  using InterfaceType = T;

  ComPtr() noexcept = default;
  ComPtr(std::nullptr_t) noexcept {}
  explicit ComPtr(T* raw) noexcept : p_(raw) { AddRefHeld(); }
  ComPtr(const ComPtr& other) noexcept : ComPtr(other.p_) {}
  ComPtr(ComPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  // A pointer to a derived interface converts, keeping its reference count.
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*> && !std::is_same_v<U, T>>>
  ComPtr(const ComPtr<U>& other) noexcept : ComPtr(static_cast<T*>(other.Get())) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*> && !std::is_same_v<U, T>>>
  ComPtr(ComPtr<U>&& other) noexcept : p_(other.Detach()) {}
  ~ComPtr() { ReleaseHeld(); }

  ComPtr& operator=(const ComPtr& other) noexcept {
    ComPtr(other).Swap(*this);
    return *this;
  }
  ComPtr& operator=(ComPtr&& other) noexcept {
    ComPtr(std::move(other)).Swap(*this);
    return *this;
  }
  ComPtr& operator=(std::nullptr_t) noexcept {
    Reset();
    return *this;
  }

  // Adopts `raw` without adding a reference.
  static ComPtr Adopt(T* raw) noexcept {
    ComPtr held;
    held.p_ = raw;
    return held;
  }
  // Releases what is held and adopts `raw` without adding a reference.
  void Attach(T* raw) noexcept {
    if (p_ != raw) ReleaseHeld();
    p_ = raw;
  }
  // Gives the held reference away; the holder is empty afterwards.
  [[nodiscard]] T* Detach() noexcept { return std::exchange(p_, nullptr); }
  // Stores a new reference in *out: E_POINTER for a null out, otherwise S_OK
  // (with *out null when nothing is held).
  HRESULT CopyTo(T** out) const noexcept {
    if (!out) return E_POINTER;
    *out = p_;
    if (p_) p_->AddRef();
    return S_OK;
  }
  void Reset() noexcept { ReleaseHeld(); }
  void Swap(ComPtr& other) noexcept { std::swap(p_, other.p_); }

  T* Get() const noexcept { return p_; }
  T* operator->() const noexcept { return p_; }
  T& operator*() const noexcept { return *p_; }
  explicit operator bool() const noexcept { return p_ != nullptr; }

  // For an out-parameter: releases what is held first.
  T** ReleaseAndGetAddressOf() noexcept {
    ReleaseHeld();
    return &p_;
  }
  // For an out-parameter typed void**, as QueryInterface takes.
  void** ReleaseAndGetVoidAddress() noexcept { return reinterpret_cast<void**>(ReleaseAndGetAddressOf()); }
  // The slot itself, for an in-out parameter; nothing is released.
  T* const* GetAddressOf() const noexcept { return &p_; }

  // Asks the object for another of its interfaces.
  template <class U>
  HRESULT As(ComPtr<U>* out) const noexcept {
    if (!out) return E_POINTER;
    if (!p_) {
      out->Reset();
      return E_POINTER;
    }
    return p_->QueryInterface(InterfaceId<U>::value, out->ReleaseAndGetVoidAddress());
  }

 private:
  void AddRefHeld() const noexcept {
    if (p_) p_->AddRef();
  }
  void ReleaseHeld() noexcept {
    if (T* held = std::exchange(p_, nullptr)) held->Release();
  }

  T* p_ = nullptr;
};

template <class T, class U>
bool operator==(const ComPtr<T>& a, const ComPtr<U>& b) noexcept {
  return a.Get() == b.Get();
}
template <class T>
bool operator==(const ComPtr<T>& a, std::nullptr_t) noexcept {
  return a.Get() == nullptr;
}

// A BSTR freed on scope exit. Constructing from a BSTR adopts it.
class ComBstr {
 public:
  ComBstr() noexcept = default;
  explicit ComBstr(BSTR adopted) noexcept : text_(adopted) {}
  ComBstr(const ComBstr&) = delete;
  ComBstr& operator=(const ComBstr&) = delete;
  ComBstr(ComBstr&& other) noexcept : text_(std::exchange(other.text_, nullptr)) {}
  ComBstr& operator=(ComBstr&& other) noexcept {
    if (this != &other) Attach(std::exchange(other.text_, nullptr));
    return *this;
  }
  ~ComBstr() { SysFreeString(text_); }

  // A new BSTR copy of the text, null when memory runs out. A null
  // NUL-terminated text gives null; a counted text, even an empty one, a BSTR.
  static ComBstr Copy(const WCHAR* text) { return ComBstr(SysAllocString(text)); }
  static ComBstr Copy(const WCHAR* text, UINT length) { return ComBstr(SysAllocStringLen(text, length)); }
  static ComBstr Copy(std::u16string_view text) { return Copy(text.data(), static_cast<UINT>(text.size())); }

  BSTR Get() const noexcept { return text_; }
  UINT Length() const noexcept { return SysStringLen(text_); }
  // A copy of the text by its length, so embedded NULs stay; empty when null.
  std::u16string Text() const { return text_ ? std::u16string(text_, Length()) : std::u16string(); }
  explicit operator bool() const noexcept { return text_ != nullptr; }
  void Attach(BSTR adopted) noexcept {
    if (text_ != adopted) SysFreeString(text_);
    text_ = adopted;
  }
  [[nodiscard]] BSTR Detach() noexcept { return std::exchange(text_, nullptr); }
  void Reset() noexcept { Attach(nullptr); }
  BSTR* ReleaseAndGetAddressOf() noexcept {
    Reset();
    return &text_;
  }

 private:
  BSTR text_ = nullptr;
};
