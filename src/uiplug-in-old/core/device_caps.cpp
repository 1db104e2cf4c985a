#include "device_caps.h"

#include "devmode_defaults.h"
#include "forms.h"
#include "localized_resources.h"
#include "model_helpers.h"
#include "model_lookup.h"
#include "model_sources.h"
#include "model_userpaper.h"
#include "private_devmode.h"

#include <win/memory.h>
#include <win/module.h>
#include <win/strings.h>
#include <win/strsafe.h>

#include <cstring>

namespace {

constexpr SHORT kAutoSource = DMBIN_AUTO;
constexpr SHORT kFeederSource = 258;

// Which optional source the installed trays allow: the feeder needs its
// option bit, trays 259..262 need at least one..four optional trays.
bool SourceInstalled(SHORT id, WORD sourceOption) {
  WORD trays = sourceOption & 0xFF;
  switch (id) {
    case kFeederSource:
      return (sourceOption & kSourceOptionFeeder) != 0;
    case 259:
      return trays >= 1;
    case 260:
      return trays >= 2;
    case 261:
      return trays >= 3;
    case 262:
      return trays >= 4;
    default:
      return true;
  }
}

class BinWriter {
 public:
  BinWriter(WORD capability, PVOID output) : capability_(capability), output_(static_cast<BYTE*>(output)) {}
  void Add(WORD id, const WCHAR* name) {
    if (output_ && capability_ == DC_BINS) {
      std::memcpy(output_ + count_ * sizeof(WORD), &id, sizeof id);
    } else if (output_ && capability_ == DC_BINNAMES) {
      WCHAR field[kBinNameLength] = {};
      StringCchCopyNW(field, kBinNameLength, name, kBinNameLength - 1);
      std::memcpy(output_ + count_ * sizeof field, field, sizeof field);
    }
    ++count_;
  }
  DWORD count() const { return count_; }

 private:
  WORD capability_;
  BYTE* output_;
  DWORD count_ = 0;
};

void AddSource(BinWriter& writer, const PrinterInfoRecord* info, int index) {
  WCHAR name[kBinNameLength] = {};
  GetSourceName(info, index, name, sizeof name);
  writer.Add(static_cast<WORD>(GetSourceIdAt(info, index)), name);
}

// The first form whose name is `name`, without regard to case; a name that
// is no form stands for the first form.
DWORD FormIndexOf(const FORM_INFO_1W* forms, DWORD formCount, LPCWSTR name) {
  for (DWORD i = 0; i < formCount; ++i) {
    if (forms[i].pName && lstrcmpiW(forms[i].pName, name) == 0) return i;
  }
  return 0;
}

bool NameUsedBefore(LPCWSTR names, DWORD before, LPCWSTR candidate) {
  for (DWORD i = 0; i < before; ++i) {
    if (wcsncmp(names + i * kPaperNameLength, candidate, kPaperNameLength) == 0) return true;
  }
  return false;
}

// The model's name for the paper behind one form, or false.
bool ModelNameForForm(const PrinterInfoRecord* info, const FORM_INFO_1W& form, DWORD formIndex, LPWSTR out) {
  WORD width = static_cast<WORD>(form.Size.cx / 100);
  WORD height = static_cast<WORD>(form.Size.cy / 100);
  BOOL inch = IsInchLocale();
  if (formIndex < static_cast<DWORD>(kStandardPaperLimit)) {
    int index = FindPaperIndex(info, static_cast<WORD>(formIndex + 1));
    return index >= 0 && GetPaperDisplayName(info, index, out, width, height, inch) != 0;
  }
  for (int i = 0; i < info->paper.count && i < kPaperListCapacity; ++i) {
    if (GetPaperIdAt(info, i) > DMPAPER_USER && PaperMatchesForm(info, i, form))
      return GetPaperDisplayName(info, i, out, width, height, inch) != 0;
  }
  return false;
}

struct Session {
  HMODULE strings = nullptr;
  PrinterInfoRecord info{};
  DeviceOptionRecord options{};
  bool ok = false;
};

// Loads what the answers need; the finisher bit goes into a copy of the
// printer information, never into the model's shared record.
void OpenSession(Session& s, HANDLE printer, PVOID privateDevmode) {
  auto* part = static_cast<PrivateDevmode*>(privateDevmode);
  WCHAR model[kModelNameLength] = {};
  if (part) {
    std::memcpy(model, part->szModelName, sizeof part->szModelName);
    model[31] = 0;
  }
  if (!model[0]) GetPrinterModelName(printer, model);
  s.strings = LoadStringResourceDll(model);
  const PrinterInfoRecord* info = FindPartModel(printer, part);
  if (!info) return;
  s.info = *info;
  ReadDeviceOptions(printer, &s.options, s.info.szModelName);
  if (s.strings) {
    LoadPaperNames(s.strings);
    LoadSourceNames(s.strings);
    LoadPaperTypeNames(s.strings);
  }
  if (s.options.DeviceOption & kDeviceOptionFinisher) {
    s.info.wFinisherType |= kFinisherInstalled;
  } else {
    s.info.wFinisherType &= static_cast<WORD>(~kFinisherInstalled);
  }
  s.ok = true;
}

bool Answers(WORD capability) {
  switch (capability) {
    case DC_MINEXTENT:
    case DC_MAXEXTENT:
    case DC_BINS:
    case DC_DUPLEX:
    case DC_BINNAMES:
    case DC_TRUETYPE:
    case DC_PAPERNAMES:
    case DC_ORIENTATION:
    case DC_COLLATE:
    case DC_PRINTRATE:
    case DC_PRINTRATEUNIT:
    case DC_MEDIAREADY:
    case DC_STAPLE:
    case DC_PRINTRATEPPM:
    case DC_COLORDEVICE:
      return true;
    default:
      return false;
  }
}

constexpr DWORD kTrueTypeAll = 15;  // bitmap, download, substitute, download outline
constexpr DWORD kTrueTypeBitmap = 1;
constexpr DWORD kPrintRateUnitPpm = 1;

HRESULT Answer(const Session& s, HANDLE printer, WORD capability, PVOID output, const PrivateDevmode* part,
               DWORD oldResult, DWORD* result) {
  const PrinterInfoRecord* info = &s.info;
  const UserSizeLimits* limits = GetUserSizeLimits(info);
  switch (capability) {
    case DC_MINEXTENT:
      *result = limits ? (DWORD{limits->minHeight} << 16) | limits->minWidth : oldResult;
      return S_OK;
    case DC_MAXEXTENT:
      *result = limits ? (DWORD{limits->maxHeight} << 16) | limits->maxWidth : oldResult;
      return S_OK;
    case DC_DUPLEX:
      *result = (s.options.DeviceOption & kDeviceOptionDuplex) ? 1 : 0;
      return S_OK;
    case DC_TRUETYPE:
      *result = (info->dwCapabilityFlags & kCapResidentFont) ? kTrueTypeAll : kTrueTypeBitmap;
      return S_OK;
    case DC_ORIENTATION:
      *result = part && part->wLandscapeDirection != 0 ? 90 : 270;
      return S_OK;
    case DC_COLLATE:
      *result = 1;
      return S_OK;
    case DC_PRINTRATE:
    case DC_PRINTRATEPPM:
      *result = info->wPPM;
      return S_OK;
    case DC_PRINTRATEUNIT:
      *result = kPrintRateUnitPpm;
      return S_OK;
    case DC_STAPLE:
      *result = (s.options.DeviceOption & kDeviceOptionFinisher) ? 1 : 0;
      return S_OK;
    case DC_COLORDEVICE:
      *result = (info->dwCapabilityFlags & kCapMonochrome) ? 0 : 1;
      return S_OK;
    case DC_BINS:
    case DC_BINNAMES:
      *result = EnumModelBins(capability, output, info, s.options);
      return output ? S_DEVCAP_OUTPUT_FULL_REPLACEMENT : S_OK;
    default:  // DC_PAPERNAMES, DC_MEDIAREADY
      *result = oldResult;
      if (!output || oldResult == static_cast<DWORD>(-1)) return S_OK;
      RewritePaperNames(printer, info, static_cast<LPWSTR>(output), oldResult);
      return S_DEVCAP_OUTPUT_FULL_REPLACEMENT;
  }
}

}  // namespace

DWORD EnumModelBins(WORD capability, PVOID output, const PrinterInfoRecord* info, const DeviceOptionRecord& options) {
  if (!info) return 0;
  BinWriter writer(capability, output);
  int autoIndex = FindSourceIndex(info, kAutoSource);
  if (autoIndex >= 0) AddSource(writer, info, autoIndex);
  for (int i = 0; i < info->source.count && i < kShortListCapacity; ++i) {
    SHORT id = GetSourceIdAt(info, i);
    if (id == kAutoSource || !SourceInstalled(id, options.SourceOption)) continue;
    AddSource(writer, info, i);
  }
  for (int i = 0; i < info->paperType.count && i < kShortListCapacity; ++i) {
    WCHAR name[kBinNameLength] = {};
    GetPaperTypeName(info, kPaperTypeIndexBase + i, name, sizeof name);
    writer.Add(GetPaperTypeIdAt(info, kPaperTypeIndexBase + i), name);
  }
  return writer.count();
}

void RewritePaperNames(HANDLE printer, const PrinterInfoRecord* info, LPWSTR names, DWORD count) {
  if (!info || !names) return;
  DWORD formCount = 0;
  LPFORM_INFO_1W forms = AllocFormList(printer, &formCount);
  if (!forms) return;
  DWORD replaced = 0;
  for (DWORD i = 0; i < count; ++i) {
    if (replaced + 1 >= info->paper.count) break;
    LPWSTR slot = names + i * kPaperNameLength;
    WCHAR name[kPaperNameLength] = {};
    StringCchCopyNW(name, kPaperNameLength, slot, kPaperNameLength - 1);
    DWORD formIndex = FormIndexOf(forms, formCount, name);
    WCHAR model[kPaperDisplayNameLength] = {};
    if (!ModelNameForForm(info, forms[formIndex], formIndex, model)) continue;
    if (formIndex >= static_cast<DWORD>(kStandardPaperLimit) && NameUsedBefore(names, i, model)) continue;
    std::memset(slot, 0, kPaperNameLength * sizeof(WCHAR));
    StringCchCopyW(slot, kPaperNameLength, model);
    ++replaced;
  }
  GlobalFree(forms);
}

HRESULT OemDeviceCapabilities(POEMUIOBJ, HANDLE printer, PWSTR, WORD capability, PVOID output, PDEVMODEW,
                              PVOID privateDevmode, DWORD oldResult, DWORD* result) {
  if (!result) return E_POINTER;
  *result = oldResult;
  if (!Answers(capability)) return S_OK;
  Session s;
  OpenSession(s, printer, privateDevmode);
  HRESULT hr = S_OK;
  if (s.ok)
    hr = Answer(s, printer, capability, output, static_cast<const PrivateDevmode*>(privateDevmode), oldResult, result);
  if (s.strings) FreeLibrary(s.strings);
  return hr;
}
