// The file manager's Extract Here: archives extracted next to themselves without a window. Each one is
// extracted into a hidden folder beside it, and its contents are then moved out under a free name, so
// that a half-done extraction never mixes with the user's files.

#include "AppModel.h"

#include "AppLifetime.h"
#include "ArchiveNaming.h"
#include "ExtractionReport.h"
#include "FolderAccess.h"
#include "MultiPart.h"
#include "PathText.h"
#include "Uuid.h"
#include "Workspace.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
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

// Moves `from` to `to` unless something is at `to` by then: a result never replaces a file that
// appeared after its free name was chosen.
bool moveWithoutReplacing(const fs::path& from, const fs::path& to) {
    return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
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
        const fs::path destination = uniqueURL(parent / items.front().filename());
        if (moveWithoutReplacing(items.front(), destination)) {
            removeQuietly(work);
            return destination;
        }
    }
    const fs::path destination = uniqueURL(parent / archiveBaseName(firstPart));
    if (moveWithoutReplacing(work, destination))
        return destination;
    return std::nullopt;
}

QString extractedText(const std::vector<fs::path>& outputs) {
    if (outputs.size() == 1)
        return "Extracted " + Platform::pathText(outputs.front().filename());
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
        const fs::path firstPart = MultiPart::parts(url).front();
        if (!handled.insert(firstPart).second)
            continue;
        if (!FolderAccess::ensureWriteAccess(firstPart.parent_path()))
            continue;
        const fs::path work = firstPart.parent_path() / (".ombrix-extract-" + ArchiveEngine::newUuid());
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
    // Refused entries are reported instead of a success toast, so that a flow that extracted nothing
    // never claims it did.
    if (!extracted.warnings.empty())
        bus_.setAlert(extractionWarningsAlert(extracted));
    else if (!outputs.empty())
        bus_.showToast(extractedText(outputs), outputs.front());
    if (!outputs.empty()) {
        if (Platform::Workspace* workspace = Platform::workspace())
            workspace->revealInFileManager(outputs);
    }
}
