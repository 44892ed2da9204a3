// Creating a new archive: write, place it under a free name, split, report.
#include "AppModel.h"

#include "ByteFormatter.h"
#include "Create.h"
#include "ErrorText.h"
#include "MultiPart.h"
#include "PathText.h"
#include "PlaceWithoutReplacing.h"
#include "SecurityScopeAccess.h"
#include "TempOutput.h"
#include "WriteAccessAlert.h"

#include <QPointer>

#include <utility>

namespace fs = std::filesystem;

namespace {

// A new archive and its files: the whole archive, or its parts in order.
struct CreatedArchive {
    WriteResult written;
    std::vector<fs::path> parts;
};

// Writes the archive under a hidden name beside its destination, then moves it to the requested name
// (or the next free one) without replacing anything, and splits it when asked. A split that fails
// (or is cancelled) removes its parts, and the whole archive goes with them: a failed creation leaves
// nothing behind.
CreatedArchive createArchive(const std::vector<fs::path>& sources, const CreateRequest& request,
                             const ProgressHandler& progress, std::stop_token stop) {
    CreatedArchive created;
    created.written =
        writeWithoutReplacing(request.outURL, request.splitSize.has_value(), [&](const fs::path& staged) {
            return ArchiveEngine::create(sources, staged, request.spec, request.excludeJunk, progress, stop);
        });
    if (!request.splitSize) {
        created.parts = {created.written.url};
        return created;
    }
    try {
        created.parts = MultiPart::split(
            created.written.url, *request.splitSize,
            [&](int64_t done, int64_t total) {
                if (progress)
                    progress(OpProgress{done, total, "Splitting into parts…"});
            },
            stop);
    } catch (...) {
        ArchiveEngine::removeQuietly(created.written.url);
        throw;
    }
    return created;
}

QString createdText(const CreatedArchive& created) {
    const QString name = created.parts.size() == 1 ? Platform::fileNameText(created.parts.front())
                                                   : QString::number(created.parts.size()) + " parts";
    const auto& bytes = Platform::byteFormatter();
    return "Created " + name + " · " + QString::number(created.written.files) + " files · " +
           bytes.string(created.written.inputBytes) + " → " + bytes.string(created.written.outputBytes);
}

} // namespace

QCoro::Task<void> AppModel::create(std::vector<fs::path> sources, CreateRequest request) {
    const QPointer<AppModel> self(this);
    const Platform::SecurityScopeAccess access(sources);
    if (!ensureWriteAccessOrAlert(bus_, request.outURL, request.outURL.parent_path()))
        co_return;

    OperationWork<CreatedArchive> work = [sources, request](std::stop_token stop,
                                                            const ProgressHandler& progress) {
        return createArchive(sources, request, progress, stop);
    };
    const QString title = "Creating " + Platform::fileNameText(request.outURL);
    std::optional<CreatedArchive> created;
    std::exception_ptr error;
    try {
        created.emplace(co_await bus_.runThrowing<CreatedArchive>(title, std::move(work)));
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return;
    if (!created) {
        if (!isCancellation(error))
            alertError(bus_, error);
        co_return;
    }
    bus_.showToast(createdText(*created), created->parts.front());
    if (request.openAfter)
        open(created->parts.front());
}
