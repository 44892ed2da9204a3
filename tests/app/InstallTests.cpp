// `cmake --install` into a temporary prefix: what lands where, and that the desktop accepts it.

#include "ArchiveNaming.h"
#include "TestSupport.h"

#include <QIcon>
#include <QImage>
#include <QMimeDatabase>
#include <QPixmap>
#include <QSettings>
#include <QStringList>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace fs = std::filesystem;
using testsupport::TempDir;

namespace {

// Looks at the owner's execute bit alone and follows symlinks. For a missing path fs::status gives
// perms::unknown, which has every bit set, so the answer would be true; that is why each caller
// also checks is_regular_file.
bool isExecutable(const fs::path& file) {
    return (fs::status(file).permissions() & fs::perms::owner_exec) != fs::perms::none;
}

// The values of one group of a desktop entry (a plain "key=value" reader; no localised keys used).
std::map<std::string, std::string> desktopGroup(const fs::path& file, const std::string& group) {
    // Reads the file line by line and keeps only the keys below the wanted header. Each line is
    // split at its first '=', so a later '=' stays in the value, and a repeated key keeps its last
    // value. A group that is not there gives an empty map; the callers' at() then throws, which
    // fails the test.
    std::map<std::string, std::string> values;
    std::istringstream lines(testsupport::readFile(file));
    std::string line;
    bool inGroup = false;
    while (std::getline(lines, line)) {
        // Any line starting with "[" opens or closes the wanted group, so keys of a following
        // "[Desktop Action …]" group do not leak into "[Desktop Entry]".
        if (line.starts_with("["))
            inGroup = line == "[" + group + "]";
        else if (const auto equals = line.find('='); inGroup && equals != std::string::npos)
            values[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return values;
}

// Installs once for the whole suite and lets every test read the same prefix through at(). The
// tests must therefore leave the installed files as they are, since a change would be seen by
// those that run later.
class InstallTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        prefix_ = new TempDir;
        // Standard error is merged into the output, so the reason for a failed install is in the
        // text that SetUp prints. Both paths are quoted because the command goes through a shell.
        const auto result = testsupport::run(std::string(OMBRIX_CMAKE) + " --install " +
                                             testsupport::shellQuoted(OMBRIX_BUILD_DIR) + " --prefix " +
                                             testsupport::shellQuoted(prefix_->path()) + " 2>&1");
        installOutput_ = new std::string(result.output);
        installed_ = result.exitCode == 0;
    }
    static void TearDownTestSuite() {
        delete prefix_;
        delete installOutput_;
    }
    // A fatal failure here keeps the test's body from running, so a failed install shows up in
    // each test as the installer's own output and not as a list of missing files.
    void SetUp() override { ASSERT_TRUE(installed_) << *installOutput_; }

    static fs::path at(const fs::path& relative) { return prefix_->path() / relative; }

    static inline TempDir* prefix_ = nullptr;
    static inline std::string* installOutput_ = nullptr;
    static inline bool installed_ = false;
};

const fs::path desktopEntry = "share/applications/org.ombrix.Ombrix.desktop";

} // namespace

TEST_F(InstallTest, ProgramsPluginAndDesktopFilesLandInThePrefix) {
    for (const char* program : {"bin/Ombrix", "bin/QuickLookHost"}) {
        EXPECT_TRUE(fs::is_regular_file(at(program))) << program;
        EXPECT_TRUE(isExecutable(at(program))) << program;
    }
    // The preview host looks for the plug-in here, relative to its own folder.
    EXPECT_TRUE(fs::is_regular_file(at("lib/ombrix/libOmbrixQuickLook.so")));
    for (const char* file :
         {"share/icons/hicolor/scalable/apps/org.ombrix.Ombrix.svg",
          "share/mime/packages/org.ombrix.Ombrix.xml", "share/applications/org.ombrix.Ombrix.desktop"})
        EXPECT_TRUE(fs::is_regular_file(at(file))) << file;
    // The existence check is fatal because the execute bit of a missing file would say nothing.
    for (const char* menu : {"share/kio/servicemenus/org.ombrix.Ombrix.archive.desktop",
                             "share/kio/servicemenus/org.ombrix.Ombrix.compress.desktop"}) {
        ASSERT_TRUE(fs::is_regular_file(at(menu))) << menu;
        EXPECT_TRUE(isExecutable(at(menu))) << menu << ": Dolphin ignores service menus that are not";
    }
    // The offscreen platform lets the program start without a display. Standard error is dropped
    // so that the exact comparison below sees only the version line, which is written out here and
    // has to change along with the program's version.
    const auto version = testsupport::run(
        "QT_QPA_PLATFORM=offscreen " + testsupport::shellQuoted(at("bin/Ombrix")) + " --version 2>/dev/null");
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.output, "Ombrix 1.0.0\n");
}

TEST_F(InstallTest, DesktopEntryValidatesAndDeclaresTheThreeServices) {
    if (!testsupport::hasTool("desktop-file-validate"))
        GTEST_SKIP() << "desktop-file-validate is not installed (scripts/install-deps.sh)";
    const auto validation =
        testsupport::run("desktop-file-validate " + testsupport::shellQuoted(at(desktopEntry)) + " 2>&1");
    EXPECT_EQ(validation.exitCode, 0) << validation.output;
    // The validator can print warnings and hints and still exit with 0, so the empty output is a
    // stricter demand than the exit code.
    EXPECT_EQ(validation.output, "");

    const auto entry = desktopGroup(at(desktopEntry), "Desktop Entry");
    EXPECT_EQ(entry.at("Exec"), "Ombrix %F");
    EXPECT_EQ(entry.at("Icon"), "org.ombrix.Ombrix");
    // Compared as one string: the order of the actions and the closing semicolon count too.
    EXPECT_EQ(entry.at("Actions"), "compressFiles;extractHere;openArchive;");
    for (const char* service : {"compressFiles", "extractHere", "openArchive"}) {
        const auto action = desktopGroup(at(desktopEntry), std::string("Desktop Action ") + service);
        // The "--" keeps a file name that begins with a dash from being read as an option. For
        // extractHere the whole line has to be "Ombrix --service extractHere -- %F".
        EXPECT_EQ(action.at("Exec"), std::string("Ombrix --service ") + service + " -- %F");
        EXPECT_FALSE(action.at("Name").empty());
    }
}

TEST_F(InstallTest, FileManagerMenusCallTheServices) {
    const auto archiveMenu = desktopGroup(at("share/kio/servicemenus/org.ombrix.Ombrix.archive.desktop"),
                                          "Desktop Action extractHere");
    EXPECT_EQ(archiveMenu.at("Exec"), "Ombrix --service extractHere -- %F");
    const auto compressMenu =
        desktopGroup(at("share/kio/servicemenus/org.ombrix.Ombrix.compress.desktop"), "Desktop Entry");
    EXPECT_EQ(compressMenu.at("MimeType"), "all/all;");
    // The archive menu offers itself for exactly the types of the application's entry.
    EXPECT_EQ(desktopGroup(at("share/kio/servicemenus/org.ombrix.Ombrix.archive.desktop"), "Desktop Entry")
                  .at("MimeType"),
              desktopGroup(at(desktopEntry), "Desktop Entry").at("MimeType"));

    // Nautilus shows a script under its file name, so the names on the left are the menu texts
    // themselves, spaces included.
    const struct {
        const char* script;
        const char* service;
    } scripts[] = {{"Compress with Ombrix", "compressFiles"},
                   {"Extract Here with Ombrix", "extractHere"},
                   {"Open with Ombrix", "openArchive"}};
    for (const auto& s : scripts) {
        const fs::path script = at(fs::path("share/nautilus/scripts") / s.script);
        ASSERT_TRUE(fs::is_regular_file(script)) << s.script;
        EXPECT_TRUE(isExecutable(script)) << s.script;
        // Run with a stand-in "Ombrix" on PATH that prints its arguments.
        TempDir bin;
        // A '|' follows each argument, which makes the boundaries visible: "b c.zip" passed on
        // unquoted would come out as "b|c.zip|".
        testsupport::writeFile(bin / "Ombrix", "#!/bin/sh\nprintf '%s|' \"$@\"\n");
        fs::permissions(bin / "Ombrix", fs::perms::owner_all);
        const auto called =
            testsupport::run("cd / && PATH=" + testsupport::shellQuoted(bin.path()) + ":/usr/bin:/bin " +
                             testsupport::shellQuoted(script) + " -a.zip 'b c.zip'");
        // For the first script this is "--service|compressFiles|--|-a.zip|b c.zip|".
        EXPECT_EQ(called.output, std::string("--service|") + s.service + "|--|-a.zip|b c.zip|") << s.script;
    }
}

// Every file extension that the engine opens has a type, in the system's database or in the one the
// package installs, that the desktop entry lists.
TEST_F(InstallTest, EveryOpenableExtensionHasATypeThatTheEntryLists) {
    // update-mime-database writes this cache during the install; without it the package's own
    // types could not be looked up.
    if (!fs::exists(at("share/mime/mime.cache")))
        GTEST_SKIP() << "update-mime-database is not installed (scripts/install-deps.sh)";
    // The prefix comes before the system's folder, so the types just installed are found along
    // with the system's. The variable stays changed for the rest of this process.
    const std::string dataDirs = at("share").string() + ":/usr/share";
    ::setenv("XDG_DATA_DIRS", dataDirs.c_str(), 1); // before this process first asks for a type
    const QStringList listed =
        QString::fromStdString(desktopGroup(at(desktopEntry), "Desktop Entry").at("MimeType"))
            .split(';', Qt::SkipEmptyParts);
    QMimeDatabase database;
    std::vector<std::string> extensions(supportedExtensions.begin(), supportedExtensions.end());
    extensions.insert(extensions.end(), {"tar.gz", "tar.bz2", "tar.xz"});
    for (const std::string& extension : extensions) {
        // Only the name is matched, so no file "x.zip" has to exist. An extension without a type
        // gives the default application/octet-stream, which then has to be in the list like any
        // other type.
        const QMimeType type =
            database.mimeTypeForFile(QString::fromStdString("x." + extension), QMimeDatabase::MatchExtension);
        // The entry may list a type under its main name or under an alias, and databases differ in
        // which one is which, so either counts.
        QStringList names = type.aliases();
        names.append(type.name());
        const bool isListed = std::any_of(names.begin(), names.end(),
                                          [&](const QString& name) { return listed.contains(name); });
        EXPECT_TRUE(isListed) << extension << " is " << type.name().toStdString();
    }
}

// Uses the icon compiled into the program's resources, so it needs no install and stays outside
// the fixture.
TEST(ApplicationIconTest, TheResourceIconDrawsAtEverySize) {
    const QIcon icon(QStringLiteral(":/icons/AppIcon.svg"));
    ASSERT_FALSE(icon.isNull());
    for (const int size : {16, 32, 128, 512}) {
        const QImage image = icon.pixmap(size, size).toImage();
        // Fatal because the points below are computed from the size: for 16 the opaque one is (8,
        // 12), for 512 it is (256, 384).
        ASSERT_EQ(image.width(), size);
        // Opaque in the middle (the box), transparent in the top corner.
        EXPECT_EQ(qAlpha(image.pixel(size / 2, size * 3 / 4)), 255) << size;
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << size;
    }
}
