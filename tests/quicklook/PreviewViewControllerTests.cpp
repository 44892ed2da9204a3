// The previewing controller: the asynchronous entry, replacing the view, the log line, that every
// file, however broken, ends in a view without an error, and that what is no readable file does not.

#include "PeekReadError.h"
#include "PeekView.h"
#include "PreviewViewController.h"
#include "QuickLookTestSupport.h"
#include "TestLoop.h"
#include "TestSupport.h"
#include "UnwrittenPipe.h"

#include <QLabel>
#include <gtest/gtest.h>

using namespace testsupport;
using quicklooktest::archiveSpec;
using quicklooktest::fileUrl;
using testloop::runUntil;

namespace {

// An empty `error` alone does not mean success: it is also empty when the completion never came,
// which is why `called` is kept beside it.
struct CompletionRecord {
    bool called = false;
    std::optional<QString> error;
};

// Prepares `url` through the host-facing entry and waits for the completion.
CompletionRecord prepare(PreviewViewController& controller, const QUrl& url) {
    // The handler shares ownership of the record: when the wait below times out, this function
    // returns while the completion may still come, and it must then find a live record to write
    // to.
    auto record = std::make_shared<CompletionRecord>();
    controller.preparePreviewOfFileAtURL(url, [record](const std::optional<QString>& error) {
        record->called = true;
        record->error = error;
    });
    EXPECT_TRUE(runUntil([&] { return record->called; }).satisfied);
    return *record;
}

QList<PeekView*> peekViews(PreviewViewController& controller) {
    return controller.view()->findChildren<PeekView*>(Qt::FindDirectChildrenOnly);
}

// Collects the messages of the plug-in's log while it lives.
class LogCapture {
public:
    // Qt takes a plain function as message handler, so the messages sit in a static list; it
    // outlives each capture and is cleared here, or a second capture would start with the first
    // one's lines.
    LogCapture() {
        messages().clear();
        previous_ = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture() { qInstallMessageHandler(previous_); }

    static QStringList& messages() {
        static QStringList captured;
        return captured;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        // Messages of other categories are dropped while the capture lives, not handed to the
        // previous handler. The level goes in front, so a line logged as a warning reads "other
        // ..." and fails the comparison.
        if (QLatin1String(context.category) == QLatin1String("org.ombrix.Ombrix.QuickLook.preview"))
            messages().append(QStringLiteral("%1 %2").arg(type == QtInfoMsg ? "info" : "other", message));
    }

    QtMessageHandler previous_ = nullptr;
};

} // namespace

TEST(PreviewViewControllerTests, LoadsAPlainViewOfThePreferredSize) {
    PreviewViewController controller;
    controller.loadView();
    EXPECT_EQ(controller.view()->geometry(), QRect(0, 0, 640, 480));
    EXPECT_TRUE(controller.view()->findChildren<QWidget*>().isEmpty());
}

TEST(PreviewViewControllerTests, PreparesLaterAndASecondPreviewReplacesTheFirst) {
    TempDir dir;
    writeArchive(dir / "one.zip", {Entry::file("a.txt", "a")});
    writeArchive(dir / "two.zip", {Entry::file("b.txt", "b"), Entry::file("c.txt", "c")});
    PreviewViewController controller;
    controller.loadView();

    bool called = false;
    controller.preparePreviewOfFileAtURL(fileUrl(dir / "one.zip"),
                                         [&](const std::optional<QString>&) { called = true; });
    // The event loop has not turned since the call, so a completion seen here would have run
    // inside the entry itself.
    EXPECT_FALSE(called);
    EXPECT_TRUE(peekViews(controller).isEmpty()); // the entry only starts the preparation
    ASSERT_TRUE(runUntil([&] { return called; }).satisfied);
    ASSERT_EQ(peekViews(controller).size(), 1);
    EXPECT_EQ(peekViews(controller).constFirst()->name(), "one.zip");

    EXPECT_FALSE(prepare(controller, fileUrl(dir / "two.zip")).error);
    const QList<PeekView*> views = peekViews(controller);
    // One view, not two: the first preview has to leave the view's children. The names and counts
    // differ between the archives, one file against two, so a stale listing would show.
    ASSERT_EQ(views.size(), 1);
    EXPECT_EQ(views.constFirst()->name(), "two.zip");
    EXPECT_EQ(views.constFirst()->listing().fileCount(), 2);
    EXPECT_EQ(controller.preferredContentSize(), QSize(640, 480));
}

TEST(PreviewViewControllerTests, LogsOneLineWithoutTheFileName) {
    TempDir dir;
    writeArchive(dir / "secret-name.zip", {Entry::file("a.txt", "a"), Entry::file("b/c.txt", "c")});
    PreviewViewController controller;
    LogCapture log;
    writeFile(dir / "notes", "not an archive");
    prepare(controller, fileUrl(dir / "secret-name.zip"));
    prepare(controller, fileUrl(dir / "notes"));
    // One line for each prepared file, in order. The text file yields no format, which leaves the
    // blank before the comma, and its reason goes to the log.
    EXPECT_EQ(LogCapture::messages(),
              QStringList({"info preview <private>: 2 files, format ZIP, error none",
                           "info preview <private>: 0 files, format , error Couldn't read this archive."}));
}

// Opening a pipe that nobody writes to would block the host for good: it is refused with an error,
// unopened.
TEST(PreviewViewControllerTests, APipeIsRefusedWithAnErrorUnopened) {
    TempDir dir;
    const UnwrittenPipe pipe(dir / "fifo.zip");
    PreviewViewController controller;
    const CompletionRecord record = prepare(controller, fileUrl(pipe.path()));
    EXPECT_FALSE(pipe.readerWasBlocked());
    // The name ends in .zip, so the refusal rests on the kind of file and not on its extension.
    EXPECT_EQ(record.error, QStringLiteral("“fifo.zip” is not a regular file."));
}

// A folder, or a path that leads to no file, is no file to read: it is refused with the system's
// reason, as the application says it, and nothing new is shown.
TEST(PreviewViewControllerTests, AFolderOrAMissingFileIsRefusedWithTheSystemReason) {
    TempDir dir;
    fs::create_directory(dir / "folder.zip");
    // The last case goes through a folder that exists, so the system reports a missing file and
    // not a path component that is no directory.
    const std::pair<std::string, QString> cases[] = {
        {"folder.zip", "Cannot open archive: Is a directory"},
        {"missing.zip", "Cannot open archive: No such file or directory"},
        {"folder.zip/inside.zip", "Cannot open archive: No such file or directory"},
    };
    for (const auto& [name, reason] : cases) {
        PreviewViewController controller;
        const CompletionRecord record = prepare(controller, fileUrl(dir / name));
        EXPECT_EQ(record.error, reason) << name;
        EXPECT_TRUE(peekViews(controller).isEmpty()) << name;
    }
}

TEST(PreviewViewControllerTests, EveryFileEndsInAViewWithoutAnError) {
    TempDir dir;
    writeFile(dir / "empty", "");
    writeFile(dir / "random.bin", randomBytes(4096));
    writeArchive(dir / "whole.zip",
                 {Entry::file("a", randomBytes(3000)), Entry::file("b", randomBytes(3000, 2))},
                 archiveSpec("zip", "", "zip:compression=store"));
    // Stored without compression, the two entries take more than 6000 bytes: the cut at 4000 falls
    // in the second one's data and loses the central directory at the end of the ZIP.
    writeFile(dir / "cut.zip", readFile(dir / "whole.zip").substr(0, 4000));
    writeArchive(dir / "whole.tar.gz", {Entry::file("a", randomBytes(30000))}, archiveSpec("pax", "gzip"));
    // Random bytes hardly compress, so the gzip stays near 30000 bytes and the cut at 10000 ends
    // the stream inside the entry's data.
    writeFile(dir / "cut.tar.gz", readFile(dir / "whole.tar.gz").substr(0, 10000));
    writeArchive(dir / "locked.zip", {Entry::file("s.txt", "secret")},
                 archiveSpec("zip", "", "zip:encryption=zipcrypt", "pw"));
    std::vector<std::string> names = {"empty", "random.bin", "cut.zip", "cut.tar.gz", "locked.zip"};
    if (hasTool("7zz")) {
        writeFile(dir / "src/secret.txt", "secret");
        // -mhe=on encrypts the headers too, so without the password not even the names can be
        // read. Machines without 7zz test the other five files.
        ASSERT_EQ(run("cd " + shellQuoted(dir.path()) + " && 7zz a -pX -mhe=on names.7z src").exitCode, 0);
        names.push_back("names.7z");
    }

    for (const std::string& name : names) {
        PreviewViewController controller;
        const CompletionRecord record = prepare(controller, fileUrl(dir / name));
        EXPECT_TRUE(record.called) << name;
        EXPECT_FALSE(record.error) << name;
        EXPECT_EQ(peekViews(controller).size(), 1) << name;
    }

    PreviewViewController controller;
    prepare(controller, fileUrl(dir / "locked.zip"));
    const auto* subtitle = controller.view()->findChild<QLabel*>("subtitle");
    ASSERT_NE(subtitle, nullptr);
    EXPECT_TRUE(subtitle->text().endsWith(" · 🔒 Password"));
}
