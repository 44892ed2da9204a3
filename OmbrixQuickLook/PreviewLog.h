#pragma once

#include <QLoggingCategory>

struct PeekListing;

// The plug-in's identifier, the subsystem of its log.
inline constexpr char previewExtensionIdentifier[] = "org.ombrix.Ombrix.QuickLook";

// The "preview" category of the plug-in's log, info level and above.
Q_DECLARE_LOGGING_CATEGORY(previewLog)

// One info line per preview: "preview <private>: N files, format F, error E" ("none" without an error).
// The file name is private and never reaches the log; "<private>" stands in its place.
void logPreview(const PeekListing& listing);
