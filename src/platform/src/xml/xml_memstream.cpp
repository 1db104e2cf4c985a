/*
 * Provides a growable IStream whose contents live in a std::string. Reading, writing and copying
 * all start at one shared position and move it on. Seek may put that position beyond the end: a
 * read there yields nothing, and a write there first fills the gap with zero bytes. The methods
 * take no lock, so callers on several threads must take turns.
 */
#include "xml/xml_memstream.h"

#include "xml/xml_com.h"

#include <algorithm>
#include <cstring>

namespace winplat::xml {
namespace {

class XmlMemoryStream final : public RefCounted<IStream> {
 public:
  explicit XmlMemoryStream(std::string bytes) : bytes_(std::move(bytes)) {}

  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    return AnswerQuery<ISequentialStream, IStream>(riid, ppv);
  }

  STDMETHODIMP Read(void* pv, ULONG cb, ULONG* pcbRead) override {
    if (!pv && cb) return STG_E_INVALIDPOINTER;
    ULONG n = 0;
    // The comparison comes first because the unsigned subtraction would wrap when the position
    // lies beyond the end. With 10 bytes, position 8 and cb 4, n is 2 and the result is S_FALSE.
    if (position_ < bytes_.size()) n = static_cast<ULONG>(std::min<ULONGLONG>(cb, bytes_.size() - position_));
    if (n) std::memcpy(pv, bytes_.data() + position_, n);
    position_ += n;
    if (pcbRead) *pcbRead = n;
    return n < cb ? S_FALSE : S_OK;
  }

  STDMETHODIMP Write(const void* pv, ULONG cb, ULONG* pcbWritten) override {
    if (!pv && cb) return STG_E_INVALIDPOINTER;
    if (pcbWritten) *pcbWritten = 0;
    // Seek keeps the position within a LONGLONG, so adding a 32-bit count cannot wrap this
    // unsigned sum.
    ULONGLONG end = position_ + cb;
    if (end > bytes_.max_size()) return STG_E_MEDIUMFULL;
    if (end > bytes_.size()) bytes_.resize(end);
    if (cb) std::memcpy(bytes_.data() + position_, pv, cb);
    position_ = end;
    if (pcbWritten) *pcbWritten = cb;
    return S_OK;
  }

  STDMETHODIMP Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) override {
    LONGLONG base;
    switch (origin) {
      case STREAM_SEEK_SET:
        base = 0;
        break;
      case STREAM_SEEK_CUR:
        base = static_cast<LONGLONG>(position_);
        break;
      case STREAM_SEEK_END:
        base = static_cast<LONGLONG>(bytes_.size());
        break;
      default:
        return STG_E_INVALIDFUNCTION;
    }
    LONGLONG target;
    // A target beyond the end is allowed, one before the start or out of range is not. A refused
    // seek leaves the position as it was.
    if (__builtin_add_overflow(base, move.QuadPart, &target) || target < 0) return STG_E_INVALIDFUNCTION;
    position_ = static_cast<ULONGLONG>(target);
    if (newPosition) newPosition->QuadPart = position_;
    return S_OK;
  }

  STDMETHODIMP SetSize(ULARGE_INTEGER size) override {
    if (size.QuadPart > bytes_.max_size()) return STG_E_MEDIUMFULL;
    // The position is not moved. After shrinking it may lie beyond the end, which Read and CopyTo
    // treat as nothing left.
    bytes_.resize(size.QuadPart);
    return S_OK;
  }

  STDMETHODIMP CopyTo(IStream* target, ULARGE_INTEGER cb, ULARGE_INTEGER* pcbRead,
                      ULARGE_INTEGER* pcbWritten) override {
    if (!target) return STG_E_INVALIDPOINTER;
    ULONGLONG available = position_ < bytes_.size() ? bytes_.size() - position_ : 0;
    // Write takes a 32-bit count, so one call copies at most 0xFFFFFFFF bytes and the caller
    // repeats for more.
    ULONG n = static_cast<ULONG>(std::min<ULONGLONG>({cb.QuadPart, available, ULONGLONG{0xFFFFFFFF}}));
    ULONG written = 0;
    HRESULT hr = n ? target->Write(bytes_.data() + position_, n, &written) : S_OK;
    position_ += n;
    if (pcbRead) pcbRead->QuadPart = n;
    if (pcbWritten) pcbWritten->QuadPart = written;
    return hr;
  }

  STDMETHODIMP Commit(DWORD) override { return S_OK; }
  STDMETHODIMP Revert() override { return S_OK; }
  STDMETHODIMP LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
  STDMETHODIMP UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }

  STDMETHODIMP Stat(STATSTG* stat, DWORD) override {
    if (!stat) return STG_E_INVALIDPOINTER;
    // Zeroing also leaves the name pointer null, so the caller has no name to free, whichever flag
    // it passed.
    std::memset(stat, 0, sizeof *stat);
    stat->type = STGTY_STREAM;
    stat->cbSize.QuadPart = bytes_.size();
    stat->grfMode = STGM_READWRITE;
    return S_OK;
  }

  STDMETHODIMP Clone(IStream** clone) override {
    if (!clone) return STG_E_INVALIDPOINTER;
    auto* copy = new (std::nothrow) XmlMemoryStream(bytes_);
    if (!copy) return E_OUTOFMEMORY;
    copy->position_ = position_;
    *clone = copy;
    return S_OK;
  }

 private:
  std::string bytes_;
  ULONGLONG position_ = 0;
};

}  // namespace

// Returns null when the object cannot be allocated, so the caller must test the result.
IStream* NewXmlMemoryStream(std::string bytes) { return new (std::nothrow) XmlMemoryStream(std::move(bytes)); }

}  // namespace winplat::xml
