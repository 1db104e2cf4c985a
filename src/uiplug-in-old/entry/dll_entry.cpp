#include "dll_entry.h"

#include "class_factory.h"
#include "model_cache.h"
#include "model_custom_forms.h"
#include "module_paths.h"
#include "module_state.h"
#include "print_ticket_provider.h"

#include <win/module.h>
#include <win/trace.h>

namespace {

void ProcessAttach(HINSTANCE module) {
  TRACE_REGISTER(kTraceControlGuid);
  InitializeModuleLock();
  SetPluginModule(module);
  InitIniFilePath();
  SetPrintTicketProviderCreator(CreatePrintTicketProvider);
}

void ProcessDetach() {
  SetPrintTicketProviderCreator(nullptr);
  SetCustomFormBlock(nullptr);
  FreeModelDataCache();
  DeleteModuleLock();
  TRACE_UNREGISTER();
}

}  // namespace

BOOL PluginDllMain(HINSTANCE module, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) ProcessAttach(module);
  if (reason == DLL_PROCESS_DETACH) ProcessDetach();
  return TRUE;
}
