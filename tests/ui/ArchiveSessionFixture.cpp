/*
 * Writes test archives into the fixture's temporary folder and opens sessions of them on its
 * application model's bus, so a session and the window under test report to the same place; the
 * loaded form builds on the plain one and then waits for the listing.
 */
#include "ArchiveSessionFixture.h"

#include "TestLoop.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace uitest {

fs::path ArchiveFixture::write(const std::string& name, const std::vector<testsupport::Entry>& entries,
                               const testsupport::ArchiveSpec& spec) {
    const fs::path path = folder_ / name;
    testsupport::writeArchive(path, entries, spec);
    return path;
}

fs::path ArchiveFixture::writeUnreadableZip() {
    const fs::path path = folder_ / "broken.zip";
    testsupport::writeFile(path, "PK\x03\x04 this is not really an archive");
    return path;
}

std::shared_ptr<ArchiveSession> ArchiveFixture::session(const fs::path& archive) {
    return ArchiveSession::create(archive, std::nullopt, model_.bus());
}

std::shared_ptr<ArchiveSession> ArchiveFixture::loaded(const fs::path& archive) {
    auto opened = session(archive);
    // The value load() returns is kept until the wait below has ended.
    [[maybe_unused]] auto loading = opened->load();
    // ASSERT_TRUE cannot be used in a function that returns a value, so after 20 seconds without a
    // listing the test is marked failed and the session is still returned.
    EXPECT_TRUE(
        testloop::runUntil([&] { return opened->listing() != nullptr; }, std::chrono::seconds(20)).satisfied)
        << archive << " did not load";
    return opened;
}

} // namespace uitest
