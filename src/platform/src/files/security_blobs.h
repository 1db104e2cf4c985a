// SIDs and ACLs as values, converted to and from Windows' binary layouts in
// one place.
#pragma once

#include <win/security.h>

#include <array>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace winplat::detail {

using SidBytes = std::vector<BYTE>;

SidBytes MakeSid(const std::array<BYTE, 6>& authority, std::initializer_list<DWORD> subAuthorities);
SidBytes WorldSid();
SidBytes UsersSid();
SidBytes AuthenticatedUsersSid();
SidBytes SystemSid();
SidBytes AdministratorsSid();
// The machine's local user (whoever is the current user) and its primary
// group.
SidBytes CurrentUserSid();
SidBytes LocalNoneGroupSid();

// The SID at `sid` when its header is sound; `limit` bounds its length.
std::optional<SidBytes> ReadSid(const void* sid, size_t limit = SECURITY_MAX_SID_SIZE);

struct Ace {
  BYTE type = ACCESS_ALLOWED_ACE_TYPE;
  BYTE flags = 0;
  ACCESS_MASK mask = 0;
  SidBytes sid;
};

// Null when the ACL is malformed or holds entries of another layout.
std::optional<std::vector<Ace>> ReadAcl(const ACL* acl);
std::vector<BYTE> EncodeAcl(const std::vector<Ace>& aces);
// A copy in local memory (freed with LocalFree), or null.
PACL NewLocalAcl(const std::vector<Ace>& aces);

// GENERIC_* rights replaced by the file rights they stand for.
ACCESS_MASK MapGenericFileRights(ACCESS_MASK mask);

}  // namespace winplat::detail
