// SIDs, ACLs and security descriptors in memory.
#include "base/faults.h"
#include "files/machine.h"
#include "files/security_blobs.h"
#include "strings/unicode.h"

#include <win/errors.h>
#include <win/memory.h>
#include <win/security.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

using namespace winplat::detail;

namespace {

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// Types outside this list give nullopt, which CreateWellKnownSid reports as
// ERROR_INVALID_PARAMETER.
std::optional<SidBytes> WellKnownSid(WELL_KNOWN_SID_TYPE type) {
  switch (type) {
    case WinNullSid:
      return MakeSid({0, 0, 0, 0, 0, 0}, {0});
    case WinWorldSid:
      return WorldSid();
    case WinLocalSid:
      return MakeSid({0, 0, 0, 0, 0, 2}, {0});
    case WinCreatorOwnerSid:
      return MakeSid({0, 0, 0, 0, 0, 3}, {0});
    case WinCreatorGroupSid:
      return MakeSid({0, 0, 0, 0, 0, 3}, {1});
    case WinAuthenticatedUserSid:
      return AuthenticatedUsersSid();
    case WinLocalSystemSid:
      return SystemSid();
    case WinBuiltinDomainSid:
      return MakeSid({0, 0, 0, 0, 0, 5}, {SECURITY_BUILTIN_DOMAIN_RID});
    case WinBuiltinAdministratorsSid:
      return AdministratorsSid();
    case WinBuiltinUsersSid:
      return UsersSid();
  }
  return std::nullopt;
}

// The account a trustee name stands for, matched without regard to case;
// a "DOMAIN\" in front is accepted for every name.
std::optional<SidBytes> SidOfName(std::u16string_view name) {
  // Compared against the whole name, before a prefix is cut, so "PC\CURRENT_USER" is not taken as
  // this keyword and goes on to the account names below.
  if (EqualsNoCase(name, u"CURRENT_USER")) return CurrentUserSid();
  // Cuts at the last backslash: "BUILTIN\Users" has it at index 7, so eight characters go and
  // "Users" is left.
  if (size_t cut = name.rfind(u'\\'); cut != std::u16string_view::npos) name.remove_prefix(cut + 1);
  if (EqualsNoCase(name, u"Everyone")) return WorldSid();
  if (EqualsNoCase(name, u"SYSTEM")) return SystemSid();
  if (EqualsNoCase(name, u"Administrators")) return AdministratorsSid();
  if (EqualsNoCase(name, u"Users")) return UsersSid();
  if (EqualsNoCase(name, u"Authenticated Users")) return AuthenticatedUsersSid();
  // Tried last, so a user whose name equals one of the fixed names above gets that fixed account's
  // SID instead of their own.
  if (EqualsNoCase(name, UserName())) return CurrentUserSid();
  return std::nullopt;
}

// Returns a Win32 error code and writes *sid only on success. A chained trustee is refused,
// whatever its form.
DWORD TrusteeSid(const TRUSTEE_W& t, SidBytes* sid) {
  if (t.pMultipleTrustee || t.MultipleTrusteeOperation != NO_MULTIPLE_TRUSTEE) return ERROR_INVALID_PARAMETER;
  if (t.TrusteeForm == TRUSTEE_IS_SID) {
    // In this form the name field carries a pointer to a SID, not text.
    auto read = ReadSid(t.ptstrName);
    if (!read) return ERROR_INVALID_SID;
    *sid = std::move(*read);
    return ERROR_SUCCESS;
  }
  if (t.TrusteeForm == TRUSTEE_IS_NAME) {
    if (!t.ptstrName) return ERROR_INVALID_PARAMETER;
    auto found = SidOfName(t.ptstrName);
    if (!found) return ERROR_NONE_MAPPED;
    *sid = std::move(*found);
    return ERROR_SUCCESS;
  }
  return t.TrusteeForm == TRUSTEE_BAD_FORM ? ERROR_INVALID_PARAMETER : ERROR_NOT_SUPPORTED;
}

// Inherited entries come from a parent object, so the edits below pass over them and change
// explicit ones alone.
bool IsExplicit(const Ace& a) { return !(a.flags & INHERITED_ACE); }

bool IsExplicitOf(const Ace& a, const SidBytes& sid, BYTE type) {
  return IsExplicit(a) && a.type == type && a.sid == sid;
}

// Removes the trustee's allow and deny entries whatever their inheritance flags; inherited entries
// and entries of other types stay.
void EraseExplicit(std::vector<Ace>& aces, const SidBytes& sid) {
  std::erase_if(aces, [&](const Ace& a) {
    return IsExplicitOf(a, sid, ACCESS_ALLOWED_ACE_TYPE) || IsExplicitOf(a, sid, ACCESS_DENIED_ACE_TYPE);
  });
}

// Adds the rights to the trustee's explicit entry of this type and
// inheritance, or appends a new entry.
void MergeInto(std::vector<Ace>& aces, BYTE type, BYTE flags, ACCESS_MASK mask, const SidBytes& sid) {
  for (Ace& a : aces) {
    // The flags must match too: rights that reach child objects differently cannot share one
    // entry. With equal flags, mask 0x1 merged with 0x2 becomes 0x3.
    if (IsExplicitOf(a, sid, type) && a.flags == flags) {
      a.mask |= mask;
      return;
    }
  }
  aces.push_back(Ace{type, flags, mask, sid});
}

// Applies one requested change to the list in place, returning a Win32 error code. New entries may
// land at the end, in no proper order, so the caller has to run Canonicalize once all changes are
// in.
DWORD ApplyEntry(std::vector<Ace>& aces, const EXPLICIT_ACCESS_W& e) {
  SidBytes sid;
  // Skipped before the trustee is looked at, so an unused entry may hold an invalid one without
  // failing the call.
  if (e.grfAccessMode == NOT_USED_ACCESS) return ERROR_SUCCESS;
  if (DWORD error = TrusteeSid(e.Trustee, &sid)) return error;
  // Keeps the inheritance bits but strips INHERITED_ACE; with it set, the new entry would count as
  // inherited and later changes would pass over it.
  auto flags = static_cast<BYTE>(e.grfInheritance & (VALID_INHERIT_FLAGS & ~INHERITED_ACE));
  ACCESS_MASK mask = e.grfAccessPermissions;
  switch (e.grfAccessMode) {
    case GRANT_ACCESS:
      // A grant lifts the trustee's explicit denials of the same rights.
      for (Ace& a : aces) {
        // Denials lose these rights under any inheritance flags: a denial of 0x7 met by a grant of
        // 0x3 keeps 0x4.
        if (IsExplicitOf(a, sid, ACCESS_DENIED_ACE_TYPE)) a.mask &= ~mask;
      }
      // A denial left with no rights has no effect, so it is dropped instead of lingering as an
      // empty entry.
      std::erase_if(aces, [&](const Ace& a) { return a.mask == 0 && IsExplicitOf(a, sid, ACCESS_DENIED_ACE_TYPE); });
      if (mask) MergeInto(aces, ACCESS_ALLOWED_ACE_TYPE, flags, mask, sid);
      return ERROR_SUCCESS;
    case SET_ACCESS:
      // Replaces everything explicit the trustee had, denials included. With an empty mask nothing
      // is added back, which makes it the same as REVOKE_ACCESS.
      EraseExplicit(aces, sid);
      if (mask) aces.push_back(Ace{ACCESS_ALLOWED_ACE_TYPE, flags, mask, sid});
      return ERROR_SUCCESS;
    case DENY_ACCESS:
      // The trustee's allow entries stay as they are; the denial prevails because Canonicalize
      // puts it ahead of them and access checks read the list in order.
      if (mask) MergeInto(aces, ACCESS_DENIED_ACE_TYPE, flags, mask, sid);
      return ERROR_SUCCESS;
    case REVOKE_ACCESS:
      EraseExplicit(aces, sid);
      return ERROR_SUCCESS;
    default:
      return ERROR_INVALID_PARAMETER;  // audit entries belong in a SACL
  }
}

// Orders explicit denials first, then other explicit entries, then inherited ones. The sort must
// be stable: inherited entries share rank 2 whether they allow or deny, and their order among
// themselves carries meaning. For example, inherited allow, explicit allow, explicit deny becomes
// explicit deny, explicit allow, inherited allow.
void Canonicalize(std::vector<Ace>& aces) {
  auto rank = [](const Ace& a) { return !IsExplicit(a) ? 2 : a.type == ACCESS_DENIED_ACE_TYPE ? 0 : 1; };
  std::stable_sort(aces.begin(), aces.end(), [&](const Ace& a, const Ace& b) { return rank(a) < rank(b); });
}

// Works on both forms, since Control sits at the same offset in the absolute and the relative
// layout.
bool IsSelfRelative(const void* sd) {
  return static_cast<const SECURITY_DESCRIPTOR_RELATIVE*>(sd)->Control & SE_SELF_RELATIVE;
}

// The parts of a self-relative descriptor, found by their offsets.
struct RelativeParts {
  // A null pointer in these fields means the descriptor lacks that part.
  const BYTE* owner = nullptr;
  const BYTE* group = nullptr;
  const ACL* sacl = nullptr;
  const ACL* dacl = nullptr;
};

// The pointers lead into the descriptor's own memory, so they last only as long as it does. An
// offset of zero means no such part.
RelativeParts PartsOf(const SECURITY_DESCRIPTOR_RELATIVE* sd) {
  auto* base = reinterpret_cast<const BYTE*>(sd);
  RelativeParts p;
  if (sd->Owner) p.owner = base + sd->Owner;
  if (sd->Group) p.group = base + sd->Group;
  if ((sd->Control & SE_SACL_PRESENT) && sd->Sacl) p.sacl = reinterpret_cast<const ACL*>(base + sd->Sacl);
  // The list counts only when its control bit is set. A set bit with a zero offset leaves null
  // here, which is a present but null DACL.
  if ((sd->Control & SE_DACL_PRESENT) && sd->Dacl) p.dacl = reinterpret_cast<const ACL*>(base + sd->Dacl);
  return p;
}

// Eight bytes of revision, count and authority, then four per subauthority: a count of 2 gives 16.
// A missing SID needs 0 bytes.
DWORD SidSize(const BYTE* sid) { return sid ? 8 + 4 * static_cast<DWORD>(sid[1]) : 0; }

// Sets *size to `needed` and says whether the old size was enough.
bool Fits(LPDWORD size, DWORD needed) {
  // A null size counts as 0, so a caller may leave it out for a part the descriptor lacks, which
  // needs 0 bytes.
  DWORD had = size ? *size : 0;
  if (size) *size = needed;
  return had >= needed;
}

// A missing source gives null and leaves the buffer untouched, so the field set from the result is
// null even when the caller supplied a buffer.
template <class T>
T* CopyTo(void* dest, const void* src, DWORD size) {
  if (!src) return nullptr;
  std::memcpy(dest, src, size);
  return static_cast<T*>(dest);
}

}  // namespace

BOOL AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY authority, BYTE count, DWORD s0, DWORD s1, DWORD s2, DWORD s3,
                              DWORD s4, DWORD s5, DWORD s6, DWORD s7, PSID* pSid) {
  // Cleared before any check, so the caller holds null after every failure.
  if (pSid) *pSid = nullptr;
  if (FailNow("AllocateAndInitializeSid")) return FALSE;
  if (!authority || !pSid || count > 8) return Fail(ERROR_INVALID_PARAMETER);
  const DWORD all[] = {s0, s1, s2, s3, s4, s5, s6, s7};
  std::array<BYTE, 6> auth;
  std::memcpy(auth.data(), authority->Value, 6);
  SidBytes sid = MakeSid(auth, {});
  // The SID starts without subauthorities, so the count is set by hand and the loop appends that
  // many values; a count of 2 adds 8 bytes.
  sid[1] = count;
  for (BYTE i = 0; i < count; ++i) {
    sid.resize(sid.size() + 4);
    std::memcpy(&sid[sid.size() - 4], &all[i], 4);
  }
  // The caller owns this block and releases it with FreeSid, which hands it to LocalFree.
  void* block = LocalAlloc(LMEM_FIXED, sid.size());
  if (!block) return Fail(ERROR_NOT_ENOUGH_MEMORY);
  std::memcpy(block, sid.data(), sid.size());
  *pSid = block;
  return TRUE;
}

PVOID FreeSid(PSID pSid) { return pSid ? LocalFree(pSid) : nullptr; }

BOOL CreateWellKnownSid(WELL_KNOWN_SID_TYPE type, PSID, PSID pSid, DWORD* cbSid) {
  if (FailNow("CreateWellKnownSid")) return FALSE;
  if (!cbSid) return Fail(ERROR_INVALID_PARAMETER);
  auto sid = WellKnownSid(type);
  if (!sid) return Fail(ERROR_INVALID_PARAMETER);
  // The needed size is stored even when the buffer is missing or too small, so a caller can ask
  // with a null buffer and then retry. WinLocalSid, with one subauthority, reports 12.
  DWORD had = *cbSid;
  *cbSid = static_cast<DWORD>(sid->size());
  if (!pSid || had < sid->size()) return Fail(ERROR_INSUFFICIENT_BUFFER);
  std::memcpy(pSid, sid->data(), sid->size());
  return TRUE;
}

BOOL IsValidSid(PSID pSid) { return ReadSid(pSid) ? TRUE : FALSE; }

// Computes the length from the count byte alone without validating the SID, so the caller must
// pass a well-formed one.
DWORD GetLengthSid(PSID pSid) { return pSid ? SidSize(static_cast<const BYTE*>(pSid)) : 0; }

BOOL EqualSid(PSID a, PSID b) {
  auto x = ReadSid(a);
  auto y = ReadSid(b);
  if (!x || !y) return Fail(ERROR_INVALID_SID);
  // Clears the error so that FALSE for two different SIDs can be told from FALSE for an invalid
  // one.
  SetLastError(ERROR_SUCCESS);
  return *x == *y ? TRUE : FALSE;
}

BOOL ConvertSidToStringSidW(PSID Sid, LPWSTR* StringSid) {
  if (StringSid) *StringSid = nullptr;
  auto sid = ReadSid(Sid);
  if (!sid || !StringSid) return Fail(sid ? ERROR_INVALID_PARAMETER : ERROR_INVALID_SID);
  const SidBytes& s = *sid;
  uint64_t authority = 0;
  // The authority is stored with its highest byte first, so the bytes 0 0 0 0 0 5 yield 5.
  for (int i = 2; i < 8; ++i) authority = authority << 8 | s[i];
  std::string text = "S-1-";
  char buf[32];
  // An authority that needs more than 32 bits is written as twelve hex digits, a smaller one in
  // decimal.
  std::snprintf(buf, sizeof buf, authority >> 32 ? "0x%012llX" : "%llu", static_cast<unsigned long long>(authority));
  text += buf;
  // Subauthorities follow the eight-byte head: authority 5 with 32 and 544 gives "S-1-5-32-544".
  for (size_t at = 8; at < s.size(); at += 4) {
    DWORD sub;
    std::memcpy(&sub, &s[at], 4);
    text += "-" + std::to_string(sub);
  }
  std::u16string wide = Utf8ToUtf16(text);
  // Room for the terminator is included. The caller frees the string with LocalFree.
  auto* out = static_cast<LPWSTR>(LocalAlloc(LMEM_FIXED, (wide.size() + 1) * sizeof(WCHAR)));
  if (!out) return Fail(ERROR_NOT_ENOUGH_MEMORY);
  std::memcpy(out, wide.c_str(), (wide.size() + 1) * sizeof(WCHAR));
  *StringSid = out;
  return TRUE;
}

BOOL IsValidAcl(PACL pAcl) { return ReadAcl(pAcl) ? TRUE : FALSE; }

BOOL GetAce(PACL pAcl, DWORD dwAceIndex, LPVOID* pAce) {
  if (!pAce || !ReadAcl(pAcl)) return Fail(ERROR_INVALID_PARAMETER);
  if (dwAceIndex >= pAcl->AceCount) return Fail(ERROR_INVALID_PARAMETER);
  auto* at = reinterpret_cast<BYTE*>(pAcl) + sizeof(ACL);
  // Entries vary in length, so the only way to one is through the sizes of those before it. The
  // result points into the caller's list and is not a copy.
  for (DWORD i = 0; i < dwAceIndex; ++i) at += reinterpret_cast<ACE_HEADER*>(at)->AceSize;
  *pAce = at;
  return TRUE;
}

DWORD SetEntriesInAclW(ULONG cCountOfExplicitEntries, PEXPLICIT_ACCESS_W pListOfExplicitEntries, PACL OldAcl,
                       PACL* NewAcl) {
  if (!NewAcl) return ERROR_INVALID_PARAMETER;
  *NewAcl = nullptr;
  // This function reports through its return value, so the fault's code is returned and not set as
  // the last error.
  if (auto fault = TakeFault("SetEntriesInAclW")) return fault->lastError;
  if (cCountOfExplicitEntries && !pListOfExplicitEntries) return ERROR_INVALID_PARAMETER;
  std::vector<Ace> aces;
  if (OldAcl) {
    auto old = ReadAcl(OldAcl);
    if (!old) return ERROR_INVALID_ACL;
    aces = std::move(*old);
  }
  // Changes apply in the order given, each seeing the results of those before. One bad entry fails
  // the whole call, with *NewAcl still null.
  for (ULONG i = 0; i < cCountOfExplicitEntries; ++i) {
    if (DWORD error = ApplyEntry(aces, pListOfExplicitEntries[i])) return error;
  }
  Canonicalize(aces);
  *NewAcl = NewLocalAcl(aces);
  return *NewAcl ? ERROR_SUCCESS : ERROR_NOT_ENOUGH_MEMORY;
}

BOOL GetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR sd, LPBOOL present, PACL* dacl, LPBOOL defaulted) {
  if (!sd || !present || !dacl || !defaulted) return Fail(ERROR_INVALID_PARAMETER);
  auto control = static_cast<const SECURITY_DESCRIPTOR*>(sd)->Control;
  if (IsSelfRelative(sd)) {
    *dacl = const_cast<PACL>(PartsOf(static_cast<SECURITY_DESCRIPTOR_RELATIVE*>(sd)).dacl);
  } else {
    *dacl = static_cast<SECURITY_DESCRIPTOR*>(sd)->Dacl;
  }
  *present = (control & SE_DACL_PRESENT) ? TRUE : FALSE;
  *defaulted = (control & SE_DACL_DEFAULTED) ? TRUE : FALSE;
  // An absolute descriptor may hold a pointer while its present bit is clear. Present with a null
  // list remains a distinct answer: it means unrestricted access.
  if (!*present) *dacl = nullptr;
  return TRUE;
}

BOOL SetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR sd, BOOL present, PACL dacl, BOOL defaulted) {
  if (!sd) return Fail(ERROR_INVALID_PARAMETER);
  auto* abs = static_cast<SECURITY_DESCRIPTOR*>(sd);
  // Only the absolute form can take the list, as it stores a pointer where the relative form has
  // an offset.
  if (abs->Revision != SECURITY_DESCRIPTOR_REVISION || IsSelfRelative(sd)) return Fail(ERROR_INVALID_SECURITY_DESCR);
  // Both bits are cleared first, so nothing from an earlier call survives when the list is now
  // absent or no longer defaulted.
  abs->Control &= ~(SE_DACL_PRESENT | SE_DACL_DEFAULTED);
  if (present) abs->Control |= SE_DACL_PRESENT;
  if (present && defaulted) abs->Control |= SE_DACL_DEFAULTED;
  // The pointer is stored without copying, so the list must outlive the descriptor.
  abs->Dacl = present ? dacl : nullptr;
  return TRUE;
}

BOOL MakeAbsoluteSD(PSECURITY_DESCRIPTOR self, PSECURITY_DESCRIPTOR absolute, LPDWORD absoluteSize, PACL pDacl,
                    LPDWORD daclSize, PACL pSacl, LPDWORD saclSize, PSID pOwner, LPDWORD ownerSize, PSID pGroup,
                    LPDWORD groupSize) {
  if (FailNow("MakeAbsoluteSD")) return FALSE;
  auto* rel = static_cast<const SECURITY_DESCRIPTOR_RELATIVE*>(self);
  if (!rel || rel->Revision != SECURITY_DESCRIPTOR_REVISION || !IsSelfRelative(self))
    return Fail(ERROR_INVALID_SECURITY_DESCR);
  RelativeParts parts = PartsOf(rel);
  // Every size is reported, so that one retry with all buffers suffices.
  bool fits = Fits(absoluteSize, sizeof(SECURITY_DESCRIPTOR));
  // Uses &= and not &&, which would skip the later calls after the first misfit and leave their
  // sizes unreported.
  fits &= Fits(daclSize, parts.dacl ? parts.dacl->AclSize : 0);
  fits &= Fits(saclSize, parts.sacl ? parts.sacl->AclSize : 0);
  fits &= Fits(ownerSize, SidSize(parts.owner));
  fits &= Fits(groupSize, SidSize(parts.group));
  if (!fits || !absolute) return Fail(ERROR_INSUFFICIENT_BUFFER);
  // Large enough sizes do not prove that buffers were passed, so each part that exists also needs
  // its pointer before anything is written.
  if ((parts.dacl && !pDacl) || (parts.sacl && !pSacl) || (parts.owner && !pOwner) || (parts.group && !pGroup))
    return Fail(ERROR_INSUFFICIENT_BUFFER);
  auto* abs = static_cast<SECURITY_DESCRIPTOR*>(absolute);
  *abs = SECURITY_DESCRIPTOR{};
  abs->Revision = rel->Revision;
  // The other control bits carry over; this one must go, or the new pointers would be read as
  // offsets.
  abs->Control = rel->Control & ~SE_SELF_RELATIVE;
  // The descriptor points at the caller's buffers, which must therefore stay alive as long as it
  // is used.
  abs->Dacl = CopyTo<ACL>(pDacl, parts.dacl, parts.dacl ? parts.dacl->AclSize : 0);
  abs->Sacl = CopyTo<ACL>(pSacl, parts.sacl, parts.sacl ? parts.sacl->AclSize : 0);
  abs->Owner = CopyTo<void>(pOwner, parts.owner, SidSize(parts.owner));
  abs->Group = CopyTo<void>(pGroup, parts.group, SidSize(parts.group));
  return TRUE;
}
