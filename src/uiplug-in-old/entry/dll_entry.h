// What the module does when it is loaded into a process and unloaded again.
#pragma once

#include <win/types.h>

// The body of the module's DllMain: TRUE for every reason.
BOOL PluginDllMain(HINSTANCE module, DWORD reason, LPVOID reserved);
