// The file manager's Extract Here: archives extracted next to themselves without a window. Each one is
// extracted into a hidden folder beside it, and its contents are then moved out under a free name, so
// that a half-done extraction never mixes with the user's files.

#include "AppModel.h"

#include "AppLifetime.h"
#include "ArchiveNaming.h"
#include "ExtractReport.h"
#include "PathText.h"
#include "PlaceWithoutReplacing.h"
#include "RevealInFileManager.h"
#include "Uuid.h"
#include "WriteAccessAlert.h"

#include <set>
#include <system_error>

namespace fs = std::filesystem;

namespace {

void removeQuietly(const fs::path& folder) {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

std::vector<fs::path> folderItems(const fs::path& folder) {
    std::vector<fs::path> items;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        items.push_back(it->path());
    return error ? std::vector<fs::path>{} : items;
}

// `item` moved to `wanted`, or to the next free name beside it; none when the move fails.
std::optional<fs::path> moveToFreeName(const fs::path& item, const fs::path& wanted) {
    try {
        return placeWithoutReplacing(item, wanted, false);
    } catch (const fs::filesystem_error&) {
        return std::nullopt;
    }
}

// The extracted result placed beside the archive: a single item by itself, else the whole work folder
// renamed after the archive. None when it could not be moved (the work folder then stays, with the
// files) or when nothing was extracted because every entry was refused (the empty work folder goes).
std::optional<fs::path> placeBesideArchive(const fs::path& work, const fs::path& firstPart,
                                           const ExtractResult& result) {
    const fs::path parent = firstPart.parent_path();
    const std::vector<fs::path> items = folderItems(work);
    if (items.empty() && !result.warnings.empty()) {
        removeQuietly(work);
        return std::nullopt;
    }
    if (items.size() == 1) {
        if (auto moved = moveToFreeName(items.front(), parent / items.front().filename())) {
            removeQuietly(work);
            return moved;
        }
    }
    return moveToFreeName(work, parent / archiveBaseName(firstPart));
}

// Adds the counts, bytes and warnings of `more` to `total`.
void addUp(ExtractResult& total, const ExtractResult& more) {
    total.files += more.files;
    total.folders += more.folders;
    total.bytes += more.bytes;
    total.skipped += more.skipped;
    total.warnings.insert(total.warnings.end(), more.warnings.begin(), more.warnings.end());
}

QString extractedText(const std::vector<fs::path>& outputs) {
    if (outputs.size() == 1)
        return "Extracted " + Platform::fileNameText(outputs.front());
    return "Extracted " + QString::number(outputs.size()) + " archives";
}

} // namespace

QCoro::Task<void> AppModel::extractHere(std::vector<fs::path> urls) {
    const AppLifetime::FlowHold hold;
    std::set<fs::path> handled;
    std::vector<fs::path> outputs;
    ExtractResult extracted; // every finished extraction, added up
    for (const fs::path& url : urls) {
        if (AppLifetime::isQuitting())
            break;
        if (!isSupportedArchive(url))
            continue;
        const std::optional<fs::path> archive = archiveToExtract(url, urls);
        if (!archive || !handled.insert(*archive).second)
            continue;
        const fs::path& firstPart = *archive;
        const fs::path parent = firstPart.parent_path();
        if (!ensureWriteAccessOrAlert(bus_, parent, parent))
            continue;
        const fs::path work = parent / (".ombrix-extract-" + ArchiveEngine::newUuid());
        const auto session = ArchiveSession::create(firstPart, std::nullopt, bus_);
        const auto result = co_await session->extract(work, std::nullopt, "", OverwriteMode::keepBoth);
        if (!result) {
            removeQuietly(work);
            continue;
        }
        if (auto output = placeBesideArchive(work, firstPart, *result))
            outputs.push_back(std::move(*output));
        addUp(extracted, *result);
    }
    // Refused entries are reported instead of the success toast, so that an extraction that wrote
    // nothing never claims it did.
    const bool alerted = alertExtractionWarnings(bus_, extracted);
    if (!alerted && !outputs.empty())
        bus_.showToast(extractedText(outputs), outputs.front());
    revealInFileManager(bus_, outputs, alerted ? QString() : extractedText(outputs));
}
