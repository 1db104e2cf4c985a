// The paper, source, media and output-size combos of the setup page, which
// the paper options dialog fills the same way for its output size and its
// cover page. Each filler reads the sheet's DEVMODEs through the context,
// puts back a paper the printer cannot take, and selects the current item.
#pragma once

#include "region_select.h"
#include "ui_context.h"

#include <win/types.h>
#include <win/user.h>

enum : int {
  kPaperSizeCombo = 112,
  kPaperSourceCombo = 114,
  kMediaTypeCombo = 116,
  kOutputSizeCombo = 613,
  kCoverSourceCombo = 623,
  kCoverMediaCombo = 625,
  kModelSourceCombo = 2800,
};

// Paper ids whose size the user gives, and the first of the published
// custom forms.
inline constexpr WORD kCustomPaperId = 256;
inline constexpr WORD kFirstUserPaperId = 356;
inline bool IsCustomSizePaperId(DWORD id) { return id == 256 || id == 263 || id == 264; }

// TRUE when the printer can take the paper: a model paper that an
// installed finisher can also take, or a user-defined paper.
BOOL IsPaperUsable(const UiContext* context, WORD paperId);
// The model's default paper id and its index in the paper list.
int DefaultPaperIndex(const UiContext* context);

// The media the media combos list (every model media but id 18), into the
// context's own slots.
void BuildSelectableMediaList(UiContext* context);

void FillPaperSizeCombo(HWND dialog, UiContext* context);
// comboId: kPaperSourceCombo, kCoverSourceCombo or kModelSourceCombo.
void FillPaperSourceCombo(HWND dialog, UiContext* context, int comboId);
// comboId: kMediaTypeCombo or kCoverMediaCombo.
void FillMediaTypeCombo(HWND dialog, UiContext* context, int comboId);
void FillOutputSizeCombo(HWND dialog, UiContext* context);
// After a change of the control `changedId`: the combos the change may
// have made stale.
void RefreshPaperCombos(HWND dialog, UiContext* context, int changedId);
// Selects the source combo's last item for the source id; its index, 0
// when no item has the id (nothing is then selected).
int SelectSourceComboItem(HWND dialog, const UiContext* context, SHORT sourceId);

// The item data of the combo's selection; -1 with none.
LRESULT SelectedItemData(HWND dialog, int comboId);
// Selects the combo's item whose data is `data`; its index, or -1.
int SelectItemByData(HWND dialog, int comboId, LRESULT data);
