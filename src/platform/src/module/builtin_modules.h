// The system modules the platform provides itself, by name.
#pragma once

#include <win/module.h>

#include <optional>
#include <string>
#include <string_view>

namespace winplat::detail {

// The registered spelling ("user32.dll") of the built-in module whose base
// name is `stem`, matched without regard to case.
std::optional<std::u16string> FindBuiltinModule(std::u16string_view stem);
// The export, or null when the module has none of that name or a test has
// removed it.
FARPROC BuiltinExportOf(std::u16string_view moduleName, const char* exportName);

}  // namespace winplat::detail
