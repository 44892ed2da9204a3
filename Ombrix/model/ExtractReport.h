#pragma once

#include "ArchiveTypes.h"
#include "UIBus.h"

#include <QString>

// How a finished extraction is reported.

// "Extracted N file(s) (bytes)", then ", skipped K" when entries were skipped.
QString extractionSummary(const ExtractResult& result);

// When the extraction has warnings (entries refused or blocked): publishes the alert "Extracted with
// warnings" with the summary, a blank line and the first 20 warnings, one per line, and returns true.
// False, and nothing shown, otherwise.
bool alertExtractionWarnings(UIBus& bus, const ExtractResult& result);
