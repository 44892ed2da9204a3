// The Info sheet over real archives: every row's text, the editable test by format, the rows that
// depend on the archive file, and an empty form without a listing.

#include "ArchiveSessionFixture.h"
#include "ByteFormatter.h"
#include "DateText.h"
#include "DisplayText.h"
#include "Listing.h"
#include "UiTestSupport.h"
#include "sheets/ArchiveInfoView.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using testsupport::Entry;
using testsupport::spec;

// The folder has an entry of its own here, and the sizes 10 + 20 + 30 give an original size of 60.
const std::vector<Entry> threeFilesAndAFolder = {
    Entry::dir("docs"), Entry::file("docs/a.txt", std::string(10, 'a')),
    Entry::file("b.txt", std::string(20, 'b')), Entry::file("c.txt", std::string(30, 'c'))};

// An Info sheet whose facts have been gathered, with its dismissals counted.
struct Sheet {
    // The callback counts instead of closing anything. EXPECT is used because ASSERT returns from
    // the function when it fails, which a constructor does not allow.
    explicit Sheet(const ArchiveSession& session) : view(session, [this] { ++dismissed; }) {
        EXPECT_TRUE(testloop::runUntil([this] { return view.isReady(); }).satisfied);
    }
    // A missing row yields a readable text, so a comparison fails with "<no row>" instead of
    // reading an empty optional.
    QString value(const char* label) const { return view.value(label).value_or("<no row>"); }

    // Declared before the view, so the counter is set before the view receives the callback that
    // increments it.
    int dismissed = 0;
    ArchiveInfoView view;
};

class ArchiveInfoViewTest : public testing::Test {
protected:
    uitest::ArchiveFixture fixture;
};

TEST_F(ArchiveInfoViewTest, AZipShowsItsCountsSizesRatioAndProperties) {
    // The entries are stored without compression. The container's own data then makes the archive
    // larger than the 60 bytes in it, so the ratio is computed from the real file size and not
    // written as a fixed text.
    const fs::path zip =
        fixture.write("three.zip", threeFilesAndAFolder, spec("zip", "", "zip:compression=store"));
    const auto session = fixture.loaded(zip);
    Sheet sheet(*session);
    const int64_t archiveSize = static_cast<int64_t>(fs::file_size(zip));
    const auto& bytes = Platform::byteFormatter();
    EXPECT_EQ(sheet.view.windowTitle(), "Info");
    EXPECT_EQ(sheet.view.size(), ArchiveInfoView::initialSize);
    EXPECT_EQ(sheet.view.nameLabel()->text(), "three.zip");
    EXPECT_EQ(sheet.view.formatLabel()->text(), "ZIP");
    EXPECT_EQ(sheet.value("Files"), "3");
    EXPECT_EQ(sheet.value("Folders"), "1");
    EXPECT_EQ(sheet.value("Original size"), bytes.string(60));
    EXPECT_EQ(sheet.value("Archive size"), bytes.string(archiveSize));
    EXPECT_EQ(sheet.value("Ratio"), QString::fromStdString(ratioText(60, archiveSize)));
    EXPECT_EQ(sheet.value("Encrypted"), "No");
    EXPECT_EQ(sheet.value("Editable"), "Yes");
    // The file time is converted to the system clock and cut to whole seconds, the precision in
    // which the sheet's date is compared.
    const auto modified =
        std::chrono::floor<std::chrono::seconds>(std::chrono::file_clock::to_sys(fs::last_write_time(zip)));
    EXPECT_EQ(sheet.value("Modified"), Platform::dateText(modified));
    EXPECT_EQ(sheet.value("Opened with"), "Ombrix " + QString::fromStdString(appVersion()) + " by Ruvelko");
    // The location is the folder that contains the archive, without the file name.
    EXPECT_EQ(sheet.value("Location"), QString::fromStdString(fixture.folder().path().string()));
    QTest::mouseClick(sheet.view.doneButton(), Qt::LeftButton);
    EXPECT_EQ(sheet.dismissed, 1);
}

TEST_F(ArchiveInfoViewTest, SumsCountFilesFoldersAndSizes) {
    const std::vector<Entry> entries = {Entry::dir("d"), Entry::file("d/a", std::string(10, 'a')),
                                        Entry::file("b", std::string(20, 'b')),
                                        Entry::file("c", std::string(30, 'c'))};
    ArchiveListing listing = ArchiveEngine::list(fixture.write("example.zip", entries));
    // Overwrites the real size so that the ratio has a known value whatever the compression
    // achieved: 40 of 60 is 66.7 percent, rounded to "67%".
    listing.archiveSize = 40;
    // Counts and sizes come from the listing, and the date comes from the file. A path that does
    // not exist therefore costs the date alone, and the archive still counts as editable.
    const auto facts = ArchiveInfoView::gather(listing, fixture.folder() / "missing.zip");
    EXPECT_EQ(facts.files, 3);
    EXPECT_EQ(facts.folders, 1);
    EXPECT_EQ(facts.originalSize, 60);
    EXPECT_EQ(ratioText(facts.originalSize, facts.archiveSize), "67%");
    EXPECT_TRUE(facts.editable);
    EXPECT_FALSE(facts.modified) << "a file that cannot be read has no date";
}

TEST_F(ArchiveInfoViewTest, OnlyZip7zAndTarInTheirExactSpellingAreEditable) {
    struct Case {
        std::string formatName;
        bool editable;
    };
    // "ZIP" differs from "zip" by case alone and is refused, so the format name is compared
    // exactly.
    for (const Case& c : std::vector<Case>{{"zip", true},
                                           {"7z", true},
                                           {"tar", true},
                                           {"ZIP", false},
                                           {"rar", false},
                                           {"raw", false},
                                           {"cpio", false}}) {
        // A listing with nothing but a format name and an empty path: the answer depends on the
        // name alone, with no file permissions involved.
        ArchiveListing listing;
        listing.formatName = c.formatName;
        EXPECT_EQ(ArchiveInfoView::gather(listing, {}).editable, c.editable) << c.formatName;
    }
    // For a compressed tar the format name stays "tar" for the editable test, while the label adds
    // the compression.
    const auto tarGz = fixture.loaded(fixture.write("a.tar.gz", threeFilesAndAFolder, spec("pax", "gzip")));
    Sheet compressed(*tarGz);
    EXPECT_EQ(compressed.value("Editable"), "Yes");
    EXPECT_EQ(compressed.view.formatLabel()->text(), "TAR + GZIP");
    const auto cpio = fixture.loaded(fixture.write("a.cpio", threeFilesAndAFolder, spec("cpio")));
    Sheet readOnly(*cpio);
    EXPECT_EQ(readOnly.value("Editable"), "No (read-only format)");
}

// A file its user may not write says why it is not editable; a format that cannot be rewritten says
// so first. Once the file may be written and is loaded again, it is editable.
TEST_F(ArchiveInfoViewTest, AWriteProtectedFileIsNotEditable) {
    const fs::path zip = fixture.write("locked.zip", threeFilesAndAFolder);
    const fs::path cpio = fixture.write("locked.cpio", threeFilesAndAFolder, spec("cpio"));
    // Both files lose their write permission. The cpio then has two reasons against editing, which
    // shows that the format is reported before the file.
    for (const fs::path& file : {zip, cpio})
        fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const auto session = fixture.loaded(zip);
    EXPECT_EQ(Sheet(*session).value("Editable"), "No (read-only file)");
    // The session is a temporary that lives until the end of the whole expression, long enough for
    // the sheet that refers to it.
    EXPECT_EQ(Sheet(*fixture.loaded(cpio)).value("Editable"), "No (read-only format)");

    // The add option sets the owner's write bit and leaves the read permissions as they are.
    fs::permissions(zip, fs::perms::owner_write, fs::perm_options::add);
    testloop::await(session->load());
    EXPECT_EQ(Sheet(*session).value("Editable"), "Yes");
}

TEST_F(ArchiveInfoViewTest, EncryptedEntriesAndADeletedFileShowInTheProperties) {
    const fs::path zip = fixture.write("secret.zip", {Entry::file("s.txt", "secret")},
                                       spec("zip", "", "zip:encryption=aes256", "pw"));
    const auto session = fixture.loaded(zip);
    // The file is removed after loading and before the sheet gathers its facts. What the listing
    // knows is still shown, including the encryption, for which no password was given.
    fs::remove(zip);
    Sheet sheet(*session);
    EXPECT_EQ(sheet.value("Encrypted"), "Yes");
    EXPECT_FALSE(sheet.view.value("Modified")) << "the file is gone";
    EXPECT_EQ(sheet.value("Files"), "1");
    EXPECT_EQ(sheet.value("Location"), QString::fromStdString(fixture.folder().path().string()));
}

TEST_F(ArchiveInfoViewTest, WithoutAListingTheFormIsEmptyAndDoneStillCloses) {
    // The session is created but not loaded, so there is no listing to gather from. The sheet must
    // still become ready instead of waiting for one.
    const auto session = fixture.session(fixture.write("never-loaded.zip", threeFilesAndAFolder));
    Sheet sheet(*session);
    EXPECT_TRUE(sheet.view.isReady());
    EXPECT_FALSE(sheet.view.value("Files"));
    EXPECT_FALSE(sheet.view.nameLabel());
    // Escape ends in the same callback as the Done button, so an empty sheet can still be closed.
    QTest::keyClick(&sheet.view, Qt::Key_Escape);
    EXPECT_EQ(sheet.dismissed, 1);
}

TEST_F(ArchiveInfoViewTest, NamesFromTheArchiveAreShownAsPlainText) {
    // The name contains an ampersand and a tag, which a label that detects rich text could treat
    // as markup.
    const fs::path zip = fixture.write("Tom & <b>Jerry.zip", threeFilesAndAFolder);
    const auto session = fixture.loaded(zip);
    Sheet sheet(*session);
    EXPECT_EQ(sheet.view.nameLabel()->text(), "Tom & <b>Jerry.zip");
    // The text alone proves little, since QLabel returns the string it was given whatever the
    // format. The format decides whether the tag is shown or interpreted.
    EXPECT_EQ(sheet.view.nameLabel()->textFormat(), Qt::PlainText);
}

} // namespace
