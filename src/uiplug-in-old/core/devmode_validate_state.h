// What the steps of validating the private part against the public DEVMODE
// share, in the files that hold them.
#pragma once

#include "model_records.h"
#include "private_devmode.h"

#include <win/devmode.h>
#include <win/types.h>

struct ValidationState {
  HANDLE printer = nullptr;
  DEVMODEW* dm = nullptr;
  PrivateDevmode* part = nullptr;
  // A copy of the model's printer information that carries this printer's
  // installed finisher; the cached record is shared by every printer of
  // the model and is never written.
  PrinterInfoRecord info{};
  const UserSizeLimits* limits = nullptr;
  // The public fields as step 1 leaves them: they gate the later steps.
  DWORD gate = 0;
  short incomingPaper = 0;
  LONG incomingFit = 0;
  short mappedPaper = 0;
  LONG mappedFit = 0;
  bool paperKnown = false;  // the incoming paper may be put back
  bool fitKnown = false;
};

inline bool Gated(const ValidationState& s, DWORD field) { return (s.gate & field) != 0; }
inline bool DuplexOn(const DEVMODEW* dm) { return dm->dmDuplex == DMDUP_VERTICAL || dm->dmDuplex == DMDUP_HORIZONTAL; }
inline bool FitOn(const PrivateDevmode* p) { return (p->dwFitFlags & 0x1) != 0; }
