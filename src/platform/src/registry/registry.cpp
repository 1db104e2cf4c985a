// The Win32 surface of the registry: handles, access rights and the size
// rules of each call, over the store in the machine's database.
#include "base/faults.h"
#include "files/machine.h"
#include "registry/registry_store.h"

#include <win/registry.h>

#include <cstring>
#include <mutex>
#include <unordered_map>

using winplat::detail::TakeFault;
using winplat::detail::WithMachineDb;
using winplat::detail::registry::KeyId;
using winplat::detail::registry::Status;
using winplat::detail::registry::Store;
using winplat::detail::registry::Value;

namespace {

// Longest name of one key and of a value, in characters.
constexpr size_t kMaxKeyName = 255;
constexpr size_t kMaxValueName = 16383;

// The rights are fixed when the key is opened. The id may outlive the key in the store, so Resolve
// checks it again on each use.
struct OpenKey {
  KeyId id;
  REGSAM access;
};

// Open keys of this process. Handles are never reused, so a closed handle
// stays invalid.
struct KeyTable {
  // Guards both the map and the next handle number.
  std::mutex mutex;
  std::unordered_map<uintptr_t, OpenKey> keys;
  // Handles run 0x1000, 0x1004, 0x1008 and so on.
  uintptr_t next = 0x1000;
};

// The table is never destroyed, so a call made while the process tears down its static objects
// still finds it.
KeyTable& Keys() {
  static KeyTable* table = new KeyTable;
  return *table;
}

HKEY InsertKey(OpenKey key) {
  KeyTable& t = Keys();
  std::lock_guard lock(t.mutex);
  uintptr_t h = t.next;
  t.next += 4;
  t.keys.emplace(h, key);
  return reinterpret_cast<HKEY>(h);
}

// These two handles are never in the table. Another root handle is looked up like an ordinary one
// and gives ERROR_INVALID_HANDLE.
bool IsPredefined(HKEY hKey) { return hKey == HKEY_LOCAL_MACHINE || hKey == HKEY_CURRENT_USER; }

// Swaps the generic bits for the specific rights they stand for, since Resolve compares specific
// bits only: GENERIC_READ | KEY_SET_VALUE is stored as KEY_READ | KEY_SET_VALUE. No request is
// refused here; asking for 0 gives a handle that can still open subkeys but cannot read or set
// values.
REGSAM GrantedAccess(REGSAM wanted) {
  REGSAM granted =
      wanted & ~(KEY_WOW64_RES | GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL | MAXIMUM_ALLOWED);
  if (wanted & (GENERIC_ALL | MAXIMUM_ALLOWED)) granted |= KEY_ALL_ACCESS;
  if (wanted & GENERIC_READ) granted |= KEY_READ;
  if (wanted & GENERIC_WRITE) granted |= KEY_WRITE;
  if (wanted & GENERIC_EXECUTE) granted |= KEY_EXECUTE;
  return granted;
}

// What a call needs to know about hKey before it opens the database: the
// predefined keys resolve inside the transaction, the others from the table.
struct KeyRef {
  HKEY handle;
  std::u16string user;  // for HKEY_CURRENT_USER
  // For a predefined key only the access is filled in; its id stays 0 and is not used.
  OpenKey open{0, 0};
};

// Copies the entry out under the lock, so the lock is not held during database work, and a handle
// closed by another thread meanwhile does not disturb a call already past this point.
Status RefOf(HKEY hKey, KeyRef* ref) {
  ref->handle = hKey;
  if (hKey == HKEY_CURRENT_USER) ref->user = winplat::detail::UserName();
  if (IsPredefined(hKey)) {
    ref->open.access = KEY_ALL_ACCESS;
    return ERROR_SUCCESS;
  }
  KeyTable& t = Keys();
  std::lock_guard lock(t.mutex);
  auto it = t.keys.find(reinterpret_cast<uintptr_t>(hKey));
  if (it == t.keys.end()) return ERROR_INVALID_HANDLE;
  ref->open = it->second;
  return ERROR_SUCCESS;
}

// The key's id, checked against the rights the call needs.
Status Resolve(Store& store, const KeyRef& ref, REGSAM needed, KeyId* id) {
  // All needed bits must be present. A call that passes 0 is let through with any valid handle.
  if ((ref.open.access & needed) != needed) return ERROR_ACCESS_DENIED;
  if (ref.handle == HKEY_LOCAL_MACHINE) return store.MachineRoot(id);
  if (ref.handle == HKEY_CURRENT_USER) return store.UserRoot(ref.user, id);
  *id = ref.open.id;
  // RegDeleteKeyW leaves handles to the deleted key in the table, so a handle that is still valid
  // may name a key that is gone.
  return store.CheckKey(*id);
}

// Splits a subkey path at its backslashes. A trailing backslash is allowed;
// a leading one or an empty component is not.
Status SplitPath(LPCWSTR subKey, std::vector<std::u16string>* parts) {
  // A null or empty path leaves parts empty, which stands for the handle's own key.
  if (!subKey) return ERROR_SUCCESS;
  std::u16string_view path(subKey);
  // Only one backslash is dropped: "A\B\" gives "A" and "B", while a second one at the end leaves
  // an empty component and fails below.
  if (!path.empty() && path.back() == u'\\') path.remove_suffix(1);
  if (path.empty()) return ERROR_SUCCESS;
  size_t start = 0;
  while (true) {
    size_t end = path.find(u'\\', start);
    std::u16string_view part = path.substr(start, end == path.npos ? path.npos : end - start);
    if (part.empty()) return ERROR_BAD_PATHNAME;
    if (part.size() > kMaxKeyName) return ERROR_INVALID_PARAMETER;
    parts->emplace_back(part);
    if (end == path.npos) return ERROR_SUCCESS;
    start = end + 1;
  }
}

// A null name and an empty one both mean the key's unnamed default value.
std::u16string_view ValueName(LPCWSTR name) { return name ? std::u16string_view(name) : std::u16string_view(); }

// One call's work in one transaction. A database that cannot be opened or
// committed gives `dbError`.
template <class Body>
Status InTransaction(Status dbError, Body body) {
  // Starts as the database error because the body does not run at all when the database cannot be
  // opened.
  Status result = dbError;
  bool committed = WithMachineDb(winplat::detail::registry::kSchema, [&](sqlite3* db) {
    Store store(db);
    result = body(store);
    // A database failure inside the body rolls back what it wrote.
    return result != ERROR_CANTWRITE && result != ERROR_CANTREAD;
  });
  // A failed commit turns success into the database error, but an error from the body itself is
  // kept as the more exact one.
  if (!committed && result == ERROR_SUCCESS) result = dbError;
  return result;
}

// Walks down one component at a time; with no parts the result is the starting key. After a
// failure *id may be a key partway down, so callers use it only on success.
Status OpenPath(Store& store, KeyId from, const std::vector<std::u16string>& parts, KeyId* id) {
  *id = from;
  for (const auto& part : parts) {
    if (Status s = store.FindChild(*id, part, id)) return s;
  }
  return ERROR_SUCCESS;
}

// Adds whatever part of the path is missing: for "A\B\C" where only A exists, B and C are both
// added. `created` is set once at least one key was added.
Status CreatePath(Store& store, KeyId from, const std::vector<std::u16string>& parts, KeyId* id, bool* created) {
  *id = from;
  *created = false;
  for (const auto& part : parts) {
    Status s = store.FindChild(*id, part, id);
    if (s == ERROR_FILE_NOT_FOUND) {
      // *id is the parent here, which relies on FindChild leaving it alone when it finds nothing.
      s = store.AddChild(*id, part, id);
      *created = true;
    }
    if (s) return s;
  }
  return ERROR_SUCCESS;
}

// Hands a value's type and data to a caller's optional out-parameters, as
// the query calls do: the size is told even when the data does not fit.
Status GiveValue(const Value& value, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
  if (lpType) *lpType = value.type;
  if (!lpcbData) return ERROR_SUCCESS;
  // The caller's room has to be read before the same variable is overwritten with the real size. A
  // 10-byte value with room for 4 sets the size to 10, copies nothing and returns ERROR_MORE_DATA.
  DWORD room = *lpcbData;
  *lpcbData = static_cast<DWORD>(value.data.size());
  // No buffer means the caller is asking for the size, which is a success.
  if (!lpData) return ERROR_SUCCESS;
  if (room < value.data.size()) return ERROR_MORE_DATA;
  // An empty vector may have a null data pointer, which memcpy must not be given.
  if (!value.data.empty()) std::memcpy(lpData, value.data.data(), value.data.size());
  return ERROR_SUCCESS;
}

}  // namespace

LSTATUS RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult) {
  if (auto f = TakeFault("RegOpenKeyExW")) return static_cast<LSTATUS>(f->lastError);
  if (!phkResult) return ERROR_INVALID_PARAMETER;
  *phkResult = nullptr;
  // The link option is accepted but changes nothing in how the key is opened.
  if (ulOptions & ~static_cast<DWORD>(REG_OPTION_OPEN_LINK)) return ERROR_INVALID_PARAMETER;
  std::vector<std::u16string> parts;
  KeyRef ref;
  if (Status s = SplitPath(lpSubKey, &parts)) return s;
  if (Status s = RefOf(hKey, &ref)) return s;
  KeyId id = 0;
  Status s = InTransaction(ERROR_CANTREAD, [&](Store& store) {
    KeyId from = 0;
    // No right is needed on the parent, so any valid handle can be used to open keys below it.
    if (Status r = Resolve(store, ref, 0, &from)) return r;
    return OpenPath(store, from, parts, &id);
  });
  // The handle is made only after the transaction has succeeded, so no handle exists for a failed
  // open.
  if (s == ERROR_SUCCESS) *phkResult = InsertKey({id, GrantedAccess(samDesired)});
  return s;
}

LSTATUS RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, LPWSTR, DWORD dwOptions, REGSAM samDesired,
                        struct _SECURITY_ATTRIBUTES*, PHKEY phkResult, LPDWORD lpdwDisposition) {
  if (auto f = TakeFault("RegCreateKeyExW")) return static_cast<LSTATUS>(f->lastError);
  if (!phkResult) return ERROR_INVALID_PARAMETER;
  *phkResult = nullptr;
  // Unlike RegOpenKeyExW, a null path is refused here, though an empty one opens the handle's own
  // key.
  if (!lpSubKey || (dwOptions & ~static_cast<DWORD>(REG_OPTION_VOLATILE))) return ERROR_INVALID_PARAMETER;
  std::vector<std::u16string> parts;
  KeyRef ref;
  if (Status s = SplitPath(lpSubKey, &parts)) return s;
  if (Status s = RefOf(hKey, &ref)) return s;
  KeyId id = 0;
  bool created = false;
  Status s = InTransaction(ERROR_CANTWRITE, [&](Store& store) {
    KeyId from = 0;
    if (Status r = Resolve(store, ref, 0, &from)) return r;
    KeyId existing = 0;
    // Looks for the whole path first, so that opening an existing key does not need
    // KEY_CREATE_SUB_KEY.
    Status r = OpenPath(store, from, parts, &existing);
    if (r == ERROR_SUCCESS) {
      id = existing;
      return r;
    }
    if (r != ERROR_FILE_NOT_FOUND) return r;
    // Making a key needs the right to add keys below the handle's key.
    if (!(ref.open.access & KEY_CREATE_SUB_KEY)) return static_cast<Status>(ERROR_ACCESS_DENIED);
    // Walks again from the start, because OpenPath does not tell where it stopped. Both walks are
    // in the same transaction.
    return CreatePath(store, from, parts, &id, &created);
  });
  if (s != ERROR_SUCCESS) return s;
  *phkResult = InsertKey({id, GrantedAccess(samDesired)});
  if (lpdwDisposition) *lpdwDisposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  return ERROR_SUCCESS;
}

LSTATUS RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                         LPDWORD lpcbData) {
  if (auto f = TakeFault("RegQueryValueExW")) return static_cast<LSTATUS>(f->lastError);
  // A buffer without a size cannot be filled within its bounds. A size without a buffer is fine
  // and asks how much is needed.
  if (lpReserved || (lpData && !lpcbData)) return ERROR_INVALID_PARAMETER;
  KeyRef ref;
  if (Status s = RefOf(hKey, &ref)) return s;
  Value value;
  Status s = InTransaction(ERROR_CANTREAD, [&](Store& store) {
    KeyId id = 0;
    if (Status r = Resolve(store, ref, KEY_QUERY_VALUE, &id)) return r;
    return store.GetValue(id, ValueName(lpValueName), &value);
  });
  // The value was copied out of the store, so the caller's memory is written only after the
  // transaction has ended.
  if (s != ERROR_SUCCESS) return s;
  return GiveValue(value, lpType, lpData, lpcbData);
}

LSTATUS RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData, DWORD cbData) {
  if (auto f = TakeFault("RegSetValueExW")) return static_cast<LSTATUS>(f->lastError);
  // Null data with a count of 0 is allowed and stores an empty value.
  if (!lpData && cbData) return ERROR_NOACCESS;
  std::u16string_view name = ValueName(lpValueName);
  if (name.size() > kMaxValueName) return ERROR_INVALID_PARAMETER;
  KeyRef ref;
  if (Status s = RefOf(hKey, &ref)) return s;
  return InTransaction(ERROR_CANTWRITE, [&](Store& store) {
    KeyId id = 0;
    if (Status r = Resolve(store, ref, KEY_SET_VALUE, &id)) return r;
    return store.SetValue(id, name, dwType, lpData, cbData);
  });
}

LSTATUS RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName) {
  if (auto f = TakeFault("RegDeleteValueW")) return static_cast<LSTATUS>(f->lastError);
  KeyRef ref;
  if (Status s = RefOf(hKey, &ref)) return s;
  return InTransaction(ERROR_CANTWRITE, [&](Store& store) {
    KeyId id = 0;
    // Deleting a value takes the same right as setting one.
    if (Status r = Resolve(store, ref, KEY_SET_VALUE, &id)) return r;
    return store.DeleteValue(id, ValueName(lpValueName));
  });
}

LSTATUS RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey) {
  if (auto f = TakeFault("RegDeleteKeyW")) return static_cast<LSTATUS>(f->lastError);
  if (!lpSubKey) return ERROR_INVALID_PARAMETER;
  std::vector<std::u16string> parts;
  KeyRef ref;
  // The path is checked before the handle, so an empty path gives one of these errors even for a
  // handle that is not open.
  if (Status s = SplitPath(lpSubKey, &parts)) return s;
  // The top keys of the hives cannot go.
  if (parts.empty()) return IsPredefined(hKey) ? ERROR_ACCESS_DENIED : ERROR_INVALID_PARAMETER;
  if (Status s = RefOf(hKey, &ref)) return s;
  return InTransaction(ERROR_CANTWRITE, [&](Store& store) {
    KeyId from = 0, id = 0;
    if (Status r = Resolve(store, ref, 0, &from)) return r;
    if (Status r = OpenPath(store, from, parts, &id)) return r;
    bool hasChildren = false;
    if (Status r = store.HasChildren(id, &hasChildren)) return r;
    // Keys are not deleted with what lies below them; a caller has to remove a tree from its
    // leaves upwards.
    if (hasChildren) return static_cast<Status>(ERROR_ACCESS_DENIED);
    return store.DeleteKey(id);
  });
}

LSTATUS RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, LPDWORD lpcchValueName, LPDWORD lpReserved,
                      LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
  if (auto f = TakeFault("RegEnumValueW")) return static_cast<LSTATUS>(f->lastError);
  if (!lpValueName || !lpcchValueName || lpReserved || (lpData && !lpcbData)) return ERROR_INVALID_PARAMETER;
  KeyRef ref;
  if (Status s = RefOf(hKey, &ref)) return s;
  Value value;
  Status s = InTransaction(ERROR_CANTREAD, [&](Store& store) {
    KeyId id = 0;
    if (Status r = Resolve(store, ref, KEY_QUERY_VALUE, &id)) return r;
    return store.ValueAt(id, dwIndex, &value);
  });
  if (s != ERROR_SUCCESS) return s;
  // The room must include the ending NUL: a name of 4 characters needs 5. When it is too small
  // neither the name, its length nor the data is given.
  if (*lpcchValueName <= value.name.size()) return ERROR_MORE_DATA;
  std::memcpy(lpValueName, value.name.data(), value.name.size() * sizeof(WCHAR));
  lpValueName[value.name.size()] = u'\0';
  *lpcchValueName = static_cast<DWORD>(value.name.size());
  // The name is already written at this point, so ERROR_MORE_DATA from here means that only the
  // data did not fit, and *lpcbData then holds the size it needs.
  return GiveValue(value, lpType, lpData, lpcbData);
}

LSTATUS RegCloseKey(HKEY hKey) {
  if (auto f = TakeFault("RegCloseKey")) return static_cast<LSTATUS>(f->lastError);
  if (IsPredefined(hKey)) return ERROR_SUCCESS;
  KeyTable& t = Keys();
  std::lock_guard lock(t.mutex);
  // erase returns how many entries it removed, so closing the same handle twice gives
  // ERROR_INVALID_HANDLE the second time. The key in the store is not touched.
  return t.keys.erase(reinterpret_cast<uintptr_t>(hKey)) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}
