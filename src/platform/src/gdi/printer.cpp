// Printer and information DCs over the platform's spooler, device
// capabilities, escapes and the document calls. The page geometry comes
// from the DEVMODE: the resolution from its print quality, the paper from
// its width and length or from the spooler's form for its paper size.
#include "base/faults.h"
#include "gdi/dc.h"

#include <win/spooler.h>
#include <winplat/spooler_host.h>
#include <winplat/testctl.h>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace winplat::gdi;

namespace {

// Raw data sent through PASSTHROUGH, in call order. It has no lock of its own: ExtEscape and the
// test functions reach it under GdiLock.
std::vector<winplat::test::PassThroughRecord>& PassThroughLog() {
  static auto* log = new std::vector<winplat::test::PassThroughRecord>;
  return *log;
}

// Compares without regard to case for ASCII letters only. A null first argument matches nothing.
bool SameText(LPCWSTR a, const char16_t* b) {
  if (!a) return false;
  for (; *a && *b; ++a, ++b) {
    char16_t x = *a, y = *b;
    if (x >= u'a' && x <= u'z') x = static_cast<char16_t>(x - 32);
    if (y >= u'a' && y <= u'z') y = static_cast<char16_t>(y - 32);
    if (x != y) return false;
  }
  // The loop also ends when just one text is used up, so the texts are equal only if both stand at
  // their terminator.
  return *a == *b;
}

// A DEVMODE the caller hands in: its sizes must be those of a DEVMODE and
// its driver part no larger than a driver could want.
bool CopyDevmode(const DEVMODEW* dm, std::vector<BYTE>* out) {
  if (!dm) return false;
  // The lower bound makes sure that the fields ApplyDevmode reads, all placed before dmFormName,
  // are really present.
  if (dm->dmSize < offsetof(DEVMODEW, dmFormName) || dm->dmSize > sizeof(DEVMODEW)) return false;
  // The driver's private bytes follow the public part directly. dmDriverExtra is 16 bits wide, so
  // the copy stays small, but the caller's memory must really hold both parts.
  size_t total = static_cast<size_t>(dm->dmSize) + dm->dmDriverExtra;
  const auto* bytes = reinterpret_cast<const BYTE*>(dm);
  out->assign(bytes, bytes + total);
  return true;
}

// The form size of a DMPAPER id, in thousandths of a millimetre.
bool FormSize(HANDLE printer, short paper, SIZEL* size) {
  // Ids count from 1 and serve as positions in the spooler's form list, so this relies on the
  // forms being listed in id order: id 9 reads element 8.
  if (paper < 1) return false;
  DWORD needed = 0, count = 0;
  // The first call passes no buffer and only learns the size needed.
  EnumFormsW(printer, 1, nullptr, 0, &needed, &count);
  if (!needed) return false;
  std::vector<BYTE> buffer(needed);
  if (!EnumFormsW(printer, 1, buffer.data(), needed, &needed, &count)) return false;
  if (static_cast<DWORD>(paper) > count) return false;
  *size = reinterpret_cast<FORM_INFO_1W*>(buffer.data())[paper - 1].Size;
  return true;
}

// Works out resolution, page size in pixels and margins from the stored DEVMODE. The printer may
// be null; then no form is looked up and the paper is either the explicit size or A4.
void ApplyDevmode(HANDLE printer, PrinterSetupData* setup) {
  DEVMODEW dm{};
  // Copied into a zeroed structure, so a shorter DEVMODE reads as zero past its end and driver
  // bytes beyond the public part are left out.
  std::memcpy(&dm, setup->devmode.data(), std::min(setup->devmode.size(), sizeof dm));
  int dpiX = 600, dpiY = 600;
  // Negative qualities are named levels such as draft or high, not dots per inch, so they leave
  // the 600 dpi default.
  if ((dm.dmFields & DM_PRINTQUALITY) && dm.dmPrintQuality > 0) dpiX = dpiY = dm.dmPrintQuality;
  // Comes after the print quality, which sets both axes, so that it can override the vertical one
  // alone.
  if ((dm.dmFields & DM_YRESOLUTION) && dm.dmYResolution > 0) dpiY = dm.dmYResolution;
  // Paper in tenths of a millimetre; A4 when nothing says otherwise.
  int width = 2100, height = 2970;
  SIZEL form;
  // An explicit size counts only when both sides are given and positive; otherwise the form
  // decides.
  if ((dm.dmFields & DM_PAPERWIDTH) && (dm.dmFields & DM_PAPERLENGTH) && dm.dmPaperWidth > 0 && dm.dmPaperLength > 0) {
    width = dm.dmPaperWidth;
    height = dm.dmPaperLength;
  } else if (printer && FormSize(printer, dm.dmPaperSize, &form) && form.cx > 0 && form.cy > 0) {
    // Forms come in thousandths of a millimetre: 210000 becomes 2100 tenths.
    width = form.cx / 100;
    height = form.cy / 100;
  }
  // Swapped before the change to pixels, so that each side is scaled by the resolution of the axis
  // it ends up on.
  if ((dm.dmFields & DM_ORIENTATION) && dm.dmOrientation == DMORIENT_LANDSCAPE) std::swap(width, height);
  setup->dpiX = dpiX;
  setup->dpiY = dpiY;
  // There are 254 tenths of a millimetre to the inch: A4 at 600 dpi is 2100 * 600 / 254, rounded
  // to 4961 pixels, by 7016.
  setup->pageWidth = static_cast<int>(std::lround(width * dpiX / 254.0));
  setup->pageHeight = static_cast<int>(std::lround(height * dpiY / 254.0));
  // A sixth of an inch that the printer cannot reach on every side.
  setup->offsetX = dpiX / 6;
  setup->offsetY = dpiY / 6;
}

bool DefaultDevmode(HANDLE printer, std::vector<BYTE>* out) {
  DWORD needed = 0;
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  if (!needed) return false;
  std::vector<BYTE> buffer(needed);
  if (!GetPrinterW(printer, 2, buffer.data(), needed, &needed)) return false;
  auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buffer.data());
  // pDevMode points into the local buffer, so the DEVMODE has to be copied out before returning.
  return CopyDevmode(info->pDevMode, out);
}

// Shared by CreateDCW and CreateICW, which differ here only in the kind of DC. The name DISPLAY,
// as the driver or as the device when no driver is given, leads to the screen DC instead.
HDC CreatePrinterDc(LPCWSTR pwszDriver, LPCWSTR pwszDevice, const DEVMODEW* pdm, DcKind kind) {
  if (SameText(pwszDriver, u"DISPLAY") || (!pwszDriver && SameText(pwszDevice, u"DISPLAY"))) return GetDC(nullptr);
  if (!pwszDevice || !*pwszDevice) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // OpenPrinterW takes a writable name, so it gets a copy, which also becomes the name kept in the
  // DC.
  std::u16string name(pwszDevice);
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
  if (!OpenPrinterW(name.data(), &printer, &defaults)) {
    SetLastError(ERROR_INVALID_PRINTER_NAME);
    return nullptr;
  }
  PrinterSetupData setup;
  setup.printer = name;
  // A DEVMODE from the caller that fails the check is an error, while a missing default is
  // replaced below.
  bool ok = pdm ? CopyDevmode(pdm, &setup.devmode) : DefaultDevmode(printer, &setup.devmode);
  if (!ok && !pdm) {
    // A printer without a default DEVMODE still prints on A4.
    DEVMODEW dm{};
    dm.dmSpecVersion = DM_SPECVERSION;
    dm.dmSize = sizeof dm;
    setup.devmode.assign(reinterpret_cast<BYTE*>(&dm), reinterpret_cast<BYTE*>(&dm) + sizeof dm);
    ok = true;
  }
  if (!ok) {
    ClosePrinter(printer);
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Needs the printer still open, as the paper size may have to be looked up among its forms.
  ApplyDevmode(printer, &setup);
  ClosePrinter(printer);
  // Taken only now, so that other threads' GDI calls do not wait while the spooler is asked.
  std::lock_guard lock(GdiLock());
  auto dc = std::make_shared<DeviceContext>(kind);
  dc->printer = std::move(setup);
  dc->state = DefaultState(*dc);
  return Insert<HDC>(dc);
}

bool IsPrinter(const DeviceContext& dc) { return dc.kind == DcKind::kPrinter || dc.kind == DcKind::kInfo; }

}  // namespace

HDC WINAPI CreateDCW(LPCWSTR pwszDriver, LPCWSTR pwszDevice, LPCWSTR, const DEVMODEW* pdm) {
  // Tested before anything else, so a forced failure leaves no printer open and no DC behind.
  if (winplat::detail::FailNow("CreateDCW")) return nullptr;
  return CreatePrinterDc(pwszDriver, pwszDevice, pdm, DcKind::kPrinter);
}

HDC WINAPI CreateICW(LPCWSTR pszDriver, LPCWSTR pszDevice, LPCWSTR, const DEVMODEW* pdm) {
  return CreatePrinterDc(pszDriver, pszDevice, pdm, DcKind::kInfo);
}

HDC WINAPI ResetDCW(HDC hdc, const DEVMODEW* lpdm) {
  if (winplat::detail::FailNow("ResetDCW")) return nullptr;
  std::lock_guard lock(GdiLock());
  auto dc = LookupDc(hdc);
  if (!dc) return nullptr;
  // The page size must not change under a page that is being drawn; between pages of an open
  // document a reset is allowed.
  if (!IsPrinter(*dc) || dc->printer.inPage) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (lpdm) {
    std::vector<BYTE> copy;
    // Validated into a copy first, so a bad DEVMODE leaves the DC's settings untouched. With a
    // null pointer the current settings stay and only the steps after this block apply.
    if (!CopyDevmode(lpdm, &copy)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    HANDLE printer = nullptr;
    std::u16string name = dc->printer.printer;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
    // If the printer does not open, the handle stays null and ApplyDevmode manages without the
    // form list.
    OpenPrinterW(name.data(), &printer, &defaults);
    dc->printer.devmode = std::move(copy);
    ApplyDevmode(printer, &dc->printer);
    if (printer) ClosePrinter(printer);
  }
  // An information DC becomes a printer DC. The selected objects, colours
  // and modes stay; the clip region, in the old page's pixels, goes.
  dc->kind = DcKind::kPrinter;
  dc->state.clip.reset();
  return hdc;
}

int WINAPI GetDeviceCaps(HDC hdc, int index) {
  std::lock_guard lock(GdiLock());
  auto dc = LookupDc(hdc);
  if (!dc) return 0;
  // The printer name is tested as well as the kind, so a DC of another kind that carries printer
  // settings answers with them.
  bool printer = IsPrinter(*dc) || !dc->printer.printer.empty();
  const PrinterSetupData& p = dc->printer;
  // DCs without a printer answer as a 96 dpi screen of 1024 by 768 pixels.
  int dpiX = printer ? p.dpiX : 96, dpiY = printer ? p.dpiY : 96;
  int physW = printer ? p.pageWidth : 1024, physH = printer ? p.pageHeight : 768;
  int offX = printer ? p.offsetX : 0, offY = printer ? p.offsetY : 0;
  // The printable area is the page less the margin on both sides: A4 at 600 dpi gives 4961 - 2 *
  // 100 = 4761 pixels across.
  int resX = physW - 2 * offX, resY = physH - 2 * offY;
  switch (index) {
    case DRIVERVERSION:
      return 0x4000;
    case TECHNOLOGY:
      return printer ? DT_RASPRINTER : DT_RASDISPLAY;
    case HORZSIZE:
      // Millimetres of the printable width, not of the paper: 4761 pixels at 600 dpi round to 202.
      return static_cast<int>(std::lround(resX * 25.4 / dpiX));
    case VERTSIZE:
      return static_cast<int>(std::lround(resY * 25.4 / dpiY));
    case HORZRES:
    case DESKTOPHORZRES:
      return resX;
    case VERTRES:
    case DESKTOPVERTRES:
      return resY;
    case BITSPIXEL:
      return printer ? 24 : 32;
    case PLANES:
      return 1;
    case NUMBRUSHES:
    case NUMPENS:
    case NUMCOLORS:
      return -1;
    case NUMMARKERS:
    case NUMFONTS:
      return 0;
    case PDEVICESIZE:
      return 0;
    case CURVECAPS:
      return 0xFF;
    case LINECAPS:
      return 0xFE;
    case POLYGONALCAPS:
      return 0xFF;
    case TEXTCAPS:
      return 0x7807;
    case CLIPCAPS:
      return 1;
    case RASTERCAPS:
      return RC_BITBLT | RC_BITMAP64 | RC_GDI20_OUTPUT | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB |
             (printer ? RC_BANDING : 0);
    case ASPECTX:
    case ASPECTY:
      return 36;
    case ASPECTXY:
      return 51;
    case LOGPIXELSX:
      return dpiX;
    case LOGPIXELSY:
      return dpiY;
    case SIZEPALETTE:
    case NUMRESERVED:
      return 0;
    case COLORRES:
      return 24;
    case PHYSICALWIDTH:
      // Physical page values have a meaning for printers only; a screen answers 0.
      return printer ? physW : 0;
    case PHYSICALHEIGHT:
      return printer ? physH : 0;
    case PHYSICALOFFSETX:
      return printer ? offX : 0;
    case PHYSICALOFFSETY:
      return printer ? offY : 0;
    case VREFRESH:
      return printer ? 0 : 60;
    case SCALINGFACTORX:
    case SCALINGFACTORY:
    case BLTALIGNMENT:
      return 0;
    default:
      return 0;
  }
}

int WINAPI ExtEscape(HDC hdc, int iEscape, int cjInput, LPCSTR lpInData, int cjOutput, LPSTR lpOutData) {
  std::lock_guard lock(GdiLock());
  auto dc = LookupDc(hdc);
  if (!dc) return -1;
  bool printer = dc->kind == DcKind::kPrinter || dc->kind == DcKind::kInfo;
  switch (iEscape) {
    case QUERYESCSUPPORT: {
      if (!lpInData || cjInput < 2) return 0;
      DWORD asked = 0;
      // The escape number may come as two or four bytes. The variable starts at zero, so the short
      // form leaves its upper half clear.
      std::memcpy(&asked, lpInData, cjInput >= 4 ? 4 : 2);
      if (asked == QUERYESCSUPPORT) return 1;
      if (!printer) return 0;
      return asked == GETTECHNOLOGY || asked == PASSTHROUGH ? 1 : 0;
    }
    case GETTECHNOLOGY: {
      if (!printer) return 0;
      static const char kTechnology[] = "XPSDrv";
      if (lpOutData && cjOutput > 0) {
        // One byte is kept for the terminator: a buffer of 4 receives XPS and a zero.
        size_t n = std::min<size_t>(static_cast<size_t>(cjOutput) - 1, sizeof kTechnology - 1);
        std::memcpy(lpOutData, kTechnology, n);
        lpOutData[n] = 0;
      }
      return 1;
    }
    case PASSTHROUGH: {
      // An information DC cannot print, so it takes no raw data.
      if (!printer || dc->kind == DcKind::kInfo) return 0;
      if (!lpInData || cjInput < 2) return -1;
      WORD count = 0;
      std::memcpy(&count, lpInData, 2);
      // The data starts with a 16-bit length, which is not taken at its word: a length of 100 in
      // an input of 12 bytes records the 10 that follow it.
      size_t n = std::min<size_t>(count, static_cast<size_t>(cjInput) - 2);
      winplat::test::PassThroughRecord record;
      record.printer = dc->printer.printer;
      // Raw data sent outside a document belongs to no job and is recorded under job 0.
      record.jobId = dc->printer.inDoc ? dc->printer.jobId : 0;
      record.bytes.assign(reinterpret_cast<const BYTE*>(lpInData) + 2, reinterpret_cast<const BYTE*>(lpInData) + 2 + n);
      PassThroughLog().push_back(std::move(record));
      return static_cast<int>(n);
    }
    default:
      return 0;
  }
}

int WINAPI Escape(HDC hdc, int iEscape, int cjIn, LPCSTR pvIn, LPVOID pvOut) {
  return ExtEscape(hdc, iEscape, cjIn, pvIn, 0, static_cast<LPSTR>(pvOut));
}

namespace {

// Runs the callable on the DC's printer settings with GdiLock held, so its checks and changes are
// one step for other threads. Information DCs are refused, which keeps them out of every document
// call.
template <class F>
int WithPrinter(HDC hdc, F&& f) {
  std::lock_guard lock(GdiLock());
  auto dc = LookupDc(hdc);
  if (!dc) return SP_ERROR;
  if (dc->kind != DcKind::kPrinter) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return SP_ERROR;
  }
  return f(dc->printer);
}

}  // namespace

int WINAPI StartDocW(HDC hdc, const DOCINFOW* lpdi) {
  if (winplat::detail::FailNow("StartDocW")) return SP_ERROR;
  return WithPrinter(hdc, [&](PrinterSetupData& p) {
    // A DC carries one document at a time; a second start is refused until EndDoc or AbortDoc
    // clears the flag.
    if (p.inDoc || !lpdi) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return SP_ERROR;
    }
    winplat::JobSetup job;
    job.printer = p.printer;
    job.document = lpdi->lpszDocName ? lpdi->lpszDocName : u"";
    if (lpdi->lpszDatatype) job.datatype = lpdi->lpszDatatype;
    // The job gets the settings in force now; a later ResetDCW changes the DC's copy, not this
    // one.
    job.devmode = p.devmode;
    job.status = JOB_STATUS_SPOOLING;
    DWORD id = winplat::CreatePrintJob(job);
    if (!id) return SP_ERROR;
    // The DC is marked as in a document only once the job exists, so a failed start can simply be
    // tried again.
    p.jobId = id;
    p.inDoc = true;
    return static_cast<int>(id);
  });
}

namespace {

// One step of a document: it needs a document (and a page) open or not,
// and leaves them open or not.
struct Step {
  bool needsDoc;
  bool needsPage;
  // Set by StartPage alone, since pages do not nest.
  bool refusesPage;
  bool pageAfter;
  bool docAfter;
};

int DocumentStep(HDC hdc, Step step) {
  return WithPrinter(hdc, [&](PrinterSetupData& p) {
    // All conditions are checked before either flag changes, so a refused step leaves the document
    // as it was.
    if ((step.needsDoc && !p.inDoc) || (step.needsPage && !p.inPage) || (step.refusesPage && p.inPage)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return SP_ERROR;
    }
    p.inPage = step.pageAfter;
    p.inDoc = step.docAfter;
    return 1;
  });
}

}  // namespace

int WINAPI StartPage(HDC hdc) {
  if (winplat::detail::FailNow("StartPage")) return SP_ERROR;
  // Needs a document and no open page, and leaves both open.
  return DocumentStep(hdc, {true, false, true, true, true});
}
int WINAPI EndPage(HDC hdc) { return DocumentStep(hdc, {true, true, false, false, true}); }
// Does not ask for the page to be closed first: an open one is closed along with the document.
int WINAPI EndDoc(HDC hdc) { return DocumentStep(hdc, {true, false, false, false, false}); }
int WINAPI AbortDoc(HDC hdc) { return DocumentStep(hdc, {true, false, false, false, false}); }

namespace winplat::test {

std::vector<PassThroughRecord> RecordedPassThrough() {
  std::lock_guard lock(gdi::GdiLock());
  // Returned by value, so the caller's copy is unaffected by later escapes or by ClearPassThrough.
  return PassThroughLog();
}

void ClearPassThrough() {
  std::lock_guard lock(gdi::GdiLock());
  PassThroughLog().clear();
}

std::vector<BYTE> PrinterDcDevmode(HDC hdc) {
  std::lock_guard lock(gdi::GdiLock());
  auto dc = gdi::LookupDc(hdc);
  // An empty result stands for a handle that is no DC or a DC of another kind.
  if (!dc || !IsPrinter(*dc)) return {};
  return dc->printer.devmode;
}

}  // namespace winplat::test
