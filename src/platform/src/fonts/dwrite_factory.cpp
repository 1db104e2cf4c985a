// The DirectWrite factory and its GDI bridge.
#include "fonts/dwrite_objects.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace winplat::detail {
namespace {

// The checks rely on the enum order normal, oblique, italic and on the stretches running from 1 to
// 9, so an undefined stretch of 0 is refused. A NaN or infinite size fails isfinite.
bool ValidFormat(DWRITE_FONT_WEIGHT weight, DWRITE_FONT_STYLE style, DWRITE_FONT_STRETCH stretch, FLOAT size) {
  return weight >= 1 && weight <= 999 && style >= DWRITE_FONT_STYLE_NORMAL && style <= DWRITE_FONT_STYLE_ITALIC &&
         stretch >= DWRITE_FONT_STRETCH_ULTRA_CONDENSED && stretch <= DWRITE_FONT_STRETCH_ULTRA_EXPANDED &&
         std::isfinite(size) && size > 0;
}

// A format's values read through its interface, so that a format of any
// origin can be laid out.
HRESULT ReadFormat(IDWriteTextFormat* format, TextFormatValues* values) {
  // The reported length leaves out the terminator, but the getter needs room for it. "Arial" gets
  // a buffer of 6, and the resize below cuts it back to 5. The locale is read the same way.
  std::u16string family(format->GetFontFamilyNameLength() + 1, u'\0');
  HRESULT hr = format->GetFontFamilyName(family.data(), static_cast<UINT32>(family.size()));
  if (FAILED(hr)) return hr;
  family.resize(family.size() - 1);
  std::u16string locale(format->GetLocaleNameLength() + 1, u'\0');
  hr = format->GetLocaleName(locale.data(), static_cast<UINT32>(locale.size()));
  if (FAILED(hr)) return hr;
  locale.resize(locale.size() - 1);
  *values = {std::move(family),        format->GetFontWeight(), format->GetFontStyle(),
             format->GetFontStretch(), format->GetFontSize(),   std::move(locale)};
  return S_OK;
}

// Translates between LOGFONTW and DirectWrite fonts: one way by searching for a face that fits the
// request, the other by reading the FaceInfo of the face behind a font.
class GdiInterop final : public RefCounted<IDWriteGdiInterop> {
 public:
  explicit GdiInterop(std::shared_ptr<FontEngine> engine) : engine_(std::move(engine)) {}

  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override { return AnswerQuery<IDWriteGdiInterop>(riid, ppv); }

  STDMETHODIMP CreateFontFromLOGFONT(const LOGFONTW* logFont, IDWriteFont** font) override {
    if (!font) return E_INVALIDARG;
    *font = nullptr;
    // The output is already null here, so a call that ends with this result leaves no stale
    // pointer behind.
    if (auto f = TakeFault("IDWriteGdiInterop::CreateFontFromLOGFONT")) return f->hr;
    if (!logFont) return E_INVALIDARG;
    FontQuery query;
    const WCHAR* name = logFont->lfFaceName;
    // A face name may fill the whole array without a terminator, so the search stops at
    // LF_FACESIZE.
    query.family.assign(name, std::find(name, name + LF_FACESIZE, u'\0'));
    // FW_DONTCARE is 0 and has to be handled before the clamp, which would turn it into the
    // thinnest weight, 1. A weight of 1200 becomes 999.
    query.weight = logFont->lfWeight == FW_DONTCARE ? FW_NORMAL : std::clamp<LONG>(logFont->lfWeight, 1, 999);
    query.slant = logFont->lfItalic ? FontSlant::kItalic : FontSlant::kNormal;
    // A face the machine lacks is answered with its best substitute, as
    // fontconfig picks it; the caller cannot tell.
    std::shared_ptr<Face> face = FindFace(*engine_, query);
    if (!face) return DWRITE_E_NOFONT;
    return HandOut(NewFont(std::move(face)), font);
  }

  STDMETHODIMP ConvertFontToLOGFONT(IDWriteFont* font, LOGFONTW* logFont, BOOL* isSystemFont) override {
    if (!font || !logFont || !isSystemFont) return E_INVALIDARG;
    // A font from which no Face can be had is refused before logFont is touched.
    std::shared_ptr<Face> face = FaceOfFont(font);
    if (!face) return E_INVALIDARG;
    const FaceInfo& info = face->Info();
    *logFont = LOGFONTW{};
    logFont->lfWeight = info.weight;
    // LOGFONTW has a single slant flag, so oblique faces set it too; converting back then asks for
    // an italic.
    logFont->lfItalic = info.slant != FontSlant::kNormal;
    logFont->lfCharSet = DEFAULT_CHARSET;
    // Longer names are cut to leave room for the terminator, which the zeroed structure already
    // holds.
    size_t length = std::min<size_t>(info.win32Family.size(), LF_FACESIZE - 1);
    std::copy_n(info.win32Family.data(), length, logFont->lfFaceName);
    *isSystemFont = TRUE;
    return S_OK;
  }

 private:
  const std::shared_ptr<FontEngine> engine_;
};

// Makes text formats, text layouts and the GDI bridge on top of one FontEngine. The remaining
// methods answer E_NOTIMPL and set any output pointer they are given to null.
class Factory final : public RefCounted<IDWriteFactory> {
 public:
  explicit Factory(std::shared_ptr<FontEngine> engine) : engine_(std::move(engine)) {}

  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override { return AnswerQuery<IDWriteFactory>(riid, ppv); }

  STDMETHODIMP GetSystemFontCollection(IDWriteFontCollection** collection, BOOL) override {
    return NotImplemented(collection);
  }
  STDMETHODIMP CreateCustomFontCollection(IDWriteFontCollectionLoader*, const void*, UINT32,
                                          IDWriteFontCollection** collection) override {
    return NotImplemented(collection);
  }
  STDMETHODIMP RegisterFontCollectionLoader(IDWriteFontCollectionLoader*) override { return E_NOTIMPL; }
  STDMETHODIMP UnregisterFontCollectionLoader(IDWriteFontCollectionLoader*) override { return E_NOTIMPL; }
  STDMETHODIMP CreateFontFileReference(const WCHAR*, const FILETIME*, IDWriteFontFile** file) override {
    return NotImplemented(file);
  }
  STDMETHODIMP CreateCustomFontFileReference(const void*, UINT32, IDWriteFontFileLoader*,
                                             IDWriteFontFile** file) override {
    return NotImplemented(file);
  }
  STDMETHODIMP CreateFontFace(DWRITE_FONT_FACE_TYPE, UINT32, IDWriteFontFile* const*, UINT32, DWRITE_FONT_SIMULATIONS,
                              IDWriteFontFace** face) override {
    return NotImplemented(face);
  }
  STDMETHODIMP CreateRenderingParams(IDWriteRenderingParams** params) override { return NotImplemented(params); }
  STDMETHODIMP CreateMonitorRenderingParams(HMONITOR, IDWriteRenderingParams** params) override {
    return NotImplemented(params);
  }
  STDMETHODIMP CreateCustomRenderingParams(FLOAT, FLOAT, FLOAT, DWRITE_PIXEL_GEOMETRY, DWRITE_RENDERING_MODE,
                                           IDWriteRenderingParams** params) override {
    return NotImplemented(params);
  }
  STDMETHODIMP RegisterFontFileLoader(IDWriteFontFileLoader*) override { return E_NOTIMPL; }
  STDMETHODIMP UnregisterFontFileLoader(IDWriteFontFileLoader*) override { return E_NOTIMPL; }
  STDMETHODIMP CreateTypography(IDWriteTypography** typography) override { return NotImplemented(typography); }

  STDMETHODIMP CreateTextFormat(const WCHAR* fontFamilyName, IDWriteFontCollection* fontCollection,
                                DWRITE_FONT_WEIGHT fontWeight, DWRITE_FONT_STYLE fontStyle,
                                DWRITE_FONT_STRETCH fontStretch, FLOAT fontSize, const WCHAR* localeName,
                                IDWriteTextFormat** textFormat) override {
    if (!textFormat) return E_INVALIDARG;
    *textFormat = nullptr;
    if (auto f = TakeFault("IDWriteFactory::CreateTextFormat")) return f->hr;
    if (!fontFamilyName || !localeName || !ValidFormat(fontWeight, fontStyle, fontStretch, fontSize))
      return E_INVALIDARG;
    // Only the machine's own fonts exist here; no collection of any other
    // kind can be made.
    if (fontCollection) return E_NOTIMPL;
    return HandOut(NewTextFormat({fontFamilyName, fontWeight, fontStyle, fontStretch, fontSize, localeName}),
                   textFormat);
  }

  STDMETHODIMP GetGdiInterop(IDWriteGdiInterop** gdiInterop) override {
    if (!gdiInterop) return E_INVALIDARG;
    *gdiInterop = nullptr;
    if (auto f = TakeFault("IDWriteFactory::GetGdiInterop")) return f->hr;
    // Without the lock, two first requests could each make a bridge. The bridge holds the engine
    // and not this factory, so keeping it here forms no reference cycle.
    std::lock_guard lock(mutex_);
    if (!interop_) interop_.Attach(NewComObject<GdiInterop>(engine_));
    if (!interop_) return E_OUTOFMEMORY;
    // CopyTo adds a reference for the caller, while interop_ keeps its own for later requests.
    return interop_.CopyTo(gdiInterop);
  }

  STDMETHODIMP CreateTextLayout(const WCHAR* string, UINT32 stringLength, IDWriteTextFormat* textFormat, FLOAT maxWidth,
                                FLOAT maxHeight, IDWriteTextLayout** textLayout) override {
    if (!textLayout) return E_INVALIDARG;
    *textLayout = nullptr;
    if (auto f = TakeFault("IDWriteFactory::CreateTextLayout")) return f->hr;
    // Writing the test as !(x >= 0) also refuses NaN, which x < 0 would let through. A null string
    // is accepted only with a length of 0.
    if (!textFormat || (!string && stringLength) || !(maxWidth >= 0) || !(maxHeight >= 0)) return E_INVALIDARG;
    TextFormatValues values;
    HRESULT hr = ReadFormat(textFormat, &values);
    if (FAILED(hr)) return hr;
    // The face is looked up here and not when the format is made, so a family that cannot be
    // matched shows up as DWRITE_E_NOFONT at layout time.
    std::shared_ptr<Face> face = FindFace(*engine_, QueryOf(values));
    if (!face) return DWRITE_E_NOFONT;
    // The text is taken by length, so it needs no terminator and may contain null characters.
    std::u16string text(string ? string : u"", stringLength);
    return HandOut(NewTextLayout(std::move(values), std::move(text), std::move(face), maxWidth, maxHeight), textLayout);
  }

 private:
  template <class T>
  static HRESULT NotImplemented(T** out) {
    // Callers may look at the output even after a failure, so it is set to null whenever there is
    // one.
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }

  const std::shared_ptr<FontEngine> engine_;
  // Guards interop_, the one member that changes after construction.
  std::mutex mutex_;
  ComPtr<IDWriteGdiInterop> interop_;  // made on first request
};

// The shared factory lives as long as the process; a failed start is tried
// again on the next request.
Factory* SharedFactory() {
  // Holding the mutex through creation makes threads that ask at the same time end up with one
  // factory. The pointer is set only once an engine exists, so a failure leaves it null.
  static std::mutex mutex;
  static Factory* shared = nullptr;
  std::lock_guard lock(mutex);
  if (!shared) {
    if (auto engine = FontEngine::Create()) shared = new (std::nothrow) Factory(std::move(engine));
  }
  return shared;
}

}  // namespace

HRESULT CopyName(const std::u16string& text, WCHAR* buffer, UINT32 size) {
  // A null buffer passes only with size 0, and the next test then always returns, so the copy
  // never sees it.
  if (!buffer && size) return E_INVALIDARG;
  // The size has to exceed the length by one for the terminator: a name of 5 characters needs 6.
  // With less, the buffer gets an empty string, not a cut name.
  if (size <= text.size()) {
    if (size) buffer[0] = u'\0';
    return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
  }
  std::copy(text.begin(), text.end(), buffer);
  buffer[text.size()] = u'\0';
  return S_OK;
}

FontQuery QueryOf(const TextFormatValues& values) {
  FontQuery query;
  query.family = values.family;
  query.weight = values.weight;
  // Any style other than italic or oblique counts as normal.
  query.slant = values.style == DWRITE_FONT_STYLE_ITALIC    ? FontSlant::kItalic
                : values.style == DWRITE_FONT_STYLE_OBLIQUE ? FontSlant::kOblique
                                                            : FontSlant::kNormal;
  query.stretch = values.stretch;
  query.locale = values.locale;
  return query;
}

}  // namespace winplat::detail

HRESULT DWriteCreateFactory(DWRITE_FACTORY_TYPE factoryType, REFIID iid, IUnknown** factory) {
  using namespace winplat::detail;
  if (!factory) return E_INVALIDARG;
  *factory = nullptr;
  if (auto f = TakeFault("DWriteCreateFactory")) return f->hr;
  if (factoryType != DWRITE_FACTORY_TYPE_SHARED && factoryType != DWRITE_FACTORY_TYPE_ISOLATED) return E_INVALIDARG;
  // Refusing other interfaces first avoids starting an engine for a request that cannot succeed.
  if (iid != IID_IUnknown && iid != IID_IDWriteFactory) return E_NOINTERFACE;
  if (factoryType == DWRITE_FACTORY_TYPE_SHARED) {
    Factory* shared = SharedFactory();
    if (!shared) return E_OUTOFMEMORY;
    // QueryInterface gives the caller a reference of its own, so releasing it leaves the shared
    // factory in place.
    return shared->QueryInterface(iid, reinterpret_cast<void**>(factory));
  }
  // An isolated factory gets a new engine, and with it a separate FreeType library, face cache and
  // lock.
  std::shared_ptr<FontEngine> engine = FontEngine::Create();
  if (!engine) return E_OUTOFMEMORY;
  // The reference the object is made with passes to the caller. One pointer serves both accepted
  // interfaces, because IDWriteFactory derives from IUnknown.
  Factory* isolated = NewComObject<Factory>(std::move(engine));
  if (!isolated) return E_OUTOFMEMORY;
  *factory = isolated;
  return S_OK;
}
