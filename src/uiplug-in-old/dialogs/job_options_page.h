// The job options page of the document sheet: print quality, toner saving,
// colour enhancement, the job type with its user name and PIN, copies and
// collate, output bin and staple, scaling and the print mode, and the
// buttons that open the watermark, overlay and print options dialogs and
// the outside watermark-information tool. Every change is stored at once.
#pragma once

#include "ui_context.h"

#include <win/types.h>
#include <win/user.h>

// The two finishing bits of a staple choice: A for the entries that staple
// in one place, B for two, by the model's class (the info type word).
struct StapleBits {
  DWORD a;
  DWORD b;
};
StapleBits StapleBitsOfModel(WORD infoType);
// The item data of the five staple entries, in list order.
void StapleChoices(WORD infoType, DWORD choices[5]);

// What a staple choice does to the binding words and two-sided printing: a
// choice that staples on the left binds on the left and flips on the long
// edge, one that staples on the top binds on the top and flips on the short
// edge.
void ApplyStapleBinding(DWORD staple, WORD* bindingEdge, WORD* bindingEdgeNup, short* duplex);

// Sets every control of the page from the DEVMODEs, the model and the
// capability file.
void InitJobOptionsPage(HWND page, UiContext* context);

// Runs the watermark-information library that the capability file names for
// the model, with the page and the printer's name; its answer, 0 when the
// library, its export or the printer's name is missing.
int RunJobInfoWmkSetting(HWND page, HANDLE printer, LPCWSTR model);

// Helpers of the page.
void SelectStapleEntry(HWND page, DWORD staple);
void ShowCollateBox(HWND page, BOOL show);
void ShowQualityRadios(HWND page, BOOL fourRadios);
void ShowTwoQualityRadios(HWND page);
int FillOutputBinCombo(HWND page, const UiContext* context);
