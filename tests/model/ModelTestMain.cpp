// The main of every model test program: a QCoreApplication for the event loop, and a private folder
// for the run that holds the temporary folder (so the application's temporary root of one program
// never meets another's) and the settings (so the user's own are never touched).

#include <QCoreApplication>
#include <QSettings>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace fs = std::filesystem;

namespace {

fs::path makeRunFolder() {
    std::string pattern = (fs::temp_directory_path() / "ombrix-model-tests-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    return fs::path(pattern);
}

void isolate(const fs::path& runFolder) {
    fs::create_directories(runFolder / "tmp");
    fs::create_directories(runFolder / "config");
    ::setenv("TMPDIR", (runFolder / "tmp").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (runFolder / "config").c_str(), 1);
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
        QCoreApplication application(argc, argv);
        testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    std::error_code ignored;
    fs::remove_all(runFolder, ignored);
    return result;
}
