// The job's property bag and the pipeline's control object.
#include "xps/xps_com.h"

#include <winplat/pipeline_host.h>

#include <map>
#include <mutex>

namespace winplat::pipeline {
namespace {

using xps::RefCounted;

// The bag owns its own copy of each value, and one mutex guards the map. A value taken out of the
// map is cleared only after the lock is let go: clearing may release the last reference to an
// object whose destructor calls back into the bag, and a std::mutex cannot be locked twice by one
// thread.
class PropertyBag final : public RefCounted<IPrintPipelinePropertyBag> {
 public:
  ~PropertyBag() override {
    for (auto& [name, value] : values_) VariantClear(&value);
  }
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    return AnswerQuery<IPrintPipelinePropertyBag>(riid, ppv);
  }

  // VariantCopy leaves a VT_BYREF value's target alone: the bag keeps the
  // pointer and never reads or frees what it points to.
  STDMETHODIMP AddProperty(LPCWSTR name, const VARIANT* value) override {
    if (!name || !value) return E_POINTER;
    if (!*name) return E_INVALIDARG;
    VARIANT copy;
    VariantInit(&copy);
    HRESULT hr = VariantCopy(&copy, value);
    if (FAILED(hr)) return hr;
    VARIANT old;
    VariantInit(&old);
    {
      std::lock_guard lock(mutex_);
      // An existing entry is left untouched by try_emplace, so its value can move to old before
      // copy replaces it. Adding 5 under a name that holds 3 leaves 5 in the map and 3 in old. For
      // a new name old stays empty, and clearing it does nothing.
      auto [it, inserted] = values_.try_emplace(name, copy);
      if (!inserted) {
        old = it->second;
        it->second = copy;
      }
    }
    VariantClear(&old);
    return S_OK;
  }

  STDMETHODIMP GetProperty(LPCWSTR name, VARIANT* value) override {
    if (!name || !value) return E_POINTER;
    // Initialised, not cleared: whatever the caller's VARIANT held is overwritten without being
    // freed. A name that is not found therefore leaves it VT_EMPTY.
    VariantInit(value);
    std::lock_guard lock(mutex_);
    auto it = values_.find(name);
    if (it == values_.end()) return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
    return VariantCopy(value, &it->second);
  }

  STDMETHODIMP_(BOOL) DeleteProperty(LPCWSTR name) override {
    if (!name) return FALSE;
    VARIANT old;
    {
      std::lock_guard lock(mutex_);
      auto it = values_.find(name);
      if (it == values_.end()) return FALSE;
      // The plain struct copy takes over ownership, since erasing the entry does not clear its
      // VARIANT.
      old = it->second;
      values_.erase(it);
    }
    VariantClear(&old);
    return TRUE;
  }

 private:
  std::mutex mutex_;
  std::map<std::u16string, VARIANT> values_;
};

class ManagerControl final : public RefCounted<IPrintPipelineManagerControl> {
 public:
  explicit ManagerControl(ManagerCallbacks callbacks) : callbacks_(std::move(callbacks)) {}
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    return AnswerQuery<IPrintPipelineManagerControl>(riid, ppv);
  }
  STDMETHODIMP RequestShutdown(HRESULT reason, IImgErrorInfo*) override {
    // An unset callback is skipped and the call still succeeds.
    if (callbacks_.requestShutdown) callbacks_.requestShutdown(reason);
    return S_OK;
  }
  STDMETHODIMP FilterFinished() override {
    if (callbacks_.filterFinished) callbacks_.filterFinished();
    return S_OK;
  }

 private:
  const ManagerCallbacks callbacks_;
};

}  // namespace

HRESULT CreatePropertyBag(IPrintPipelinePropertyBag** bag) {
  if (!bag) return E_POINTER;
  *bag = new PropertyBag;
  return S_OK;
}

HRESULT CreateManagerControl(ManagerCallbacks callbacks, IPrintPipelineManagerControl** control) {
  if (!control) return E_POINTER;
  *control = new ManagerControl(std::move(callbacks));
  return S_OK;
}

}  // namespace winplat::pipeline
