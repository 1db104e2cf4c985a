// The plug-in's settings written as the driver's PrintTicket features, one
// small step per feature or group, in the order the ticket carries them.
#pragma once

#include "ticket_plan.h"

// "#FF" and the colour's six upper-case hexadecimal digits, red first.
std::u16string FormatColorString(COLORREF color);

// What every step reads: the printer's model and installed units, the
// public DEVMODE and the private part.
struct TicketSource {
  const ConversionModel& model;
  const DEVMODEW& devmode;
  const PrivateDevmode& priv;
};

// Plans every feature and parameter the driver owns from the public DEVMODE
// and the private part, in the order the ticket carries them. The sizes of
// the maker's papers in the print core's own PageMediaSize are the
// document writer's last step, since they belong to a feature the plug-in
// does not own.
void PlanTicketFromDevmode(const ConversionModel& model, const DEVMODEW& devmode, const PrivateDevmode& priv,
                           TicketPlan* plan);

// The steps that write more than one feature with its one option.
void WriteInputBinToTicket(const TicketSource& s, TicketPlan* plan);
void WriteFitToPageToTicket(const TicketSource& s, TicketPlan* plan);
void WriteCoverPageToTicket(const TicketSource& s, TicketPlan* plan);
void WriteNUpToTicket(const TicketSource& s, TicketPlan* plan);
void WriteBindingToTicket(const TicketSource& s, TicketPlan* plan);
void WriteBookletToTicket(const TicketSource& s, TicketPlan* plan);
void WritePosterToTicket(const TicketSource& s, TicketPlan* plan);
void WriteResolutionToTicket(const TicketSource& s, TicketPlan* plan);
void WriteWatermarkToTicket(const TicketSource& s, TicketPlan* plan);
void WritePageOutputColorToTicket(const TicketSource& s, TicketPlan* plan);
void WriteTonerSaveToTicket(const TicketSource& s, TicketPlan* plan);
void WriteHolePunchToTicket(const TicketSource& s, TicketPlan* plan);
void WritePageOffsetsToTicket(const TicketSource& s, TicketPlan* plan);
void WritePrinterDarknessToTicket(const TicketSource& s, TicketPlan* plan);
void WriteDitheringToTicket(const TicketSource& s, TicketPlan* plan);
void WriteColorAdjustmentsToTicket(const TicketSource& s, TicketPlan* plan);

// Shared by the steps.
PlannedScoredProperty RefTo(const KeywordEntry* name, XsdType type, const KeywordEntry* parameter);
PlannedScoredProperty Valued(const KeywordEntry* name, XsdType type, std::u16string value);
size_t IndexOfValue(const KeywordRun& run, INT32 value, size_t fallback);
