// The request a start hands over (its wire form and which files it may name) and the command line
// that builds it, with what a start says about files that are not there.

#include "CommandLine.h"
#include "DisplayText.h"
#include "ExternalRequest.h"
#include "OmbrixProcess.h"
#include "TestLoop.h"
#include "TestSupport.h"

#include <QDataStream>
#include <QIODevice>
#include <QProcess>
#include <QProcessEnvironment>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using testsupport::TempDir;
using namespace std::chrono_literals;
using Kind = ExternalRequest::Kind;

namespace {

// Writes the wire form by hand, field by field, so that a case can hold values encodeRequest would
// not produce. The header takes 4 + 2 + 1 + 4 = 11 bytes. QDataStream then puts a 4-byte length
// before the bytes of a name, so "/a.zip" adds 10 and the whole message has 21.
QByteArray message(quint32 magic, quint16 version, quint8 kind, quint32 count, const QList<QByteArray>& names,
                   const QByteArray& trailer = {}) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // The stream version fixes how Qt types are laid out, so the bytes do not change with the Qt
    // the test is built against.
    out.setVersion(QDataStream::Qt_6_4);
    out << magic << version << kind << count;
    for (const QByteArray& name : names)
        out << name;
    return bytes + trailer;
}

// Has to equal the magic encodeRequest writes. Otherwise the cases below that spoil another field
// would be refused for their magic and say nothing about that field.
constexpr quint32 magic = 0x4F4D4252;

} // namespace

// The names are bytes, not text: a lone \xE9 is not valid UTF-8, while the four bytes in the third
// name are one UTF-8 character. A detour through QString could change the first of these. In such
// literals a hex escape swallows every hex digit that follows, so the character after it must not
// be one.
TEST(ExternalRequestTest, EveryKindAndAnyFileNameSurvivesTheTrip) {
    const std::vector<fs::path> names = {"/tmp/plain.zip", "/tmp/caf\xE9 latin-1.zip",
                                         "/tmp/sp ace/\xF0\x9F\x93\xA6.7z", "/tmp/-dash.tar.gz"};
    for (const Kind kind : {Kind::openFiles, Kind::compressFiles, Kind::extractHere, Kind::openArchive}) {
        const ExternalRequest request{kind, names};
        EXPECT_EQ(decodeRequest(encodeRequest(request)), request);
    }
    // A start without files still has something to hand over, so an empty list must come back as a
    // request and not as a refusal.
    const ExternalRequest empty{Kind::openFiles, {}};
    EXPECT_EQ(decodeRequest(encodeRequest(empty)), empty);
}

TEST(ExternalRequestTest, AnythingButOneWellFormedMessageIsRefused) {
    const QByteArray good = encodeRequest({Kind::extractHere, {"/a.zip", "/b.zip"}});
    // The truncated and the lengthened case are cut from this message, so their refusal means
    // something only if the message itself is accepted.
    ASSERT_TRUE(decodeRequest(good));
    // Apart from the first and last rows, a case departs from a good message in one point. The
    // large count claims 2147483647 names where one follows. QByteArray("") is written with length
    // 0, whereas a null QByteArray would get a special length marker. The name with NUL needs its
    // explicit size 4, since the constructor would otherwise stop at the NUL and leave the
    // valid-looking "/a".
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"truncated", good.left(good.size() - 1)},
        {"trailing bytes", good + "x"},
        {"foreign magic", message(0x12345678, 1, 2, 1, {"/a.zip"})},
        {"unknown version", message(magic, 2, 2, 1, {"/a.zip"})},
        {"unknown kind", message(magic, 1, 4, 1, {"/a.zip"})},
        {"count beyond the message", message(magic, 1, 2, 0x7FFFFFFF, {"/a.zip"})},
        {"fewer names than counted", message(magic, 1, 2, 2, {"/a.zip"})},
        {"empty name", message(magic, 1, 2, 1, {QByteArray("")})},
        {"name with NUL", message(magic, 1, 2, 1, {QByteArray("/a\0b", 4)})},
        {"text instead of a message", QByteArray("openArchive /etc/passwd\n")},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(decodeRequest(c.bytes)) << c.what;
}

TEST(ExternalRequestTest, OnlyAbsolutePathsOfExistingItemsAreKept) {
    TempDir dir;
    testsupport::writeFile(dir / "a.zip", "x");
    fs::create_directory(dir / "folder");
    // The target is never created, so the link itself exists but leads nowhere. It must count as
    // missing.
    fs::create_symlink(dir / "gone", dir / "dangling");
    // Six names, of which three stay. The bare "a.zip" goes because it is relative, although a
    // file of that name lies in the folder. A folder counts as an existing item.
    const ExternalRequest request{Kind::compressFiles,
                                  {dir / "a.zip", "a.zip", dir / "missing.zip", dir / "folder",
                                   dir / "dangling", dir / "folder" / ".." / "a.zip"}};
    const ExternalRequest kept = withExistingFilesOnly(request);
    EXPECT_EQ(kept.kind, Kind::compressFiles);
    // Order and spelling are kept: the path with ".." is not shortened to dir / "a.zip", and the
    // same file may therefore be named twice.
    EXPECT_EQ(kept.files,
              (std::vector<fs::path>{dir / "a.zip", dir / "folder", dir / "folder" / ".." / "a.zip"}));
    // The complement of the kept files, in the order of the request, so the two lists together
    // account for all six names.
    EXPECT_EQ(missingFiles(request), (std::vector<fs::path>{"a.zip", dir / "missing.zip", dir / "dangling"}));
}

TEST(CommandLineTest, FilesAndServicesBecomeRequestsWithAbsolutePaths) {
    const fs::path here = "/home/user/Downloads";
    // Paths are compared element by element, so spelling matters: "../c.7z" must have its dots
    // resolved, and "y/" must keep its slash. The first "--" ends the options and a second one is
    // a file name. In a file URL, %20 becomes a space and %E9 the single byte E9; a URL that names
    // another host is dropped without an error.
    const struct {
        std::vector<std::string> arguments;
        ExternalRequest expected;
    } cases[] = {
        {{}, {Kind::openFiles, {}}},
        {{"a.zip", "/abs/b.rar", "../c.7z"},
         {Kind::openFiles, {here / "a.zip", "/abs/b.rar", "/home/user/c.7z"}}},
        {{"--", "-odd.zip", "--"}, {Kind::openFiles, {here / "-odd.zip", here / "--"}}},
        {{"--service", "compressFiles", "x", "y/"}, {Kind::compressFiles, {here / "x", here / "y/"}}},
        {{"--service", "extractHere", "--", "--help", "-v.zip"},
         {Kind::extractHere, {here / "--help", here / "-v.zip"}}},
        {{"--service", "openArchive", "file:///srv/My%20Files/caf%E9.zip", "file://otherhost/x.zip"},
         {Kind::openArchive, {"/srv/My Files/caf\xE9.zip"}}},
        {{"--service", "openArchive"}, {Kind::openArchive, {}}},
    };
    for (const auto& c : cases) {
        // The folder is passed in, so the outcome depends neither on the working directory of the
        // test nor on the folder being there.
        const CommandLine line = CommandLine::parse(c.arguments, here);
        ASSERT_EQ(line.action, CommandLine::Action::run) << line.error;
        // front() on an empty vector is undefined, hence the check for the case without arguments.
        EXPECT_EQ(line.request, c.expected) << (c.arguments.empty() ? "" : c.arguments.front());
    }
}

TEST(CommandLineTest, HelpVersionAndMistakes) {
    const fs::path here = "/w";
    EXPECT_EQ(CommandLine::parse({"--help"}, here).action, CommandLine::Action::help);
    EXPECT_EQ(CommandLine::parse({"-h"}, here).action, CommandLine::Action::help);
    EXPECT_EQ(CommandLine::parse({"--version"}, here).action, CommandLine::Action::version);
    // The outer type is spelled out because nested braces alone have no type to loop over. The
    // mistakes are a missing service name, an unknown one, one in the wrong case, an unknown
    // option, and --service after a file name.
    for (const std::vector<std::string>& wrong :
         std::vector<std::vector<std::string>>{{"--service"},
                                               {"--service", "deleteFiles", "a"},
                                               {"--service", "compressfiles", "a"},
                                               {"-x"},
                                               {"a.zip", "--service", "extractHere"}}) {
        const CommandLine line = CommandLine::parse(wrong, here);
        EXPECT_EQ(line.action, CommandLine::Action::usageError) << wrong.front();
        EXPECT_FALSE(line.error.empty());
    }
}

// Asking for the usage or the version needs no display: both are answered before the application
// would connect to one.
TEST(CommandLineTest, HelpAndVersionAreAnsweredWithoutADisplay) {
    const struct {
        const char* option;
        std::string output;
    } cases[] = {
        {"--help", CommandLine::usage()},
        {"--version", "Ombrix " + appVersion() + "\n"},
    };
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // QT_QPA_PLATFORM goes as well: a test run may set it to a platform that needs no display, and
    // the program could then start its application unnoticed.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    for (const auto& c : cases) {
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(OMBRIX_EXECUTABLE), {QString::fromLatin1(c.option)});
        ASSERT_TRUE(program.waitForFinished(20000)) << c.option;
        // An exit code has a meaning only after a normal exit, so this is checked first.
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << c.option;
        EXPECT_EQ(program.exitCode(), 0) << c.option << ": " << program.readAllStandardError().toStdString();
        // Compares the whole output, so that a stray line before or after the text fails too.
        EXPECT_EQ(program.readAllStandardOutput().toStdString(), c.output) << c.option;
    }
}

// The first start, which serves the files itself, and a later one, which hands them over, both name
// every file that is not there and go on with the others.
TEST(CommandLineTest, EveryStartNamesEachMissingFileOnStandardError) {
    apptest::OmbrixEnvironment environment;
    TempDir dir;
    testsupport::writeArchive(dir / "here.zip", {testsupport::Entry::file("a.txt", "alpha")});
    // The existing file stands between the two missing ones, which shows that a missing name does
    // not stop the rest from being looked at.
    const QStringList arguments = {QString::fromStdString((dir / "gone.zip").string()),
                                   QString::fromStdString((dir / "here.zip").string()),
                                   QString::fromStdString((dir / "also gone.txt").string())};
    // Searched for as one piece: both lines must follow each other directly, in the order of the
    // arguments.
    const std::string expected = "Ombrix: " + (dir / "gone.zip").string() + ": No such file or directory\n" +
                                 "Ombrix: " + (dir / "also gone.txt").string() +
                                 ": No such file or directory\n";

    const auto first = environment.start(arguments, QProcess::SeparateChannels);
    std::string firstErrors;
    EXPECT_TRUE(testloop::runUntil(
                    [&] {
                        // The first start keeps running, so its output is polled. A line may
                        // arrive in several pieces, so they are gathered and the search runs over
                        // all of them.
                        firstErrors += first->readAllStandardError().toStdString();
                        return firstErrors.find(expected) != std::string::npos;
                    },
                    20s)
                    .satisfied)
        << firstErrors;

    // With the first start still serving, this one hands over and ends by itself, so waiting for
    // its end is enough. Missing files do not make its exit code a failure.
    const auto later = environment.start(arguments, QProcess::SeparateChannels);
    ASSERT_TRUE(later->waitForFinished(20000));
    EXPECT_EQ(later->exitCode(), 0) << "the later start handed its request over";
    EXPECT_THAT(later->readAllStandardError().toStdString(), testing::HasSubstr(expected));

    EXPECT_EQ(apptest::terminate(*first), 0);
    EXPECT_THAT(firstErrors, testing::Not(testing::HasSubstr("here.zip")));
}
