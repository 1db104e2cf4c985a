/*
 * Keeps the registry as two SQLite tables, one of keys linked to their parents and one of values.
 * Each Store method prepares one or two statements through the Statement wrapper, binds folded
 * names for matching, steps them and turns the SQLite result into a Win32 code. Parent 0 has no
 * row of its own: it is the invisible top under which Root places the hives. Methods that follow a
 * write with sqlite3_changes or the last row id depend on no other write coming between on the
 * same connection.
 */
#include "registry/registry_store.h"

#include "strings/unicode.h"

#include <win/errors.h>

#include <algorithm>

namespace winplat::detail::registry {

// Key ids are never reused (AUTOINCREMENT), so a handle to a deleted key can
// never reach a key made later in its place. Values keep the sequence number
// of their first setting: that is their enumeration order.
const char* const kSchema =
    "CREATE TABLE IF NOT EXISTS registry_keys("
    " id INTEGER PRIMARY KEY AUTOINCREMENT, parent INTEGER NOT NULL,"
    " name BLOB NOT NULL, folded BLOB NOT NULL, UNIQUE(parent, folded));"
    "CREATE TABLE IF NOT EXISTS registry_values("
    " key INTEGER NOT NULL, seq INTEGER NOT NULL, name BLOB NOT NULL, folded BLOB NOT NULL,"
    " type INTEGER NOT NULL, data BLOB NOT NULL, PRIMARY KEY(key, folded));"
    "CREATE INDEX IF NOT EXISTS registry_values_order ON registry_values(key, seq);";

namespace {

// Owns one prepared statement. If preparing fails, st_ stays null: binding then does nothing, Step
// reports SQLITE_ERROR and finalizing null is harmless, so callers need to check just the result
// of Step.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) {
    if (sqlite3_prepare_v2(db, sql, -1, &st_, nullptr) != SQLITE_OK) st_ = nullptr;
  }
  ~Statement() { sqlite3_finalize(st_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool ok() const { return st_ != nullptr; }
  void Bind(int i, int64_t v) { sqlite3_bind_int64(st_, i, v); }
  void Bind(int i, const void* bytes, size_t size) {
    // A zero-length blob, not NULL, for empty names and empty data.
    static const char kEmpty = 0;
    // SQLITE_TRANSIENT makes SQLite copy the bytes during the call. Callers rely on this when they
    // bind a temporary such as Folded(name), which is gone before Step runs.
    sqlite3_bind_blob64(st_, i, size ? bytes : &kEmpty, size, SQLITE_TRANSIENT);
  }
  void Bind(int i, std::u16string_view text) { Bind(i, text.data(), text.size() * sizeof(char16_t)); }
  // SQLITE_ROW, SQLITE_DONE or an error.
  int Step() { return st_ ? sqlite3_step(st_) : SQLITE_ERROR; }

  int64_t Int(int col) { return sqlite3_column_int64(st_, col); }
  std::vector<BYTE> Bytes(int col) {
    // SQLite returns a null pointer for an empty blob, which becomes an empty vector here. The
    // bytes are copied because the pointer does not outlive the next step or the finalizing.
    auto p = static_cast<const BYTE*>(sqlite3_column_blob(st_, col));
    int n = sqlite3_column_bytes(st_, col);
    return p ? std::vector<BYTE>(p, p + n) : std::vector<BYTE>();
  }
  std::u16string Text(int col) {
    std::vector<BYTE> b = Bytes(col);
    std::u16string s(b.size() / sizeof(char16_t), u'\0');
    std::copy(b.begin(), b.begin() + s.size() * sizeof(char16_t), reinterpret_cast<BYTE*>(s.data()));
    return s;
  }

 private:
  sqlite3_stmt* st_ = nullptr;
};

// Gives the form used for matching, one UTF-16 unit at a time, so the length stays the same.
// Writes and lookups must both use it: "Software" and "SOFTWARE" then meet in the same row.
std::u16string Folded(std::u16string_view name) {
  std::u16string out(name);
  for (auto& c : out) c = FoldCase(c);
  return out;
}

// Reads by position, so a SELECT that feeds it must list name, type and data in that order.
Value ReadValue(Statement& st) {
  Value v;
  v.name = st.Text(0);
  v.type = static_cast<DWORD>(st.Int(1));
  v.data = st.Bytes(2);
  return v;
}

}  // namespace

Status Store::Root(std::u16string_view tag, KeyId* id) {
  // An existing root is left alone by OR IGNORE. The id is then looked up, since an ignored insert
  // sets no new last row id.
  Statement ins(db_, "INSERT OR IGNORE INTO registry_keys(parent, name, folded) VALUES(0, ?1, ?2)");
  ins.Bind(1, tag);
  ins.Bind(2, Folded(tag));
  if (ins.Step() != SQLITE_DONE) return ERROR_CANTWRITE;
  return FindChild(0, tag, id);
}

Status Store::MachineRoot(KeyId* id) { return Root(u"HKEY_LOCAL_MACHINE", id); }

// The whole text, backslash included, is the name of one key directly below 0, not a path of two
// keys.
Status Store::UserRoot(std::u16string_view user, KeyId* id) { return Root(u"HKEY_USERS\\" + std::u16string(user), id); }

Status Store::CheckKey(KeyId id) {
  Statement st(db_, "SELECT 1 FROM registry_keys WHERE id = ?1");
  st.Bind(1, id);
  int rc = st.Step();
  if (rc == SQLITE_ROW) return ERROR_SUCCESS;
  return rc == SQLITE_DONE ? ERROR_KEY_DELETED : ERROR_CANTREAD;
}

Status Store::FindChild(KeyId parent, std::u16string_view name, KeyId* child) {
  Statement st(db_, "SELECT id FROM registry_keys WHERE parent = ?1 AND folded = ?2");
  st.Bind(1, parent);
  st.Bind(2, Folded(name));
  int rc = st.Step();
  if (rc == SQLITE_ROW) {
    *child = st.Int(0);
    return ERROR_SUCCESS;
  }
  return rc == SQLITE_DONE ? ERROR_FILE_NOT_FOUND : ERROR_CANTREAD;
}

// A name that differs from a sibling's in case alone breaks UNIQUE(parent, folded) and comes back
// as ERROR_CANTWRITE, so FindChild has to be asked first to tell a duplicate from a failed write.
Status Store::AddChild(KeyId parent, std::u16string_view name, KeyId* child) {
  Statement st(db_, "INSERT INTO registry_keys(parent, name, folded) VALUES(?1, ?2, ?3)");
  st.Bind(1, parent);
  st.Bind(2, name);
  st.Bind(3, Folded(name));
  if (st.Step() != SQLITE_DONE) return ERROR_CANTWRITE;
  *child = sqlite3_last_insert_rowid(db_);
  return ERROR_SUCCESS;
}

Status Store::HasChildren(KeyId id, bool* any) {
  Statement st(db_, "SELECT 1 FROM registry_keys WHERE parent = ?1 LIMIT 1");
  st.Bind(1, id);
  int rc = st.Step();
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) return ERROR_CANTREAD;
  *any = rc == SQLITE_ROW;
  return ERROR_SUCCESS;
}

// Removes the key's own row and its values, not its children, which HasChildren can reveal
// beforehand. If the values cannot be deleted, the key row is not touched. An id that is already
// gone still gives success.
Status Store::DeleteKey(KeyId id) {
  Statement values(db_, "DELETE FROM registry_values WHERE key = ?1");
  values.Bind(1, id);
  Statement key(db_, "DELETE FROM registry_keys WHERE id = ?1");
  key.Bind(1, id);
  if (values.Step() != SQLITE_DONE || key.Step() != SQLITE_DONE) return ERROR_CANTWRITE;
  return ERROR_SUCCESS;
}

// The name in the result is the spelling stored when the value was first set, not the one asked
// for.
Status Store::GetValue(KeyId key, std::u16string_view name, Value* value) {
  Statement st(db_, "SELECT name, type, data FROM registry_values WHERE key = ?1 AND folded = ?2");
  st.Bind(1, key);
  st.Bind(2, Folded(name));
  int rc = st.Step();
  if (rc == SQLITE_ROW) {
    *value = ReadValue(st);
    return ERROR_SUCCESS;
  }
  return rc == SQLITE_DONE ? ERROR_FILE_NOT_FOUND : ERROR_CANTREAD;
}

Status Store::SetValue(KeyId key, std::u16string_view name, DWORD type, const BYTE* data, size_t size) {
  // An existing value keeps its place (and the spelling of its name).
  Statement update(db_, "UPDATE registry_values SET type = ?3, data = ?4 WHERE key = ?1 AND folded = ?2");
  update.Bind(1, key);
  update.Bind(2, Folded(name));
  update.Bind(3, type);
  update.Bind(4, data, size);
  if (update.Step() != SQLITE_DONE) return ERROR_CANTWRITE;
  // SQLite counts a matched row as changed even when its new contents equal the old, so 0 here
  // means that the value does not exist yet.
  if (sqlite3_changes(db_) > 0) return ERROR_SUCCESS;
  // The sequence is numbered per key, starting at 1. With 1, 2 and 3 present, removing 2 and
  // adding a value gives 4, so the new one comes last.
  Statement insert(db_,
                   "INSERT INTO registry_values(key, seq, name, folded, type, data) VALUES(?1,"
                   " (SELECT COALESCE(MAX(seq), 0) + 1 FROM registry_values WHERE key = ?1), ?2, ?3, ?4, ?5)");
  insert.Bind(1, key);
  insert.Bind(2, name);
  insert.Bind(3, Folded(name));
  insert.Bind(4, type);
  insert.Bind(5, data, size);
  return insert.Step() == SQLITE_DONE ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

Status Store::DeleteValue(KeyId key, std::u16string_view name) {
  Statement st(db_, "DELETE FROM registry_values WHERE key = ?1 AND folded = ?2");
  st.Bind(1, key);
  st.Bind(2, Folded(name));
  if (st.Step() != SQLITE_DONE) return ERROR_CANTWRITE;
  return sqlite3_changes(db_) > 0 ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

// OFFSET counts rows rather than sequence numbers, so gaps do not matter: with sequences 1 and 4,
// index 1 finds 4. Deleting a value moves the later ones down by one index.
Status Store::ValueAt(KeyId key, DWORD index, Value* value) {
  Statement st(db_, "SELECT name, type, data FROM registry_values WHERE key = ?1 ORDER BY seq LIMIT 1 OFFSET ?2");
  st.Bind(1, key);
  st.Bind(2, static_cast<int64_t>(index));
  int rc = st.Step();
  if (rc == SQLITE_ROW) {
    *value = ReadValue(st);
    return ERROR_SUCCESS;
  }
  return rc == SQLITE_DONE ? ERROR_NO_MORE_ITEMS : ERROR_CANTREAD;
}

// Appends each key before its descendants: A with child B, then C, gives A, A\B, C. Walking the
// result backwards therefore meets children before their parents. On failure, keys may already
// hold part of the tree.
Status Store::Subtree(KeyId id, std::vector<std::pair<std::u16string, KeyId>>* keys) {
  std::vector<std::pair<std::u16string, KeyId>> children;
  {
    // The block finalizes this statement before the recursion starts, so no open query piles up
    // per level.
    Statement st(db_, "SELECT name, id FROM registry_keys WHERE parent = ?1 ORDER BY folded");
    st.Bind(1, id);
    int rc;
    while ((rc = st.Step()) == SQLITE_ROW) children.emplace_back(st.Text(0), st.Int(1));
    if (rc != SQLITE_DONE) return ERROR_CANTREAD;
  }
  for (auto& [name, child] : children) {
    keys->emplace_back(name, child);
    std::vector<std::pair<std::u16string, KeyId>> below;
    if (Status s = Subtree(child, &below)) return s;
    for (auto& [path, k] : below) keys->emplace_back(name + u"\\" + path, k);
  }
  return ERROR_SUCCESS;
}

// Appends to the vector without clearing it, and leaves the rows read so far in place on an error.
Status Store::Values(KeyId key, std::vector<Value>* values) {
  Statement st(db_, "SELECT name, type, data FROM registry_values WHERE key = ?1 ORDER BY seq");
  st.Bind(1, key);
  int rc;
  while ((rc = st.Step()) == SQLITE_ROW) values->push_back(ReadValue(st));
  return rc == SQLITE_DONE ? ERROR_SUCCESS : ERROR_CANTREAD;
}

}  // namespace winplat::detail::registry
