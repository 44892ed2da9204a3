#include "TempRoot.h"

#include "PathText.h"
#include "PrivateTemp.h"

#include <QUuid>

namespace fs = std::filesystem;

namespace detail {

void recreateEmptyFolder(const fs::path& folder) {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    fs::create_directories(folder, ignored);
}

} // namespace detail

const fs::path& tempRoot() {
    static const fs::path root = [] {
        fs::path folder = ArchiveEngine::systemTempFolder() / "OmbrixTemp";
        detail::recreateEmptyFolder(folder);
        return folder;
    }();
    return root;
}

fs::path makeWorkFolder(const QString& prefix) {
    const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const fs::path folder = tempRoot() / Platform::pathFromText(prefix + "-" + uuid.left(8));
    std::error_code ignored;
    fs::create_directories(folder, ignored);
    return folder;
}

bool isInsideTempRoot(const fs::path& url) {
    return Platform::pathText(url).startsWith(Platform::pathText(tempRoot()));
}
