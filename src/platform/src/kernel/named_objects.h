// The process's namespace of kernel-object names, shared by events, mutexes
// and file mappings.
#pragma once

#include <win/types.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace winplat::detail {

// What a name refers to. The namespace holds names weakly: a name goes when
// the last handle to its object closes.
class NamedObject {
 public:
  virtual ~NamedObject() = default;
};

// The name as the namespace keys it (without a "Local\" prefix), or nullopt
// with the last error set. A null or empty name is an unnamed object: "".
std::optional<std::u16string> ObjectName(LPCWSTR name);

// The object called `name`, or null.
std::shared_ptr<NamedObject> FindNamedObject(const std::u16string& name);

// The object already called `name` (`*existed` true), or a new one from
// `make`, which gets the name. `make` may return null to fail.
std::shared_ptr<NamedObject> FindOrCreateNamedObject(const std::u16string& name,
                                                     const std::function<std::shared_ptr<NamedObject>()>& make,
                                                     bool* existed);

}  // namespace winplat::detail
