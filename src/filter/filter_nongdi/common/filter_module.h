// The entry points that every filter module exports, the same in all three
// apart from the class ID and the filter class: the filter object is made
// directly (there is no class factory object), and the module count, once
// raised, keeps the module loaded for the life of the process.
//
// A filter module's source says, at namespace scope:
//   BRNT_FILTER_MODULE(PreprocessFilter, "{998009F4-2426-4337-B721-193E6E30A990}")
#pragma once

#include <win/com.h>
#include <win/comptr.h>
#include <win/module.h>
#include <win/trace.h>

#include <new>

// The trace-control GUID shared by every deliverable of the driver.
inline constexpr GUID kDriverTraceGuid = MakeGuid("{79AD6DCE-ADAD-47AE-B49E-41BCDCCF9ED8}");
// The trace flag of the module entry points.
inline constexpr ULONGLONG kTraceFlagModule = 0x4;

// The count of filter objects handed out by this module.
LONG ModuleCount();
void RaiseModuleCount();

// Makes a filter object (count 1), asks it for riid and drops the creation
// reference, so that the caller holds the only one.
template <class Filter>
HRESULT CreateFilterObject(REFCLSID own, REFCLSID rclsid, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (rclsid != own) return CLASS_E_CLASSNOTAVAILABLE;
  auto filter = ComPtr<Filter>::Adopt(new (std::nothrow) Filter());
  if (!filter) return E_OUTOFMEMORY;
  HRESULT hr = filter->QueryInterface(riid, ppv);
  if (SUCCEEDED(hr)) {
    RaiseModuleCount();
    TRACE_INFO(kTraceFlagModule, "DllGetClassObject: filter object created, module count %ld",
               static_cast<long>(ModuleCount()));
  }
  return hr;
}

HRESULT FilterCanUnloadNow();
BOOL FilterModuleEntry(HINSTANCE instance, DWORD reason);

#define BRNT_FILTER_MODULE(FilterClass, clsidText)                                                     \
  WINPLAT_EXPORT HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) { \
    static constexpr CLSID kClsid = MakeGuid(clsidText);                                               \
    return CreateFilterObject<FilterClass>(kClsid, rclsid, riid, ppv);                                 \
  }                                                                                                    \
  WINPLAT_EXPORT HRESULT STDAPICALLTYPE DllCanUnloadNow() { return FilterCanUnloadNow(); }             \
  WINPLAT_EXPORT BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {                       \
    return FilterModuleEntry(instance, reason);                                                        \
  }
