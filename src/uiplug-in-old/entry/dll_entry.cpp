#include "dll_entry.h"

#include "class_factory.h"
#include "document_events.h"
#include "model_cache.h"
#include "model_custom_forms.h"
#include "module_paths.h"
#include "module_state.h"
#include "oem_ui_object.h"
#include "print_ticket_provider.h"
#include "property_sheets.h"

#include <win/module.h>
#include <win/trace.h>

namespace {

void ProcessAttach(HINSTANCE module) {
  TRACE_REGISTER(kTraceControlGuid);
  InitializeModuleLock();
  SetPluginModule(module);
  InitIniFilePath();
  SetPrintTicketProviderCreator(CreatePrintTicketProvider);
  SetDocumentEventHandler(HandleDocumentEvent);
  SetPropertySheetHandlers(HandleDocumentPropertySheets, HandleDevicePropertySheets);
}

void ProcessDetach() {
  SetPropertySheetHandlers(nullptr, nullptr);
  SetDocumentEventHandler(nullptr);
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
