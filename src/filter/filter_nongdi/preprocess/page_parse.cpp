#include "page_parse.h"

#include <stream_adapters.h>

#include <win/comptr.h>

HRESULT ParseWithHandler(IPrintReadStream* stream, ISAXContentHandler* handler) {
  if (!stream || !handler) return E_POINTER;
  ComPtr<ISAXXMLReader> reader;
  HRESULT hr =
      CoCreateInstance(CLSID_SAXXMLReader60, nullptr, CLSCTX_ALL, IID_ISAXXMLReader, reader.ReleaseAndGetVoidAddress());
  if (FAILED(hr)) return hr;
  hr = reader->putContentHandler(handler);
  ComPtr<ISequentialStream> input;
  if (SUCCEEDED(hr)) hr = SequentialStreamAdapter::Create(stream, input.ReleaseAndGetAddressOf());
  if (SUCCEEDED(hr)) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_UNKNOWN;
    v.punkVal = input.Get();
    hr = reader->parse(v);
  }
  // The reader lets go of the handler before the handler's owner does.
  reader->putContentHandler(nullptr);
  return hr;
}
