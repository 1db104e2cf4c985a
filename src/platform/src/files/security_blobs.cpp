/*
 * Builds and parses the byte images of Windows SIDs and ACLs. MakeSid lays out a SID from an
 * authority and its sub-authorities, and the named SIDs are calls to it with fixed numbers.
 * ReadAcl walks an ACL entry by entry, checks each size before reading and takes the SID through
 * ReadSid; EncodeAcl writes the same layout back, and NewLocalAcl copies that into a LocalAlloc
 * block. The functions share only constants, so they can be called in any order.
 */
#include "files/security_blobs.h"

#include <win/memory.h>

#include <cstring>

namespace winplat::detail {
namespace {

constexpr std::array<BYTE, 6> kWorld = {0, 0, 0, 0, 0, 1};
constexpr std::array<BYTE, 6> kNt = {0, 0, 0, 0, 0, 5};
// The local machine's domain: any fixed numbers do, as long as they stay.
constexpr DWORD kMachineDomain[] = {21, 2861442851u, 1354263174u, 3190841017u};

constexpr size_t kAclHeader = sizeof(ACL);
constexpr size_t kAceHead = sizeof(ACE_HEADER) + sizeof(ACCESS_MASK);

// Eight fixed bytes (revision, count, six of authority) come before the sub-authorities, so a SID
// with two of them takes 16 bytes.
size_t SidLength(BYTE subCount) { return 8 + 4 * static_cast<size_t>(subCount); }

template <class T>
T Load(const BYTE* p) {
  // Copying avoids a cast to T*, which would need an alignment that a byte offset does not
  // promise.
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <class T>
void Store(BYTE* p, T v) {
  std::memcpy(p, &v, sizeof v);
}

}  // namespace

SidBytes MakeSid(const std::array<BYTE, 6>& authority, std::initializer_list<DWORD> subs) {
  // The count is stored in one byte; keep it within SID_MAX_SUB_AUTHORITIES, the most that ReadSid
  // accepts.
  SidBytes sid(SidLength(static_cast<BYTE>(subs.size())));
  sid[0] = SID_REVISION;
  sid[1] = static_cast<BYTE>(subs.size());
  std::memcpy(&sid[2], authority.data(), 6);
  size_t at = 8;
  for (DWORD s : subs) {
    Store(&sid[at], s);
    at += 4;
  }
  return sid;
}

SidBytes WorldSid() { return MakeSid(kWorld, {SECURITY_WORLD_RID}); }
SidBytes UsersSid() { return MakeSid(kNt, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_USERS}); }
SidBytes AuthenticatedUsersSid() { return MakeSid(kNt, {SECURITY_AUTHENTICATED_USER_RID}); }
SidBytes SystemSid() { return MakeSid(kNt, {SECURITY_LOCAL_SYSTEM_RID}); }
SidBytes AdministratorsSid() { return MakeSid(kNt, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS}); }

SidBytes CurrentUserSid() {
  const DWORD* d = kMachineDomain;
  return MakeSid(kNt, {d[0], d[1], d[2], d[3], 1001});
}

SidBytes LocalNoneGroupSid() {
  const DWORD* d = kMachineDomain;
  return MakeSid(kNt, {d[0], d[1], d[2], d[3], 513});
}

std::optional<SidBytes> ReadSid(const void* sid, size_t limit) {
  if (!sid || limit < 8) return std::nullopt;
  auto* p = static_cast<const BYTE*>(sid);
  // The eight-byte minimum above makes p[0] and p[1] readable; only then can the count in p[1]
  // give the full length to hold against the limit.
  if (p[0] != SID_REVISION || p[1] > SID_MAX_SUB_AUTHORITIES || SidLength(p[1]) > limit) return std::nullopt;
  return SidBytes(p, p + SidLength(p[1]));
}

std::optional<std::vector<Ace>> ReadAcl(const ACL* acl) {
  if (!acl) return std::nullopt;
  if (acl->AclRevision != ACL_REVISION && acl->AclRevision != ACL_REVISION_DS) return std::nullopt;
  if (acl->AclSize < kAclHeader) return std::nullopt;
  auto* base = reinterpret_cast<const BYTE*>(acl);
  std::vector<Ace> aces;
  size_t at = kAclHeader;
  for (WORD i = 0; i < acl->AceCount; ++i) {
    if (at + kAceHead > acl->AclSize) return std::nullopt;
    auto header = Load<ACE_HEADER>(base + at);
    // The smallest SID is 8 bytes, so an entry takes at least 16. The lower bound also keeps the
    // walk moving forward, as a size of 0 would not.
    if (header.AceSize < kAceHead + 8 || at + header.AceSize > acl->AclSize) return std::nullopt;
    if (header.AceType > 3) return std::nullopt;  // only the entries laid out as mask + SID
    Ace ace;
    ace.type = header.AceType;
    ace.flags = header.AceFlags;
    ace.mask = Load<ACCESS_MASK>(base + at + sizeof(ACE_HEADER));
    // The limit is what the entry itself has left, so a SID cannot run into the next entry: an
    // AceSize of 20 leaves 12 bytes, room for one sub-authority.
    auto sid = ReadSid(base + at + kAceHead, header.AceSize - kAceHead);
    if (!sid) return std::nullopt;
    ace.sid = std::move(*sid);
    aces.push_back(std::move(ace));
    at += header.AceSize;
  }
  return aces;
}

std::vector<BYTE> EncodeAcl(const std::vector<Ace>& aces) {
  size_t size = kAclHeader;
  for (const Ace& a : aces) size += kAceHead + a.sid.size();
  std::vector<BYTE> out(size);
  // AclSize and AceCount are 16-bit fields, so the encoded list has to fit in 65535 bytes.
  ACL header = {ACL_REVISION, 0, static_cast<WORD>(size), static_cast<WORD>(aces.size()), 0};
  Store(out.data(), header);
  size_t at = kAclHeader;
  for (const Ace& a : aces) {
    ACE_HEADER h = {a.type, a.flags, static_cast<WORD>(kAceHead + a.sid.size())};
    Store(&out[at], h);
    Store(&out[at + sizeof(ACE_HEADER)], a.mask);
    std::memcpy(&out[at + kAceHead], a.sid.data(), a.sid.size());
    at += h.AceSize;
  }
  return out;
}

PACL NewLocalAcl(const std::vector<Ace>& aces) {
  std::vector<BYTE> bytes = EncodeAcl(aces);
  void* block = LocalAlloc(LMEM_FIXED, bytes.size());
  if (!block) return nullptr;
  std::memcpy(block, bytes.data(), bytes.size());
  return static_cast<PACL>(block);
}

ACCESS_MASK MapGenericFileRights(ACCESS_MASK mask) {
  // Specific and standard rights pass through unchanged; only the generic bits are taken out and
  // then expanded, each adding to the others.
  ACCESS_MASK out = mask & ~(GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL);
  if (mask & GENERIC_READ) out |= FILE_GENERIC_READ;
  if (mask & GENERIC_WRITE) out |= FILE_GENERIC_WRITE;
  if (mask & GENERIC_EXECUTE) out |= FILE_GENERIC_EXECUTE;
  if (mask & GENERIC_ALL) out |= FILE_ALL_ACCESS;
  return out;
}

}  // namespace winplat::detail
