#pragma once

// Sessions over archives made by the tests, for the archive window's tests.

#include "AppModel.h"
#include "ArchiveSession.h"
#include "TestSupport.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace uitest {

// A test's archive window backing: the application model, an archive written into a temporary
// folder and a session of it.
class ArchiveFixture {
public:
    AppModel& model() { return model_; }
    const testsupport::TempDir& folder() const { return folder_; }

    // Writes `entries` into `name` in the temporary folder and returns its path.
    std::filesystem::path write(const std::string& name, const std::vector<testsupport::Entry>& entries,
                                const testsupport::ArchiveSpec& spec = {});
    // Writes "broken.zip" in the temporary folder, which begins as a ZIP does yet cannot be read, and
    // returns its path.
    std::filesystem::path writeUnreadableZip();
    // A new session of `archive`, not loaded.
    std::shared_ptr<ArchiveSession> session(const std::filesystem::path& archive);
    // A new session of `archive` that has loaded its listing; fails the test when it does not.
    std::shared_ptr<ArchiveSession> loaded(const std::filesystem::path& archive);

private:
    testsupport::TempDir folder_;
    AppModel model_;
};

} // namespace uitest
