// The main of the widget test programs: a QApplication on the offscreen platform (unless another one
// was asked for), with a configuration folder of its own so that the dialogs' saved state never lands
// in the user's settings.

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::string configHome = (fs::temp_directory_path() / "ombrix-widget-tests-XXXXXX").string();
    if (!::mkdtemp(configHome.data()))
        throw std::runtime_error("mkdtemp failed");
    ::setenv("XDG_CONFIG_HOME", configHome.c_str(), 1);
    int result = 1;
    {
        QApplication application(argc, argv);
        testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    std::error_code ignored;
    fs::remove_all(configHome, ignored);
    return result;
}
