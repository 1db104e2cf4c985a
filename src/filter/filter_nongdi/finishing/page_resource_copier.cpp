#include "page_resource_copier.h"

#include <win/comptr.h>

HRESULT PageResourceCopier::CopyResources(IFixedPage* source, IFixedPage* destination) {
  if (!source || !destination) return E_POINTER;
  ComPtr<IXpsPartIterator> parts;
  HRESULT hr = source->GetXpsPartIterator(parts.ReleaseAndGetAddressOf());
  if (FAILED(hr)) return hr;
  if (!parts) return E_UNEXPECTED;
  parts->Reset();
  while (SUCCEEDED(hr) && !parts->IsDone()) {
    ComBstr uri;
    ComPtr<IUnknown> part;
    hr = parts->Current(uri.ReleaseAndGetAddressOf(), part.ReleaseAndGetAddressOf());
    if (SUCCEEDED(hr) && part) {
      ComPtr<IPartThumbnail> thumbnail;
      if (FAILED(part.As(&thumbnail))) hr = destination->SetPagePart(part.Get());
    }
    if (SUCCEEDED(hr)) parts->Next();
  }
  return hr;
}
