// properties PRINTER [--device] [--script FILE] [--snapshot DIR]: plays the
// print core's common property-sheet UI. The plug-in's sheet handler is
// called through the sheet protocol (INIT, GET_INFO_HEADER, then DESTROY),
// each page it adds is printed (template, flags, title) and shown in a
// property sheet, the script drives them,
// and each time the pages report CPSUI_OK (and when the sheet closes with
// OK after changes) the DEVMODE is stored as the user's default (document
// sheet) or the printer's (device sheet), with what changed printed.
#include "properties_command.h"

#include "devmode_fields.h"
#include "plugin_session.h"
#include "sheet_script.h"

#include <win/compstui.h>
#include <win/memory.h>
#include <win/prsht.h>
#include <win/user.h>
#include <winplat/ui_host.h>

#include <cstddef>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>

namespace printcore {

namespace {

using printhost::HostDevmode;

struct Options {
  std::string printer;
  bool device = false;
  std::string script;
  std::string snapshotDir;
};

// The sheet the host keeps while the plug-in adds to it.
struct HostSheet {
  std::vector<HPROPSHEETPAGE> pages;
  LRESULT result = CPSUI_CANCEL;
  std::function<void()> onOk;  // stores the DEVMODE
};

// What the plug-in asked of a page it added: its template, flags and
// title, so that a change in the sheet's make-up shows.
void PrintPage(size_t number, HPROPSHEETPAGE page) {
  PROPSHEETPAGEW record{};
  std::u16string title;
  if (!winplat::ui::PropertySheetPageRecord(page, &record, &title)) return;
  std::string templ = IS_INTRESOURCE(record.pszTemplate)
                          ? std::to_string(reinterpret_cast<ULONG_PTR>(record.pszTemplate))
                          : (record.dwFlags & PSP_DLGINDIRECT ? std::string("in memory") : Utf8(record.pszTemplate));
  std::printf("page %zu: template %s, flags 0x%02lX, title %s%s\n", number, templ.c_str(),
              static_cast<unsigned long>(record.dwFlags),
              title.empty() ? "(the template's)" : Utf8(title.c_str()).c_str(),
              (record.dwFlags & PSP_USEHICON) && record.hIcon ? ", with an icon" : "");
}

LONG_PTR CALLBACK ComPropSheet(HANDLE sheet, UINT function, LPARAM lParam1, LPARAM lParam2) {
  auto* s = static_cast<HostSheet*>(sheet);
  if (!s) return ERR_CPSUI_INVALID_PARAMETER;
  switch (function) {
    case CPSFUNC_ADD_HPROPSHEETPAGE:
      if (!lParam1) return 0;
      s->pages.push_back(reinterpret_cast<HPROPSHEETPAGE>(lParam1));
      PrintPage(s->pages.size(), s->pages.back());
      return static_cast<LONG_PTR>(s->pages.size());
    case CPSFUNC_ADD_PROPSHEETPAGEW: {
      HPROPSHEETPAGE page = CreatePropertySheetPageW(reinterpret_cast<const PROPSHEETPAGEW*>(lParam1));
      if (!page) return 0;
      s->pages.push_back(page);
      return static_cast<LONG_PTR>(s->pages.size());
    }
    case CPSFUNC_GET_PAGECOUNT:
      return static_cast<LONG_PTR>(s->pages.size());
    case CPSFUNC_SET_RESULT:
      s->result = lParam2;
      std::printf("set result: %s\n", lParam2 == CPSUI_OK ? "CPSUI_OK" : std::to_string(lParam2).c_str());
      if (lParam2 == CPSUI_OK && s->onOk) s->onOk();
      return 1;
    case CPSFUNC_SET_HSTARTPAGE:
    case CPSFUNC_IGNORE_CPSUI_PSN_APPLY:
      return 1;
  }
  return ERR_CPSUI_INVALID_PARAMETER;
}

int ParseOptions(const Args& args, Options* o) {
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--device") {
      o->device = true;
    } else if (args[i] == "--script" || args[i] == "--snapshot") {
      if (i + 1 >= args.size()) return PluginUsage(args[i] + " needs a value");
      std::string& slot = args[i] == "--script" ? o->script : o->snapshotDir;
      slot = args[++i];
    } else if (o->printer.empty() && args[i][0] != '-') {
      o->printer = args[i];
    } else {
      return PluginUsage("properties takes a printer name and --device, --script FILE, --snapshot DIR");
    }
  }
  if (o->printer.empty()) return PluginUsage("properties takes a printer name");
  return 0;
}

// The printer settings a public DEVMODE field holds, by the dmFields bit
// that says the field was set.
struct PublicField {
  DWORD bit;
  size_t offset;
  size_t size;
};
#define BRNT_FIELD(bit, field) \
  PublicField { bit, offsetof(DEVMODEW, field), sizeof(DEVMODEW::field) }
constexpr PublicField kPublicFields[] = {
    BRNT_FIELD(DM_ORIENTATION, dmOrientation),
    BRNT_FIELD(DM_PAPERSIZE, dmPaperSize),
    BRNT_FIELD(DM_PAPERLENGTH, dmPaperLength),
    BRNT_FIELD(DM_PAPERWIDTH, dmPaperWidth),
    BRNT_FIELD(DM_SCALE, dmScale),
    BRNT_FIELD(DM_COPIES, dmCopies),
    BRNT_FIELD(DM_DEFAULTSOURCE, dmDefaultSource),
    BRNT_FIELD(DM_PRINTQUALITY, dmPrintQuality),
    BRNT_FIELD(DM_COLOR, dmColor),
    BRNT_FIELD(DM_DUPLEX, dmDuplex),
    BRNT_FIELD(DM_YRESOLUTION, dmYResolution),
    BRNT_FIELD(DM_TTOPTION, dmTTOption),
    BRNT_FIELD(DM_COLLATE, dmCollate),
    BRNT_FIELD(DM_FORMNAME, dmFormName),
    BRNT_FIELD(DM_NUP, dmNup),
    BRNT_FIELD(DM_ICMMETHOD, dmICMMethod),
    BRNT_FIELD(DM_ICMINTENT, dmICMIntent),
    BRNT_FIELD(DM_MEDIATYPE, dmMediaType),
    BRNT_FIELD(DM_DITHERTYPE, dmDitherType),
};
#undef BRNT_FIELD

// A DEVMODE that is not one of this plug-in's (the print core's own
// default, or an application's) sets only the fields its dmFields names;
// the rest are no settings at all, so the defaults keep theirs there.
void TakeNamedFields(const DEVMODEW& from, DEVMODEW* into) {
  for (const PublicField& f : kPublicFields) {
    if (!(from.dmFields & f.bit)) continue;
    std::memcpy(reinterpret_cast<BYTE*>(into) + f.offset, reinterpret_cast<const BYTE*>(&from) + f.offset, f.size);
    into->dmFields |= f.bit;
  }
}

// The DEVMODE merged over the plug-in's defaults and validated, as the
// print core does before it hands one to a sheet: the plug-in then brings
// its copies of printer state (the installed options) up to date. One of
// the plug-in's own DEVMODEs is taken whole, for the plug-in keeps fields
// it does not name in dmFields; any other gives its named fields, and the
// plug-in merges its defaults' part. A merge that fails leaves the DEVMODE
// as it was.
void MergeOverDefaults(PluginSession& session, bool withPrivatePart, HostDevmode* dm) {
  HostDevmode in(dm->partSize()), out(dm->partSize());
  std::memcpy(in.pub(), dm->pub(), dm->bytes());
  std::memcpy(out.pub(), dm->pub(), dm->bytes());
  if (!printhost::FillPluginDefaults(session.plugin(), session.printer(), session.module(), &out).empty()) return;
  if (withPrivatePart) {
    std::memcpy(out.pub(), in.pub(), sizeof(DEVMODEW));
  } else {
    TakeNamedFields(*in.pub(), out.pub());
    std::memcpy(in.part(), out.part(), out.partSize());
  }
  OEMDMPARAM param{};
  param.cbSize = sizeof param;
  param.hPrinter = session.printer();
  param.hModule = session.module();
  param.pPublicDMIn = in.pub();
  param.pPublicDMOut = out.pub();
  param.pOEMDMIn = in.part();
  param.pOEMDMOut = out.part();
  param.cbBufSize = out.partSize();
  if (SUCCEEDED(session.plugin()->DevMode(OEMDM_MERGE, &param))) std::memcpy(dm->pub(), out.pub(), dm->bytes());
}

// The DEVMODE the sheet starts from: the public part of the stored default
// (the user's, the printer's, or the one the spooler keeps with the
// printer), with its private part when that is one of this plug-in's; the
// plug-in's defaults otherwise; merged either way.
void StartingDevmode(PluginSession& session, bool device, HostDevmode* dm) {
  for (DWORD level : device ? std::vector<DWORD>{8, 2} : std::vector<DWORD>{9, 8, 2}) {
    DWORD needed = 0;
    GetPrinterW(session.printer(), level, nullptr, 0, &needed);
    if (!needed) continue;
    std::vector<BYTE> buffer(needed);
    if (!GetPrinterW(session.printer(), level, buffer.data(), needed, &needed)) continue;
    const DEVMODEW* stored = level == 9   ? reinterpret_cast<PRINTER_INFO_9W*>(buffer.data())->pDevMode
                             : level == 8 ? reinterpret_cast<PRINTER_INFO_8W*>(buffer.data())->pDevMode
                                          : reinterpret_cast<PRINTER_INFO_2W*>(buffer.data())->pDevMode;
    if (!stored || stored->dmSize != sizeof(DEVMODEW)) continue;
    std::memcpy(dm->pub(), stored, sizeof(DEVMODEW));
    dm->pub()->dmDriverExtra = static_cast<WORD>(dm->partSize());
    bool privatePart = stored->dmDriverExtra == dm->partSize();
    if (privatePart) std::memcpy(dm->part(), stored + 1, dm->partSize());
    MergeOverDefaults(session, privatePart, dm);
    return;
  }
  MergeOverDefaults(session, true, dm);
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string FieldsText(HostDevmode& dm) {
  return PublicFieldsText(*dm.pub()) + PrivateFieldsText(dm.part(), dm.partSize());
}

void PrintChanges(const std::string& before, const std::string& after) {
  auto a = Lines(before), b = Lines(after);
  bool any = false;
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    if (a[i] == b[i]) continue;
    size_t colon = a[i].find(':');
    size_t first = a[i].find_first_not_of(' ');
    std::string name = a[i].substr(first, colon - first);
    std::string was = colon == std::string::npos ? "" : a[i].substr(colon + 2);
    std::string now = b[i].find(':') == std::string::npos ? "" : b[i].substr(b[i].find(':') + 2);
    std::printf("  changed %s: %s -> %s\n", name.c_str(), was.c_str(), now.c_str());
    any = true;
  }
  if (!any) std::printf("  nothing changed\n");
}

// Stores the DEVMODE as the print core does for the sheet: the user's
// default for a document sheet, the printer's for a device sheet.
void Store(HANDLE printer, bool device, HostDevmode& dm, std::string* stored) {
  BOOL ok;
  if (device) {
    PRINTER_INFO_8W info{dm.pub()};
    ok = SetPrinterW(printer, 8, reinterpret_cast<BYTE*>(&info), 0);
  } else {
    PRINTER_INFO_9W info{dm.pub()};
    ok = SetPrinterW(printer, 9, reinterpret_cast<BYTE*>(&info), 0);
  }
  std::printf("%s %s\n", ok ? "stored as" : "could not store as",
              device ? "the printer's default" : "the user's default");
  std::string now = FieldsText(dm);
  PrintChanges(*stored, now);
  *stored = now;
}

HRESULT CallSheets(PluginSession& session, bool device, PROPSHEETUI_INFO* info, WORD reason, LPARAM lParam) {
  info->Reason = reason;
  return device ? session.plugin()->DevicePropertySheets(info, lParam)
                : session.plugin()->DocumentPropertySheets(info, lParam);
}

int ReadScript(const Options& o, std::vector<std::string>* lines) {
  if (o.script.empty()) return 0;
  std::ifstream in(o.script);
  if (!in) return PluginFail("cannot read the script " + o.script);
  std::stringstream text;
  text << in.rdbuf();
  *lines = Lines(text.str());
  return 0;
}

}  // namespace

int Properties(const Args& args) {
  Options o;
  if (int rc = ParseOptions(args, &o)) return rc;
  std::vector<std::string> script;
  if (int rc = ReadScript(o, &script)) return rc;
  PluginSession session;
  // A device sheet may change the printer's settings only for a user who
  // may administer the printer; for anyone else it is read-only.
  if (int rc = session.Open(o.printer, o.device ? PRINTER_ALL_ACCESS : 0)) return rc;
  bool readOnly = o.device && !session.granted();
  DWORD size = 0;
  std::string error = printhost::PluginPartSize(session.plugin(), session.printer(), session.module(), &size);
  if (!error.empty()) return PluginFail(error);
  HostDevmode dm(size);
  error = printhost::FillPluginDefaults(session.plugin(), session.printer(), session.module(), &dm);
  if (!error.empty()) return PluginFail(error);
  StartingDevmode(session, o.device, &dm);
  std::string stored = FieldsText(dm);

  HANDLE heap = HeapCreate(0, 0, 0);
  std::u16string printerName = session.printerName();
  OEMUIPSPARAM param{sizeof param,
                     nullptr,
                     session.printer(),
                     printerName.data(),
                     session.module(),
                     heap,
                     dm.pub(),
                     dm.part(),
                     nullptr,
                     readOnly ? static_cast<DWORD>(DPS_NOPERMISSION) : 0,
                     nullptr};
  HostSheet sheet;
  PROPSHEETUI_INFO info{sizeof info,  PROPSHEETUI_INFO_VERSION,         0, 0, &sheet,
                        ComPropSheet, reinterpret_cast<LPARAM>(&param), 0, 0};
  HRESULT hr = CallSheets(session, o.device, &info, PROPSHEETUI_REASON_INIT, reinterpret_cast<LPARAM>(&param));
  if (FAILED(hr)) {
    HeapDestroy(heap);
    return PluginFail("the plug-in's sheet handler failed: " + HResultText(hr));
  }
  PROPSHEETUI_INFO_HEADER header{sizeof header, PSUIHDRF_PROPTITLE, nullptr, nullptr, session.module(), {}};
  CallSheets(session, o.device, &info, PROPSHEETUI_REASON_GET_INFO_HEADER, reinterpret_cast<LPARAM>(&header));
  std::printf("pages: %zu", sheet.pages.size());
  if (header.pTitle) std::printf(" (info header title: %s)", Utf8(header.pTitle).c_str());
  std::printf("\n");

  winplat::ui::SetOpenRequestListener([](const winplat::ui::OpenRequest& r) {
    if (r.kind == "help")
      std::printf("would open help %s, command %u, topic %lu\n", Utf8(r.target.c_str()).c_str(), r.command,
                  static_cast<unsigned long>(r.data));
    else
      std::printf("would open %s (%s)\n", Utf8(r.target.c_str()).c_str(), Utf8(r.verb.c_str()).c_str());
  });
  ScriptContext context{o.snapshotDir};
  error = QueueScript(script, context);
  if (!error.empty()) {
    for (HPROPSHEETPAGE p : sheet.pages) DestroyPropertySheetPage(p);
    CallSheets(session, o.device, &info, PROPSHEETUI_REASON_DESTROY, 0);
    HeapDestroy(heap);
    return PluginUsage("the script's " + error);
  }
  if (script.empty() && !o.snapshotDir.empty()) QueueScript({"snapshot sheet"}, context);
  // A sheet nobody answers would wait for ever: once the script is done (or
  // stopped at a step that could not run), it is cancelled, as a person who
  // walked away would leave it.
  // Each window still open (a message box over the sheet, then the sheet)
  // is cancelled in turn; one that will not close is given up on.
  int cancels = 0;
  winplat::ui::WhenStepsRunOut([&cancels] {
    HWND active = GetActiveWindow();
    if (!active || ++cancels > 8) return false;
    if (cancels == 1) std::printf("script done with the sheet open: cancel\n");
    PostMessageW(active, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    return true;
  });

  sheet.onOk = [&] { Store(session.printer(), o.device, dm, &stored); };
  INT_PTR closed = 0;
  if (!sheet.pages.empty()) {
    std::u16string caption = printerName + (o.device ? u"" : u" Printing Preferences");
    PROPSHEETHEADERW psh{};
    psh.dwSize = sizeof psh;
    psh.dwFlags = o.device ? PSH_PROPTITLE : 0;
    psh.pszCaption = caption.c_str();
    psh.nPages = static_cast<UINT>(sheet.pages.size());
    psh.phpage = sheet.pages.data();
    closed = PropertySheetW(&psh);
    sheet.pages.clear();  // the sheet destroyed them
  }
  winplat::ui::ClearSteps();
  winplat::ui::WhenStepsRunOut(nullptr);
  winplat::ui::SetOpenRequestListener(nullptr);
  std::printf("sheet closed: %s\n", closed > 0 ? "ok" : closed == 0 ? "cancel" : "failed");
  if (!winplat::ui::LastStepError().empty())
    std::fprintf(stderr, "printcore: script: %s\n", winplat::ui::LastStepError().c_str());
  CallSheets(session, o.device, &info, PROPSHEETUI_REASON_DESTROY, 0);
  HeapDestroy(heap);
  return winplat::ui::LastStepError().empty() ? 0 : 1;
}

const char* PropertiesScriptHelp() { return ScriptHelp(); }

}  // namespace printcore
