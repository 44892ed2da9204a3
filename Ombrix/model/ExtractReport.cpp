#include "ExtractReport.h"

#include "ByteFormatter.h"
#include "ErrorText.h"
#include "RevealInFileManager.h"

#include <QStringList>

#include <algorithm>

namespace fs = std::filesystem;

namespace {
constexpr size_t maximumWarningsShown = 20;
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
        shown.append(QString::fromStdString(result.warnings[i]));
    alert(bus, QStringLiteral("Extracted with warnings"),
          extractionSummary(result) + "\n\n" + shown.join("\n"));
    return true;
}

void reportExtraction(UIBus& bus, const ExtractResult& result, const fs::path& destination, bool reveal) {
    if (!alertExtractionWarnings(bus, result))
        bus.showToast(extractionSummary(result),
                      result.written.size() == 1 ? result.written.front() : destination);
    if (reveal)
        revealInFileManager(bus,
                            result.written.empty() ? std::vector<fs::path>{destination} : result.written);
}
