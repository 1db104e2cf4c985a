// Forms: the built-in table, then the machine's user forms.
#include "spooler/spooler_forms.h"

#include "base/faults.h"
#include "spooler/spooler_common.h"
#include "spooler/spooler_db.h"
#include "strings/unicode.h"

#include <win/errors.h>
#include <win/spooler.h>

using namespace winplat::detail;

namespace {

// Lists, reads, adds and deletes paper forms, which come from a fixed built-in table and from the
// rows of spooler_forms. Both sources are turned into this one type, which FillForm then packs
// into the caller's buffer. Lookups try the built-in table first, and a built-in name can be
// neither added as a user form nor deleted. The checks on handle, level and arguments come before
// the user table is touched.
struct Form {
  DWORD flags;
  std::u16string name;
  SIZEL size;
  RECTL area;
};

// The printable area is the whole sheet: a width of 210000 and a height of 297000 give the area 0,
// 0, 210000, 297000.
Form BuiltinForm(const StandardForm& f) {
  return {FORM_BUILTIN, f.name, {f.width, f.height}, {0, 0, f.width, f.height}};
}

// Compares without regard to case. The result points into the static table, so nobody has to free
// it; null means the name is not built in.
const StandardForm* FindBuiltin(const std::u16string& name) {
  for (size_t i = 0; i < kStandardFormCount; ++i) {
    if (EqualsNoCase(kStandardForms[i].name, name)) return &kStandardForms[i];
  }
  return nullptr;
}

// ReadUserForm reads these columns by position, so a change of order here needs the same change
// there.
constexpr const char* kUserFormColumns = "flags, name, cx, cy, left, top, right, bottom";

Form ReadUserForm(const Stmt& st) {
  return {static_cast<DWORD>(st.Int(0)),
          st.Text(1),
          {static_cast<LONG>(st.Int(2)), static_cast<LONG>(st.Int(3))},
          {static_cast<LONG>(st.Int(4)), static_cast<LONG>(st.Int(5)), static_cast<LONG>(st.Int(6)),
           static_cast<LONG>(st.Int(7))}};
}

// Appends to the list, so forms the caller has already put there stay in front. Ordering by seq
// keeps the user forms in the same order from call to call.
bool LoadUserForms(std::vector<Form>* forms) {
  return WithSpoolerDb([&](sqlite3* db) {
    std::string sql = std::string("SELECT ") + kUserFormColumns + " FROM spooler_forms ORDER BY seq";
    Stmt st(db, sql.c_str());
    if (!st.ok()) return false;
    while (st.Step()) forms->push_back(ReadUserForm(st));
    return true;
  });
}

void FillForm(const Form& f, Packer& pk, FORM_INFO_1W* info) {
  info->Flags = f.flags;
  info->pName = pk.String(f.name);
  info->Size = f.size;
  info->ImageableArea = f.area;
}

// The area must not be empty and may touch the sheet's edges but not cross them. For a sheet of
// 100 by 200, the area 0, 0, 100, 200 passes; 0, 0, 101, 200 is too wide, and 50, 0, 50, 200 has
// no width.
bool IsValidFormGeometry(const FORM_INFO_1W& f) {
  const RECTL& a = f.ImageableArea;
  return f.Size.cx > 0 && f.Size.cy > 0 && a.left >= 0 && a.top >= 0 && a.left < a.right && a.top < a.bottom &&
         a.right <= f.Size.cx && a.bottom <= f.Size.cy;
}

// Forms belong to the machine: any printer handle reads them, and an
// administering one (or an administering server handle) changes them.
std::shared_ptr<PrinterHandle> FormHandle(HANDLE hPrinter, bool change) {
  auto h = LookupPrinter(hPrinter);
  // A handle that was not found skips this test and is returned as null, so access denied is set
  // only for a handle that exists but may not administer.
  if (h && change && !CanAdminister(*h)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  return h;
}

}  // namespace

BOOL EnumFormsW(HANDLE hPrinter, DWORD Level, LPBYTE pForm, DWORD cbBuf, LPDWORD pcbNeeded, LPDWORD pcReturned) {
  if (FailNow("EnumFormsW")) return FALSE;
  if (!FormHandle(hPrinter, false)) return FALSE;
  if (Level != 1) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  if (!pcReturned) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *pcReturned = 0;
  std::vector<Form> forms;
  for (size_t i = 0; i < kStandardFormCount; ++i) forms.push_back(BuiltinForm(kStandardForms[i]));
  if (!LoadUserForms(&forms)) {
    SetLastError(ERROR_CANTREAD);
    return FALSE;
  }
  // The fixed part is an array with one struct per form, so its size grows with the list and
  // infos[i] indexes it directly.
  bool ok = PackAnswer(pForm, cbBuf, pcbNeeded, forms.size() * sizeof(FORM_INFO_1W), [&](Packer& pk, BYTE* at) {
    auto* infos = reinterpret_cast<FORM_INFO_1W*>(at);
    for (size_t i = 0; i < forms.size(); ++i) FillForm(forms[i], pk, &infos[i]);
  });
  // Set on success only, so a failed call leaves the count at 0.
  if (ok) *pcReturned = static_cast<DWORD>(forms.size());
  return ok ? TRUE : FALSE;
}

BOOL GetFormW(HANDLE hPrinter, LPWSTR pFormName, DWORD Level, LPBYTE pForm, DWORD cbBuf, LPDWORD pcbNeeded) {
  if (FailNow("GetFormW")) return FALSE;
  if (!FormHandle(hPrinter, false)) return FALSE;
  if (Level != 1) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  if (!pFormName || !*pFormName) {
    SetLastError(ERROR_INVALID_FORM_NAME);
    return FALSE;
  }
  std::u16string name = pFormName;
  std::optional<Form> form;
  // A built-in form is answered from the table, without opening the database.
  if (const StandardForm* builtin = FindBuiltin(name)) {
    form = BuiltinForm(*builtin);
  } else {
    WithSpoolerDb([&](sqlite3* db) {
      std::string sql = std::string("SELECT ") + kUserFormColumns + " FROM spooler_forms WHERE name = ?";
      Stmt st(db, sql.c_str());
      st.Bind(1, name);
      if (st.Step()) form = ReadUserForm(st);
      return true;
    });
  }
  if (!form) {
    SetLastError(ERROR_INVALID_FORM_NAME);
    return FALSE;
  }
  return PackAnswer(pForm, cbBuf, pcbNeeded, sizeof(FORM_INFO_1W),
                    [&](Packer& pk, BYTE* at) { FillForm(*form, pk, reinterpret_cast<FORM_INFO_1W*>(at)); })
             ? TRUE
             : FALSE;
}

BOOL AddFormW(HANDLE hPrinter, DWORD Level, LPBYTE pForm) {
  if (FailNow("AddFormW")) return FALSE;
  if (!FormHandle(hPrinter, true)) return FALSE;
  if (Level != 1) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  if (!pForm) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const auto& in = *reinterpret_cast<const FORM_INFO_1W*>(pForm);
  if (!in.pName || !*in.pName) {
    SetLastError(ERROR_INVALID_FORM_NAME);
    return FALSE;
  }
  if (!IsValidFormGeometry(in)) {
    SetLastError(ERROR_INVALID_FORM_SIZE);
    return FALSE;
  }
  std::u16string name = in.pName;
  DWORD error = ERROR_CANTWRITE;
  // The test for the name and the insert share one transaction, so another process cannot add the
  // same name between them.
  bool ok = WithSpoolerDb([&](sqlite3* db) {
    Stmt exists(db, "SELECT 1 FROM spooler_forms WHERE name = ?");
    exists.Bind(1, name);
    if (FindBuiltin(name) || exists.Step()) {
      // Has to replace the default before the false return, or the caller would be told of a write
      // failure.
      error = ERROR_FILE_EXISTS;
      return false;
    }
    Stmt st(db, "INSERT INTO spooler_forms(name, flags, cx, cy, left, top, right, bottom) VALUES(?,?,?,?,?,?,?,?)");
    // Of the caller's flags only FORM_PRINTER counts. Anything else is stored as FORM_USER, so
    // passing FORM_BUILTIN does not make a user form look built in.
    st.Bind(1, name).Bind(2, int64_t{in.Flags & FORM_PRINTER ? FORM_PRINTER : FORM_USER});
    st.Bind(3, int64_t{in.Size.cx}).Bind(4, int64_t{in.Size.cy}).Bind(5, int64_t{in.ImageableArea.left});
    st.Bind(6, int64_t{in.ImageableArea.top}).Bind(7, int64_t{in.ImageableArea.right});
    st.Bind(8, int64_t{in.ImageableArea.bottom});
    return st.Run();
  });
  if (ok) return TRUE;
  SetLastError(error);
  return FALSE;
}

BOOL DeleteFormW(HANDLE hPrinter, LPWSTR pFormName) {
  if (FailNow("DeleteFormW")) return FALSE;
  if (!FormHandle(hPrinter, true)) return FALSE;
  if (!pFormName || !*pFormName) {
    SetLastError(ERROR_INVALID_FORM_NAME);
    return FALSE;
  }
  std::u16string name = pFormName;
  // Built-in forms have no row, so without this test the delete would match nothing and report an
  // unknown name instead.
  if (FindBuiltin(name)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  bool deleted = false;
  bool ok = WithSpoolerDb([&](sqlite3* db) {
    Stmt st(db, "DELETE FROM spooler_forms WHERE name = ?");
    st.Bind(1, name);
    if (!st.Run()) return false;
    // A DELETE that matches no row still completes, so the change count is what reveals an unknown
    // name. It must be read before another statement on this connection changes it.
    deleted = sqlite3_changes(db) > 0;
    return true;
  });
  if (!ok) {
    SetLastError(ERROR_CANTWRITE);
    return FALSE;
  }
  if (!deleted) {
    SetLastError(ERROR_INVALID_FORM_NAME);
    return FALSE;
  }
  return TRUE;
}
