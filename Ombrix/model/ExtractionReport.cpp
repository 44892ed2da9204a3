/*
 * Builds the user-facing text for an extraction and merges the results of several extractions into
 * one. The warnings alert opens with the same summary line, so the counts read alike in both
 * places.
 */
#include "ExtractionReport.h"

#include "ByteFormatter.h"

#include <QStringList>
#include <QUuid>

#include <algorithm>

QString extractionSummary(const ExtractResult& result) {
    QString text = "Extracted " + QString::number(result.files) + (result.files == 1 ? " file" : " files") +
                   " (" + Platform::byteFormatter().string(result.bytes) + ")";
    if (result.skipped > 0)
        text += ", skipped " + QString::number(result.skipped);
    return text;
}

UIBus::AlertInfo extractionWarningsAlert(const ExtractResult& result) {
    QStringList listed;
    // With 25 warnings the first 20 are listed, with 3 all of them.
    const auto count = std::min<size_t>(result.warnings.size(), maximumListedWarnings);
    for (size_t i = 0; i < count; ++i)
        listed.append(QString::fromStdString(result.warnings[i]));
    return {QUuid::createUuid(), QStringLiteral("Extracted with warnings"),
            extractionSummary(result) + "\n\n" + listed.join('\n')};
}

void addUp(ExtractResult& total, const ExtractResult& more) {
    total.files += more.files;
    total.folders += more.folders;
    total.bytes += more.bytes;
    total.skipped += more.skipped;
    // `total` and `more` must be different objects, because a vector can't insert its own range
    // into itself.
    total.warnings.insert(total.warnings.end(), more.warnings.begin(), more.warnings.end());
}
