// Dragging entries out of an archive: the drag's "text/uri-list" names copies extracted into fresh
// work folders off the GUI thread, and nothing leaves those folders whatever the archive holds.

#include "ArchiveSessionFixture.h"
#include "FileUrl.h"
#include "ForeignDrop.h"
#include "TempRoot.h"
#include "UiTestSupport.h"
#include "archive/ArchivePath.h"
#include "archive/DragExtraction.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTimer>

namespace {

namespace fs = std::filesystem;
using testsupport::Entry;

// A wrong path is recorded with its text but does not stop the test, because gtest's fatal
// assertions cannot be used in a function that returns a value.
NodeRef find(const std::shared_ptr<ArchiveSession>& session, std::string_view path) {
    const Node* node = session->root()->find(path);
    EXPECT_NE(node, nullptr) << path;
    return nodeRef(session->root(), node);
}

QList<QUrl> urlsOf(const QMimeData& data) {
    return data.urls();
}

// gtest builds a new object of this class for each test, so no test sees the archives written by
// another.
class DragExtractionTest : public testing::Test {
protected:
    uitest::ArchiveFixture fixture;
};

TEST_F(DragExtractionTest, AFileArrivesUnderItsOwnNameInAFreshDragFolder) {
    // The second entry is never dragged. It is there so that the check for other.txt further down
    // can show that a sibling in the same archive folder stays behind.
    const auto session = fixture.loaded(fixture.write(
        "a.zip", {Entry::file("notes/list.TXT", "milk, bread"), Entry::file("notes/other.txt", "other")}));
    DragExtraction extraction(session->url(), session->password(), {find(session, "notes/list.TXT")});
    DraggedEntriesMimeData data(&extraction);
    EXPECT_EQ(data.formats(), QStringList{"text/uri-list"});
    // No other call starts the extraction here, so asking for the URLs has to do it, and the file
    // must be complete on disk once they are returned, since it is read straight after.
    const QList<QUrl> urls = urlsOf(data);
    ASSERT_EQ(urls.size(), 1);
    const fs::path file = urls.front().toLocalFile().toStdString();
    EXPECT_EQ(file.filename(), "list.TXT");
    EXPECT_EQ(testsupport::readFile(file), "milk, bread");
    // The path has the shape tempRoot()/drag-…/list.TXT: the entry's own parent "notes" is not
    // recreated, so two steps up from the file lead to the root.
    EXPECT_EQ(file.parent_path().parent_path(), tempRoot());
    EXPECT_TRUE(file.parent_path().filename().string().starts_with("drag-"));
    EXPECT_FALSE(fs::exists(file.parent_path() / "other.txt"));
    EXPECT_TRUE(data.data(QStringLiteral("text/uri-list")).startsWith("file://"));
}

TEST_F(DragExtractionTest, DraggedFilesKeepEveryByteOfTheirNames) {
    if (!testsupport::hasTool("bsdtar"))
        GTEST_SKIP() << "bsdtar is not installed";
    // bsdtar stores each name's bytes as they are, also those that are not UTF-8.
    const std::vector<std::string>& names = uitest::namesOfEveryKind();
    // The content of each file is its own name, so the loop at the end also notices two files
    // whose contents were swapped, not just a wrong name.
    for (const std::string& name : names)
        testsupport::writeFile(fixture.folder() / "names" / name, name);
    const fs::path archive = fixture.folder() / "names.tar";
    // The -C option makes bsdtar store member names relative to the fixture's folder, as in
    // "names/caf…", which is the path that find() looks up below.
    ASSERT_EQ(testsupport::run("bsdtar -cf " + testsupport::shellQuoted(archive) + " --format ustar -C " +
                               testsupport::shellQuoted(fixture.folder().path()) + " names")
                  .exitCode,
              0);
    const auto session = fixture.loaded(archive);
    NodeRefs nodes;
    for (const std::string& name : names)
        nodes.push_back(find(session, "names/" + name));
    DragExtraction extraction(session->url(), session->password(), nodes);
    DraggedEntriesMimeData data(&extraction);

    // As another application reads the drag: the "text/uri-list" bytes, parsed into URLs.
    const QByteArray list = data.data(QStringLiteral("text/uri-list"));
    // %E9 stands for the single byte 0xE9. Had the name gone through Unicode text it would appear
    // as %C3%A9 or as an encoded replacement character. CR LF ends a line in this format.
    EXPECT_TRUE(list.contains("/caf%E9.txt\r\n")) << list.toStdString();
    // A plain QMimeData that was given nothing but the bytes has to parse them itself, so nothing
    // can leak in from the object that produced the drag.
    QMimeData received;
    received.setData(QStringLiteral("text/uri-list"), list);
    const QList<QUrl> urls = received.urls();
    ASSERT_EQ(urls.size(), qsizetype(names.size()));
    for (size_t index = 0; index < names.size(); ++index) {
        // The path is not read with toLocalFile(), as the other tests do: that returns a QString,
        // which holds UTF-16 text and cannot carry a lone byte such as 0xE9.
        const fs::path file = Platform::pathFromFileUrl(urls[qsizetype(index)]);
        // Comparing by index also fixes the order: the URLs must follow the order in which the
        // nodes were passed in.
        EXPECT_EQ(file.filename(), names[index]);
        EXPECT_EQ(testsupport::readFile(file), names[index]);
    }
}

TEST_F(DragExtractionTest, AFolderArrivesWithEverythingBelowIt) {
    const auto session = fixture.loaded(
        fixture.write("a.zip", {Entry::file("top/docs/a.txt", "a"), Entry::file("top/docs/sub/b.txt", "b"),
                                Entry::file("top/c.txt", "c")}));
    DragExtraction extraction(session->url(), session->password(),
                              {find(session, "top/docs"), find(session, "top/c.txt")});
    DraggedEntriesMimeData data(&extraction);
    const QList<QUrl> urls = urlsOf(data);
    // There is one URL for each dragged node, not for each extracted file: "docs" brings two files
    // along but counts once, since the folder itself is what gets dropped.
    ASSERT_EQ(urls.size(), 2);
    const fs::path folder = urls[0].toLocalFile().toStdString();
    EXPECT_EQ(folder.filename(), "docs");
    EXPECT_EQ(testsupport::readFile(folder / "sub/b.txt"), "b");
    EXPECT_EQ(fs::path(urls[1].toLocalFile().toStdString()).filename(), "c.txt");
    // The title also counts dragged nodes: one folder and one file make 2, although three files
    // are extracted.
    EXPECT_EQ(extraction.title(), QStringLiteral("2 Items"));
}

TEST_F(DragExtractionTest, EntriesWithDotDotComponentsAreNeverHandedOut) {
    const auto session = fixture.loaded(fixture.write(
        "evil.zip", {Entry::file("a/../../escaped.txt", "evil"), Entry::file("a/fine.txt", "fine")}));
    const Node* escaped = nullptr;
    std::vector<const Node*> all;
    // A search by name finds the entry wherever the tree has placed it, so the test does not rely
    // on how a path with ".." is arranged into nodes.
    session->root()->collectMatches("escaped", all);
    ASSERT_EQ(all.size(), 1u);
    escaped = all.front();
    // The bad entry is dragged together with a good one: it must be dropped from the list without
    // making the rest of the drag fail.
    DragExtraction extraction(session->url(), session->password(),
                              {nodeRef(session->root(), escaped), find(session, "a")});
    DraggedEntriesMimeData data(&extraction);
    const QList<QUrl> urls = urlsOf(data);
    ASSERT_EQ(urls.size(), 1);
    const fs::path folder = urls.front().toLocalFile().toStdString();
    EXPECT_EQ(folder.filename(), "a");
    EXPECT_TRUE(fs::exists(folder / "fine.txt"));
    // With work folder W, the entry's path would resolve as W/a/../../escaped.txt, which is the
    // sibling of W. Here folder is W/a, so its grandparent is that place. The next line checks W
    // itself.
    EXPECT_FALSE(fs::exists(folder.parent_path().parent_path() / "escaped.txt"));
    EXPECT_FALSE(fs::exists(folder.parent_path() / "escaped.txt"));
    EXPECT_FALSE(isPlainArchivePath("a/../../escaped.txt"));
    // A component is refused when it is exactly "." or "..". Dots that are merely part of a longer
    // name, as in "..b" and "c.", are allowed.
    EXPECT_FALSE(isPlainArchivePath("./x"));
    EXPECT_TRUE(isPlainArchivePath("a/..b/c."));
}

TEST_F(DragExtractionTest, EncryptedEntriesNeedThePasswordOfTheSession) {
    const fs::path archive = fixture.write("secret.zip", {Entry::file("secret.txt", "hidden")},
                                           testsupport::spec("zip", "", "zip:encryption=aes256", "pw"));
    const auto session = fixture.loaded(archive);
    // The password is passed separately from the session's URL, so leaving it out is enough to
    // make extraction fail, even though the session itself has listed the entry. Failure shows as
    // an empty list plus an error text.
    DragExtraction without(session->url(), std::nullopt, {find(session, "secret.txt")});
    EXPECT_TRUE(DraggedEntriesMimeData(&without).urls().isEmpty());
    EXPECT_FALSE(without.error().isEmpty());

    DragExtraction with(session->url(), std::string("pw"), {find(session, "secret.txt")});
    // The mime data is a temporary that is gone at the end of this statement, yet the file is read
    // two lines later. The extracted copy must therefore outlive the object that handed out its
    // URL.
    const QList<QUrl> urls = DraggedEntriesMimeData(&with).urls();
    ASSERT_EQ(urls.size(), 1);
    EXPECT_EQ(testsupport::readFile(urls.front().toLocalFile().toStdString()), "hidden");
}

TEST_F(DragExtractionTest, WaitingKeepsTheEventLoopTurningAndCancelStopsIt) {
    // 16 << 20 is 16,777,216 bytes. Random data hardly compresses, so there is real work to do
    // while the timer below ticks.
    const auto session = fixture.loaded(
        fixture.write("big.zip", {Entry::file("big.bin", testsupport::randomBytes(16 << 20))}));
    DragExtraction extraction(session->url(), session->password(), {find(session, "big.bin")});
    int ticks = 0;
    QTimer ticker;
    // The ticks can arrive only while urls() is waiting, since nothing else here runs an event
    // loop. The third one cancels from inside that wait, so urls() has to cope with cancel() being
    // called beneath it.
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (++ticks == 3)
            extraction.cancel();
    });
    ticker.start(1);
    const QList<QUrl> urls = DraggedEntriesMimeData(&extraction).urls();
    EXPECT_GE(ticks, 3) << "the event loop kept running while the drop waited";
    EXPECT_TRUE(urls.isEmpty());
    // Cancelling counts as finishing: once urls() has returned with nothing, no extraction may
    // still be under way.
    EXPECT_TRUE(extraction.isFinished());
}

} // namespace
