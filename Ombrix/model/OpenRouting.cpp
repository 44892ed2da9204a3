// What files opened from outside or dropped on the home window mean: a multi-part set opens as its
// first part, one archive opens, anything else is offered to the New Archive sheet; pipes, sockets and
// devices are refused. An archive to extract is checked for its parts the same way.

#include "AppModel.h"

#include "ArchiveNaming.h"
#include "ErrorText.h"
#include "MultiPart.h"
#include "PathText.h"
#include "SpecialFile.h"

#include <algorithm>

namespace fs = std::filesystem;

namespace {

// The name without its part number, in its own letter case: "Backup.zip.003" gives "Backup.zip",
// "A.Part2.rar" gives "A.rar".
QString setBase(const fs::path& url) {
    return Platform::pathText(fs::path(MultiPart::withoutPartNumber(url.filename().native())));
}

// MultiPart::parts gives a set headed by "name.rar" only for the "name.rar, name.r00, …" scheme, whose
// first part carries no number.
bool startsWithFirstPart(const std::vector<fs::path>& parts) {
    const fs::path& first = parts.front();
    return MultiPart::isFirstPart(first) ||
           (parts.size() > 1 &&
            Platform::fileNameText(first).endsWith(QStringLiteral(".rar"), Qt::CaseInsensitive));
}

} // namespace

void AppModel::handleOpen(const std::vector<fs::path>& urls) {
    std::vector<fs::path> files;
    std::copy_if(urls.begin(), urls.end(), std::back_inserter(files),
                 [](const fs::path& url) { return url.is_absolute(); });
    // Neither opened nor offered to the New Archive sheet: reading one could block for good.
    const auto special = std::stable_partition(
        files.begin(), files.end(), [](const fs::path& file) { return !ArchiveEngine::isSpecialFile(file); });
    if (special != files.end()) {
        alert(bus_, QStringLiteral("Can’t Open"),
              QString::fromStdString(ArchiveEngine::notRegularFileText(*special)));
        files.erase(special, files.end());
    }
    if (files.empty())
        return;
    const auto part = detectMultiPart(files);
    if (!part) {
        if (files.size() == 1 && isSupportedArchive(files.front()))
            open(files.front());
        else
            requestCreate(files);
        return;
    }
    if (const auto first = resolveMultiPart(*part, files.size()))
        open(*first);
}

std::optional<fs::path> AppModel::detectMultiPart(const std::vector<fs::path>& urls) {
    if (!std::all_of(urls.begin(), urls.end(),
                     [](const fs::path& url) { return MultiPart::isPartName(url); }))
        return std::nullopt;
    const QString key = setBase(urls.front()).toLower();
    if (!std::all_of(urls.begin(), urls.end(),
                     [&](const fs::path& url) { return setBase(url).toLower() == key; }))
        return std::nullopt;
    const auto named = std::find_if(urls.begin(), urls.end(),
                                    [](const fs::path& url) { return MultiPart::isFirstPart(url); });
    if (named != urls.end())
        return *named;
    return *std::min_element(urls.begin(), urls.end(), [](const fs::path& a, const fs::path& b) {
        return QString::compare(Platform::fileNameText(a), Platform::fileNameText(b), Qt::CaseSensitive) < 0;
    });
}

std::optional<fs::path> AppModel::resolveMultiPart(const fs::path& part, size_t selectedCount) {
    const std::vector<fs::path> parts = MultiPart::parts(part);
    const QString base = setBase(part);
    if (parts.size() > 1 || selectedCount > 1) {
        const bool firstThere = startsWithFirstPart(parts);
        // More parts selected than the set on disk holds from its first part on: one is missing between.
        if (firstThere && selectedCount <= parts.size())
            return parts.front();
        if (!firstThere) {
            bus_.setAlert(UIBus::AlertInfo{
                QUuid::createUuid(), QStringLiteral("First Part Missing"),
                "The first part of " + base + " wasn’t found. Make sure .001 or .part1 is with the others."});
            return std::nullopt;
        }
    }
    QString message = "Put all parts of " + base + " in the same folder, then open the first one.";
    if (const auto missing = MultiPart::firstMissingPart(part))
        message.prepend(Platform::fileNameText(*missing) + " wasn’t found. ");
    bus_.setAlert(UIBus::AlertInfo{QUuid::createUuid(), QStringLiteral("Missing Parts"), std::move(message)});
    return std::nullopt;
}

std::optional<fs::path> AppModel::archiveToExtract(const fs::path& archive,
                                                   const std::vector<fs::path>& selected) {
    if (!MultiPart::isPartName(archive))
        return archive;
    const QString key = setBase(archive).toLower();
    const auto sameSet = std::count_if(selected.begin(), selected.end(), [&](const fs::path& url) {
        return url.parent_path() == archive.parent_path() && MultiPart::isPartName(url) &&
               setBase(url).toLower() == key;
    });
    return resolveMultiPart(archive, static_cast<size_t>(sameSet));
}
