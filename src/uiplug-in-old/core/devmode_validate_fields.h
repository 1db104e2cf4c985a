// The field steps of validating the private part: the fields checked
// against the model's tables, and those derived from others.
#pragma once

#include "devmode_validate_state.h"

void CheckTableFields(ValidationState& s);
void SetDerivedFields(ValidationState& s);
