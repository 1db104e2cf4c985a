// What the PrintTicket conversions need to know of the printer's model and
// its installed units. Kept apart from the vocabulary: the model tables and
// the vocabulary cannot share a translation unit.
#pragma once

#include <win/spooler.h>
#include <win/types.h>

#include <vector>

// One paper of the model's list, with the sizes the tickets carry for it
// in micrometres.
struct ConversionPaper {
  WORD id;
  // As a fit-to-page target: the spooler's own size for a standard paper,
  // the model's size rounded to whole 0.1 mm for the maker's papers.
  LONG fitWidth;
  LONG fitHeight;
  // As the maker's paper size in PageMediaSize: the model's size to the
  // micrometre, rounded up.
  LONG mediaWidth;
  LONG mediaHeight;
};

struct ConversionModel {
  bool a3Printer;
  bool mediaCheckMpt;
  bool mptIsManual;
  bool tonerSave3;
  // The printer's installed units, as its PrintCapabilities offer them.
  bool duplexUnit;
  bool finisherInstalled;
  SHORT quality[4];  // PageResolution row per quality slot, -1 unused
  SHORT defaultResolution;
  std::vector<ConversionPaper> papers;  // the model's paper list, in order
  int defaultPaper = -1;                // its position in `papers`, -1 none

  // The listed paper of the id, else the default paper; null with neither.
  const ConversionPaper* PaperOrDefault(LONG id) const;
};

// Micrometres of 300-dpi dots, rounded up to a whole micrometre.
inline LONG DotsToMicrons(DWORD dots) { return static_cast<LONG>((dots * 254 + 2) / 3); }

struct PrinterInfoRecord;
// The model's record seen with the printer's installed units (its
// `DeviceOption` word) and its spooler forms (null when they cannot be
// read).
ConversionModel ConversionModelOf(const PrinterInfoRecord& info, WORD deviceOption, const FORM_INFO_1W* forms,
                                  DWORD formCount);
