// The DACLs of files and folders: recorded in the machine's database under
// the file's Windows path, and carried over to the file's mode bits. A file
// with nothing recorded has the DACL its mode bits describe.
#include "base/faults.h"
#include "base/host_errors.h"
#include "files/file_security_store.h"
#include "files/files_internal.h"
#include "files/machine.h"
#include "files/security_blobs.h"
#include "strings/unicode.h"

#include <win/errors.h>
#include <win/memory.h>
#include <win/security.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace fs = std::filesystem;

namespace winplat::detail {
namespace {

// Serves GetNamedSecurityInfoW and SetNamedSecurityInfoW with a DaclRecord as the common form
// between ACLs, database rows and mode bits. A query loads the row, or derives a record from the
// mode when there is none, and packs it into one self-relative descriptor. A change decodes the
// caller's ACL and hands it to StoreRecord, which writes the row and then the mode.
// ForgetFileSecurity and MoveFileSecurity are called by the file operations once a name has been
// created, removed or renamed, because rows are tied to paths and not to the files themselves.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS file_security("
    "path TEXT PRIMARY KEY, dacl BLOB, protected INTEGER NOT NULL)";

// A null DACL and an empty list are opposites: the first grants everything (mode 0777), the second
// nothing (mode 0). The table keeps them apart as SQL NULL and an encoded ACL without entries.
struct DaclRecord {
  bool nullDacl = false;  // everyone may do everything
  std::vector<Ace> aces;
  bool isProtected = false;
};

// Windows paths match without regard to case, so the key is folded.
std::string KeyOf(const fs::path& host) {
  // SQLite compares these keys exactly, so all lookups must fold the same way; C:\Data\A.txt and
  // c:\data\a.TXT then share one row.
  std::u16string path = WindowsPathOf(host);
  for (char16_t& c : path) c = FoldCase(c);
  return Utf16ToUtf8(path);
}

ACCESS_MASK RightsOfBits(mode_t bits) {
  ACCESS_MASK m = 0;
  if (bits & 4) m |= FILE_GENERIC_READ;
  if (bits & 2) m |= FILE_GENERIC_WRITE;
  if (bits & 1) m |= FILE_GENERIC_EXECUTE;
  return m;
}

// A class without rights gets no entry: 0640 yields read and write for the current user, read for
// Users and nothing for Everyone.
DaclRecord RecordFromMode(mode_t mode) {
  DaclRecord r;
  auto add = [&](SidBytes sid, mode_t bits) {
    if (ACCESS_MASK m = RightsOfBits(bits)) r.aces.push_back(Ace{ACCESS_ALLOWED_ACE_TYPE, 0, m, std::move(sid)});
  };
  add(CurrentUserSid(), (mode >> 6) & 7);
  add(UsersSid(), (mode >> 3) & 7);
  add(WorldSid(), mode & 7);
  return r;
}

// What the entries give anyone who holds one of `sids`, decided entry by
// entry in order, as Windows checks access.
ACCESS_MASK EffectiveRights(const std::vector<Ace>& aces, const std::vector<SidBytes>& sids) {
  ACCESS_MASK allowed = 0;
  ACCESS_MASK denied = 0;
  for (const Ace& a : aces) {
    // Inherit-only entries are meant for children and grant nothing on the object itself.
    if (a.flags & INHERIT_ONLY_ACE) continue;
    if (std::find(sids.begin(), sids.end(), a.sid) == sids.end()) continue;
    ACCESS_MASK m = MapGenericFileRights(a.mask);
    // The first entry that names a right decides it. Denying FILE_WRITE_DATA and then allowing it
    // leaves it denied; in the reverse order it stays allowed.
    if (a.type == ACCESS_ALLOWED_ACE_TYPE) allowed |= m & ~denied;
    if (a.type == ACCESS_DENIED_ACE_TYPE) denied |= m & ~allowed;
  }
  return allowed;
}

// Only the three data rights count. An entry that grants nothing but attribute access gives no
// mode bit.
mode_t BitsOfRights(ACCESS_MASK m) {
  return ((m & FILE_READ_DATA) ? 4 : 0) | ((m & FILE_WRITE_DATA) ? 2 : 0) | ((m & FILE_EXECUTE) ? 1 : 0);
}

// The file's user is its owner class, Users its group class, Everyone the
// others; Everyone and Users include the classes above them.
mode_t ModeFromRecord(const DaclRecord& r) {
  if (r.nullDacl) return 0777;
  std::vector<SidBytes> other = {WorldSid()};
  // Because the wider groups are included, an entry for Everyone reaches all three classes: full
  // access for the current user plus read for Everyone gives 0744.
  std::vector<SidBytes> group = {WorldSid(), UsersSid(), AuthenticatedUsersSid()};
  std::vector<SidBytes> owner = group;
  owner.push_back(CurrentUserSid());
  return BitsOfRights(EffectiveRights(r.aces, owner)) << 6 | BitsOfRights(EffectiveRights(r.aces, group)) << 3 |
         BitsOfRights(EffectiveRights(r.aces, other));
}

// Runs a statement that returns no rows; one that yields a row counts as failed. The texts bind to
// parameters 1, 2 and so on, and SQLITE_TRANSIENT makes SQLite take its own copies.
bool RunSql(sqlite3* db, const char* sql, const std::vector<std::string>& texts) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) return false;
  for (size_t i = 0; i < texts.size(); ++i)
    sqlite3_bind_text(st, static_cast<int>(i + 1), texts[i].c_str(), -1, SQLITE_TRANSIENT);
  bool ok = sqlite3_step(st) == SQLITE_DONE;
  sqlite3_finalize(st);
  return ok;
}

// Empty when there is no row, the database can't be used or the stored ACL can't be decoded; the
// caller then falls back on the mode bits.
std::optional<DaclRecord> LoadRecord(const fs::path& host) {
  std::optional<DaclRecord> result;
  std::string key = KeyOf(host);
  WithMachineDb(kSchema, [&](sqlite3* db) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT dacl, protected FROM file_security WHERE path = ?", -1, &st, nullptr) !=
        SQLITE_OK)
      return false;
    sqlite3_bind_text(st, 1, key.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(st) == SQLITE_ROW) {
      DaclRecord r;
      r.isProtected = sqlite3_column_int(st, 1) != 0;
      // Has to be tested before the blob is read, since a NULL column is a valid record here and
      // not a missing ACL.
      if (sqlite3_column_type(st, 0) == SQLITE_NULL) {
        r.nullDacl = true;
        result = std::move(r);
      } else if (auto aces = ReadAcl(static_cast<const ACL*>(sqlite3_column_blob(st, 0)))) {
        r.aces = std::move(*aces);
        result = std::move(r);
      }
    }
    // The blob pointer from sqlite3_column_blob dies with the statement, so the ACL is decoded
    // before this call.
    sqlite3_finalize(st);
    return true;
  });
  return result;
}

// Records the DACL and sets the mode bits in one step: when either fails,
// neither is changed.
DWORD StoreRecord(const fs::path& host, const struct stat& st, const DaclRecord& r) {
  std::string key = KeyOf(host);
  std::vector<BYTE> blob = EncodeAcl(r.aces);
  DWORD error = ERROR_SUCCESS;
  bool ok = WithMachineDb(kSchema, [&](sqlite3* db) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO file_security(path, dacl, protected) VALUES(?, ?, ?)", -1, &s,
                           nullptr) != SQLITE_OK)
      return false;
    sqlite3_bind_text(s, 1, key.c_str(), -1, SQLITE_TRANSIENT);
    if (r.nullDacl) {
      sqlite3_bind_null(s, 2);
    } else {
      sqlite3_bind_blob(s, 2, blob.data(), static_cast<int>(blob.size()), SQLITE_TRANSIENT);
    }
    sqlite3_bind_int(s, 3, r.isProtected ? 1 : 0);
    bool stored = sqlite3_step(s) == SQLITE_DONE;
    sqlite3_finalize(s);
    if (!stored) return false;
    // Replaces only the nine permission bits and keeps the set-id and sticky bits: a folder with
    // 01777 and a record worth 0700 becomes 01700. The mask in the call below drops the file type,
    // which chmod does not take.
    mode_t mode = (st.st_mode & ~static_cast<mode_t>(0777)) | ModeFromRecord(r);
    // Comes last, after the row has been written, so a failure here can still be reported to
    // WithMachineDb by returning false.
    if (::chmod(host.c_str(), mode & 07777) != 0) {
      error = Win32ErrorFromErrno(errno);
      return false;
    }
    return true;
  });
  if (ok) return ERROR_SUCCESS;
  // With no error from chmod, the database was what failed.
  return error ? error : ERROR_CANTWRITE;
}

void Append(std::vector<BYTE>& out, const std::vector<BYTE>& part, DWORD* offset) {
  *offset = static_cast<DWORD>(out.size());
  out.insert(out.end(), part.begin(), part.end());
}

// Lays out the header first and then each requested part, with offsets counted from the start of
// the block. The header takes 20 bytes, so the owner begins at 20, and if its SID is 28 bytes long
// the group begins at 48.
std::vector<BYTE> SelfRelative(SECURITY_INFORMATION info, const DaclRecord& r) {
  SECURITY_DESCRIPTOR_RELATIVE h = {SECURITY_DESCRIPTOR_REVISION, 0, SE_SELF_RELATIVE, 0, 0, 0, 0};
  std::vector<BYTE> out(sizeof h);
  if (info & OWNER_SECURITY_INFORMATION) Append(out, CurrentUserSid(), &h.Owner);
  if (info & GROUP_SECURITY_INFORMATION) Append(out, LocalNoneGroupSid(), &h.Group);
  if (info & DACL_SECURITY_INFORMATION) {
    // A null DACL is expressed as SE_DACL_PRESENT with an offset of 0; without the flag the DACL
    // would merely count as not given.
    h.Control |= SE_DACL_PRESENT | (r.isProtected ? SE_DACL_PROTECTED : 0);
    if (!r.nullDacl) Append(out, EncodeAcl(r.aces), &h.Dacl);
  }
  // The header is copied in only now because the appends above fill in its offsets.
  std::memcpy(out.data(), &h, sizeof h);
  return out;
}

DWORD CheckObjectType(SE_OBJECT_TYPE type) {
  if (type == SE_FILE_OBJECT) return ERROR_SUCCESS;
  return type == SE_UNKNOWN_OBJECT_TYPE ? ERROR_INVALID_PARAMETER : ERROR_NOT_SUPPORTED;
}

DWORD StatPath(LPCWSTR name, HostPathResult* path, struct stat* st) {
  *path = ResolveCallPath(name);
  if (!*path) return path->error;
  // Follows symbolic links, as the chmod in StoreRecord does, so the mode is read from and written
  // to the same file.
  if (::stat(path->path.c_str(), st) != 0) return PathErrorFromErrno(errno, path->path);
  return ERROR_SUCCESS;
}

}  // namespace

// CreateDirectoryW calls this as well, after mkdir, so that a new folder does not take over the
// record of an earlier object with its name. The result is dropped, since the file operation has
// already happened.
void ForgetFileSecurity(const fs::path& host) {
  std::string key = KeyOf(host);
  WithMachineDb(kSchema, [&](sqlite3* db) { return RunSql(db, "DELETE FROM file_security WHERE path = ?", {key}); });
}

void MoveFileSecurity(const fs::path& from, const fs::path& to) {
  std::string oldKey = KeyOf(from);
  std::string newKey = KeyOf(to);
  // Both statements cover the path and everything below it. The backslash in the prefix test keeps
  // a move of c:\a away from c:\ab, and substr is used because LIKE would treat % and _ in names
  // as wildcards. Moving c:\a to c:\b turns c:\a\x into c:\b\x. The delete runs first because path
  // is the primary key and a leftover row would make the update fail.
  WithMachineDb(kSchema, [&](sqlite3* db) {
    // The file's new name may carry a stale record; what moves replaces it.
    return RunSql(db, "DELETE FROM file_security WHERE path = ?1 OR substr(path, 1, length(?1) + 1) = ?1 || '\\'",
                  {newKey}) &&
           RunSql(db,
                  "UPDATE file_security SET path = ?2 || substr(path, length(?1) + 1) "
                  "WHERE path = ?1 OR substr(path, 1, length(?1) + 1) = ?1 || '\\'",
                  {oldKey, newKey});
  });
}

}  // namespace winplat::detail

using namespace winplat::detail;

DWORD GetNamedSecurityInfoW(LPCWSTR pObjectName, SE_OBJECT_TYPE ObjectType, SECURITY_INFORMATION SecurityInfo,
                            PSID* ppsidOwner, PSID* ppsidGroup, PACL* ppDacl, PACL* ppSacl,
                            PSECURITY_DESCRIPTOR* ppSecurityDescriptor) {
  // Cleared before any check, so the caller finds null pointers on each error return.
  for (void** out : {ppsidOwner, ppsidGroup, reinterpret_cast<void**>(ppDacl), reinterpret_cast<void**>(ppSacl),
                     ppSecurityDescriptor}) {
    if (out) *out = nullptr;
  }
  if (auto fault = TakeFault("GetNamedSecurityInfoW")) return fault->lastError;
  if (DWORD error = CheckObjectType(ObjectType)) return error;
  // The owner, group and DACL pointers point into the descriptor, so without it the caller would
  // have no block to free.
  if (!ppSecurityDescriptor && (ppsidOwner || ppsidGroup || ppDacl || ppSacl)) return ERROR_INVALID_PARAMETER;
  if (SecurityInfo & SACL_SECURITY_INFORMATION) return ERROR_PRIVILEGE_NOT_HELD;
  HostPathResult path;
  struct stat st;
  if (DWORD error = StatPath(pObjectName, &path, &st)) return error;

  // The derived record is used for this answer only and is not stored, so later mode changes still
  // show.
  DaclRecord record = LoadRecord(path.path).value_or(RecordFromMode(st.st_mode));
  std::vector<BYTE> bytes = SelfRelative(SecurityInfo, record);
  if (!ppSecurityDescriptor) return ERROR_SUCCESS;
  // One LocalAlloc block holds everything; the caller releases the descriptor with LocalFree and
  // must not free the other pointers.
  auto* block = static_cast<BYTE*>(LocalAlloc(LMEM_FIXED, bytes.size()));
  if (!block) return ERROR_NOT_ENOUGH_MEMORY;
  std::memcpy(block, bytes.data(), bytes.size());
  auto* h = reinterpret_cast<SECURITY_DESCRIPTOR_RELATIVE*>(block);
  // An offset of 0 means the part is absent, and its pointer stays null.
  if (ppsidOwner && h->Owner) *ppsidOwner = block + h->Owner;
  if (ppsidGroup && h->Group) *ppsidGroup = block + h->Group;
  if (ppDacl && h->Dacl) *ppDacl = reinterpret_cast<PACL>(block + h->Dacl);
  *ppSecurityDescriptor = block;
  return ERROR_SUCCESS;
}

DWORD SetNamedSecurityInfoW(LPWSTR pObjectName, SE_OBJECT_TYPE ObjectType, SECURITY_INFORMATION SecurityInfo, PSID,
                            PSID, PACL pDacl, PACL) {
  if (auto fault = TakeFault("SetNamedSecurityInfoW")) return fault->lastError;
  if (DWORD error = CheckObjectType(ObjectType)) return error;
  // Refused as a whole before anything changes, even if a DACL is given too.
  if (SecurityInfo & (OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | SACL_SECURITY_INFORMATION))
    return ERROR_NOT_SUPPORTED;
  HostPathResult path;
  struct stat st;
  if (DWORD error = StatPath(pObjectName, &path, &st)) return error;
  // Checked after StatPath, so a bad path is reported even when there is nothing to set.
  if (!(SecurityInfo & DACL_SECURITY_INFORMATION)) return ERROR_SUCCESS;

  DaclRecord record;
  // The new record replaces the old one completely: leaving out the flag clears an earlier
  // protection, and former entries are not merged in.
  record.isProtected = SecurityInfo & PROTECTED_DACL_SECURITY_INFORMATION;
  if (!pDacl) {
    record.nullDacl = true;
  } else {
    auto aces = ReadAcl(pDacl);
    if (!aces) return ERROR_INVALID_ACL;
    // Entries that apply to the file itself hold file rights from now on.
    for (Ace& a : *aces) {
      // Inherit-only entries keep their generic rights, as they do not apply to this file.
      if (!(a.flags & INHERIT_ONLY_ACE)) a.mask = MapGenericFileRights(a.mask);
    }
    record.aces = std::move(*aces);
  }
  return StoreRecord(path.path, st, record);
}
