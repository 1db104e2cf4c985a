// Files the plug-in writes whole: the model caches and the shared INI file's
// first bytes. They lie in the data folder, which other users may be able
// to write.
#pragma once

#include <win/types.h>

// Writes `size` bytes as the whole content of `path`: into a new file beside
// it, made under an unpredictable name that must not exist yet (so a name
// that someone planted is never opened), then moved onto `path` at once, so
// that a reader sees the old file or the new one and never a part. With
// `replace` FALSE the file appears only where nothing has the name
// (ERROR_ALREADY_EXISTS otherwise). A link, a folder or anything else but a
// regular file at the name is never replaced. FALSE with the last error
// set; nothing of the new file is left then.
BOOL WriteFileAtomically(LPCWSTR path, const void* data, DWORD size, BOOL replace);
