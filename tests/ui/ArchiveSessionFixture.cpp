#include "ArchiveSessionFixture.h"

#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <stdexcept>

namespace fs = std::filesystem;

namespace uitest {

void usePrivateTempFolder() {
    static std::once_flag once;
    std::call_once(once, [] {
        std::string folder = (fs::temp_directory_path() / "ombrix-ui-tests-XXXXXX").string();
        if (!::mkdtemp(folder.data()))
            throw std::runtime_error("mkdtemp failed");
        ::setenv("TMPDIR", folder.c_str(), 1);
        static const std::string removed = folder;
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(removed, ignored);
        });
    });
}

ArchiveFixture::ArchiveFixture() {
    usePrivateTempFolder();
}

fs::path ArchiveFixture::write(const std::string& name, const std::vector<testsupport::Entry>& entries,
                               const testsupport::ArchiveSpec& spec) {
    const fs::path path = folder_ / name;
    testsupport::writeArchive(path, entries, spec);
    return path;
}

std::shared_ptr<ArchiveSession> ArchiveFixture::session(const fs::path& archive) {
    return ArchiveSession::create(archive, std::nullopt, model_.bus());
}

std::shared_ptr<ArchiveSession> ArchiveFixture::loaded(const fs::path& archive) {
    auto opened = session(archive);
    [[maybe_unused]] auto loading = opened->load();
    EXPECT_TRUE(waitFor([&] { return opened->listing() != nullptr; }, std::chrono::seconds(20)))
        << archive << " did not load";
    return opened;
}

} // namespace uitest
