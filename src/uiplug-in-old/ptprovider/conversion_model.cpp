#include "conversion_model.h"

#include "model_records.h"
#include "model_resolution.h"

ConversionModel ConversionModelOf(const PrinterInfoRecord& info) {
  const DWORD caps = info.dwCapabilityFlags;
  ConversionModel m{};
  m.a3Printer = (caps & kCapA3Printer) != 0;
  m.mediaCheckMpt = (caps & kCapMediaCheckMPT) != 0;
  m.mptIsManual = (caps & kCapMptIsManual) != 0;
  m.tonerSave3 = (caps & kCapTonerSave3) != 0;
  m.duplexUnit = (caps & kCapDuplex) != 0;
  m.finisherInstalled = (caps & kCapFinisher) != 0 && (info.wFinisherType & kFinisherInstalled) != 0;
  for (int slot = 0; slot < kQualitySlots; ++slot) m.quality[slot] = info.sQuality[slot];
  m.defaultResolution = GetDefaultResolutionCode(&info);
  return m;
}
