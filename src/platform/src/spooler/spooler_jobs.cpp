// Print jobs: created by the host that plays the application's StartDoc,
// read back by GetJobW.
#include "base/faults.h"
#include "files/machine.h"
#include "spooler/spooler_common.h"
#include "spooler/spooler_db.h"

#include <win/errors.h>
#include <win/spooler.h>
#include <winplat/spooler_host.h>

#include <chrono>
#include <ctime>

using namespace winplat::detail;

namespace {

// Creates print jobs, reads one back, and changes or removes it by command, with the rows of
// spooler_jobs as the shared state. CreatePrintJob fills what the setup leaves empty from the
// printer's row and returns the new row's id. GetJobW takes such an id, gathers job and printer
// into a JobView within one transaction, and packs the answer afterwards. Reads and changes match
// on job id and printer id together, so a handle reaches only its own printer's jobs.
constexpr const char16_t* kMachineName = u"\\\\LOCALHOST";

// Holds copies, so packing needs no open database. `printer` supplies what the job row lacks, such
// as the driver and the hours, and shows the printer as it is at the time of the query, not as it
// was when the job was made.
struct JobView {
  DWORD id = 0;
  PrinterRecord printer;
  std::u16string user, document, datatype;
  DWORD status = 0, priority = 0, position = 0, totalPages = 0, size = 0;
  int64_t submittedMs = 0;
  std::vector<BYTE> devmode;
};

// Takes milliseconds since 1970 and gives UTC. tm counts years from 1900 and months from 0, hence
// the two additions; weekdays start at Sunday as 0 in both. For 86400500 the seconds are 86400 and
// the rest is 500, which gives Friday, 2 January 1970, 00:00:00.500.
SYSTEMTIME ToSystemTime(int64_t ms) {
  time_t seconds = static_cast<time_t>(ms / 1000);
  struct tm t {};
  gmtime_r(&seconds, &t);
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(t.tm_year + 1900);
  st.wMonth = static_cast<WORD>(t.tm_mon + 1);
  st.wDayOfWeek = static_cast<WORD>(t.tm_wday);
  st.wDay = static_cast<WORD>(t.tm_mday);
  st.wHour = static_cast<WORD>(t.tm_hour);
  st.wMinute = static_cast<WORD>(t.tm_min);
  st.wSecond = static_cast<WORD>(t.tm_sec);
  st.wMilliseconds = static_cast<WORD>(ms % 1000);
  return st;
}

bool LoadJob(sqlite3* db, int64_t printerId, DWORD jobId, JobView* job) {
  // The position is not stored but counted: the printer's jobs whose id is no greater than this
  // one's. With jobs 3, 5 and 9, job 5 is at position 2, and it moves to 1 once job 3 is deleted.
  Stmt st(db,
          "SELECT user, document, datatype, status, priority, total_pages, size, submitted_ms, devmode,"
          " (SELECT COUNT(*) FROM spooler_jobs o WHERE o.printer_id = j.printer_id AND o.id <= j.id)"
          " FROM spooler_jobs j WHERE id = ? AND printer_id = ?");
  st.Bind(1, int64_t{jobId}).Bind(2, printerId);
  if (!st.Step()) return false;
  // Loaded before `job` is written, so a false return leaves the caller's view as it was.
  auto printer = LoadPrinter(db, printerId);
  if (!printer) return false;
  job->id = jobId;
  job->printer = std::move(*printer);
  // The column numbers follow the SELECT list; the counted position comes last, as column 9.
  job->user = st.Text(0);
  job->document = st.Text(1);
  job->datatype = st.Text(2);
  job->status = static_cast<DWORD>(st.Int(3));
  job->priority = static_cast<DWORD>(st.Int(4));
  job->totalPages = static_cast<DWORD>(st.Int(5));
  job->size = static_cast<DWORD>(st.Int(6));
  job->submittedMs = st.Int(7);
  job->devmode = st.Blob(8);
  job->position = static_cast<DWORD>(st.Int(9));
  return true;
}

void FillJob1(const JobView& j, Packer& pk, JOB_INFO_1W* info) {
  info->JobId = j.id;
  info->pPrinterName = pk.String(j.printer.name);
  info->pMachineName = pk.String(std::u16string(kMachineName));
  info->pUserName = pk.String(j.user);
  info->pDocument = pk.String(j.document);
  info->pDatatype = pk.String(j.datatype);
  // With no status text, callers go by the bits in Status.
  info->pStatus = nullptr;
  info->Status = j.status;
  info->Priority = j.priority;
  info->Position = j.position;
  info->TotalPages = j.totalPages;
  info->PagesPrinted = 0;
  info->Submitted = ToSystemTime(j.submittedMs);
}

void FillJob2(const JobView& j, Packer& pk, JOB_INFO_2W* info) {
  info->JobId = j.id;
  info->pPrinterName = pk.String(j.printer.name);
  info->pMachineName = pk.String(std::u16string(kMachineName));
  info->pUserName = pk.String(j.user);
  info->pDocument = pk.String(j.document);
  // No separate name to notify is stored, so the submitting user stands in.
  info->pNotifyName = pk.String(j.user);
  info->pDatatype = pk.String(j.datatype);
  info->pPrintProcessor = pk.String(j.printer.printProcessor);
  info->pParameters = pk.String(std::u16string());
  info->pDriverName = pk.String(j.printer.driver);
  info->pDevMode = pk.Devmode(j.devmode);
  info->pStatus = nullptr;
  info->pSecurityDescriptor = nullptr;
  info->Status = j.status;
  info->Priority = j.priority;
  info->Position = j.position;
  // The hours are the printer's, since a job row has none of its own.
  info->StartTime = j.printer.startTime;
  info->UntilTime = j.printer.untilTime;
  info->TotalPages = j.totalPages;
  info->Size = j.size;
  info->Submitted = ToSystemTime(j.submittedMs);
  info->Time = 0;
  info->PagesPrinted = 0;
}

}  // namespace

BOOL GetJobW(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD cbBuf, LPDWORD pcbNeeded) {
  if (FailNow("GetJobW")) return FALSE;
  auto h = LookupPrinter(hPrinter);
  if (!h) return FALSE;
  // A handle with no printer behind it has no jobs to look up.
  if (!h->printerId) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (Level != 1 && Level != 2) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  JobView job;
  bool found = false;
  WithSpoolerDb([&](sqlite3* db) {
    // The result travels in `found`. A job that belongs to another printer counts as not found,
    // just like an unknown id.
    found = LoadJob(db, h->printerId, JobId, &job);
    return true;
  });
  if (!found) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  size_t fixed = Level == 1 ? sizeof(JOB_INFO_1W) : sizeof(JOB_INFO_2W);
  return PackAnswer(pJob, cbBuf, pcbNeeded, fixed,
                    [&](Packer& pk, BYTE* at) {
                      if (Level == 1) {
                        FillJob1(job, pk, reinterpret_cast<JOB_INFO_1W*>(at));
                      } else {
                        FillJob2(job, pk, reinterpret_cast<JOB_INFO_2W*>(at));
                      }
                    })
             ? TRUE
             : FALSE;
}

BOOL SetJobW(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD Command) {
  if (FailNow("SetJobW")) return FALSE;
  auto h = LookupPrinter(hPrinter);
  if (!h) return FALSE;
  if (!h->printerId) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Only commands are carried out here, so job data and the levels that bring it are refused.
  if (Level != 0 || pJob) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  DWORD status = 0;
  bool ends = false;
  // Each accepted command becomes either a deletion, marked by `ends`, or a new status. The status
  // replaces the stored one and is not merged with it: pausing a printing job leaves
  // JOB_STATUS_PAUSED alone.
  switch (Command) {
    case JOB_CONTROL_DELETE:
    case JOB_CONTROL_CANCEL:
      ends = true;
      break;
    case JOB_CONTROL_LAST_PAGE_EJECTED:
      status = JOB_STATUS_PRINTED | JOB_STATUS_COMPLETE;
      break;
    case JOB_CONTROL_PAUSE:
      status = JOB_STATUS_PAUSED;
      break;
    // Both keep status at 0, and writing that clears the paused bit together with all others.
    case JOB_CONTROL_RESUME:
    case JOB_CONTROL_RESTART:
      break;
    case JOB_CONTROL_SENT_TO_PRINTER:
      status = JOB_STATUS_PRINTING;
      break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
  }
  bool found = false;
  WithSpoolerDb([&](sqlite3* db) {
    Stmt st(db, ends ? "DELETE FROM spooler_jobs WHERE id = ? AND printer_id = ?"
                     : "UPDATE spooler_jobs SET status = ? WHERE id = ? AND printer_id = ?");
    // The UPDATE has the status as its first parameter, which puts the ids at 2 and 3; in the
    // DELETE they are at 1 and 2.
    int at = 1;
    if (!ends) st.Bind(at++, int64_t{status});
    st.Bind(at, int64_t{JobId}).Bind(at + 1, h->printerId);
    if (!st.Run()) return false;
    // Both statements complete even when no row matches. SQLite also counts a row updated to the
    // value it already had, so pausing a paused job still counts as found.
    found = sqlite3_changes(db) > 0;
    return true;
  });
  if (!found) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return TRUE;
}

namespace winplat {

DWORD CreatePrintJob(const JobSetup& setup) {
  if (!setup.devmode.empty() && !IsValidDevmodeBlob(setup.devmode)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  int64_t now =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  // SQLite numbers new rows from 1, which leaves 0 free to mean that no job was created.
  DWORD id = 0;
  DWORD error = ERROR_CANTWRITE;
  WithSpoolerDb([&](sqlite3* db) {
    auto printer = LoadPrinterByName(db, setup.printer);
    if (!printer) {
      error = ERROR_INVALID_PRINTER_NAME;
      return false;
    }
    Stmt st(db,
            "INSERT INTO spooler_jobs(printer_id, user, document, datatype, status, priority, total_pages, size,"
            " submitted_ms, devmode) VALUES(?,?,?,?,?,?,?,?,?,?)");
    // An empty user becomes the current one from UserName(), and an empty datatype below becomes
    // the printer's.
    st.Bind(1, printer->id).Bind(2, setup.user.empty() ? UserName() : setup.user).Bind(3, setup.document);
    st.Bind(4, setup.datatype.empty() ? printer->datatype : setup.datatype).Bind(5, int64_t{setup.status});
    st.Bind(6, int64_t{setup.priority}).Bind(7, int64_t{setup.totalPages}).Bind(8, int64_t{setup.size});
    st.Bind(9, now);
    // The job's own devmode wins over the printer's default. If both are empty, parameter 10 stays
    // unbound and SQLite stores NULL.
    const auto& devmode = setup.devmode.empty() ? printer->devmode : setup.devmode;
    if (!devmode.empty()) st.BindBlob(10, devmode);
    if (!st.Run()) return false;
    // Must be read on this connection before any further insert, which would replace the value.
    id = static_cast<DWORD>(sqlite3_last_insert_rowid(db));
    return true;
  });
  if (!id) SetLastError(error);
  return id;
}

}  // namespace winplat
