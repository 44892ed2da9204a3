// The main of every application test program: a QApplication on the offscreen platform, and a private
// folder for the run that holds the temporary folder, the settings and the runtime folder (where the
// single-instance socket lives), so that nothing of the user's, or of another test program, is touched.

#include <QApplication>
#include <QSettings>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace fs = std::filesystem;

namespace {

fs::path makeRunFolder() {
    std::string pattern = (fs::temp_directory_path() / "ombrix-app-tests-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    return fs::path(pattern);
}

void isolate(const fs::path& runFolder) {
    for (const char* name : {"tmp", "config", "runtime"})
        fs::create_directories(runFolder / name);
    fs::permissions(runFolder / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    ::setenv("TMPDIR", (runFolder / "tmp").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (runFolder / "config").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (runFolder / "runtime").c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::unsetenv("APP_SANDBOX_CONTAINER_ID");
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QString::fromStdString((runFolder / "config").string()));
}

} // namespace

int main(int argc, char** argv) {
    const fs::path runFolder = makeRunFolder();
    isolate(runFolder);
    int result = 1;
    {
        QApplication application(argc, argv);
        testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    std::error_code ignored;
    fs::remove_all(runFolder, ignored);
    return result;
}
