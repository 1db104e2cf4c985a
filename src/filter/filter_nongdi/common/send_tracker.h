// Stands between a filter and its part writer and notes which parts a
// handler sent, so that the dispatcher never sends a part a second time.
#pragma once

#include "com_object_base.h"

#include <win/comptr.h>
#include <win/filterpipeline.h>

#include <map>

class SendTracker : public ComObjectBase<IXpsDocumentConsumer> {
 public:
  // A tracker with a reference count of 1 over `inner` (its own reference).
  static SendTracker* Create(IXpsDocumentConsumer* inner);

  // Forgets the parts sent so far.
  void BeginPart() { sent_.clear(); }
  // Whether `part` (any of its interfaces) was sent since BeginPart, and
  // the result of its last send.
  bool WasSent(IUnknown* part, HRESULT* result) const;

  STDMETHODIMP SendXpsUnknown(IUnknown* pUnknown) override;
  STDMETHODIMP SendXpsDocument(IXpsDocument* pIXpsDocument) override;
  STDMETHODIMP SendFixedDocumentSequence(IFixedDocumentSequence* pIFixedDocumentSequence) override;
  STDMETHODIMP SendFixedDocument(IFixedDocument* pIFixedDocument) override;
  STDMETHODIMP SendFixedPage(IFixedPage* pIFixedPage) override;
  STDMETHODIMP CloseSender() override;
  STDMETHODIMP GetNewEmptyPart(LPCWSTR uri, REFIID riid, void** ppNewObject,
                               IPrintWriteStream** ppWriteStream) override;

 private:
  explicit SendTracker(IXpsDocumentConsumer* inner);
  ~SendTracker() override = default;
  HRESULT Note(IUnknown* part, HRESULT result);

  ComPtr<IXpsDocumentConsumer> inner_;
  std::map<IUnknown*, HRESULT> sent_;  // by identity, compared only, never used
};
