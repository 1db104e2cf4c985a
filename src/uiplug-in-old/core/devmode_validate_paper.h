// The paper steps of validating the private part: sizes, booklet and
// duplex papers, sources, media, bins and staples, long-edge feed.
#pragma once

#include "devmode_validate_state.h"

void MapPapersForChecking(ValidationState& s);
void CheckPaperSize(ValidationState& s);
void CheckBookletAndDuplexPaper(ValidationState& s);
void CheckSourceMediaBinStaple(ValidationState& s);
void CheckLongEdgeFeed(ValidationState& s);
void RestoreIncomingPapers(ValidationState& s);
