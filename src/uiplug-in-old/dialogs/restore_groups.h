// Putting one group of settings, or all of them, back into the sheet's
// DEVMODEs: from the model's defaults (the pages' Default buttons) or from
// the saved set that the saved-settings list loaded into the model's record.
// The same field pairs, read the other way, are what a saved set holds.
#pragma once

#include "ui_context.h"

#include <win/types.h>

// The `saved` argument: 0 the model defaults with the sheet's copy of the
// printer information, 1 the model record's saved set. A restore whose model
// is not loaded does nothing.
void RestoreSetupPageDefaults(UiContext* context, BOOL saved);
// A saved set without paper info changes nothing here.
void RestoreFeedDefaults(UiContext* context, BOOL saved);
void RestoreJobOptionDefaults(UiContext* context, BOOL saved);
void RestoreColorDefaults(UiContext* context, BOOL saved);
void RestoreAdvancedDefaults(UiContext* context, BOOL saved);
void RestoreWatermarkDefaults(UiContext* context, BOOL saved);
// The six groups from the model defaults, then the overlay flag word.
void RestoreAllDefaults(UiContext* context);
// The six groups from the saved set, then its overlay flag word.
void RestoreAllFromSavedSet(UiContext* context);
