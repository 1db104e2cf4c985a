/*
 * Implements a small in-process COM runtime: apartment counting, class creation, task memory, GUID
 * text, interlocked operations, BSTRs and VARIANTs. CoCreateInstance needs an initialized thread
 * and a creator registered earlier under the class id. The memory functions form layers: a VARIANT
 * owns a BSTR, a BSTR lives inside a task-memory block, and that block comes from malloc. Each
 * layer moves the pointer past its own prefix, so a pointer must be freed by the layer that
 * returned it.
 */
#include "base/faults.h"
#include "strings/unicode.h"

#include <win/com.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <random>

namespace {

// Orders GUIDs by their raw bytes. This differs from the order of their text on a little-endian
// machine, but a map needs only a consistent order.
struct GuidLess {
  bool operator()(const GUID& a, const GUID& b) const { return std::memcmp(&a, &b, sizeof(GUID)) < 0; }
};

struct ClassRegistry {
  std::mutex mutex;
  std::map<CLSID, winplat::ClassCreateFunction, GuidLess> classes;
};

ClassRegistry& Classes() {
  // Never deleted, so that classes can still be registered or removed while static destructors
  // run.
  static ClassRegistry* registry = new ClassRegistry;
  return *registry;
}

// Per-thread apartment: how often CoInitializeEx succeeded, and its model.
thread_local int t_comInitCount = 0;
thread_local DWORD t_comModel = 0;

// Task memory keeps its size in front of the block, so that realloc and the
// BSTR length need no other bookkeeping.
constexpr size_t kHeader = 16;

}  // namespace

HRESULT CoInitializeEx(LPVOID, DWORD dwCoInit) {
  if (auto f = winplat::detail::TakeFault("CoInitializeEx")) return f->hr;
  DWORD model = dwCoInit & COINIT_APARTMENTTHREADED;
  // A repeated call with the same model returns S_FALSE but still counts, so it needs its own
  // CoUninitialize. A call with the other model is refused and not counted.
  if (t_comInitCount > 0) {
    if (model != t_comModel) return RPC_E_CHANGED_MODE;
    ++t_comInitCount;
    return S_FALSE;
  }
  t_comModel = model;
  t_comInitCount = 1;
  return S_OK;
}

HRESULT CoInitialize(LPVOID reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }

void CoUninitialize() {
  // Surplus calls are ignored, so the count never goes below zero. The model stays as it was, but
  // is read only while the count is positive.
  if (t_comInitCount > 0) --t_comInitCount;
}

HRESULT CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid, LPVOID* ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (auto f = winplat::detail::TakeFault("CoCreateInstance")) return f->hr;
  if (t_comInitCount == 0) return CO_E_NOTINITIALIZED;
  if (!(dwClsContext & CLSCTX_INPROC_SERVER)) return REGDB_E_CLASSNOTREG;
  // The creator is copied out under the lock and called after it is released. The mutex is not
  // recursive, so a creator that itself creates or registers classes would otherwise deadlock.
  winplat::ClassCreateFunction create = nullptr;
  {
    ClassRegistry& r = Classes();
    std::lock_guard lock(r.mutex);
    auto it = r.classes.find(rclsid);
    if (it != r.classes.end()) create = it->second;
  }
  if (!create) return REGDB_E_CLASSNOTREG;
  return create(pUnkOuter, riid, ppv);
}

void winplat::RegisterInprocClass(REFCLSID clsid, ClassCreateFunction create) {
  ClassRegistry& r = Classes();
  std::lock_guard lock(r.mutex);
  r.classes[clsid] = create;
}

void winplat::UnregisterInprocClass(REFCLSID clsid) {
  ClassRegistry& r = Classes();
  std::lock_guard lock(r.mutex);
  r.classes.erase(clsid);
}

LPVOID CoTaskMemAlloc(SIZE_T cb) {
  // The second test keeps cb + kHeader from wrapping round to a tiny allocation.
  if (winplat::detail::TakeAllocationFault() || cb > SIZE_MAX - kHeader) return nullptr;
  auto* block = static_cast<unsigned char*>(std::malloc(cb + kHeader));
  if (!block) return nullptr;
  std::memcpy(block, &cb, sizeof cb);
  return block + kHeader;
}

LPVOID CoTaskMemRealloc(LPVOID pv, SIZE_T cb) {
  if (!pv) return CoTaskMemAlloc(cb);
  // Size 0 frees the block, so null is no failure here. On the null returns further down, the old
  // block is still valid and still the caller's to free.
  if (cb == 0) {
    CoTaskMemFree(pv);
    return nullptr;
  }
  if (winplat::detail::TakeAllocationFault() || cb > SIZE_MAX - kHeader) return nullptr;
  auto* block = static_cast<unsigned char*>(std::realloc(static_cast<unsigned char*>(pv) - kHeader, cb + kHeader));
  if (!block) return nullptr;
  std::memcpy(block, &cb, sizeof cb);
  return block + kHeader;
}

void CoTaskMemFree(LPVOID pv) {
  if (pv) std::free(static_cast<unsigned char*>(pv) - kHeader);
}

HRESULT CoCreateGuid(GUID* pguid) {
  if (!pguid) return E_INVALIDARG;
  static std::mutex mutex;
  static std::random_device device;
  static std::mt19937_64 engine(device());
  // The engine is shared by all threads and is not thread-safe, so both draws are made under the
  // lock.
  std::lock_guard lock(mutex);
  uint64_t a = engine(), b = engine();
  std::memcpy(pguid, &a, 8);
  std::memcpy(reinterpret_cast<BYTE*>(pguid) + 8, &b, 8);
  // Only the version and variant bits are forced: a Data3 of 0xABCD becomes 0x4BCD, and a first
  // Data4 byte of 0xFF becomes 0xBF.
  pguid->Data3 = static_cast<WORD>((pguid->Data3 & 0x0FFF) | 0x4000);    // version 4
  pguid->Data4[0] = static_cast<BYTE>((pguid->Data4[0] & 0x3F) | 0x80);  // RFC 4122 variant
  return S_OK;
}

int StringFromGUID2(REFGUID g, LPWSTR lpsz, int cchMax) {
  constexpr int kLength = 39;  // braces, 32 digits, 4 dashes and the NUL
  if (!lpsz || cchMax < kLength) return 0;
  static const char16_t* digits = u"0123456789ABCDEF";
  int pos = 0;
  // Writes the low n hex digits of v, highest first and zero-padded: put(0x1F, 4) gives 001F.
  auto put = [&](unsigned long long v, int n) {
    for (int i = n - 1; i >= 0; --i) lpsz[pos++] = digits[(v >> (4 * i)) & 0xF];
  };
  lpsz[pos++] = u'{';
  put(g.Data1, 8);
  lpsz[pos++] = u'-';
  put(g.Data2, 4);
  lpsz[pos++] = u'-';
  put(g.Data3, 4);
  lpsz[pos++] = u'-';
  put(g.Data4[0], 2);
  put(g.Data4[1], 2);
  lpsz[pos++] = u'-';
  for (int i = 2; i < 8; ++i) put(g.Data4[i], 2);
  lpsz[pos++] = u'}';
  lpsz[pos++] = 0;
  // The count includes the NUL, so success returns 39.
  return pos;
}

HRESULT CLSIDFromString(LPCWSTR lpsz, LPCLSID pclsid) {
  if (!lpsz || !pclsid) return E_INVALIDARG;
  constexpr HRESULT CO_E_CLASSSTRING = static_cast<HRESULT>(0x800401F3L);
  std::u16string_view s(lpsz);
  if (s.size() != 38 || s.front() != u'{' || s.back() != u'}') return CO_E_CLASSSTRING;
  auto hex = [&](size_t at, int n, unsigned long long& out) {
    out = 0;
    for (int i = 0; i < n; ++i) {
      char16_t c = s[at + i];
      int d = c >= u'0' && c <= u'9'   ? c - u'0'
              : c >= u'a' && c <= u'f' ? c - u'a' + 10
              : c >= u'A' && c <= u'F' ? c - u'A' + 10
                                       : -1;
      if (d < 0) return false;
      out = out * 16 + d;
    }
    return true;
  };
  // With the brace at 0, the digit groups start at 1, 10, 15, 20 and 25, and the dashes sit
  // between them. The size check above makes these indexes valid.
  if (s[9] != u'-' || s[14] != u'-' || s[19] != u'-' || s[24] != u'-') return CO_E_CLASSSTRING;
  unsigned long long v;
  // Parsed into a local, so that malformed text leaves *pclsid unchanged.
  GUID g{};
  if (!hex(1, 8, v)) return CO_E_CLASSSTRING;
  g.Data1 = static_cast<DWORD>(v);
  if (!hex(10, 4, v)) return CO_E_CLASSSTRING;
  g.Data2 = static_cast<WORD>(v);
  if (!hex(15, 4, v)) return CO_E_CLASSSTRING;
  g.Data3 = static_cast<WORD>(v);
  for (int i = 0; i < 2; ++i) {
    if (!hex(20 + 2 * i, 2, v)) return CO_E_CLASSSTRING;
    g.Data4[i] = static_cast<BYTE>(v);
  }
  for (int i = 0; i < 6; ++i) {
    if (!hex(25 + 2 * i, 2, v)) return CO_E_CLASSSTRING;
    g.Data4[2 + i] = static_cast<BYTE>(v);
  }
  *pclsid = g;
  return S_OK;
}

// Increment and decrement return the new value; the exchange functions below return the value from
// before.
LONG InterlockedIncrement(LONG volatile* addend) { return __atomic_add_fetch(addend, 1, __ATOMIC_SEQ_CST); }
LONG InterlockedDecrement(LONG volatile* addend) { return __atomic_sub_fetch(addend, 1, __ATOMIC_SEQ_CST); }
LONG InterlockedExchange(LONG volatile* target, LONG value) {
  return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
LONG InterlockedExchangeAdd(LONG volatile* addend, LONG value) {
  return __atomic_fetch_add(addend, value, __ATOMIC_SEQ_CST);
}
LONG InterlockedCompareExchange(LONG volatile* destination, LONG exchange, LONG comparand) {
  // On a mismatch the builtin stores the value it found in comparand; on a match comparand already
  // equals the old value. Returning it therefore gives the old value either way.
  __atomic_compare_exchange_n(destination, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  return comparand;
}
PVOID InterlockedExchangePointer(PVOID volatile* target, PVOID value) {
  return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
PVOID InterlockedCompareExchangePointer(PVOID volatile* destination, PVOID exchange, PVOID comparand) {
  __atomic_compare_exchange_n(destination, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  return comparand;
}

// BSTR: the DWORD byte length sits right before the characters, and the
// string is followed by a NUL WCHAR (two NUL bytes).
BSTR SysAllocStringByteLen(LPCSTR psz, UINT len) {
  if (len > 0x7FFFFFF0u) return nullptr;
  // For the two characters "hi", len is 4 and 10 bytes are requested: 4 for the length, 4 for the
  // text and 2 for the NUL. The length prefix leaves out the NUL.
  auto* block = static_cast<BYTE*>(CoTaskMemAlloc(sizeof(DWORD) + len + sizeof(WCHAR)));
  if (!block) return nullptr;
  DWORD bytes = len;
  std::memcpy(block, &bytes, sizeof bytes);
  BYTE* chars = block + sizeof(DWORD);
  if (psz) {
    std::memcpy(chars, psz, len);
  } else {
    std::memset(chars, 0, len);
  }
  // Written byte by byte, because len may be odd.
  chars[len] = 0;
  chars[len + 1] = 0;
  return reinterpret_cast<BSTR>(chars);
}

BSTR SysAllocStringLen(const OLECHAR* strIn, UINT ui) {
  // Twice this limit is 0x7FFFFFE0, so the byte count cannot overflow and passes the check in
  // SysAllocStringByteLen.
  if (ui > 0x3FFFFFF0u) return nullptr;
  return SysAllocStringByteLen(reinterpret_cast<LPCSTR>(strIn), ui * sizeof(OLECHAR));
}

BSTR SysAllocString(const OLECHAR* psz) {
  if (!psz) return nullptr;
  return SysAllocStringLen(psz, static_cast<UINT>(std::char_traits<char16_t>::length(psz)));
}

INT SysReAllocString(BSTR* pbstr, const OLECHAR* psz) {
  if (!pbstr) return FALSE;
  // The copy is made before the old string is freed, so psz may point into *pbstr and a failed
  // allocation leaves *pbstr intact. A null psz succeeds and stores null.
  BSTR fresh = SysAllocString(psz);
  if (psz && !fresh) return FALSE;
  SysFreeString(*pbstr);
  *pbstr = fresh;
  return TRUE;
}

void SysFreeString(BSTR bstrString) {
  if (bstrString) CoTaskMemFree(reinterpret_cast<BYTE*>(bstrString) - sizeof(DWORD));
}

UINT SysStringByteLen(BSTR bstr) {
  if (!bstr) return 0;
  DWORD bytes;
  std::memcpy(&bytes, reinterpret_cast<BYTE*>(bstr) - sizeof(DWORD), sizeof bytes);
  return bytes;
}

// Taken from the stored length, so embedded NULs count. An odd byte length rounds down: 5 bytes
// give 2.
UINT SysStringLen(BSTR pbstr) { return SysStringByteLen(pbstr) / sizeof(OLECHAR); }

void VariantInit(VARIANT* pvarg) {
  if (!pvarg) return;
  std::memset(pvarg, 0, sizeof *pvarg);
  pvarg->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANT* pvarg) {
  if (!pvarg) return E_INVALIDARG;
  // A VT_BYREF variant only points at someone else's value, so nothing is released.
  if (!(pvarg->vt & VT_BYREF)) {
    switch (pvarg->vt) {
      case VT_BSTR:
        SysFreeString(pvarg->bstrVal);
        break;
      case VT_UNKNOWN:
      case VT_DISPATCH:
        if (pvarg->punkVal) pvarg->punkVal->Release();
        break;
      default:
        break;
    }
  }
  VariantInit(pvarg);
  return S_OK;
}

HRESULT VariantCopy(VARIANT* pvargDest, const VARIANT* pvargSrc) {
  if (!pvargDest || !pvargSrc) return E_INVALIDARG;
  // Without this, clearing the destination would release the very value being copied.
  if (pvargDest == pvargSrc) return S_OK;
  // The new value is complete before the destination is cleared. Running out of memory thus leaves
  // the destination unchanged, and an object held by both variants gains its new reference before
  // the old one goes.
  VARIANT copy = *pvargSrc;
  if (!(copy.vt & VT_BYREF)) {
    if (copy.vt == VT_BSTR && copy.bstrVal) {
      // Copied by length and not up to the first NUL, so that embedded NULs survive.
      copy.bstrVal = SysAllocStringLen(pvargSrc->bstrVal, SysStringLen(pvargSrc->bstrVal));
      if (!copy.bstrVal) return E_OUTOFMEMORY;
    } else if ((copy.vt == VT_UNKNOWN || copy.vt == VT_DISPATCH) && copy.punkVal) {
      copy.punkVal->AddRef();
    }
  }
  VariantClear(pvargDest);
  *pvargDest = copy;
  return S_OK;
}
