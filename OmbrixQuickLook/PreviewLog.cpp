/*
 * Defines the log category, enabled by default from info level up, and writes a listing's file
 * count, format and error to it.
 */
#include "PreviewLog.h"

#include "PeekListing.h"

Q_LOGGING_CATEGORY(previewLog, "org.ombrix.Ombrix.QuickLook.preview", QtInfoMsg)

void logPreview(const PeekListing& listing) {
    qCInfo(previewLog, "preview <private>: %lld files, format %s, error %s",
           static_cast<long long>(listing.fileCount()), qUtf8Printable(listing.format),
           qUtf8Printable(listing.error.value_or(QStringLiteral("none"))));
}
