#pragma once

#include "ArchiveTypes.h"
#include "UIBus.h"

#include <QString>

#include <filesystem>

// How a finished extraction is reported.

// "Extracted N file(s) (bytes)", then ", skipped K" when entries were skipped.
QString extractionSummary(const ExtractResult& result);

// When the extraction has warnings (entries refused or blocked): publishes the alert "Extracted with
// warnings" with the summary, a blank line and the first 20 warnings, one per line (a warning longer
// than 160 characters shortened in its middle, "start…end"), and returns true.
// False, and nothing shown, otherwise.
bool alertExtractionWarnings(UIBus& bus, const ExtractResult& result);

// Reports a finished extraction into `destination`: the toast "Extracted N file(s) (bytes)[, skipped K]"
// (its Show reveals the single written item, else `destination`), or the alert "Extracted with warnings"
// (alertExtractionWarnings); then, when `reveal`, shows the written items (or `destination`) in the file
// manager. When the desktop shows none of them, the toast that replaces the summary says both
// ("Extracted 3 files (63 bytes). Couldn’t show them in the file manager.").
void reportExtraction(UIBus& bus, const ExtractResult& result, const std::filesystem::path& destination,
                      bool reveal);
