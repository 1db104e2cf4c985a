// Making, committing and freeing the per-sheet UiContext. The sheet
// handlers make one at PROPSHEETUI_REASON_INIT and free it at DESTROY;
// every page commits it on PSN_APPLY.
#pragma once

#include "ui_context.h"

#include <win/printoem.h>

// A zero-filled context from the print core's heap with the driver's name,
// the string and dialog libraries, the model's printer information, the
// device options, the measurement system, the localized paper, source and
// paper-type names and the help file. Null, with everything it made freed,
// when the driver information or the model record cannot be had or the
// heap is out of memory.
UiContext* CreateUiContext(PPROPSHEETUI_INFO info, BOOL deviceSheet);
// Null is ignored.
void FreeUiContext(UiContext* context);
// -1 for a null context, else 1; commits only while the apply bit is set.
int ApplyUiContext(UiContext* context);

// Loads the document sheet's watermark list from the shared INI file, with
// the model's no-watermark record and, where allowed, the built-in one. 0,
// or 1 when memory ran out.
int LoadSheetWatermarkList(UiContext* context);

// dmPaperSize between the spooler's paper numbers and the model's paper
// ids, through the context's form table; a paper without a row keeps its
// number.
void MapPaperToModel(UiContext* context);
void MapPaperToDevmode(UiContext* context);
