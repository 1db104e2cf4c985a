// The bridge between the spooler's forms and the model's papers: the
// spooler's form list, the printer's form table (every paper the printer
// reports, matched by name to a model paper or numbered as a custom paper),
// the model paper for a DMPAPER id, and the process-wide block of custom
// papers that the user-paper queries read.
#pragma once

#include "model_records.h"

#include <win/spooler.h>
#include <win/types.h>

#include <cstddef>

inline constexpr WORD kFirstCustomPaperId = 356;
inline constexpr int kFormNameLength = 64;
// DMPAPER ids below this are the spooler's standard papers.
inline constexpr int kStandardPaperLimit = 118;
// A form and a model paper of the same size differ by at most this much
// (micrometres) once the paper's dots are converted.
inline constexpr LONG kFormSizeTolerance = 9;

struct FormRecord {
  WORD wDmPaperId;
  WORD wModelPaperId;  // the matched model paper, or a custom id from 356
  WORD wWidth;         // 0.1 mm, as the printer reports it
  WORD wHeight;
  WCHAR szName[kFormNameLength];
};
static_assert(sizeof(FormRecord) == 136);
static_assert(offsetof(FormRecord, szName) == 8);

// The spooler's forms at level 1 in one zero-initialised global-memory
// block; null when there are none or the spooler fails. The caller frees it.
LPFORM_INFO_1W AllocFormList(HANDLE printer, DWORD* count);

// The printer's answer to one device-capability query in a zero-initialised
// global-memory block of count x elementSize bytes; null when the printer
// answers -1 or nothing. The caller frees it.
LPVOID GetDeviceCapsArray(const PRINTER_INFO_2W* printer, WORD capability, DWORD* count, DWORD elementSize);

// The printer's form table in one global-memory block that the caller frees;
// null when any of the printer's paper lists is missing.
FormRecord* BuildFormTable(HANDLE printer, const PrinterInfoRecord* info, DWORD* count);

// The model paper for a DMPAPER id: the id itself for a standard paper the
// model lists, else the first model paper above 256 of the form's size, else
// 256. -1 when there is no form list or no form with that id.
int FindPaperBySize(HANDLE printer, const PrinterInfoRecord* info, int paperId);
// The same against a form list the caller already holds.
int FindPaperBySizeInForms(const FORM_INFO_1W* forms, DWORD formCount, const PrinterInfoRecord* info, int paperId);

// Whether a model paper's size matches a form's (micrometres).
bool PaperMatchesForm(const PrinterInfoRecord* info, int paperIndex, const FORM_INFO_1W& form);

// Rebuilds the process-wide custom-form block from the custom papers (model
// ids from 356) of a form table, the table of the printer named when said.
// FALSE when the block could not be made; no block is left then.
BOOL PublishCustomForms(const FormRecord* table, DWORD count, LPCWSTR printerName = nullptr);

// Makes sure the block holds this printer's custom papers, for the print
// core's own requests (the validation of settings, the PrintTicket
// conversions), which have no property sheet to publish them: a block made
// for the printer stays, anything else is rebuilt from its form table.
void PublishPrinterCustomForms(HANDLE printer, const PrinterInfoRecord* info);
