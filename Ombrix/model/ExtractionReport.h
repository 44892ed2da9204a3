#pragma once

#include "ArchiveTypes.h"
#include "UIBus.h"

#include <QString>

// How a finished extraction is told to the user. Main thread only (the bus's alert ids are new).

// "Extracted N file(s) (bytes)", then ", skipped K" when entries were skipped.
QString extractionSummary(const ExtractResult& result);

// The alert "Extracted with warnings": the summary, a blank line and the first maximumListedWarnings
// warnings, one per line. For a result whose warnings are not empty; it takes the place of a success
// toast.
inline constexpr int maximumListedWarnings = 20;
UIBus::AlertInfo extractionWarningsAlert(const ExtractResult& result);

// Adds `more` to `total`: the counts, the bytes and the warnings (in order). `written` stays as it was:
// it names items of one extraction's destination only.
void addUp(ExtractResult& total, const ExtractResult& more);
