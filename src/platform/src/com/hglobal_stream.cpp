// Memory streams over a global-memory block. The stream's size is always the
// block's size (GlobalSize), so a caller that takes the block with
// GetHGlobalFromStream sees exactly what was written. Clones share the block
// and have their own seek position.
#include "com/com_object.h"

#include <win/memory.h>
#include <win/stream.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

namespace {

// The block and what guards it, shared by a stream and its clones.
struct SharedBlock {
  SharedBlock(HGLOBAL handle, bool deleteOnRelease) : handle(handle), deleteOnRelease(deleteOnRelease) {}
  ~SharedBlock() {
    if (deleteOnRelease) GlobalFree(handle);
  }
  std::mutex mutex;
  HGLOBAL handle;  // a fixed block's handle changes when it moves
  const bool deleteOnRelease;
};

class HGlobalStream final : public winplat::detail::RefCounted<IStream> {
 public:
  HGlobalStream(std::shared_ptr<SharedBlock> block, ULONGLONG position)
      : block_(std::move(block)), position_(position) {}

  STDMETHODIMP QueryInterface(REFIID riid, void** ppvObject) override {
    return AnswerQuery<ISequentialStream, IStream>(riid, ppvObject);
  }

  STDMETHODIMP Read(void* pv, ULONG cb, ULONG* pcbRead) override;
  STDMETHODIMP Write(const void* pv, ULONG cb, ULONG* pcbWritten) override;
  STDMETHODIMP Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin, ULARGE_INTEGER* plibNewPosition) override;
  STDMETHODIMP SetSize(ULARGE_INTEGER libNewSize) override;
  STDMETHODIMP CopyTo(IStream* pstm, ULARGE_INTEGER cb, ULARGE_INTEGER* pcbRead, ULARGE_INTEGER* pcbWritten) override;
  STDMETHODIMP Commit(DWORD) override { return S_OK; }
  STDMETHODIMP Revert() override { return S_OK; }
  STDMETHODIMP LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
  STDMETHODIMP UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
  STDMETHODIMP Stat(STATSTG* pstatstg, DWORD grfStatFlag) override;
  STDMETHODIMP Clone(IStream** ppstm) override;

  HGLOBAL Handle() {
    std::lock_guard lock(block_->mutex);
    return block_->handle;
  }

 private:
  // Resizes the block; call with the block's mutex held.
  bool Resize(ULONGLONG size);

  const std::shared_ptr<SharedBlock> block_;
  ULONGLONG position_;  // guarded by the block's mutex
};

// A new stream object, or null when memory is short.
HGlobalStream* NewStream(std::shared_ptr<SharedBlock> block, ULONGLONG position) {
  return winplat::detail::NewComObject<HGlobalStream>(std::move(block), position);
}

std::shared_ptr<SharedBlock> MakeSharedBlock(HGLOBAL handle, bool deleteOnRelease) {
  try {
    return std::make_shared<SharedBlock>(handle, deleteOnRelease);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

bool HGlobalStream::Resize(ULONGLONG size) {
  if (size > SIZE_MAX) return false;
  SIZE_T current = GlobalSize(block_->handle);
  // Shrinking stays in place; growing may move the block, and the new bytes
  // are zeroed so that a gap left by a seek past the end reads as zeros.
  UINT flags = size > current ? GMEM_MOVEABLE | GMEM_ZEROINIT : 0;
  HGLOBAL moved = GlobalReAlloc(block_->handle, static_cast<SIZE_T>(size), flags);
  if (!moved) return false;
  block_->handle = moved;
  return true;
}

STDMETHODIMP HGlobalStream::Read(void* pv, ULONG cb, ULONG* pcbRead) {
  if (!pv && cb) return STG_E_INVALIDPOINTER;
  std::lock_guard lock(block_->mutex);
  SIZE_T size = GlobalSize(block_->handle);
  ULONG count = position_ < size ? static_cast<ULONG>(std::min<ULONGLONG>(cb, size - position_)) : 0;
  if (count) {
    auto* data = static_cast<const BYTE*>(GlobalLock(block_->handle));
    if (!data) return STG_E_INVALIDFUNCTION;
    std::memcpy(pv, data + position_, count);
    GlobalUnlock(block_->handle);
    position_ += count;
  }
  if (pcbRead) *pcbRead = count;
  return S_OK;
}

STDMETHODIMP HGlobalStream::Write(const void* pv, ULONG cb, ULONG* pcbWritten) {
  if (pcbWritten) *pcbWritten = 0;
  if (!cb) return S_OK;
  if (!pv) return STG_E_INVALIDPOINTER;
  std::lock_guard lock(block_->mutex);
  ULONGLONG end = position_ + cb;
  if (end < position_) return STG_E_MEDIUMFULL;
  if (end > GlobalSize(block_->handle) && !Resize(end)) return STG_E_MEDIUMFULL;
  auto* data = static_cast<BYTE*>(GlobalLock(block_->handle));
  if (!data) return STG_E_MEDIUMFULL;
  std::memcpy(data + position_, pv, cb);
  GlobalUnlock(block_->handle);
  position_ = end;
  if (pcbWritten) *pcbWritten = cb;
  return S_OK;
}

STDMETHODIMP HGlobalStream::Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin, ULARGE_INTEGER* plibNewPosition) {
  std::lock_guard lock(block_->mutex);
  ULONGLONG base = 0;
  switch (dwOrigin) {
    case STREAM_SEEK_SET:
      base = 0;
      break;
    case STREAM_SEEK_CUR:
      base = position_;
      break;
    case STREAM_SEEK_END:
      base = GlobalSize(block_->handle);
      break;
    default:
      return STG_E_INVALIDFUNCTION;
  }
  LONGLONG move = dlibMove.QuadPart;
  ULONGLONG target = base + static_cast<ULONGLONG>(move);
  bool wrapped = move < 0 ? target > base : target < base;
  if (wrapped) return STG_E_INVALIDFUNCTION;  // before the start, or past what a position can hold
  position_ = target;
  if (plibNewPosition) plibNewPosition->QuadPart = target;
  return S_OK;
}

STDMETHODIMP HGlobalStream::SetSize(ULARGE_INTEGER libNewSize) {
  std::lock_guard lock(block_->mutex);
  return Resize(libNewSize.QuadPart) ? S_OK : STG_E_MEDIUMFULL;
}

STDMETHODIMP HGlobalStream::CopyTo(IStream* pstm, ULARGE_INTEGER cb, ULARGE_INTEGER* pcbRead,
                                   ULARGE_INTEGER* pcbWritten) {
  if (!pstm) return STG_E_INVALIDPOINTER;
  // Through a buffer, a chunk at a time, so that copying into a clone of this
  // stream (the same block) neither deadlocks nor reads bytes being written.
  BYTE chunk[16384];
  ULONGLONG left = cb.QuadPart, read = 0, written = 0;
  HRESULT hr = S_OK;
  while (left > 0) {
    ULONG got = 0, put = 0;
    hr = Read(chunk, static_cast<ULONG>(std::min<ULONGLONG>(left, sizeof chunk)), &got);
    if (FAILED(hr) || got == 0) break;
    read += got;
    hr = pstm->Write(chunk, got, &put);
    written += put;
    if (FAILED(hr) || put < got) break;
    left -= got;
  }
  if (pcbRead) pcbRead->QuadPart = read;
  if (pcbWritten) pcbWritten->QuadPart = written;
  return FAILED(hr) ? hr : S_OK;
}

STDMETHODIMP HGlobalStream::Stat(STATSTG* pstatstg, DWORD) {
  if (!pstatstg) return STG_E_INVALIDPOINTER;
  std::lock_guard lock(block_->mutex);
  *pstatstg = {};
  pstatstg->pwcsName = nullptr;  // memory streams have no name
  pstatstg->type = STGTY_STREAM;
  pstatstg->cbSize.QuadPart = GlobalSize(block_->handle);
  pstatstg->grfMode = STGM_READWRITE;
  return S_OK;
}

STDMETHODIMP HGlobalStream::Clone(IStream** ppstm) {
  if (!ppstm) return STG_E_INVALIDPOINTER;
  ULONGLONG position;
  {
    std::lock_guard lock(block_->mutex);
    position = position_;
  }
  *ppstm = NewStream(block_, position);
  return *ppstm ? S_OK : E_OUTOFMEMORY;
}

}  // namespace

HRESULT CreateStreamOnHGlobal(HGLOBAL hGlobal, BOOL fDeleteOnRelease, IStream** ppstm) {
  if (!ppstm) return E_INVALIDARG;
  *ppstm = nullptr;
  bool ownBlock = hGlobal == nullptr;
  if (ownBlock) {
    hGlobal = GlobalAlloc(GMEM_MOVEABLE, 0);
    if (!hGlobal) return E_OUTOFMEMORY;
  } else if (GlobalFlags(hGlobal) == GMEM_INVALID_HANDLE) {
    return E_INVALIDARG;
  }
  std::shared_ptr<SharedBlock> block = MakeSharedBlock(hGlobal, fDeleteOnRelease != FALSE);
  HGlobalStream* stream = block ? NewStream(block, 0) : nullptr;
  if (!stream) {
    // A failed call frees only the block it made itself.
    if (block) block->handle = nullptr;
    if (ownBlock) GlobalFree(hGlobal);
    return E_OUTOFMEMORY;
  }
  *ppstm = stream;
  return S_OK;
}

HRESULT GetHGlobalFromStream(IStream* pstm, HGLOBAL* phglobal) {
  if (!pstm || !phglobal) return E_INVALIDARG;
  auto* stream = dynamic_cast<HGlobalStream*>(pstm);
  if (!stream) return E_INVALIDARG;
  *phglobal = stream->Handle();
  return S_OK;
}
