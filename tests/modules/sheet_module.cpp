// A configuration module whose plug-in object adds two property-sheet pages
// from its own templates, for the print core's sheet host until the real
// sheet handlers exist. The pages edit the public DEVMODE (copies, collate,
// orientation, paper) in place and, on PSN_APPLY, tell the core with
// CPSFUNC_SET_RESULT, as a plug-in's pages do. Every page message a test
// wants to see in order is printed on standard output.
#include <win/com.h>
#include <win/commctrl.h>
#include <win/compstui.h>
#include <win/htmlhelp.h>
#include <win/prcomoem.h>
#include <win/prsht.h>
#include <win/user.h>

#include <atomic>
#include <cstdio>
#include <cstring>

namespace {

HINSTANCE g_instance = nullptr;
std::atomic<long> g_objects{0};

constexpr CLSID kPluginClass = MakeGuid("{ABCE80D7-9F46-11D1-882A-00C04FB961EC}");
constexpr DWORD kSignature = 0x53545354;  // "TSTS"
constexpr DWORD kPartSize = 16;

struct Part {
  OEM_DMEXTRAHEADER header;
  DWORD applied;  // how often the pages applied
};

struct Sheet {
  PROPSHEETUI_INFO* info;
  OEMUIPSPARAM* param;
};

const PSHNOTIFY* SheetNotify(LPARAM lParam) { return reinterpret_cast<const PSHNOTIFY*>(lParam); }

const char* PageName(HWND page) { return GetDlgItem(page, 101) ? "Basics" : "Layout"; }

void Say(HWND page, const char* what) {
  std::printf("page %s: %s\n", PageName(page), what);
  std::fflush(stdout);
}

Sheet* SheetOf(HWND page) { return reinterpret_cast<Sheet*>(GetWindowLongPtrW(page, DWLP_USER)); }

void Load(HWND page, Sheet* s) {
  DEVMODEW* dm = s->param->pPublicDM;
  if (GetDlgItem(page, 101)) {
    SendDlgItemMessageW(page, 103, UDM_SETRANGE32, 1, 99);
    SendDlgItemMessageW(page, 103, UDM_SETPOS32, 0, dm->dmCopies ? dm->dmCopies : 1);
    CheckDlgButton(page, 101, dm->dmCollate == DMCOLLATE_TRUE ? BST_CHECKED : BST_UNCHECKED);
    return;
  }
  CheckRadioButton(page, 202, 203, dm->dmOrientation == DMORIENT_LANDSCAPE ? 203 : 202);
  const char16_t* papers[] = {u"Letter", u"Legal", u"A4", u"A5"};
  const short ids[] = {DMPAPER_LETTER, DMPAPER_LEGAL, DMPAPER_A4, DMPAPER_A5};
  SendDlgItemMessageW(page, 201, CB_RESETCONTENT, 0, 0);
  for (int i = 0; i < 4; ++i) {
    SendDlgItemMessageW(page, 201, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(papers[i]));
    if (dm->dmPaperSize == ids[i]) SendDlgItemMessageW(page, 201, CB_SETCURSEL, i, 0);
  }
}

void Store(HWND page, Sheet* s) {
  DEVMODEW* dm = s->param->pPublicDM;
  if (GetDlgItem(page, 101)) {
    dm->dmCopies = static_cast<short>(GetDlgItemInt(page, 102, nullptr, FALSE));
    dm->dmCollate = IsDlgButtonChecked(page, 101) ? DMCOLLATE_TRUE : DMCOLLATE_FALSE;
    dm->dmFields |= DM_COPIES | DM_COLLATE;
  } else {
    const short ids[] = {DMPAPER_LETTER, DMPAPER_LEGAL, DMPAPER_A4, DMPAPER_A5};
    LRESULT i = SendDlgItemMessageW(page, 201, CB_GETCURSEL, 0, 0);
    if (i >= 0 && i < 4) dm->dmPaperSize = ids[i];
    dm->dmOrientation = IsDlgButtonChecked(page, 203) ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    dm->dmFields |= DM_PAPERSIZE | DM_ORIENTATION;
  }
  reinterpret_cast<Part*>(s->param->pOEMDM)->applied++;
}

// Copies outside 1..99 keep the user on the page.
bool CopiesValid(HWND page) {
  if (!GetDlgItem(page, 101)) return true;
  BOOL ok = FALSE;
  UINT copies = GetDlgItemInt(page, 102, &ok, FALSE);
  return ok && copies >= 1 && copies <= 99;
}

INT_PTR Notified(HWND page, Sheet* s, const PSHNOTIFY* nm) {
  switch (nm->hdr.code) {
    case PSN_SETACTIVE:
      Say(page, "PSN_SETACTIVE");
      SetWindowLongPtrW(page, DWLP_MSGRESULT, 0);
      return TRUE;
    case PSN_KILLACTIVE: {
      bool valid = CopiesValid(page);
      Say(page, valid ? "PSN_KILLACTIVE" : "PSN_KILLACTIVE refused");
      if (!valid) {
        WCHAR text[128] = {};
        LoadStringW(g_instance, 12, text, 128);
        MessageBoxW(page, text, u"Basics", MB_OK | MB_ICONEXCLAMATION);
      }
      SetWindowLongPtrW(page, DWLP_MSGRESULT, valid ? FALSE : TRUE);
      return TRUE;
    }
    case PSN_APPLY:
      Say(page, nm->lParam ? "PSN_APPLY (closing)" : "PSN_APPLY");
      Store(page, s);
      s->info->pfnComPropSheet(s->info->hComPropSheet, CPSFUNC_SET_RESULT, 0, CPSUI_OK);
      SetWindowLongPtrW(page, DWLP_MSGRESULT, PSNRET_NOERROR);
      return TRUE;
    case PSN_RESET:
      Say(page, "PSN_RESET");
      return TRUE;
    case PSN_HELP:
      Say(page, "PSN_HELP");
      return TRUE;
  }
  return FALSE;
}

INT_PTR CALLBACK PageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam) {
  Sheet* s = SheetOf(page);
  switch (msg) {
    case WM_INITDIALOG:
      s = reinterpret_cast<Sheet*>(reinterpret_cast<PROPSHEETPAGEW*>(lParam)->lParam);
      SetWindowLongPtrW(page, DWLP_USER, reinterpret_cast<LONG_PTR>(s));
      Load(page, s);
      Say(page, "WM_INITDIALOG");
      return TRUE;
    case WM_COMMAND: {
      WORD code = HIWORD(wParam);
      if (code == BN_CLICKED || code == EN_CHANGE || code == CBN_SELCHANGE) {
        if (s) SendMessageW(GetParent(page), PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
      }
      return FALSE;
    }
    case WM_NOTIFY:
      return s ? Notified(page, s, SheetNotify(lParam)) : FALSE;
    case WM_HELP: {
      // Context help for the control, as a popup of the help file.
      auto* info = reinterpret_cast<const HELPINFO*>(lParam);
      HtmlHelpW(page, u"C:\\Help\\sheets.chm>popup", HH_HELP_CONTEXT, static_cast<DWORD_PTR>(info->iCtrlId));
      return TRUE;
    }
  }
  return FALSE;
}

HRESULT AddPages(PROPSHEETUI_INFO* info) {
  auto* sheet = new Sheet{info, reinterpret_cast<OEMUIPSPARAM*>(info->lParamInit)};
  info->UserData = reinterpret_cast<ULONG_PTR>(sheet);
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES};
  InitCommonControlsEx(&icc);
  for (int i = 0; i < 2; ++i) {
    PROPSHEETPAGEW page{};
    page.dwSize = sizeof page;
    page.dwFlags = PSP_USETITLE | PSP_HASHELP;
    page.hInstance = g_instance;
    page.pszTemplate = MAKEINTRESOURCEW(i == 0 ? 100 : 200);
    page.pszTitle = MAKEINTRESOURCEW(i == 0 ? 10 : 11);
    page.pfnDlgProc = PageProc;
    page.lParam = reinterpret_cast<LPARAM>(sheet);
    HPROPSHEETPAGE h = CreatePropertySheetPageW(&page);
    if (h && info->pfnComPropSheet)
      info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_HPROPSHEETPAGE, reinterpret_cast<LPARAM>(h), 0);
  }
  return S_OK;
}

HRESULT SheetReason(PROPSHEETUI_INFO* info, LPARAM lParam) {
  if (!info || info->Version != PROPSHEETUI_INFO_VERSION) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return E_FAIL;
  }
  switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT:
      info->Result = 0;
      return AddPages(info);
    case PROPSHEETUI_REASON_GET_INFO_HEADER:
      reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(lParam)->pTitle = const_cast<LPWSTR>(u"Test Pages");
      info->Result = 1;
      return S_OK;
    case PROPSHEETUI_REASON_DESTROY:
      delete reinterpret_cast<Sheet*>(info->UserData);
      info->UserData = 0;
      info->Result = 1;
      return S_OK;
    case PROPSHEETUI_REASON_SET_RESULT:
      info->Result = reinterpret_cast<SETRESULT_INFO*>(lParam)->Result;
      return S_OK;
  }
  info->Result = 0;
  return S_OK;
}

class Plugin : public IPrintOemUI2 {
 public:
  Plugin() { ++g_objects; }
  virtual ~Plugin() { --g_objects; }
  STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IPrintOemUI2)) {
      *ppv = static_cast<IPrintOemUI2*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHOD_(ULONG, AddRef)() override { return static_cast<ULONG>(++refs_); }
  STDMETHOD_(ULONG, Release)() override {
    long n = --refs_;
    if (!n) delete this;
    return static_cast<ULONG>(n);
  }
  STDMETHOD(GetInfo)(DWORD, PVOID, DWORD, PDWORD) override { return E_NOTIMPL; }
  STDMETHOD(DevMode)(DWORD mode, POEMDMPARAM p) override {
    if (!p) return E_INVALIDARG;
    if (mode == OEMDM_SIZE) {
      p->cbBufSize = kPartSize;
      return S_OK;
    }
    if (!p->pOEMDMOut || p->cbBufSize < kPartSize) return E_INVALIDARG;
    auto* out = static_cast<Part*>(p->pOEMDMOut);
    if (mode == OEMDM_DEFAULT) {
      *out = Part{{kPartSize, kSignature, 1}, 0};
      return S_OK;
    }
    if (p->pOEMDMIn && static_cast<const Part*>(p->pOEMDMIn)->header.dwSignature == kSignature)
      std::memcpy(out, p->pOEMDMIn, kPartSize);
    return S_OK;
  }
  STDMETHOD(PublishDriverInterface)(IUnknown*) override { return S_OK; }
  STDMETHOD(CommonUIProp)(DWORD, POEMCUIPPARAM) override { return E_NOTIMPL; }
  STDMETHOD(DocumentPropertySheets)(PPROPSHEETUI_INFO info, LPARAM lParam) override {
    return SheetReason(info, lParam);
  }
  STDMETHOD(DevicePropertySheets)(PPROPSHEETUI_INFO info, LPARAM lParam) override { return SheetReason(info, lParam); }
  STDMETHOD(DevQueryPrintEx)(POEMUIOBJ, PDEVQUERYPRINT_INFO, PDEVMODEW, PVOID) override { return E_NOTIMPL; }
  STDMETHOD(DeviceCapabilities)(POEMUIOBJ, HANDLE, PWSTR, WORD, PVOID, PDEVMODEW, PVOID, DWORD, DWORD*) override {
    return E_NOTIMPL;
  }
  STDMETHOD(UpgradePrinter)(DWORD, PBYTE) override { return E_NOTIMPL; }
  STDMETHOD(PrinterEvent)(PWSTR, INT, DWORD, LPARAM) override { return E_NOTIMPL; }
  STDMETHOD(DriverEvent)(DWORD, DWORD, LPBYTE, LPARAM) override { return E_NOTIMPL; }
  STDMETHOD(QueryColorProfile)(HANDLE, POEMUIOBJ, PDEVMODEW, PVOID, ULONG, VOID*, ULONG*, FLONG*) override {
    return E_NOTIMPL;
  }
  STDMETHOD(FontInstallerDlgProc)(HWND, UINT, WPARAM, LPARAM) override { return E_NOTIMPL; }
  STDMETHOD(UpdateExternalFonts)(HANDLE, HANDLE, PWSTR) override { return E_NOTIMPL; }
  STDMETHOD(QueryJobAttributes)(HANDLE, PDEVMODEW, DWORD, LPBYTE) override { return E_NOTIMPL; }
  STDMETHOD(HideStandardUI)(DWORD) override { return E_NOTIMPL; }
  STDMETHOD(DocumentEvent)(HANDLE, HDC, INT, ULONG, PVOID, ULONG, PVOID, PINT) override { return E_NOTIMPL; }

 private:
  std::atomic<long> refs_{1};
};

class Factory : public IClassFactory {
 public:
  STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) {
      *ppv = this;
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHOD_(ULONG, AddRef)() override { return 2; }
  STDMETHOD_(ULONG, Release)() override { return 1; }
  STDMETHOD(CreateInstance)(IUnknown* outer, REFIID riid, void** ppv) override {
    if (outer) return CLASS_E_NOAGGREGATION;
    auto* p = new Plugin;
    HRESULT hr = p->QueryInterface(riid, ppv);
    p->Release();
    return hr;
  }
  STDMETHOD(LockServer)(BOOL) override { return S_OK; }
};

Factory g_factory;

}  // namespace

WINPLAT_EXPORT BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) g_instance = instance;
  return TRUE;
}

WINPLAT_EXPORT HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (!IsEqualCLSID(rclsid, kPluginClass)) return CLASS_E_CLASSNOTAVAILABLE;
  return g_factory.QueryInterface(riid, ppv);
}

WINPLAT_EXPORT HRESULT STDAPICALLTYPE DllCanUnloadNow() { return g_objects == 0 ? S_OK : S_FALSE; }
