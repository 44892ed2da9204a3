#include "PrivateTemp.h"

#include "FileHandle.h"

#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace ArchiveEngine {
namespace {

constexpr const char* unavailableFolder = "/dev/null/ombrix-temporary-folder-unavailable";
constexpr size_t randomSuffixLength = 7; // "-XXXXXX"

std::vector<fs::path> temporaryParents() {
    std::vector<fs::path> parents;
    if (const char* dir = std::getenv("TMPDIR"); dir && *dir && fs::path(dir) != "/tmp")
        parents.emplace_back(dir);
    parents.emplace_back("/tmp");
    return parents;
}

std::string folderName() {
    return "ombrix-" + std::to_string(::geteuid());
}

// A real folder (not a link) that belongs to us.
bool isOurFolder(const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
}

// Whether `folder` is a real folder of ours that nobody else can enter, making it private again when
// its mode was opened. The folder is opened without following a link, so the mode changed is that of
// the folder checked.
bool makeOwnFolderPrivate(const fs::path& folder) {
    const FileHandle opened(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC), folder);
    if (!opened.isOpen())
        return false;
    struct stat st {};
    const bool ours = ::fstat(opened.fd(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
    return ours && ((st.st_mode & 077) == 0 || ::fchmod(opened.fd(), 0700) == 0);
}

// Removes the fresh folders "<name>-XXXXXX" of earlier processes in `parent`: only real folders of
// ours, never a link or someone else's folder. Errors are ignored.
void removeEarlierFreshFolders(const fs::path& parent, const std::string& name) {
    std::error_code error;
    for (fs::directory_iterator it(parent, error), end; !error && it != end; it.increment(error)) {
        const std::string entry = it->path().filename().string();
        if (entry.size() == name.size() + randomSuffixLength && entry.starts_with(name + "-") &&
            isOurFolder(it->path())) {
            std::error_code ignored;
            fs::remove_all(it->path(), ignored);
        }
    }
}

std::optional<fs::path> makeFreshFolder(const fs::path& parent, const std::string& name) {
    std::string pattern = (parent / (name + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) // mkdtemp creates with mode 0700
        return std::nullopt;
    return fs::path(pattern);
}

// The private folder inside `parent`, or none when the parent gives none (missing, not writable).
std::optional<fs::path> privateFolderIn(const fs::path& parent) {
    const std::string name = folderName();
    const fs::path folder = parent / name;
    ::mkdir(folder.c_str(), 0700); // fails when it exists: it is checked below either way
    removeEarlierFreshFolders(parent, name);
    if (makeOwnFolderPrivate(folder))
        return folder;
    return makeFreshFolder(parent, name);
}

} // namespace

namespace detail {

fs::path makePrivateTempFolder(const std::vector<fs::path>& parents) {
    for (const fs::path& parent : parents) {
        if (std::optional<fs::path> folder = privateFolderIn(parent))
            return *folder;
    }
    return unavailableFolder;
}

} // namespace detail

const fs::path& systemTempFolder() {
    static const fs::path folder = detail::makePrivateTempFolder(temporaryParents());
    return folder;
}

} // namespace ArchiveEngine
