#include "send_tracker.h"

#include <new>

namespace {

// The COM identity of an object: its IUnknown, whose address stays the same
// whichever interface it was reached through.
IUnknown* Identity(IUnknown* part) {
  if (!part) return nullptr;
  ComPtr<IUnknown> identity;
  if (FAILED(part->QueryInterface(IID_IUnknown, identity.ReleaseAndGetVoidAddress())) || !identity) return part;
  return identity.Get();
}

}  // namespace

SendTracker::SendTracker(IXpsDocumentConsumer* inner) : ComObjectBase(IID_IXpsDocumentConsumer), inner_(inner) {}

SendTracker* SendTracker::Create(IXpsDocumentConsumer* inner) {
  return inner ? new (std::nothrow) SendTracker(inner) : nullptr;
}

bool SendTracker::WasSent(IUnknown* part, HRESULT* result) const {
  auto it = part ? sent_.find(Identity(part)) : sent_.end();
  if (it == sent_.end()) return false;
  *result = it->second;
  return true;
}

HRESULT SendTracker::Note(IUnknown* part, HRESULT result) {
  if (part) sent_[Identity(part)] = result;
  return result;
}

HRESULT SendTracker::SendXpsUnknown(IUnknown* p) { return Note(p, inner_->SendXpsUnknown(p)); }
HRESULT SendTracker::SendXpsDocument(IXpsDocument* p) { return Note(p, inner_->SendXpsDocument(p)); }
HRESULT SendTracker::SendFixedDocumentSequence(IFixedDocumentSequence* p) {
  return Note(p, inner_->SendFixedDocumentSequence(p));
}
HRESULT SendTracker::SendFixedDocument(IFixedDocument* p) { return Note(p, inner_->SendFixedDocument(p)); }
HRESULT SendTracker::SendFixedPage(IFixedPage* p) { return Note(p, inner_->SendFixedPage(p)); }
HRESULT SendTracker::CloseSender() { return inner_->CloseSender(); }
HRESULT SendTracker::GetNewEmptyPart(LPCWSTR uri, REFIID riid, void** ppNewObject, IPrintWriteStream** ppWriteStream) {
  return inner_->GetNewEmptyPart(uri, riid, ppNewObject, ppWriteStream);
}
