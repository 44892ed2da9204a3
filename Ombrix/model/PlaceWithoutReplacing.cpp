/*
 * Puts a finished file under a free name without overwriting anything. writeWithoutReplacing
 * stages the file under a hidden name and passes it on to placeWithoutReplacing, which tries one
 * candidate after another. The no-replace rename has the last word, since a name that was free
 * when looked up may be taken a moment later.
 */
#include "PlaceWithoutReplacing.h"

#include "ArchiveNaming.h"
#include "FileHandle.h"
#include "MultiPart.h"
#include "TempOutput.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <set>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Renames without replacing; false when `to` exists.
bool renameNoReplace(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // A name that is already taken is an ordinary outcome, answered by trying another one. Other
    // errors, such as a move across file systems, end the attempt.
    if (errno == EEXIST)
        return false;
    throw fs::filesystem_error("Cannot move the new archive into place", from, to,
                               std::error_code(errno, std::generic_category()));
}

} // namespace

fs::path placeWithoutReplacing(const fs::path& staged, const fs::path& wanted, bool freePartName) {
    const std::set<std::string> takenSets =
        freePartName ? MultiPart::numberedSetNames(wanted.parent_path()) : std::set<std::string>{};
    fs::path current = staged;
    fs::path target = wanted;
    while (true) {
        const fs::path candidate = uniqueURL(target);
        if (!renameNoReplace(current, candidate)) {
            target = candidate; // taken in the meantime: the next free name
            continue;
        }
        current = candidate;
        // The check follows the rename: with “a.zip” in the set, the file sits at “a.zip” for one
        // round and is then moved on from there to the next free name.
        if (!takenSets.contains(candidate.filename().string())) {
            ArchiveEngine::syncFolder(candidate.parent_path());
            return candidate;
        }
        target = candidate; // held by us now, so uniqueURL moves on to the next name
    }
}

WriteResult writeWithoutReplacing(const fs::path& wanted, bool freePartName,
                                  const std::function<WriteResult(const fs::path& staged)>& write) {
    const fs::path staged = ArchiveEngine::hiddenSiblingURL(wanted);
    try {
        WriteResult written = write(staged);
        written.url = placeWithoutReplacing(staged, wanted, freePartName);
        return written;
    } catch (...) {
        ArchiveEngine::removeQuietly(staged);
        throw;
    }
}
