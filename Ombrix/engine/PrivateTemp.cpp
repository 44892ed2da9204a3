#include "PrivateTemp.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace ArchiveEngine {
namespace {

fs::path temporaryParent() {
    const char* dir = std::getenv("TMPDIR");
    return (dir && *dir) ? fs::path(dir) : fs::path("/tmp");
}

[[noreturn]] void throwErrno(const char* what, const fs::path& path) {
    throw fs::filesystem_error(what, path, std::error_code(errno, std::generic_category()));
}

bool isPrivateFolder(const fs::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

fs::path makeFreshFolder(const fs::path& parent, const std::string& name) {
    std::string pattern = (parent / (name + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) // mkdtemp creates with mode 0700
        throwErrno("Cannot create a private temporary folder", parent);
    return fs::path(pattern);
}

} // namespace

namespace detail {

fs::path makePrivateTempFolder(const fs::path& parent) {
    const std::string name = "ombrix-" + std::to_string(::geteuid());
    const fs::path folder = parent / name;
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return makeFreshFolder(parent, name);
    // Whether we just made it or it was there, only a real folder of ours that nobody else can enter is used.
    if (isPrivateFolder(folder))
        return folder;
    return makeFreshFolder(parent, name);
}

} // namespace detail

const fs::path& systemTempFolder() {
    static const fs::path folder = detail::makePrivateTempFolder(temporaryParent());
    return folder;
}

} // namespace ArchiveEngine
