// The registry's tree of keys and values in the machine's database. Every
// call runs inside a WithMachineDb body and takes its connection; names are
// kept as UTF-16 so that no name is changed on its way through, and matched
// by their case-folded form.
#pragma once

#include <win/types.h>

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace winplat::detail::registry {

using KeyId = int64_t;

// Tables registry_keys and registry_values.
extern const char* const kSchema;

// What went wrong, in the registry's own Win32 terms (ERROR_SUCCESS when
// nothing did); a database failure is ERROR_CANTREAD or ERROR_CANTWRITE.
using Status = LONG;

struct Value {
  std::u16string name;
  DWORD type = 0;
  std::vector<BYTE> data;
};

class Store {
 public:
  explicit Store(sqlite3* db) : db_(db) {}

  // The top key of the machine's hive, or of the named user's.
  Status MachineRoot(KeyId* id);
  Status UserRoot(std::u16string_view user, KeyId* id);

  // ERROR_KEY_DELETED when the key is gone.
  Status CheckKey(KeyId id);
  // ERROR_FILE_NOT_FOUND when `parent` has no such child.
  Status FindChild(KeyId parent, std::u16string_view name, KeyId* child);
  Status AddChild(KeyId parent, std::u16string_view name, KeyId* child);
  Status HasChildren(KeyId id, bool* any);
  Status DeleteKey(KeyId id);

  // ERROR_FILE_NOT_FOUND when the key has no such value.
  Status GetValue(KeyId key, std::u16string_view name, Value* value);
  Status SetValue(KeyId key, std::u16string_view name, DWORD type, const BYTE* data, size_t size);
  Status DeleteValue(KeyId key, std::u16string_view name);
  // ERROR_NO_MORE_ITEMS past the last value.
  Status ValueAt(KeyId key, DWORD index, Value* value);

  // Every key below `id`, depth first, children in name order, with its
  // path relative to `id`.
  Status Subtree(KeyId id, std::vector<std::pair<std::u16string, KeyId>>* keys);
  Status Values(KeyId key, std::vector<Value>* values);

 private:
  Status Root(std::u16string_view tag, KeyId* id);
  sqlite3* db_;
};

}  // namespace winplat::detail::registry
