// The control ids of the job options page and the tables its two halves
// (the initialisation and the message handling) share.
#pragma once

#include <win/types.h>

namespace joboptions {

enum : int {
  kQualityPicture = 211,
  kTonerBox = 219,
  kJobNormal = 221,
  kJobProof = 222,
  kJobSecure = 223,
  kJobStore = 224,
  kPinButton = 225,
  kCopiesEdit = 227,
  kCopiesSpin = 228,
  kCollateBox = 229,
  kOutputBinCombo = 242,
  kStapleCombo = 245,
  kScalingEdit = 252,
  kScalingSpin = 253,
  kScalingRange = 254,
  kWatermarkButton = 260,
  kOverlayButton = 261,
  kPrintOptionsButton = 262,
  kWatermarkInfoButton = 264,
  kPrintModeNote = 265,
  kTonerCombo = 268,
  kLumakromBox = 382,
  kPrintModeLabel = 441,
  kTonerOff = 2571,
  kTonerStrong = 2573,
  kPrintModeStandard = 2689,
  kPrintModeGraphics = 2690,
  kDefaultButton = 20,
};

struct QualityRadio {
  int id;
  SHORT code;
  UINT picture;
};
inline constexpr QualityRadio kQualityRadios[] = {
    {212, -4, 23}, {213, -3, 21}, {214, -2, 20}, {215, -4, 23}, {216, -3, 22},
    {217, -2, 21}, {218, -1, 20}, {236, -3, 21}, {237, -2, 20},
};

// The toner-saving combo: {string, value} in list order; the item data is
// the row's index + 1.
struct TonerEntry {
  UINT string;
  WORD value;
};
inline constexpr TonerEntry kTonerEntries[] = {{2421, 1}, {2410, 0}, {2423, 2}, {2424, 3}, {2425, 4}};

// Bits of the printer information the page reads: the output bins and
// finisher of the large-format models, and the class of the model.
inline constexpr DWORD kCapOutputBins = 0x8;
inline constexpr WORD kInfoClassTwoStaples = 0x4;
inline constexpr WORD kInfoClassFinisher = 0x2;

inline constexpr int kCopiesMaximum = 999;
inline constexpr int kScalingMinimum = 25;
inline constexpr int kScalingMaximum = 400;

}  // namespace joboptions
