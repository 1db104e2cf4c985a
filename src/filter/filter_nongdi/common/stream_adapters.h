// The pipeline's read streams presented as COM streams, for the XML parsers
// that load tickets and parse pages.
#pragma once

#include "com_object_base.h"

#include <win/comptr.h>

#include <win/printstreams.h>
#include <win/stream.h>

// ISequentialStream over an IPrintReadStream; reading only.
class SequentialStreamAdapter : public ComObjectBase<ISequentialStream> {
 public:
  // A new adapter with a reference count of 1 and its own reference to the
  // inner stream; E_POINTER for a null inner stream or out pointer,
  // E_OUTOFMEMORY when it cannot be allocated.
  static HRESULT Create(IPrintReadStream* inner, ISequentialStream** adapter);

  STDMETHODIMP Read(void* pv, ULONG cb, ULONG* pcbRead) override;
  STDMETHODIMP Write(const void* pv, ULONG cb, ULONG* pcbWritten) override;

 private:
  explicit SequentialStreamAdapter(IPrintReadStream* inner);
  ~SequentialStreamAdapter() override = default;

  ComPtr<IPrintReadStream> inner_;
};

// IStream over an IPrintReadStream: reading, seeking and Stat; everything
// that would change the stream gives E_NOTIMPL.
class PrintStreamAdapter : public ComObjectBase<IStream> {
 public:
  // A new adapter (reference count 1) whose three times are now. A null
  // inner stream, or no current time, is thrown as CXDException; an
  // allocation failure as E_OUTOFMEMORY.
  static PrintStreamAdapter* Create(IPrintReadStream* inner);

  STDMETHODIMP Read(void* pv, ULONG cb, ULONG* pcbRead) override;
  STDMETHODIMP Write(const void* pv, ULONG cb, ULONG* pcbWritten) override;
  STDMETHODIMP Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin, ULARGE_INTEGER* plibNewPosition) override;
  STDMETHODIMP SetSize(ULARGE_INTEGER libNewSize) override;
  STDMETHODIMP CopyTo(IStream* pstm, ULARGE_INTEGER cb, ULARGE_INTEGER* pcbRead, ULARGE_INTEGER* pcbWritten) override;
  STDMETHODIMP Commit(DWORD grfCommitFlags) override;
  STDMETHODIMP Revert() override;
  STDMETHODIMP LockRegion(ULARGE_INTEGER libOffset, ULARGE_INTEGER cb, DWORD dwLockType) override;
  STDMETHODIMP UnlockRegion(ULARGE_INTEGER libOffset, ULARGE_INTEGER cb, DWORD dwLockType) override;
  STDMETHODIMP Stat(STATSTG* pstatstg, DWORD grfStatFlag) override;
  STDMETHODIMP Clone(IStream** ppstm) override;

 private:
  explicit PrintStreamAdapter(IPrintReadStream* inner);
  ~PrintStreamAdapter() override = default;
  HRESULT FindSize();

  ComPtr<IPrintReadStream> inner_;
  ULONGLONG size_ = 0;  // 0 while unknown
  FILETIME modified_{};
  FILETIME created_{};
  FILETIME accessed_{};
};
