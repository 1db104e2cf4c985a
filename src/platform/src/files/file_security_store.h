// The recorded security of files and folders, kept in the machine's
// database under the file's Windows path so that it follows the file's
// name through deletes and moves.
#pragma once

#include <filesystem>

namespace winplat::detail {

// Drops what is recorded for the file (it was deleted, or a new file now
// has its name).
void ForgetFileSecurity(const std::filesystem::path& host);
// Moves what is recorded for `from` (and, for a folder, for everything
// below it) to `to`.
void MoveFileSecurity(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace winplat::detail
