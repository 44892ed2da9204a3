// The main of every test program. Each program runs in a private folder of its own that holds its
// temporary folder (so the application's temporary root of one program never meets another's), its
// settings (so the user's own are never touched) and its runtime folder (where the single-instance
// socket lives); the folder is removed when the tests end. A machine whose locale is not UTF-8 is run
// under C.UTF-8, which the peer tools need for the non-ASCII names of the fixtures.
//
// Built in three forms: plain for the engine, with a QCoreApplication for the event loop
// (OMBRIX_TEST_MAIN_QT_CORE), or with a QApplication on the offscreen platform unless another one was
// asked for (OMBRIX_TEST_MAIN_QT_WIDGETS).

#include "TestSupport.h"

#include <gtest/gtest.h>

#if defined(OMBRIX_TEST_MAIN_QT_WIDGETS)
#include <QApplication>
#include <QSettings>
using TestApplication = QApplication;
#elif defined(OMBRIX_TEST_MAIN_QT_CORE)
#include <QCoreApplication>
#include <QSettings>
using TestApplication = QCoreApplication;
#endif

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace fs = std::filesystem;

namespace {

fs::path makeRunFolder() {
    std::string pattern = (fs::temp_directory_path() / "ombrix-tests-XXXXXX").string();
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
    ::unsetenv("APP_SANDBOX_CONTAINER_ID");
    testsupport::useUtf8Environment();
#ifdef OMBRIX_TEST_MAIN_QT_WIDGETS
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
#endif
#if defined(OMBRIX_TEST_MAIN_QT_WIDGETS) || defined(OMBRIX_TEST_MAIN_QT_CORE)
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QString::fromStdString((runFolder / "config").string()));
#endif
}

int runTests(int argc, char** argv) {
#if defined(OMBRIX_TEST_MAIN_QT_WIDGETS) || defined(OMBRIX_TEST_MAIN_QT_CORE)
    TestApplication application(argc, argv);
#endif
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

} // namespace

int main(int argc, char** argv) {
    const fs::path runFolder = makeRunFolder();
    isolate(runFolder);
    const int result = runTests(argc, argv);
    std::error_code ignored;
    fs::remove_all(runFolder, ignored);
    return result;
}
