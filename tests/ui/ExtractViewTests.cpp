// The Extract sheet: the header by item count, the destination it proposes for real archives and the
// one request it hands over.

#include "AppFolders.h"
#include "Extract.h"
#include "ArchiveSessionFixture.h"
#include "ScriptedOpenPanel.h"
#include "TempRoot.h"
#include "TestSupport.h"
#include "components/ElidedLabel.h"
#include "components/FormSection.h"
#include "sheets/ExtractView.h"
#include "sheets/FolderChoice.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using testsupport::Entry;

// Holds a view together with the answers it gives. The callback captures this, so a Sheet must
// stay at the address where it was built and must not be copied or moved. Without a count, the
// view stands for the whole archive.
struct Sheet {
    Sheet(fs::path archive, std::optional<int64_t> count = std::nullopt)
        : view(std::move(archive), count,
               [this](std::optional<ExtractRequest> request) { done.push_back(request); }) {}

    // Confirms the sheet and returns what it handed over. If no answer came, or the last one was a
    // cancel, an empty request is returned, so the caller's checks fail normally instead of
    // dereferencing nothing. It expects exactly one answer, so it can be called once per Sheet.
    ExtractRequest submitted() {
        QTest::mouseClick(view.confirmButton(), Qt::LeftButton);
        EXPECT_EQ(done.size(), 1u);
        return done.empty() || !done.back() ? ExtractRequest{} : *done.back();
    }

    // One element per run of the completion, with nullopt for a cancel. It must stay declared
    // before view: members are destroyed in reverse order, so the vector outlives the view that
    // writes to it.
    std::vector<std::optional<ExtractRequest>> done;
    ExtractView view;
};

class ExtractViewTest : public testing::Test {
protected:
    uitest::ArchiveFixture fixture;
    // The initialiser uses fixture, so this member has to remain below it.
    fs::path site = fixture.write("site.zip", {Entry::file("index.html", "<html>")});
};

TEST_F(ExtractViewTest, ExtractAllProposesAFolderNamedAfterTheArchiveBesideIt) {
    Sheet sheet(site);
    ExtractView& view = sheet.view;
    EXPECT_EQ(view.windowTitle(), "Extract");
    EXPECT_EQ(view.size(), ExtractView::initialSize);
    EXPECT_EQ(view.windowModality(), Qt::WindowModal);
    EXPECT_EQ(view.destinationSection()->headerLabel()->text(), "Extract All");
    EXPECT_EQ(view.nameField()->text(), "site");
    EXPECT_EQ(view.folderChoice()->folder(), fixture.folder().path());
    // The label shows a shortened text, while folder() keeps the full path. The request must be
    // built from the latter.
    EXPECT_EQ(view.folderChoice()->pathLabel()->text(), abbreviatedFolderText(fixture.folder().path()));
    EXPECT_EQ(view.revealToggle()->text(), "Show in File Manager when done");
    EXPECT_EQ(view.confirmButton()->text(), "Extract");
    EXPECT_TRUE(view.confirmButton()->isDefault());
    const std::vector<QString> segments = {view.overwriteButton(OverwriteMode::keepBoth)->text(),
                                           view.overwriteButton(OverwriteMode::replace)->text(),
                                           view.overwriteButton(OverwriteMode::skip)->text()};
    EXPECT_EQ(segments, (std::vector<QString>{"Keep Both", "Replace", "Skip"}));
    // Nothing has been touched up to here, so the request shows the defaults: keep both, and
    // reveal when done.
    const ExtractRequest request = sheet.submitted();
    EXPECT_EQ(request.dest, fixture.folder() / "site");
    EXPECT_EQ(request.overwrite, OverwriteMode::keepBoth);
    EXPECT_TRUE(request.reveal);
}

TEST_F(ExtractViewTest, TheHeaderCountsTheChosenItems) {
    EXPECT_EQ(ExtractView::header(std::nullopt), "Extract All");
    EXPECT_EQ(ExtractView::header(1), "Extract 1 item");
    EXPECT_EQ(ExtractView::header(3), "Extract 3 items");
    EXPECT_EQ(ExtractView::header(12), "Extract 12 items");
    // The static function is covered above; this shows that the count given to the constructor
    // really reaches the label.
    Sheet sheet(site, 3);
    EXPECT_EQ(sheet.view.destinationSection()->headerLabel()->text(), "Extract 3 items");
}

TEST_F(ExtractViewTest, TheFolderNameBecomesOneComponentOrNothing) {
    struct Case {
        QString name;
        fs::path dest;
    };
    const fs::path folder = fixture.folder().path();
    // A blank name means extracting straight into the chosen folder. Otherwise the ends are
    // trimmed and each slash becomes a dash, so "a/b/c" gives the one folder "a-b-c" rather than
    // three nested ones.
    const std::vector<Case> cases = {
        {"   ", folder},         {"", folder},        {"a/b/c", folder / "a-b-c"},
        {"  x\t", folder / "x"}, {"/", folder / "-"},
    };
    for (const Case& c : cases) {
        // A new sheet is needed per case, because submitted() expects a single answer in done.
        Sheet sheet(site);
        sheet.view.nameField()->setText(c.name);
        EXPECT_EQ(sheet.submitted().dest, c.dest) << c.name.toStdString();
    }
}

// A name on disk need not be UTF-8: the folder proposed for caf\xE9.zip is named by the bytes caf\xE9,
// not by the U+FFFD that the field shows for 0xE9. A name the user typed is their text in UTF-8.
TEST_F(ExtractViewTest, TheProposedFolderKeepsTheBytesOfTheArchivesName) {
    const fs::path archive = fixture.write("caf\xE9.zip", {Entry::file("a.txt", "a"), Entry::file("b.txt", "b")});
    const fs::path folder = fixture.folder().path();
    Sheet proposed(archive);
    const ExtractRequest request = proposed.submitted();
    // native() compares the raw bytes of the name, with no conversion that could hide a changed
    // byte.
    EXPECT_EQ(request.dest.filename().native(), "caf\xE9");

    // A real extraction into the requested folder shows that the bytes also survive on disk. EF BF
    // BD, checked below, is U+FFFD in UTF-8 and would be there if the name had come from the
    // field's text.
    ArchiveEngine::extract(archive, request.dest);
    EXPECT_TRUE(fs::is_directory(folder / "caf\xE9"));
    EXPECT_EQ(testsupport::readFile(folder / "caf\xE9" / "b.txt"), "b");
    EXPECT_FALSE(fs::exists(folder / "caf\xEF\xBF\xBD"));

    Sheet typed(archive);
    // Once edited, the field wins over the archive's bytes: C3 A9 is é in UTF-8, and it must
    // arrive in that form.
    typed.view.nameField()->setText(QString::fromUtf8("caf\xC3\xA9 2"));
    EXPECT_EQ(typed.submitted().dest.filename().native(), "caf\xC3\xA9 2");
}

TEST_F(ExtractViewTest, OverwriteAndRevealChoicesReachTheRequest) {
    // keepBoth is what a new sheet starts with, so its turn checks that clicking the segment
    // already chosen leaves it chosen.
    for (OverwriteMode mode : {OverwriteMode::replace, OverwriteMode::skip, OverwriteMode::keepBoth}) {
        Sheet sheet(site);
        QTest::mouseClick(sheet.view.overwriteButton(mode), Qt::LeftButton);
        sheet.view.revealToggle()->setChecked(false);
        const ExtractRequest request = sheet.submitted();
        EXPECT_EQ(request.overwrite, mode);
        EXPECT_FALSE(request.reveal);
    }
}

TEST_F(ExtractViewTest, ANestedArchiveProposesTheDefaultDestination) {
    // No such archive is written, so the proposal has to come from the path alone. A folder beside
    // it would lie under the temporary root, hence the default destination. Both endings of
    // "inner.tar.gz" are removed from the name.
    Sheet sheet(tempRoot() / "Preview-0000ABCD" / "inner.tar.gz");
    EXPECT_EQ(sheet.view.folderChoice()->folder(), defaultDestinationFolder());
    EXPECT_EQ(sheet.view.nameField()->text(), "inner");
}

TEST_F(ExtractViewTest, ChooseReplacesTheFolderCancelAndEscapeAnswerNothing) {
    fs::create_directories(fixture.folder() / "Out");
    // The answers are used up in order: the first click on Choose gets the folder "Out", the
    // second a cancelled panel.
    modeltest::ScriptedOpenPanel panel;
    panel.answer(std::vector<fs::path>{fixture.folder() / "Out"});
    panel.answer(std::nullopt);
    Sheet sheet(site);
    sheet.view.show();
    QTest::mouseClick(sheet.view.folderChoice()->chooseButton(), Qt::LeftButton);
    QTest::mouseClick(sheet.view.folderChoice()->chooseButton(), Qt::LeftButton);
    ASSERT_EQ(panel.shown().size(), 2u);
    EXPECT_EQ(panel.shown()[0].title, "Extract to");
    EXPECT_EQ(panel.shown()[0].directory, fixture.folder().path());
    // The second panel opens at the folder picked in the first, not at the one originally
    // proposed.
    EXPECT_EQ(panel.shown()[1].directory, fixture.folder() / "Out");
    EXPECT_EQ(sheet.view.folderChoice()->folder(), fixture.folder() / "Out") << "a cancelled panel leaves it";
    // Return in the name field acts as the confirm button. The resulting path joins the new folder
    // with the old name, so choosing a folder must leave the name field alone.
    QTest::keyClick(sheet.view.nameField(), Qt::Key_Return);
    ASSERT_EQ(sheet.done.size(), 1u);
    EXPECT_EQ(sheet.done[0]->dest, fixture.folder() / "Out" / "site");

    Sheet cancelled(site);
    // The sheet has to be shown first, otherwise the visibility check at the end could not tell
    // whether it closed itself.
    cancelled.view.show();
    QTest::mouseClick(cancelled.view.cancelButton(), Qt::LeftButton);
    // Escape comes after the sheet has already answered through its Cancel button, and must not
    // add a second answer.
    QTest::keyClick(cancelled.view.nameField(), Qt::Key_Escape);
    ASSERT_EQ(cancelled.done.size(), 1u) << "the completion runs once";
    EXPECT_FALSE(cancelled.done[0]);
    EXPECT_TRUE(cancelled.view.isVisible()) << "the sheet never closes itself";
}

} // namespace
