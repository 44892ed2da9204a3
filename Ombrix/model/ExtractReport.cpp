#include "ExtractReport.h"

#include "ByteFormatter.h"
#include "ErrorText.h"
#include "RevealInFileManager.h"

#include <QStringList>

#include <algorithm>

namespace fs = std::filesystem;

namespace {

constexpr size_t maximumWarningsShown = 20;
// A warning longer than this is shortened in its middle, so that the alert never has to show a path
// of thousands of characters; its start and its end (the reason) stay.
constexpr qsizetype longestWarningShown = 160;

// `text` with its middle replaced by "…" when it is longer than `maximum` UTF-16 units; never splits a
// surrogate pair.
QString shortenedInTheMiddle(const QString& text, qsizetype maximum) {
    if (text.size() <= maximum)
        return text;
    qsizetype head = (maximum - 1) / 2;
    qsizetype tail = text.size() - (maximum - 1 - head);
    if (head > 0 && text[head - 1].isHighSurrogate())
        --head;
    if (tail < text.size() && text[tail].isLowSurrogate())
        ++tail;
    return text.left(head) + "…" + text.mid(tail);
}

} // namespace

QString extractionSummary(const ExtractResult& result) {
    QString text = "Extracted " + QString::number(result.files) + " file" + (result.files == 1 ? "" : "s") +
                   " (" + Platform::byteFormatter().string(result.bytes) + ")";
    if (result.skipped > 0)
        text += ", skipped " + QString::number(result.skipped);
    return text;
}

bool alertExtractionWarnings(UIBus& bus, const ExtractResult& result) {
    if (result.warnings.empty())
        return false;
    QStringList shown;
    const size_t count = std::min(result.warnings.size(), maximumWarningsShown);
    for (size_t i = 0; i < count; ++i)
        shown.append(shortenedInTheMiddle(QString::fromStdString(result.warnings[i]), longestWarningShown));
    alert(bus, QStringLiteral("Extracted with warnings"),
          extractionSummary(result) + "\n\n" + shown.join("\n"));
    return true;
}

void reportExtraction(UIBus& bus, const ExtractResult& result, const fs::path& destination, bool reveal) {
    const bool alerted = alertExtractionWarnings(bus, result);
    if (!alerted)
        bus.showToast(extractionSummary(result),
                      result.written.size() == 1 ? result.written.front() : destination);
    if (reveal)
        revealInFileManager(bus, result.written.empty() ? std::vector<fs::path>{destination} : result.written,
                            alerted ? QString() : extractionSummary(result));
}
