#include "forms.h"

#include "model_cache.h"
#include "model_custom_forms.h"
#include "model_helpers.h"
#include "model_lookup.h"

#include <win/errors.h>
#include <win/memory.h>
#include <win/strings.h>
#include <win/strsafe.h>

#include <algorithm>
#include <cstring>

namespace {

// Model paper sizes are kept in 300-dpi dots.
LONG DotsToMicrometres(DWORD dots) { return static_cast<LONG>(dots * 254 / 3); }

const CommonPaperRow* PaperRow(const PrinterInfoRecord* info, int index) {
  if (!info || index < 0 || index >= info->paper.count || index >= kPaperListCapacity) return nullptr;
  DWORD row = info->paper.index[index];
  return row < kCommonPaperRows ? &GetCommonPaperTable()->rows[row] : nullptr;
}

// The model paper whose display name is `name` (without regard to case):
// its list position, or -1.
int FindPaperByName(const PrinterInfoRecord* info, LPCWSTR name) {
  for (int i = 0; i < info->paper.count && i < kPaperListCapacity; ++i) {
    WCHAR display[kPaperDisplayNameLength] = {};
    if (GetPaperDisplayName(info, i, display, 0, 0, FALSE) && lstrcmpiW(display, name) == 0) return i;
  }
  return -1;
}

WORD ClampToWord(LONG value) { return static_cast<WORD>(std::clamp<LONG>(value, 0, 0xFFFF)); }

}  // namespace

LPFORM_INFO_1W AllocFormList(HANDLE printer, DWORD* count) {
  if (count) *count = 0;
  DWORD needed = 0;
  DWORD returned = 0;
  if (EnumFormsW(printer, 1, nullptr, 0, &needed, &returned) || GetLastError() != ERROR_INSUFFICIENT_BUFFER ||
      needed == 0) {
    return nullptr;
  }
  auto* forms = static_cast<LPFORM_INFO_1W>(GlobalAlloc(GPTR, needed));
  if (!forms) return nullptr;
  if (!EnumFormsW(printer, 1, reinterpret_cast<LPBYTE>(forms), needed, &needed, &returned) || returned == 0) {
    GlobalFree(forms);
    return nullptr;
  }
  if (count) *count = returned;
  return forms;
}

LPVOID GetDeviceCapsArray(const PRINTER_INFO_2W* printer, WORD capability, DWORD* count, DWORD elementSize) {
  if (count) *count = 0;
  if (!printer || !printer->pPrinterName) return nullptr;
  int n = DeviceCapabilitiesW(printer->pPrinterName, printer->pPortName, capability, nullptr, printer->pDevMode);
  if (n <= 0) return nullptr;
  // One element more than asked for: a driver that writes past its own
  // count then harms nothing.
  auto* data = static_cast<LPBYTE>(GlobalAlloc(GPTR, (static_cast<SIZE_T>(n) + 1) * elementSize));
  if (!data) return nullptr;
  int written = DeviceCapabilitiesW(printer->pPrinterName, printer->pPortName, capability,
                                    reinterpret_cast<LPWSTR>(data), printer->pDevMode);
  if (written <= 0) {
    GlobalFree(data);
    return nullptr;
  }
  if (count) *count = static_cast<DWORD>(std::min(n, written));
  return data;
}

FormRecord* BuildFormTable(HANDLE printer, const PrinterInfoRecord* info, DWORD* count) {
  if (count) *count = 0;
  if (!info) return nullptr;
  auto* printerInfo = reinterpret_cast<PRINTER_INFO_2W*>(AllocPrinterInfo(printer, 2));
  if (!printerInfo) return nullptr;
  DWORD nameCount = 0, idCount = 0, sizeCount = 0;
  auto* names =
      static_cast<WCHAR*>(GetDeviceCapsArray(printerInfo, DC_PAPERNAMES, &nameCount, kFormNameLength * sizeof(WCHAR)));
  auto* ids = static_cast<WORD*>(GetDeviceCapsArray(printerInfo, DC_PAPERS, &idCount, sizeof(WORD)));
  auto* sizes = static_cast<POINT*>(GetDeviceCapsArray(printerInfo, DC_PAPERSIZE, &sizeCount, sizeof(POINT)));
  FormRecord* table = nullptr;
  // The three lists are separate queries; a printer may answer them with
  // different lengths, and only the papers all three describe are used.
  DWORD papers = std::min({nameCount, idCount, sizeCount});
  if (names && ids && sizes && papers > 0) {
    table = static_cast<FormRecord*>(GlobalAlloc(GPTR, papers * sizeof(FormRecord)));
  }
  if (table) {
    WORD nextCustom = kFirstCustomPaperId;
    for (DWORD i = 0; i < papers; ++i) {
      FormRecord& r = table[i];
      WCHAR name[kFormNameLength] = {};
      StringCchCopyNW(name, kFormNameLength, names + i * kFormNameLength, kFormNameLength - 1);
      r.wDmPaperId = ids[i];
      r.wWidth = ClampToWord(sizes[i].x);
      r.wHeight = ClampToWord(sizes[i].y);
      int match = FindPaperByName(info, name);
      if (match >= 0) {
        r.wModelPaperId = GetPaperIdAt(info, match);
        GetPaperDisplayName(info, match, r.szName, 0, 0, FALSE);
      } else {
        r.wModelPaperId = nextCustom++;
        StringCchCopyW(r.szName, kFormNameLength, name);
      }
    }
    if (count) *count = papers;
  }
  if (names) GlobalFree(names);
  if (ids) GlobalFree(ids);
  if (sizes) GlobalFree(sizes);
  GlobalFree(printerInfo);
  return table;
}

bool PaperMatchesForm(const PrinterInfoRecord* info, int paperIndex, const FORM_INFO_1W& form) {
  const CommonPaperRow* row = PaperRow(info, paperIndex);
  if (!row) return false;
  LONG width = DotsToMicrometres(row->wWidthDots);
  LONG height = DotsToMicrometres(row->wHeightDots);
  return std::labs(width - form.Size.cx) <= kFormSizeTolerance &&
         std::labs(height - form.Size.cy) <= kFormSizeTolerance;
}

int FindPaperBySizeInForms(const FORM_INFO_1W* forms, DWORD formCount, const PrinterInfoRecord* info, int paperId) {
  if (!info) return -1;
  if (paperId > 0 && paperId < kStandardPaperLimit && FindPaperIndex(info, static_cast<WORD>(paperId)) >= 0) {
    return paperId;
  }
  if (!forms) return -1;
  // The id comes from outside: only an id that names a form is looked at.
  if (paperId < 1 || static_cast<DWORD>(paperId) > formCount) return -1;
  const FORM_INFO_1W& form = forms[paperId - 1];
  for (int i = 0; i < info->paper.count && i < kPaperListCapacity; ++i) {
    WORD id = GetPaperIdAt(info, i);
    if (id > DMPAPER_USER && PaperMatchesForm(info, i, form)) return id;
  }
  return DMPAPER_USER;
}

int FindPaperBySize(HANDLE printer, const PrinterInfoRecord* info, int paperId) {
  if (!info) return -1;
  if (paperId > 0 && paperId < kStandardPaperLimit && FindPaperIndex(info, static_cast<WORD>(paperId)) >= 0) {
    return paperId;
  }
  DWORD formCount = 0;
  LPFORM_INFO_1W forms = AllocFormList(printer, &formCount);
  if (!forms) return -1;
  int result = FindPaperBySizeInForms(forms, formCount, info, paperId);
  GlobalFree(forms);
  return result;
}

BOOL PublishCustomForms(const FormRecord* table, DWORD count, LPCWSTR printerName) {
  DWORD customCount = 0;
  WORD highest = kFirstCustomPaperId;
  for (DWORD i = 0; table && i < count; ++i) {
    if (table[i].wModelPaperId < kFirstCustomPaperId) continue;
    ++customCount;
    highest = std::max(highest, table[i].wModelPaperId);
  }
  customCount = std::min<DWORD>(customCount, 0xFFFF);
  SIZE_T bytes = sizeof(CustomFormHeader) + customCount * sizeof(CustomFormRecord);
  HGLOBAL block = GlobalAlloc(GMEM_SHARE | GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
  BYTE* data = block ? static_cast<BYTE*>(GlobalLock(block)) : nullptr;
  if (!data) {
    if (block) GlobalFree(block);
    SetCustomFormBlock(nullptr);
    return FALSE;
  }
  CustomFormHeader header{highest, static_cast<WORD>(customCount)};
  std::memcpy(data, &header, sizeof header);
  BYTE* out = data + sizeof header;
  DWORD written = 0;
  for (DWORD i = 0; i < count && written < customCount; ++i) {
    const FormRecord& form = table[i];
    if (form.wModelPaperId < kFirstCustomPaperId) continue;
    CustomFormRecord r{};
    r.wPaperId = form.wModelPaperId;
    StringCchCopyNW(r.szName, kFormNameLength, form.szName, kFormNameLength - 1);
    r.wWidth = form.wWidth;
    r.wHeight = form.wHeight;
    r.wFlags = 0;
    r.wKind = 2;
    std::memcpy(out + written * sizeof r, &r, sizeof r);
    ++written;
  }
  GlobalUnlock(block);
  SetCustomFormBlock(block, printerName);
  return TRUE;
}

void PublishPrinterCustomForms(HANDLE printer, const PrinterInfoRecord* info) {
  if (!printer || !info) return;
  auto* printerInfo = reinterpret_cast<PRINTER_INFO_2W*>(AllocPrinterInfo(printer, 2));
  if (!printerInfo) return;
  LPCWSTR name = printerInfo->pPrinterName;
  if (name && name[0] && !IsCustomFormBlockOf(name)) {
    DWORD count = 0;
    FormRecord* table = BuildFormTable(printer, info, &count);
    // A printer whose papers cannot be had has no custom papers.
    PublishCustomForms(table, count, name);
    if (table) GlobalFree(table);
  }
  GlobalFree(printerInfo);
}
