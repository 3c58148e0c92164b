#pragma once
// The two programs built from this source, as the editions the windows take.
#include "Edition.h"

// Veltaro: every model, model-dependent lists and refusals.
const Edition &MultiModelEdition();
// The single-model utility (R-2416 Utility): fixed lists, no user-defined timing.
const Edition &SingleModelEdition();
