// The state of one open property sheet, shared by its pages and the dialogs
// they open. Each page keeps the context as its DWLP_USER value; each modal
// dialog gets it as its creation parameter and keeps it the same way.
//
// The block comes zero-filled from the print core's heap and lives from the
// sheet's set-up to its destruction. It owns the libraries it loaded, the
// form table and the nodes of its two lists; the print core owns the
// parameter block, both DEVMODEs and the heap; the sheet font is the sheet's.
#pragma once

#include "device_options.h"
#include "forms.h"
#include "global_mem_list.h"
#include "model_records.h"
#include "overlay_record.h"
#include "watermark_record.h"

#include <win/gdi_types.h>
#include <win/prcomoem.h>
#include <win/printoem.h>
#include <win/types.h>

// Sheet flags.
inline constexpr WORD kSheetApplyRequested = 0x0001;  // set by PSN_APPLY, cleared by PSN_RESET
inline constexpr WORD kSheetIsDevice = 0x8000;

inline constexpr int kSelectableMediaSlots = 32;

// What the modal dialogs put back when they are cancelled. Each dialog owns
// its own members; the paper options and layout options dialogs share the
// private-part copy because they are never open together.
struct DialogSavedValues {
  BYTE privatePart[200];  // the private part from offset 20
  WORD layoutBinding[6];  // the layout dialog's binding and gutter words
  WORD paperOptions[7];   // the paper options dialog's values
  WORD spoolCheck[2];     // the spool check dialog's words
  WORD paperOptionsDevmode[6];
};

// The print options dialog edits these and writes them into the private
// part only on OK. Cancel puts back what the dialog stored at once (the
// thinning value and the saved-settings choice), so that a cancelled dialog
// leaves the part as it found it.
struct PrintOptionsSnapshot {
  WORD jobFlags;
  WORD colorFlags;
  WORD overprint;
  WORD reservedNumber;  // taken, never written back
  WORD hbrMode;         // the stored word less one
  WORD greyscale;       // bit 0 of the greyscale flags
  WORD darkness;        // the magnitude
  DWORD darknessOn;     // 0 when the stored darkness is negative
  WORD offsetX;         // 0.1 mm
  WORD offsetY;
  WORD thinningAtOpen;
  SHORT savedSettingIndexAtOpen;
  WCHAR savedSettingNameAtOpen[32];
};

// What a conflict resolution confirmed inside the paper options dialog may
// change besides the dialog's own values; Cancel puts these back too.
struct ConflictSavedValues {
  SHORT outputBin;
  DWORD stapleChoice;
  WORD colorDensity;
  WORD lumakrom;
};

struct UiContext {
  HANDLE sheet;          // hComPropSheet, passed back to the sheet function
  POEMUIPSPARAM params;  // the sheet's lParamInit
  PFNCOMPROPSHEET sheetFunction;
  DWORD mayEdit;                 // 0 when the sheet is read-only
  IPrintCoreHelper* coreHelper;  // the plug-in object's; not owned
  HMODULE stringLibrary;
  HMODULE dialogLibrary;    // page and dialog templates, bitmaps, icons
  HMODULE networkLibrary;   // device sheet only; null when absent
  HMODULE infoPageLibrary;  // document sheet only
  HFONT sheetFont;          // stored by each page at WM_INITDIALOG
  DWORD conflictRequest;    // (new value << 16) | change kind
  ULONGLONG conflictBits;   // what the last check found
  PrinterInfoRecord model;  // the localized copy; finisher bit from the device options
  WORD sheetFlags;
  DWORD* selectableMedia;  // always points at selectableMediaSlots
  DWORD selectableMediaCount;
  DWORD selectableMediaDefault;
  DWORD selectableMediaSlots[kSelectableMediaSlots];
  DialogSavedValues saved;
  WCHAR printerName[256];
  char printerNameNarrow[512];  // in the ANSI code page, for the network library
  GlobalMemList watermarks;
  WatermarkRecord watermarkEdit;
  DWORD watermarkInfoFilePresent;
  GlobalMemList overlays;  // node size: sizeof(OverlayRecord)
  OverlayRecord overlayEdit;
  DWORD measurementSystem;  // LOCALE_IMEASURE: 0 metric, 1 U.S.
  DeviceOptionRecord deviceOptions;
  WCHAR driverName[32];  // the model name for every lookup
  FormRecord* forms;     // document sheet only; global memory
  DWORD formCount;
  WCHAR helpFile[260];
  // Set when this sheet's registration of the custom controls succeeded:
  // the registration is counted, and a sheet that did not add to the count
  // must not take from it, or the classes vanish under another open sheet.
  DWORD controlsRegistered;
  PrintOptionsSnapshot printOptions;
  ConflictSavedValues paperOptionsConflict;
};
