// The thread's COM error object: the text a failing call leaves beside its
// HRESULT for whoever sees the HRESULT on the same thread.
#pragma once

#include <win/com.h>

inline constexpr IID IID_IErrorInfo = MakeGuid("{1CF2B120-547D-101B-8E65-08002B2BD119}");
inline constexpr IID IID_ICreateErrorInfo = MakeGuid("{22F03340-547D-101B-8E65-08002B2BD119}");

interface IErrorInfo : public IUnknown {
  STDMETHOD(GetGUID)(GUID* pGUID) PURE;
  STDMETHOD(GetSource)(BSTR* pBstrSource) PURE;
  STDMETHOD(GetDescription)(BSTR* pBstrDescription) PURE;
  STDMETHOD(GetHelpFile)(BSTR* pBstrHelpFile) PURE;
  STDMETHOD(GetHelpContext)(DWORD* pdwHelpContext) PURE;
};

interface ICreateErrorInfo : public IUnknown {
  STDMETHOD(SetGUID)(REFGUID rguid) PURE;
  STDMETHOD(SetSource)(LPOLESTR szSource) PURE;
  STDMETHOD(SetDescription)(LPOLESTR szDescription) PURE;
  STDMETHOD(SetHelpFile)(LPOLESTR szHelpFile) PURE;
  STDMETHOD(SetHelpContext)(DWORD dwHelpContext) PURE;
};

WINPLAT_DECLARE_IID(IErrorInfo, IID_IErrorInfo);
WINPLAT_DECLARE_IID(ICreateErrorInfo, IID_ICreateErrorInfo);

// A new, empty error object (reference count 1), answering both interfaces.
WINPLAT_API HRESULT CreateErrorInfo(ICreateErrorInfo** pperrinfo);
// Makes perrinfo (null: none) the calling thread's error object, in place
// of the one before; dwReserved must be 0.
WINPLAT_API HRESULT SetErrorInfo(ULONG dwReserved, IErrorInfo* perrinfo);
// Hands the thread's error object to the caller and clears it: S_OK with
// the object, S_FALSE with null when there is none.
WINPLAT_API HRESULT GetErrorInfo(ULONG dwReserved, IErrorInfo** pperrinfo);
