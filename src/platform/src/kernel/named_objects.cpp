#include "kernel/named_objects.h"

#include <win/errors.h>

#include <mutex>
#include <unordered_map>

namespace winplat::detail {
namespace {

// Windows caps an object name at what a counted UTF-16 string can hold.
constexpr size_t kMaxNameLength = 32767;

struct Namespace {
  std::mutex mutex;
  std::unordered_map<std::u16string, std::weak_ptr<NamedObject>> names;
  size_t insertsSincePrune = 0;
};

Namespace& Names() {
  static Namespace* names = new Namespace;  // outlives static destructors of other modules
  return *names;
}

// Drops names whose objects are gone, now and then, so that a process that
// makes many short-lived named objects does not keep their names.
void Prune(Namespace& ns) {
  if (++ns.insertsSincePrune < 64) return;
  ns.insertsSincePrune = 0;
  std::erase_if(ns.names, [](const auto& entry) { return entry.second.expired(); });
}

}  // namespace

std::optional<std::u16string> ObjectName(LPCWSTR name) {
  if (!name) return std::u16string();
  std::u16string text(name);
  if (text.size() > kMaxNameLength) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return std::nullopt;
  }
  constexpr std::u16string_view kLocal = u"Local\\";
  if (text.starts_with(kLocal)) text.erase(0, kLocal.size());
  return text;
}

std::shared_ptr<NamedObject> FindNamedObject(const std::u16string& name) {
  Namespace& ns = Names();
  std::lock_guard lock(ns.mutex);
  auto it = ns.names.find(name);
  return it == ns.names.end() ? nullptr : it->second.lock();
}

std::shared_ptr<NamedObject> FindOrCreateNamedObject(const std::u16string& name,
                                                     const std::function<std::shared_ptr<NamedObject>()>& make,
                                                     bool* existed) {
  Namespace& ns = Names();
  std::lock_guard lock(ns.mutex);
  auto it = ns.names.find(name);
  if (it != ns.names.end()) {
    if (auto object = it->second.lock()) {
      *existed = true;
      return object;
    }
  }
  *existed = false;
  auto object = make();
  if (!object) return nullptr;
  Prune(ns);
  ns.names[name] = object;
  return object;
}

}  // namespace winplat::detail
