/*
 * Fills the paper, source, media and output-size combos from the model record and the sheet's
 * DEVMODEs, and selects the item that matches the stored setting. Item data carries the meaning: a
 * paper id in the paper and output lists, a source index in the source lists, a position in the
 * selectable media list in the media lists. Choices are therefore read back by data and not by
 * text. BuildSelectableMediaList has to run before a media combo is filled. A paper or source that
 * can no longer be used is replaced in the DEVMODEs during the fill, so filling can change
 * settings.
 */
#include "setup_page_combos.h"

#include "devmode_defaults.h"
#include "dialog_helpers.h"
#include "localized_resources.h"
#include "model_lookup.h"
#include "model_sources.h"
#include "model_userpaper.h"
#include "setting_conflicts.h"

#include <win/devmode.h>
#include <win/strsafe.h>

namespace {

// One of these three bits in a paper's source type mask is enough for the finisher to take it.
constexpr DWORD kFinisherPaperMask = 0xE0000;
// Papers with this bit stay in the paper size list but are left out as output sizes.
constexpr DWORD kNoFitTargetMask = 0x200;
constexpr WORD kCustomRowFlag = 0x1;
// Skipped by its id in both paper loops, whatever its type flags say.
constexpr WORD kHiddenPaperId = 264;
constexpr DWORD kPaperSizeFields = DM_PAPERLENGTH | DM_PAPERWIDTH;
constexpr SHORT kAutoSource = 7;
constexpr WORD kUnlistedMedia = 18;
// The low byte of the source option is a number of trays, not a set of bits; the feeder has its
// own bit above it.
constexpr WORD kOptionalTrayMask = 0x00FF;
constexpr WORD kSourceOptionFeeder = 0x100;
// A custom-form block is small; a chain longer than this is a damaged one.
constexpr int kMostUserPapers = 1024;
// Room for two full names, the four characters of the arrow between them and the terminator.
constexpr int kItemLength = 2 * kPaperDisplayNameLength + 8;

bool FinisherInstalled(const UiContext* context) { return (context->model.wFinisherType & kFinisherInstalled) != 0; }

// A model paper that the installed finisher (if any) can take.
bool ModelPaperListed(const UiContext* context, int index) {
  return !FinisherInstalled(context) || (GetPaperSourceTypeMask(&context->model, index) & kFinisherPaperMask);
}

BOOL Inch(const UiContext* context) { return context->measurementSystem == 1; }

// The data goes to the position CB_ADDSTRING returned, so it reaches the right item even in a
// sorted combo. Its error results are negative, and no data is set then.
void AddItem(HWND combo, LPCWSTR text, LRESULT data) {
  LRESULT at = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  if (at >= 0) SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), data);
}

// A paper's name as the combos show it; empty for a paper neither list has.
void PaperName(const UiContext* context, WORD paperId, LPWSTR name) {
  name[0] = 0;
  const PrivateDevmode* part = PrivatePartOf(context);
  int index = FindPaperIndex(&context->model, paperId);
  // The model's own list is asked first; the user forms are tried only for an id it does not have.
  if (index >= 0) {
    GetPaperDisplayName(&context->model, index, name, part->wCustomShortEdge, part->wCustomLongEdge, Inch(context));
    return;
  }
  WCHAR entry[kPaperDisplayNameLength] = {};
  if (QueryUserPaperList(&context->model, kUserPaperListAll | 3, entry, sizeof entry, paperId) == -1) return;
  // Ends the text by force, so that the copy below stops inside the buffer even if the query
  // filled all of it.
  entry[kPaperDisplayNameLength - 1] = 0;
  StringCchCopyW(name, kPaperDisplayNameLength, entry);
}

// The published custom forms the user has not hidden, in their order.
void AddUserPapers(HWND combo, const UiContext* context) {
  WORD count = 0;
  // This query's return value is the id the walk starts from; 0 means there is nothing to list.
  WORD id = static_cast<WORD>(QueryUserPaperList(&context->model, kUserPaperListAll | 1, &count, sizeof count, 0));
  for (int n = 0; id != 0 && n < kMostUserPapers; ++n) {
    WCHAR name[kPaperDisplayNameLength] = {};
    // One call does two jobs: it writes the form's name and returns the id of the next form, with
    // a flag mixed in.
    SHORT chain = QueryUserPaperList(&context->model, kUserPaperListAll | 3, name, sizeof name, id);
    // Tested before the value is taken apart, because -1 has every bit set and would look like a
    // flagged id.
    if (chain == -1) return;
    name[kPaperDisplayNameLength - 1] = 0;
    const WORD word = static_cast<WORD>(chain);
    // The flag belongs to the form just read, not to the next one. It must be masked off below, or
    // the next query would ask for a wrong id.
    if (!(word & kUserPaperOutsideFlag)) AddItem(combo, name, id);
    id = word & static_cast<WORD>(~kUserPaperOutsideFlag);
  }
}

// Source 258 needs the feeder bit, and 259 to 262 need at least one to four trays; other ids count
// as installed. With an option word of 0x0102, sources 258, 259 and 260 are there and 261 is not,
// since it needs three trays.
bool SourceInstalled(SHORT sourceId, WORD sourceOption) {
  const int trays = sourceOption & kOptionalTrayMask;
  switch (sourceId) {
    case 258:
      return (sourceOption & kSourceOptionFeeder) != 0;
    case 259:
    case 260:
    case 261:
    case 262:
      return trays >= sourceId - 258;
  }
  return true;
}

// Selects the first item of the source combo for the source id; its
// position, or -1 with nothing selected.
LRESULT SelectSourceItem(HWND combo, const PrinterInfoRecord* info, SHORT sourceId) {
  LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    // Item data is a source index, so it has to be turned into an id before the comparison.
    int index = static_cast<int>(SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0));
    if (GetSourceIdAt(info, index) != sourceId) continue;
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
    return i;
  }
  SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  return -1;
}

SHORT CurrentSource(const UiContext* context, int comboId) {
  const PrivateDevmode* part = PrivatePartOf(context);
  switch (comboId) {
    case kCoverSourceCombo:
      return static_cast<SHORT>(part->wCoverSource);
    case kModelSourceCombo:
      return static_cast<SHORT>(part->wModelDefault796);
  }
  return PublicPartOf(context)->dmDefaultSource;
}

// The size of the paper at `index` into the two words; 0 x 0 without one.
void PhysicalSize(const UiContext* context, int index, WORD* width, WORD* length) {
  *width = *length = 0;
  // Zeroed again on failure, so the caller gets 0 x 0 whatever the call left in the words.
  if (!GetPaperPhysicalSize(&context->model, index, width, length)) *width = *length = 0;
}

}  // namespace

BOOL IsPaperUsable(const UiContext* context, WORD paperId) {
  // Ids from 356 up pass without a lookup in the published forms, and the finisher is not
  // considered for them.
  if (paperId >= kFirstUserPaperId) return TRUE;
  int index = FindPaperIndex(&context->model, paperId);
  return index >= 0 && ModelPaperListed(context, index);
}

int DefaultPaperIndex(const UiContext* context) {
  // An order at or past the count, such as -1 read as a DWORD, falls back to index 0. The result
  // is an index; callers get the id through GetPaperIdAt.
  const DWORD order = context->model.paper.order;
  return order < context->model.paper.count ? static_cast<int>(order) : 0;
}

LRESULT SelectedItemData(HWND dialog, int comboId) {
  HWND combo = GetDlgItem(dialog, comboId);
  LRESULT at = combo ? SendMessageW(combo, CB_GETCURSEL, 0, 0) : CB_ERR;
  if (at < 0) return -1;
  return SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(at), 0);
}

int SelectItemByData(HWND dialog, int comboId, LRESULT data) {
  HWND combo = GetDlgItem(dialog, comboId);
  if (!combo) return -1;
  LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    if (SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0) != data) continue;
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
    return static_cast<int>(i);
  }
  // Clearing the selection keeps an old item from passing for a match; the -1 lets
  // FillOutputSizeCombo try a second id.
  SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  return -1;
}

// The list holds model indexes, while the default is kept as a position in the list. With four
// media, id 18 at index 1 and model order 2, the list becomes 0, 2, 3 and the default is 1. If the
// model's default is itself left out, the default stays 0.
void BuildSelectableMediaList(UiContext* context) {
  context->selectableMedia = context->selectableMediaSlots;
  context->selectableMediaCount = 0;
  context->selectableMediaDefault = 0;
  const ShortList& media = context->model.media;
  for (int i = 0; i < media.count && i < kShortListCapacity; ++i) {
    const MediaTypeRow* row = GetMediaTypeRow(&context->model, i);
    if (!row || row->wMediaId == kUnlistedMedia) continue;
    if (context->selectableMediaCount >= kSelectableMediaSlots) break;
    if (static_cast<DWORD>(i) == media.order) context->selectableMediaDefault = context->selectableMediaCount;
    context->selectableMedia[context->selectableMediaCount++] = static_cast<DWORD>(i);
  }
}

void FillPaperSizeCombo(HWND dialog, UiContext* context) {
  HWND combo = GetDlgItem(dialog, kPaperSizeCombo);
  DEVMODEW* dm = PublicPartOf(context);
  if (!combo || !dm || !PrivatePartOf(context)) return;
  // Done before the list is built, so that the selection at the end looks for the replacement
  // paper.
  if (!IsPaperUsable(context, static_cast<WORD>(dm->dmPaperSize))) {
    const int index = DefaultPaperIndex(context);
    WORD width = 0, length = 0;
    PhysicalSize(context, index, &width, &length);
    dm->dmPaperSize = static_cast<short>(GetPaperIdAt(&context->model, index));
    dm->dmPaperWidth = static_cast<short>(width);
    dm->dmPaperLength = static_cast<short>(length);
    // These fields would make the width and length override the paper id, and a model paper is
    // meant to be known by its id.
    dm->dmFields &= ~kPaperSizeFields;
  }
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  for (int i = 0; i < context->model.paper.count && i < kPaperListCapacity; ++i) {
    const WORD id = GetPaperIdAt(&context->model, i);
    if (id == kHiddenPaperId || (GetPaperTypeFlags(&context->model, i) & kCustomRowFlag)) continue;
    if (!ModelPaperListed(context, i)) continue;
    WCHAR name[kPaperDisplayNameLength] = {};
    PaperName(context, id, name);
    AddItem(combo, name, id);
  }
  AddUserPapers(combo, context);
  // The ids were added as unsigned words. Without the cast, an id above 32767 would be read as
  // negative and match no item.
  SelectItemByData(dialog, kPaperSizeCombo, static_cast<WORD>(dm->dmPaperSize));
}

// The sheet's own combo starts with source 7, which the other two leave out. The installed trays
// follow, then the model's paper types, whose indexes start at kPaperTypeIndexBase so that they
// cannot be confused with trays.
void FillPaperSourceCombo(HWND dialog, UiContext* context, int comboId) {
  HWND combo = GetDlgItem(dialog, comboId);
  const PrivateDevmode* part = PrivatePartOf(context);
  if (!combo || !part) return;
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  const PrinterInfoRecord* info = &context->model;
  const int sources = info->source.count < kShortListCapacity ? info->source.count : kShortListCapacity;
  auto add = [&](int index) {
    WCHAR name[kComboItemLength + 1] = {};
    GetSourceName(info, index, name, sizeof name);
    AddItem(combo, name, index);
  };
  if (comboId == kPaperSourceCombo) {
    for (int i = 0; i < sources; ++i)
      if (GetSourceIdAt(info, i) == kAutoSource) add(i);
  }
  for (int i = 0; i < sources; ++i) {
    const SHORT id = GetSourceIdAt(info, i);
    if (id != kAutoSource && SourceInstalled(id, part->wSourceOption)) add(i);
  }
  for (int i = 0; i < info->paperType.count && i < kShortListCapacity; ++i) add(kPaperTypeIndexBase + i);
  const SHORT current = CurrentSource(context, comboId);
  // Only the sheet's source is replaced when it has no item; the other two combos are left with
  // nothing selected.
  if (SelectSourceItem(combo, info, current) >= 0 || comboId != kPaperSourceCombo) return;
  // A tray the printer no longer has (the installed options changed since
  // the settings were made) gives way to the model's default source, as
  // any source the model does not know does.
  DEVMODEW* dm = PublicPartOf(context);
  if (!dm || FindSourceIndex(info, current) < 0 || SourceInstalled(current, part->wSourceOption)) return;
  const SHORT fallback = static_cast<SHORT>(DefaultSourceId(info));
  // The DEVMODE changes only if the default source has an item, so the stored source and the combo
  // agree.
  if (SelectSourceItem(combo, info, fallback) >= 0) dm->dmDefaultSource = fallback;
}

void FillMediaTypeCombo(HWND dialog, UiContext* context, int comboId) {
  HWND combo = GetDlgItem(dialog, comboId);
  const PrivateDevmode* part = PrivatePartOf(context);
  if (!combo || !part) return;
  const WORD mediaId = comboId == kCoverMediaCombo ? part->wCoverThick : part->bMediaType;
  int index = FindMediaTypeIndex(&context->model, mediaId);
  // A media id the model does not know is treated as the model's default media.
  if (index < 0) index = static_cast<int>(context->model.media.order);
  // Stands when the loop finds no match, as for a stored media that the selectable list leaves
  // out.
  DWORD selected = context->selectableMediaDefault;
  for (DWORD i = 0; i < context->selectableMediaCount; ++i)
    if (context->selectableMedia[i] == static_cast<DWORD>(index)) selected = i;
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  for (DWORD i = 0; i < context->selectableMediaCount; ++i) {
    const MediaTypeRow* row = GetMediaTypeRow(&context->model, static_cast<int>(context->selectableMedia[i]));
    WCHAR name[kComboItemLength + 1] = {};
    if (row) LoadLocalizedString(context->stringLibrary, row->wStringId, name, kComboItemLength + 1);
    // OnMedia reads this position back and looks it up in selectableMedia, so the list must not be
    // rebuilt without refilling the combo.
    AddItem(combo, name, static_cast<LRESULT>(i));
  }
  SendMessageW(combo, CB_SETCURSEL, selected, 0);
}

void FillOutputSizeCombo(HWND dialog, UiContext* context) {
  HWND combo = GetDlgItem(dialog, kOutputSizeCombo);
  PrivateDevmode* part = PrivatePartOf(context);
  DEVMODEW* dm = PublicPartOf(context);
  if (!combo || !part || !dm) return;
  const int defaultIndex = DefaultPaperIndex(context);
  const WORD defaultId = GetPaperIdAt(&context->model, defaultIndex);
  // An unusable output paper is replaced together with its size, so that id and size describe the
  // same paper.
  if (!IsPaperUsable(context, static_cast<WORD>(part->lFitPaperId))) {
    part->lFitPaperId = defaultId;
    PhysicalSize(context, defaultIndex, &part->wFitPaperWidth, &part->wFitPaperLength);
  }
  WCHAR from[kPaperDisplayNameLength] = {};
  PaperName(context, static_cast<WORD>(dm->dmPaperSize), from);
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  for (int i = 0; i < context->model.paper.count && i < kPaperListCapacity; ++i) {
    const WORD id = GetPaperIdAt(&context->model, i);
    if (id == kHiddenPaperId || (GetPaperTypeFlags(&context->model, i) & kCustomRowFlag)) continue;
    if ((GetPaperSourceTypeMask(&context->model, i) & kNoFitTargetMask) || !ModelPaperListed(context, i)) continue;
    WCHAR to[kPaperDisplayNameLength] = {};
    PaperName(context, id, to);
    WCHAR item[kItemLength] = {};
    // Every item starts with the current paper's name, so the whole list is stale as soon as the
    // paper changes.
    StringCchPrintfW(item, kItemLength, u"%s -> %s", from, to);
    AddItem(combo, item, id);
  }
  // A usable id can still have no item: user form 356 passes the check above, but only model
  // papers are listed here. The default is then tried, and stored only if it is in the list.
  if (SelectItemByData(dialog, kOutputSizeCombo, part->lFitPaperId) < 0 &&
      SelectItemByData(dialog, kOutputSizeCombo, defaultId) >= 0) {
    part->lFitPaperId = defaultId;
  }
}

void RefreshPaperCombos(HWND dialog, UiContext* context, int changedId) {
  const PrivateDevmode* part = PrivatePartOf(context);
  if (!part) return;
  // A combo the user has just changed is left alone. Otherwise the fit flag decides which of the
  // two paper lists is refilled.
  if (changedId != kOutputSizeCombo && changedId != kPaperSizeCombo) {
    if (part->dwFitFlags & 0x1)
      FillOutputSizeCombo(dialog, context);
    else
      FillPaperSizeCombo(dialog, context);
  }
  // The source is only selected again, not refilled; a choice made in the source picture counts as
  // one made in the combo.
  if (changedId != kPaperSourceCombo && changedId != kSourcePictureItem)
    SelectSourceComboItem(dialog, context, PublicPartOf(context)->dmDefaultSource);
  if (changedId != kMediaTypeCombo) FillMediaTypeCombo(dialog, context, kMediaTypeCombo);
}

int SelectSourceComboItem(HWND dialog, const UiContext* context, SHORT sourceId) {
  HWND combo = GetDlgItem(dialog, kPaperSourceCombo);
  if (!combo) return 0;
  // Runs from the end, unlike SelectSourceItem, so the two pick different items when a source id
  // appears twice.
  for (LRESULT i = SendMessageW(combo, CB_GETCOUNT, 0, 0) - 1; i >= 0; --i) {
    int index = static_cast<int>(SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0));
    if (GetSourceIdAt(&context->model, index) != sourceId) continue;
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
    return static_cast<int>(i);
  }
  SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  return 0;
}
