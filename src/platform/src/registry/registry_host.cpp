/*
 * Seeds registry values for a host program and dumps the stored registry as readable text. The
 * string and number setters encode their argument and pass it to SetRegistryValue, which goes
 * through the ordinary Reg calls. The dump takes another road: inside WithMachineDb it puts a
 * Store on the machine's database, walks the tree of keys from the top and formats the values
 * under each.
 */
#include "files/machine.h"
#include "registry/registry_store.h"
#include "strings/unicode.h"

#include <win/registry.h>
#include <winplat/registry_host.h>

#include <cstdio>
#include <cstring>

using winplat::detail::registry::KeyId;
using winplat::detail::registry::Store;
using winplat::detail::registry::Value;

namespace {

struct Hive {
  const char16_t* name;
  HKEY key;
};
const Hive kHives[] = {{u"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
                       {u"HKLM", HKEY_LOCAL_MACHINE},
                       {u"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
                       {u"HKCU", HKEY_CURRENT_USER}};

// Splits "HKLM\Software\X" into the predefined key and the rest.
bool SplitHive(const std::u16string& path, HKEY* hive, std::u16string* rest) {
  for (const Hive& h : kHives) {
    std::u16string_view name(h.name);
    // A matching prefix is not enough: the name must end the path or be followed by a backslash.
    // "HKLM" gives an empty rest, "HKLM\Software" gives "Software", and "HKLMX" matches four
    // letters but is passed over.
    if (path.size() < name.size() || !winplat::detail::EqualsNoCase(path.substr(0, name.size()), name)) continue;
    if (path.size() == name.size()) {
      rest->clear();
    } else if (path[name.size()] == u'\\') {
      *rest = path.substr(name.size() + 1);
    } else {
      continue;
    }
    *hive = h.key;
    return true;
  }
  return false;
}

std::string Hex(const std::vector<BYTE>& data) {
  std::string out;
  char b[4];
  // Shows at most 64 bytes, then ",..." for the remainder. The four chars of b just hold a comma,
  // two digits and the terminator.
  for (size_t i = 0; i < data.size() && i < 64; ++i) {
    std::snprintf(b, sizeof b, i ? ",%02x" : "%02x", data[i]);
    out += b;
  }
  if (data.size() > 64) out += ",...";
  return out;
}

std::u16string Chars(const std::vector<BYTE>& data) {
  // An odd last byte is dropped, so 5 bytes give 2 characters.
  std::u16string s(data.size() / 2, u'\0');
  if (!s.empty()) std::memcpy(s.data(), data.data(), s.size() * 2);
  return s;
}

std::string Describe(const Value& v) {
  using winplat::detail::Narrow;
  std::u16string text = Chars(v.data);
  switch (v.type) {
    case REG_SZ:
    case REG_EXPAND_SZ: {
      while (!text.empty() && text.back() == u'\0') text.pop_back();
      return (v.type == REG_SZ ? "REG_SZ \"" : "REG_EXPAND_SZ \"") + Narrow(text) + "\"";
    }
    case REG_MULTI_SZ: {
      std::string out = "REG_MULTI_SZ";
      size_t start = 0;
      // The list ends at the first empty string. For a, NUL, b, NUL, NUL the starts are 0, 2 and
      // 4, and position 4 holds the closing NUL. Data without a final NUL ends too, because end
      // becomes the size and start passes it.
      while (start < text.size() && text[start] != u'\0') {
        size_t end = text.find(u'\0', start);
        if (end == text.npos) end = text.size();
        out += " \"" + Narrow(text.substr(start, end - start)) + "\"";
        start = end + 1;
      }
      return out;
    }
    case REG_DWORD:
      // A REG_DWORD of any other length falls through to the hex form, so its real bytes stay
      // visible.
      if (v.data.size() == 4) {
        DWORD n;
        std::memcpy(&n, v.data.data(), 4);
        char b[16];
        std::snprintf(b, sizeof b, "0x%08x", n);
        return std::string("REG_DWORD ") + b;
      }
      break;
  }
  return "type " + std::to_string(v.type) + " hex:" + Hex(v.data);
}

// An unnamed value is printed as "@", for example "@ = REG_DWORD 0x00000001".
void ExportKey(Store& store, const std::u16string& path, KeyId id, std::string* out) {
  using winplat::detail::Narrow;
  *out += Narrow(path) + "\n";
  std::vector<Value> values;
  store.Values(id, &values);
  for (const Value& v : values) *out += "  " + (v.name.empty() ? "@" : Narrow(v.name)) + " = " + Describe(v) + "\n";
}

}  // namespace

namespace winplat {

// Missing keys on the path are created. The key is closed whether or not the write succeeded, and
// the write's own code is what the caller gets.
LONG SetRegistryValue(const std::u16string& keyPath, const std::u16string& valueName, DWORD type,
                      const std::vector<BYTE>& data) {
  HKEY hive = nullptr;
  std::u16string rest;
  if (!SplitHive(keyPath, &hive, &rest)) return ERROR_INVALID_PARAMETER;
  HKEY key = nullptr;
  LONG rc = RegCreateKeyExW(hive, rest.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
  if (rc != ERROR_SUCCESS) return rc;
  rc = RegSetValueExW(key, valueName.c_str(), 0, type, data.data(), static_cast<DWORD>(data.size()));
  RegCloseKey(key);
  return rc;
}

LONG SetRegistryString(const std::u16string& keyPath, const std::u16string& valueName, const std::u16string& text) {
  // The terminating NUL is part of the stored data, so "ab" takes 6 bytes.
  std::vector<BYTE> data((text.size() + 1) * sizeof(char16_t));
  std::memcpy(data.data(), text.c_str(), data.size());
  return SetRegistryValue(keyPath, valueName, REG_SZ, data);
}

LONG SetRegistryDword(const std::u16string& keyPath, const std::u16string& valueName, DWORD number) {
  std::vector<BYTE> data(sizeof number);
  std::memcpy(data.data(), &number, sizeof number);
  return SetRegistryValue(keyPath, valueName, REG_DWORD, data);
}

std::string ExportRegistry() {
  std::string out;
  detail::WithMachineDb(detail::registry::kSchema, [&](sqlite3* db) {
    Store store(db);
    KeyId root = 0;
    // This call also adds the machine's root row when it is absent, so even an empty database
    // lists that hive.
    if (store.MachineRoot(&root)) return false;
    std::vector<std::pair<std::u16string, KeyId>> tops;
    // The hives themselves are the keys below the invisible top.
    store.Subtree(0, &tops);
    for (const auto& [name, id] : tops) ExportKey(store, name, id, &out);
    return true;
  });
  return out;
}

}  // namespace winplat
