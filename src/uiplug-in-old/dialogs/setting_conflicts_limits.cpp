// The sizes each source of a model can feed, for the papers whose size the
// user gives, and the model paper a setting stands for.
#include "setting_conflicts.h"
#include "setting_conflicts_bits.h"

#include "model_lookup.h"
#include "model_userpaper.h"

namespace {

// Both ends of each range are allowed. The unit is that of dmPaperWidth, tenths of a millimetre,
// since SetPaper fills the fit-to size checked here from the same lookup.
struct SourceLimits {
  WORD firstModel, lastModel;
  SHORT sources[3];  // 0 ends the list; none at all: any source
  WORD minWidth, maxWidth, minLength, maxLength;
};

// The first row that applies decides, and a pair without a row is unrestricted. Model 18 with
// source 259 takes widths 1480 to 2159 and lengths 2100 to 3556; with source 4 it takes any size.
const SourceLimits kLimits[] = {
    {0, 0, {}, 1000, 2160, 1480, 3556},      {2, 2, {}, 1000, 2160, 1480, 3556},
    {1, 1, {}, 1000, 3280, 1480, 4570},      {3, 3, {1, 259, 260}, 1480, 2159, 2100, 3556},
    {16, 20, {1}, 1050, 2159, 1480, 3556},   {16, 20, {259}, 1480, 2159, 2100, 3556},
    {21, 22, {1}, 1000, 2970, 1480, 4200},   {21, 22, {258}, 640, 2970, 1050, 4200},
    {21, 22, {259}, 1485, 2970, 1820, 4200}, {23, 24, {1}, 1000, 2159, 1480, 3556},
    {32, 32, {258}, 900, 2159, 1480, 2970},  {32, 32, {259}, 1480, 2159, 2100, 3556},
    {44, 45, {1}, 1000, 2159, 1480, 3556},   {48, 53, {1}, 1000, 2159, 1480, 3556},
    {44, 45, {259}, 1480, 2159, 2100, 3556}, {48, 53, {259}, 1480, 2159, 2100, 3556},
};

bool Applies(const SourceLimits& l, WORD model, SHORT source) {
  if (model < l.firstModel || model > l.lastModel) return false;
  if (l.sources[0] == 0) return true;
  // Unused slots are 0 and are skipped, so a source of 0 never matches them.
  for (SHORT s : l.sources)
    if (s && s == source) return true;
  return false;
}

bool FitToOn(const PrivateDevmode* part) { return (part->dwFitFlags & 1) != 0; }

}  // namespace

bool FindUserPaper(const PrinterInfoRecord* info, WORD paperId, CustomFormRecord& form) {
  if (paperId < 356) return false;
  form = CustomFormRecord{};
  if (QueryUserPaperList(info, kUserPaperListAll | 7, &form, sizeof form, paperId) < 0) return false;
  // A query that succeeds counts only if the record carries the id asked for.
  return form.wPaperId == paperId;
}

int GetSourcePaperSizeLimits(const UiContext* context, WORD width, WORD length, SHORT source, BOOL inch) {
  const PrivateDevmode* part = PrivatePartOf(context);
  if (!context) return 1;
  const WORD model = context->model.wModelID;
  // Sizes one unit under a minimum are raised to it. On model 18 with source 1, a width of 1049
  // passes when given in inches and fails otherwise.
  if (part && FitToOn(part) && length == 1479) length = 1480;
  if (inch && width == 1049) width = 1050;
  if (inch && width == 999 && (model == 23 || model == 24)) width = 1000;
  for (const SourceLimits& l : kLimits) {
    if (!Applies(l, model, source)) continue;
    return width >= l.minWidth && width <= l.maxWidth && length >= l.minLength && length <= l.maxLength;
  }
  return 1;
}

// Only sizes the user gives are checked: the custom size (256, 263, 264)
// and the user papers; every paper of the model fits its sources.
int CheckPaperFitsSource(const UiContext* context, WORD paperId, SHORT source) {
  const PrivateDevmode* part = PrivatePartOf(context);
  if (!part) return 1;
  WORD width = 0, length = 0;
  BOOL inch = FALSE;
  if (paperId == 256 || paperId == 263 || paperId == 264) {
    width = part->wCustomShortEdge;
    length = part->wCustomLongEdge;
    inch = part->wDispType != 0;
  } else {
    CustomFormRecord form;
    if (!FindUserPaper(&context->model, paperId, form)) return 1;
    width = form.wWidth;
    length = form.wHeight;
    inch = form.wKind == 1;
  }
  // With fit-to on, the sheet that is fed has the fitted size, so that size is checked instead.
  if (FitToOn(part)) {
    width = part->wFitPaperWidth;
    length = part->wFitPaperLength;
  }
  return GetSourcePaperSizeLimits(context, width, length, source, inch);
}

int GetSelectedPaperIndex(const UiContext* context, WORD paperId, WORD fitPaperId) {
  if (!context) return 0;
  const PrivateDevmode* part = PrivatePartOf(context);
  WORD id = part && FitToOn(part) ? fitPaperId : paperId;
  // User papers have no index of their own and share the one of custom size 256; an id the model
  // lacks gives its default paper.
  if (id >= 356) id = 256;
  int index = FindPaperIndex(&context->model, id);
  return index >= 0 ? index : static_cast<int>(context->model.paper.order);
}
