// The DEVMODE-to-ticket steps in the order the ticket carries their
// features and parameters, and the one-feature steps among them.
#include "devmode_to_ticket.h"

namespace kr = keyword_runs;

namespace {

// The third argument is the index used when the run does not hold the private part's value, so an
// unlisted media type still plans the first option.
void WriteMediaTypeToTicket(const TicketSource& s, TicketPlan* plan) {
  plan->Add(Psk(u"PageMediaType"), kr::MediaTypes, IndexOfValue(kr::MediaTypes, s.priv.bMediaType, 0));
}

void WriteAutoTraySwitchToTicket(const TicketSource& s, TicketPlan* plan) {
  // Exactly 1 means on; a wAutoTray of 0, 2 or more is written as off.
  plan->AddOffOn(Priv(u"JobAutoTraySwitch"), s.priv.wAutoTray == 1);
}

void WriteMediaCheckToTicket(const TicketSource& s, TicketPlan* plan) {
  // The steps share wFeedFlags: 0x1 here, 0x2 for long edge feed, 0x4 for overwriting tray
  // settings and 0x8 for the MPT check. With 0x5, for example, this feature and
  // JobOverWriteTraySettings are on.
  plan->AddOffOn(Priv(u"JobMediaCheck"), (s.priv.wFeedFlags & 0x1) != 0);
}

void WriteMediaCheckMptToTicket(const TicketSource& s, TicketPlan* plan) {
  // A model without this check gets no feature at all, which differs from a feature planned as
  // off.
  if (s.model.mediaCheckMpt) plan->AddOffOn(Priv(u"JobMediaCheckMPT"), (s.priv.wFeedFlags & 0x8) != 0);
}

void WriteManualFeedFromMptToTicket(const TicketSource& s, TicketPlan* plan) {
  // The model test is inverted here: the feature is left out when mptIsManual is set.
  if (!s.model.mptIsManual) plan->AddOffOn(Priv(u"JobManualFeedFromMPT"), s.priv.wMpfManual == 1);
}

void WriteLongEdgeFeedFromMptToTicket(const TicketSource& s, TicketPlan* plan) {
  if (s.model.a3Printer) plan->AddOffOn(Priv(u"JobLongEdgeFeedFromMPT"), (s.priv.wFeedFlags & 0x2) != 0);
}

// A booklet is always printed on both sides along the short edge, and a
// printer without the duplex unit prints one side only.
void WriteDuplexToTicket(const TicketSource& s, TicketPlan* plan) {
  // Index 0 is one-sided. It also stays for a dmDuplex outside 1 to 3.
  size_t index = 0;
  if (s.model.duplexUnit) {
    // The booklet test comes first so that it wins over dmDuplex. Otherwise the public values 1, 2
    // and 3 become indexes 0, 1 and 2; a booklet's index 2 is thus the same option as dmDuplex 3,
    // the short-edge mode.
    if (s.priv.dwLayoutType == kLayoutBooklet)
      index = 2;
    else if (s.devmode.dmDuplex >= 1 && s.devmode.dmDuplex <= 3)
      index = static_cast<size_t>(s.devmode.dmDuplex - 1);
  }
  plan->Add(Psk(u"JobDuplexAllDocumentsContiguously"), kr::DuplexModes, index);
}

void WriteCollateToTicket(const TicketSource& s, TicketPlan* plan) {
  const KeywordEntry* collate = Psk(u"JobCollateAllDocuments");
  // Collation is taken from the private part, not from the public dmCollate.
  plan->Add(collate, OptionsAfter(collate, 2), s.priv.wCollate == 1 ? 1 : 0);
}

void WriteCopiesToTicket(const TicketSource& s, TicketPlan* plan) {
  // An out-of-range count is replaced, not clamped: 1000 gives 1 copy, not 999, and so do 0 and
  // negative values.
  const INT32 copies = s.devmode.dmCopies >= 1 && s.devmode.dmCopies <= 999 ? s.devmode.dmCopies : 1;
  plan->AddParameter(Psk(u"JobCopiesAllDocuments"), copies);
}

void WriteOrientationToTicket(const TicketSource& s, TicketPlan* plan) {
  const KeywordEntry* orientation = Psk(u"PageOrientation");
  // The public value 2 is landscape and picks the second option; an unset or unknown orientation
  // falls to the first.
  plan->Add(orientation, OptionsAfter(orientation, 2), s.devmode.dmOrientation == 2 ? 1 : 0);
}

void WritePortraitDirectionToTicket(const TicketSource& s, TicketPlan* plan) {
  const KeywordEntry* portrait = Priv(u"PagePortraitDirection");
  plan->Add(portrait, OptionsAfter(portrait, 2), s.priv.wPortraitDirection == 1 ? 1 : 0);
}

void WriteLandscapeDirectionToTicket(const TicketSource& s, TicketPlan* plan) {
  const KeywordEntry* landscape = Priv(u"PageLandscapeDirection");
  // The test is the reverse of the portrait one: here 0 picks index 1, while for portrait it is 1
  // that does. Merging the two steps would swap one of the directions.
  plan->Add(landscape, OptionsAfter(landscape, 2), s.priv.wLandscapeDirection == 0 ? 1 : 0);
}

void WriteScalingToTicket(const TicketSource& s, TicketPlan* plan) {
  // Outside 25 to 400 percent the page goes back to 100, so 20 and 500 both give 100 instead of
  // the nearest limit.
  const INT32 scaling = s.priv.sScaling >= 25 && s.priv.sScaling <= 400 ? s.priv.sScaling : 100;
  plan->AddParameter(Priv(u"PageScaling"), scaling);
}

void WriteOutputBinToTicket(const TicketSource& s, TicketPlan* plan) {
  if (!s.model.a3Printer) return;
  const KeywordEntry* bin = Priv(u"JobOutputBin");
  const SHORT value = s.priv.sOutputBin;
  // The finisher decides both the option run and how the stored value is read. With it, 17 and 18
  // give indexes 1 and 2; without it, 1 gives index 1. A value kept from the other setup, such as
  // 17 with no finisher, falls to index 0.
  if (s.model.finisherInstalled)
    plan->Add(bin, kr::FinisherBins, value == 17 ? 1 : value == 18 ? 2 : 0);
  else
    plan->Add(bin, kr::StackerBins, value == 1 ? 1 : 0);
}

void WriteStapleToTicket(const TicketSource& s, TicketPlan* plan) {
  // The low 16 bits alone decide: 0x00010000 counts as no stapling, 0x00010002 as stapling.
  if (s.model.a3Printer && s.model.finisherInstalled)
    plan->Add(Psk(u"JobStapleAllDocuments"), kr::Staples, (s.priv.dwStapleChoice & 0xFFFF) != 0 ? 1 : 0);
}

void WriteHolePunchOnA3ToTicket(const TicketSource& s, TicketPlan* plan) {
  // The model test is made here, so a direct call of WriteHolePunchToTicket does not pass through
  // it.
  if (s.model.a3Printer) WriteHolePunchToTicket(s, plan);
}

void WriteLayoutTypeToTicket(const TicketSource& s, TicketPlan* plan) {
  // The stored layout type is itself the index, so the run's order has to match the private values
  // 0 to 2. A larger value becomes 0.
  plan->Add(Priv(u"JobLayoutType"), kr::LayoutTypes, s.priv.dwLayoutType <= 2 ? s.priv.dwLayoutType : 0);
}

void WriteOverWriteTraySettingsToTicket(const TicketSource& s, TicketPlan* plan) {
  plan->AddOffOn(Priv(u"JobOverWriteTraySettings"), (s.priv.wFeedFlags & 0x4) != 0);
}

void WriteTextColorIsBlackToTicket(const TicketSource& s, TicketPlan* plan) {
  plan->AddOffOn(Priv(u"JobTextColorIsBlack"), (s.priv.wJobFlags & 0x400) != 0);
}

void WriteDisableGrayscaleToTicket(const TicketSource& s, TicketPlan* plan) {
  plan->AddOffOn(Priv(u"JobDisableGrayscalePrinting"), (s.priv.wGreyFlags & 0x2) != 0);
}

void WriteAdjustUltraFineLineToTicket(const TicketSource& s, TicketPlan* plan) {
  plan->AddOffOn(Priv(u"JobAdjustUltraFineLine"), (s.priv.wJobFlags & 0x8) != 0);
}

void WriteDeviceOptionsToTicket(const TicketSource& s, TicketPlan* plan) {
  // The mask keeps bits 0x01, 0x02, 0x08 and 0x20: 0xFF is written as 0x2B and 0x14 as 0. The
  // source option below goes out unmasked.
  plan->AddParameter(Priv(u"JobDeviceOption"), s.priv.wDeviceOption & 0x2B);
  plan->AddParameter(Priv(u"JobSourceOption"), s.priv.wSourceOption);
}

using TicketStep = void (*)(const TicketSource&, TicketPlan*);

// The position in this array is what sets a feature's place in the ticket. A new step needs a row
// here to run, and a step that does not apply adds nothing, so the next one simply follows.
constexpr TicketStep kSteps[] = {
    WriteInputBinToTicket,
    WriteMediaTypeToTicket,
    WriteFitToPageToTicket,
    WriteAutoTraySwitchToTicket,
    WriteMediaCheckToTicket,
    WriteMediaCheckMptToTicket,
    WriteManualFeedFromMptToTicket,
    WriteLongEdgeFeedFromMptToTicket,
    WriteCoverPageToTicket,
    WriteNUpToTicket,
    WriteBindingToTicket,
    WriteBookletToTicket,
    WritePosterToTicket,
    WriteDuplexToTicket,
    WriteResolutionToTicket,
    WriteCollateToTicket,
    WriteCopiesToTicket,
    WriteOrientationToTicket,
    WritePortraitDirectionToTicket,
    WriteLandscapeDirectionToTicket,
    WriteScalingToTicket,
    WriteWatermarkToTicket,
    WritePageOutputColorToTicket,
    WriteTonerSaveToTicket,
    WriteOutputBinToTicket,
    WriteStapleToTicket,
    WriteHolePunchOnA3ToTicket,
    WriteLayoutTypeToTicket,
    WriteOverWriteTraySettingsToTicket,
    WriteTextColorIsBlackToTicket,
    WriteDisableGrayscaleToTicket,
    WritePageOffsetsToTicket,
    WritePrinterDarknessToTicket,
    WriteDitheringToTicket,
    WriteAdjustUltraFineLineToTicket,
    WriteColorAdjustmentsToTicket,
    WriteDeviceOptionsToTicket,
};

}  // namespace

void PlanTicketFromDevmode(const ConversionModel& model, const DEVMODEW& devmode, const PrivateDevmode& priv,
                           TicketPlan* plan) {
  // The source holds references to the caller's data and lives on this stack frame, so a step must
  // not keep it beyond its call.
  const TicketSource source{model, devmode, priv};
  for (TicketStep step : kSteps) step(source, plan);
}
