#include "conversion_model.h"

#include "device_options.h"
#include "forms.h"
#include "model_cache.h"
#include "model_helpers.h"
#include "model_lookup.h"
#include "model_records.h"
#include "model_resolution.h"

namespace {

const CommonPaperRow* CommonRowAt(const PrinterInfoRecord& info, int index) {
  const CommonPaperTable* table = GetCommonPaperTable();
  DWORD row = info.paper.index[index];
  return table && row < kCommonPaperRows ? &table->rows[row] : nullptr;
}

LONG TenthMmMicrons(DWORD dots) { return static_cast<LONG>(DotsToTenthMm(dots) * 100); }

}  // namespace

const ConversionPaper* ConversionModel::PaperOrDefault(LONG id) const {
  for (const ConversionPaper& paper : papers)
    if (paper.id == id) return &paper;
  return defaultPaper >= 0 && defaultPaper < static_cast<int>(papers.size()) ? &papers[defaultPaper] : nullptr;
}

ConversionModel ConversionModelOf(const PrinterInfoRecord& info, WORD deviceOption, const FORM_INFO_1W* forms,
                                  DWORD formCount) {
  const DWORD caps = info.dwCapabilityFlags;
  ConversionModel m{};
  m.a3Printer = (caps & kCapA3Printer) != 0;
  m.mediaCheckMpt = (caps & kCapMediaCheckMPT) != 0;
  m.mptIsManual = (caps & kCapMptIsManual) != 0;
  m.tonerSave3 = (caps & kCapTonerSave3) != 0;
  m.duplexUnit = (deviceOption & kDeviceOptionDuplex) != 0;
  m.finisherInstalled = (deviceOption & kDeviceOptionFinisher) != 0;
  for (int slot = 0; slot < kQualitySlots; ++slot) m.quality[slot] = info.sQuality[slot];
  m.defaultResolution = GetDefaultResolutionCode(&info);

  const int count = info.paper.count < kPaperListCapacity ? info.paper.count : kPaperListCapacity;
  const int order = static_cast<int>(info.paper.order);
  const CommonPaperRow* defaultRow = order >= 0 && order < count ? CommonRowAt(info, order) : nullptr;
  for (int i = 0; i < count; ++i) {
    const CommonPaperRow* row = CommonRowAt(info, i);
    ConversionPaper paper{GetPaperIdAt(&info, i), 0, 0, 0, 0};
    if (defaultRow) paper.fitWidth = TenthMmMicrons(defaultRow->wWidthDots);
    if (defaultRow) paper.fitHeight = TenthMmMicrons(defaultRow->wHeightDots);
    if (paper.id > kStandardPaperLimit && row) {
      paper.fitWidth = TenthMmMicrons(row->wWidthDots);
      paper.fitHeight = TenthMmMicrons(row->wHeightDots);
    } else if (paper.id <= kStandardPaperLimit && forms && paper.id >= 1 && paper.id <= formCount) {
      paper.fitWidth = forms[paper.id - 1].Size.cx;
      paper.fitHeight = forms[paper.id - 1].Size.cy;
    }
    if (row) paper.mediaWidth = DotsToMicrons(row->wWidthDots);
    if (row) paper.mediaHeight = DotsToMicrons(row->wHeightDots);
    m.papers.push_back(paper);
  }
  m.defaultPaper = order >= 0 && order < count ? order : -1;
  return m;
}
