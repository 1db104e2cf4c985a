#include "stream_adapters.h"

#include "xd_exception.h"

#include <new>

SequentialStreamAdapter::SequentialStreamAdapter(IPrintReadStream* inner)
    : ComObjectBase(IID_ISequentialStream), inner_(inner) {}

HRESULT SequentialStreamAdapter::Create(IPrintReadStream* inner, ISequentialStream** adapter) {
  if (!adapter) return E_POINTER;
  *adapter = nullptr;
  if (!inner) return E_POINTER;
  auto* made = new (std::nothrow) SequentialStreamAdapter(inner);
  if (!made) return E_OUTOFMEMORY;
  *adapter = made;
  return S_OK;
}

HRESULT SequentialStreamAdapter::Read(void* pv, ULONG cb, ULONG* pcbRead) {
  ULONG read = 0;
  BOOL endOfFile = FALSE;
  HRESULT hr = inner_->ReadBytes(pv, cb, &read, &endOfFile);
  if (pcbRead) *pcbRead = read;
  return hr;
}

HRESULT SequentialStreamAdapter::Write(const void*, ULONG, ULONG*) { return E_NOTIMPL; }

PrintStreamAdapter::PrintStreamAdapter(IPrintReadStream* inner) : ComObjectBase(IID_IStream), inner_(inner) {}

PrintStreamAdapter* PrintStreamAdapter::Create(IPrintReadStream* inner) {
  if (!inner) throw CXDException(E_POINTER);
  FILETIME now{};
  ThrowIfFailed(CoFileTimeNow(&now));
  auto* made = new (std::nothrow) PrintStreamAdapter(inner);
  if (!made) throw CXDException(E_OUTOFMEMORY);
  made->modified_ = made->created_ = made->accessed_ = now;
  return made;
}

HRESULT PrintStreamAdapter::Read(void* pv, ULONG cb, ULONG* pcbRead) {
  if (!pv || !pcbRead) return E_POINTER;
  CoFileTimeNow(&accessed_);
  *pcbRead = 0;
  if (cb == 0) return S_OK;
  BOOL endOfFile = FALSE;
  return inner_->ReadBytes(pv, cb, pcbRead, &endOfFile);
}

HRESULT PrintStreamAdapter::Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin, ULARGE_INTEGER* plibNewPosition) {
  ULONGLONG position = 0;
  HRESULT hr = inner_->Seek(dlibMove.QuadPart, dwOrigin, &position);
  if (SUCCEEDED(hr) && plibNewPosition) plibNewPosition->QuadPart = position;
  return hr;
}

HRESULT PrintStreamAdapter::FindSize() {
  ULONGLONG here = 0, end = 0;
  HRESULT hr = inner_->Seek(0, STREAM_SEEK_CUR, &here);
  if (SUCCEEDED(hr)) hr = inner_->Seek(0, STREAM_SEEK_END, &end);
  if (FAILED(hr)) return hr;
  hr = inner_->Seek(static_cast<LONGLONG>(here), STREAM_SEEK_SET, nullptr);
  if (SUCCEEDED(hr)) size_ = end;
  return hr;
}

HRESULT PrintStreamAdapter::Stat(STATSTG* pstatstg, DWORD grfStatFlag) {
  if (!pstatstg) return E_POINTER;
  if (size_ == 0) {
    HRESULT hr = FindSize();
    if (FAILED(hr)) return hr;
  }
  *pstatstg = STATSTG{};
  if (!(grfStatFlag & STATFLAG_NONAME)) {
    static const WCHAR kName[] = u"PrintReadStream";
    pstatstg->pwcsName = static_cast<LPOLESTR>(CoTaskMemAlloc(sizeof kName));
    if (!pstatstg->pwcsName) return E_OUTOFMEMORY;
    for (size_t i = 0; i < sizeof kName / sizeof kName[0]; ++i) pstatstg->pwcsName[i] = kName[i];
  }
  pstatstg->type = STGTY_STREAM;
  pstatstg->cbSize.QuadPart = size_;
  pstatstg->mtime = modified_;
  pstatstg->ctime = created_;
  pstatstg->atime = accessed_;
  pstatstg->grfMode = STGM_SHARE_DENY_WRITE;
  pstatstg->grfLocksSupported = LOCK_WRITE;
  return S_OK;
}

HRESULT PrintStreamAdapter::Write(const void*, ULONG, ULONG*) { return E_NOTIMPL; }
HRESULT PrintStreamAdapter::SetSize(ULARGE_INTEGER) { return E_NOTIMPL; }
HRESULT PrintStreamAdapter::CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) { return E_NOTIMPL; }
HRESULT PrintStreamAdapter::Commit(DWORD) { return E_NOTIMPL; }
HRESULT PrintStreamAdapter::Revert() { return E_NOTIMPL; }
HRESULT PrintStreamAdapter::LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) { return E_NOTIMPL; }
HRESULT PrintStreamAdapter::UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) { return E_NOTIMPL; }
HRESULT PrintStreamAdapter::Clone(IStream**) { return E_NOTIMPL; }
