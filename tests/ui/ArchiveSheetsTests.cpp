// The archive window's sheets over real archives: each shown while the actions' state is set and
// cleared by its own buttons, the extraction and conversion they start (also when the window goes
// meanwhile), the test-result and Info sheets, and the preview window.

#include "ArchiveActions.h"
#include "ArchiveSessionFixture.h"
#include "PasswordPromptAnswer.h"
#include "RecordingWorkspace.h"
#include "TestSupport.h"
#include "UiTestSupport.h"
#include "components/PasswordField.h"
#include "sheets/ArchiveInfoView.h"
#include "sheets/ArchiveSheets.h"
#include "sheets/CreateArchiveView.h"
#include "sheets/ExtractView.h"
#include "sheets/PreviewWindow.h"
#include "sheets/TestResultView.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testloop::runUntil;
using testsupport::Entry;

// There is no entry for css itself, though the tests select that folder. The counts expected below
// come from this list: 3 files in all, and 2 for index.html together with css.
const std::vector<Entry> siteEntries = {Entry::file("index.html", "<html>home</html>"),
                                        Entry::file("css/site.css", "body {}"),
                                        Entry::file("notes.txt", "notes")};

// The members depend on one another in the order they are declared: the session needs the fixture,
// the actions need the session and the window, and the sheets need the actions. The actions and
// sheets belong to the window's content widget, so both pointers dangle once a test deletes that
// widget.
class ArchiveSheetsTest : public testing::Test {
protected:
    // The members are complete before this body runs, so the window already has its sheets when it
    // becomes the active one.
    ArchiveSheetsTest() { QApplication::setActiveWindow(&window.window()); }

    // Looks the path up from the root of the listing, which is there because the session member
    // was made by loaded().
    NodeRef node(std::string_view path) const {
        return nodeRef(session->root(), session->root()->find(path));
    }
    // With std::nullopt the whole archive is extracted, with a list just those nodes. Each call
    // makes a new id.
    ArchiveActions::ExtractTarget target(std::optional<NodeRefs> nodes) {
        return {QUuid::createUuid(), std::move(nodes), ""};
    }
    // The destination field of the shown Extract sheet set to a folder of the test, then confirmed.
    void confirmExtract(const QString& name) {
        // The ASSERT leaves this helper alone, and the calling test runs on. Only the name is
        // typed; the folder stays as proposed, which is why the tests look for the result beside
        // site.zip.
        ExtractView* sheet = sheets->extractSheet();
        ASSERT_TRUE(sheet);
        sheet->nameField()->setText(name);
        QTest::mouseClick(sheet->confirmButton(), Qt::LeftButton);
    }

    uitest::ArchiveFixture fixture;
    modeltest::RecordingWorkspace workspace;
    uitest::TestWindow window;
    std::shared_ptr<ArchiveSession> session = fixture.loaded(fixture.write("site.zip", siteEntries));
    ArchiveActions* actions = new ArchiveActions(session, fixture.model(), window.content());
    ArchiveSheets* sheets = new ArchiveSheets(window.content(), *actions);
};

TEST_F(ArchiveSheetsTest, AWindowGetsOneSetOfSheets) {
    // Attaching to a window that has its sheets gives back the existing set. A second set
    // following the same actions would put up a second Info sheet, which the count below would
    // show.
    EXPECT_EQ(ArchiveSheets::attach(window.content(), *actions), sheets);
    actions->setShowInfo(true);
    EXPECT_EQ(window.content()->findChildren<ArchiveInfoView*>().size(), 1);
}

TEST_F(ArchiveSheetsTest, TheExtractSheetShowsForTheTargetAndCancelOnlyClearsIt) {
    // Set up before the target is, so that both the coming and the going of the sheet are counted.
    QSignalSpy presenting(sheets, &ArchiveSheets::presentingChanged);
    actions->setExtractTarget(target(NodeRefs{node("index.html"), node("css")}));
    ExtractView* sheet = sheets->extractSheet();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->parentWidget(), window.content());
    EXPECT_TRUE(sheets->isPresenting());
    EXPECT_EQ(QApplication::activeModalWidget(), sheet) << "the window under the sheet takes no input";
    EXPECT_EQ(sheet->findChild<QLabel*>()->text(), "Extract 2 items");
    // The proposed name is that of site.zip without its extension, whatever nodes were chosen.
    EXPECT_EQ(sheet->nameField()->text(), "site");

    // The checks follow the click without a wait, so the target and the sheet have to be cleared
    // within the click itself.
    QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(actions->extractTarget());
    EXPECT_FALSE(sheets->extractSheet());
    EXPECT_FALSE(sheets->isPresenting());
    // One signal for the sheet shown and one for the sheet cancelled.
    EXPECT_EQ(presenting.count(), 2);
    testloop::runFor(100ms); // proves that nothing starts after Cancel
    EXPECT_FALSE(fs::exists(fixture.folder() / "site")) << "Cancel starts nothing";
    EXPECT_FALSE(fixture.model().bus().operation());

    // A target without nodes brings up the sheet as well. Escape is sent to the name field, so it
    // has to work while the user is typing there.
    actions->setExtractTarget(target(std::nullopt));
    ASSERT_TRUE(sheets->extractSheet());
    QTest::keyClick(sheets->extractSheet()->nameField(), Qt::Key_Escape);
    EXPECT_FALSE(actions->extractTarget()) << "Escape closes it the same way";
}

TEST_F(ArchiveSheetsTest, AConfirmedExtractionClosesTheSheetFirstThenExtractsAndReports) {
    actions->setExtractTarget(target(NodeRefs{node("index.html"), node("css")}));
    confirmExtract("Chosen");
    // Checked before the event loop is run again: the sheet is gone although no result has been
    // reported yet.
    EXPECT_FALSE(actions->extractTarget());
    EXPECT_FALSE(sheets->extractSheet());
    const fs::path dest = fixture.folder() / "Chosen";
    // The toast marks the end of the work, so the files are looked at only after it. ASSERT also
    // keeps the code below from reading an empty toast after a timeout.
    ASSERT_TRUE(runUntil([&] { return fixture.model().bus().toast().has_value(); }, 20s).satisfied);
    EXPECT_TRUE(fs::exists(dest / "index.html"));
    EXPECT_TRUE(fs::exists(dest / "css" / "site.css"));
    EXPECT_FALSE(fs::exists(dest / "notes.txt")) << "only the chosen entries";
    // index.html and css/site.css make 2; the chosen folder css is not counted as a file.
    EXPECT_TRUE(fixture.model().bus().toast()->text.startsWith("Extracted 2 files ("));
    ASSERT_EQ(workspace.revealed.size(), 1u) << "the sheet's reveal choice is on by default";
}

TEST_F(ArchiveSheetsTest, TheExtractionOutlivesTheWindowThatStartedIt) {
    actions->setExtractTarget(target(std::nullopt));
    confirmExtract("Outlived");
    // The window goes with its actions and sheets while the extraction runs.
    delete window.content();
    // From here on only the fixture may be used, since the actions and sheets went with the
    // widget. The toast still arrives because the bus belongs to the fixture's model.
    const fs::path dest = fixture.folder() / "Outlived";
    ASSERT_TRUE(runUntil([&] { return fixture.model().bus().toast().has_value(); }, 20s).satisfied);
    EXPECT_TRUE(fs::exists(dest / "notes.txt"));
    EXPECT_TRUE(fixture.model().bus().toast()->text.startsWith("Extracted 3 files ("));
}

TEST_F(ArchiveSheetsTest, TheConvertSheetClosesBeforeTheConversionRuns) {
    actions->setShowConvert(true);
    CreateArchiveView* sheet = sheets->convertSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->windowTitle(), "Convert Archive");
    QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(actions->showConvert());
    EXPECT_FALSE(sheets->convertSheet());

    // A cancelled sheet must be able to come back. The pointer is fetched anew because the earlier
    // one belonged to the closed sheet.
    actions->setShowConvert(true);
    sheet = sheets->convertSheet();
    ASSERT_TRUE(sheet);
    sheet->formatPicker()->setCurrentIndex(sheet->formatPicker()->findText("TAR.GZ"));
    // Starts as false, so the test also fails when no operation is ever announced. Each change of
    // the operation overwrites it, and the latest one counts.
    bool closedBeforeWork = false;
    QObject::connect(&fixture.model().bus(), &UIBus::operationChanged, sheets,
                     [&] { closedBeforeWork = !actions->showConvert() && !sheets->convertSheet(); });
    QTest::mouseClick(sheet->confirmButton(), Qt::LeftButton);
    EXPECT_FALSE(actions->showConvert());
    ASSERT_TRUE(runUntil([&] { return fixture.model().bus().toast().has_value(); }, 20s).satisfied);
    EXPECT_TRUE(closedBeforeWork);
    const fs::path converted = fixture.folder() / "site.tar.gz";
    const auto entries = testsupport::readArchive(converted);
    // Counting by type keeps the result at 3 even if the copy has an entry for the folder css.
    EXPECT_EQ(std::count_if(entries.begin(), entries.end(),
                            [](const Entry& e) { return e.type == Entry::Type::file; }),
              3);
    EXPECT_TRUE(fixture.model().bus().toast()->text.startsWith("Saved site.tar.gz ("));
}

// A peer's AES ZIP: the Convert sheet, told by the listing that the archive holds encrypted entries,
// proposes an encrypted ZIP, and the copy it makes keeps the secret out of sight.
TEST_F(ArchiveSheetsTest, AnEncryptedArchiveIsConvertedIntoAnEncryptedCopy) {
    if (!testsupport::hasTool("7zz"))
        GTEST_SKIP() << "7zz is not installed";
    const fs::path folder = fixture.folder().path();
    testsupport::writeFile(folder / "secret.txt", "the plain secret text");
    // The command changes into the folder first, so the archive names its entry secret.txt without
    // a path. This password opens the source; the copy gets another one below.
    ASSERT_EQ(testsupport::run("cd " + testsupport::shellQuoted(folder) +
                               " && 7zz a -bd -tzip -mem=AES256 -pSECRET enc.zip secret.txt >/dev/null")
                  .exitCode,
              0);
    const auto encrypted = fixture.loaded(folder / "enc.zip");
    // The window already has the fixture's sheets, bound to site.zip, so the encrypted session
    // gets actions and sheets of its own by direct construction.
    auto* encryptedActions = new ArchiveActions(encrypted, fixture.model(), window.content());
    auto* encryptedSheets = new ArchiveSheets(window.content(), *encryptedActions);
    encryptedActions->setShowConvert(true);
    CreateArchiveView* sheet = encryptedSheets->convertSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->formatPicker()->currentText(), "ZIP");
    EXPECT_TRUE(sheet->passwordToggle()->isChecked());
    sheet->passwordField()->setText("new secret");
    sheet->verifyField()->setText("new secret");
    QTest::mouseClick(sheet->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(runUntil(
                    [&] {
                        // The source's password is asked for at some point during the conversion,
                        // so each pass of the wait answers a prompt that is shown before it looks
                        // for the toast.
                        modeltest::answerShownPassword(fixture.model().bus(), QString("SECRET"));
                        return fixture.model().bus().toast().has_value();
                    },
                    20s)
                    .satisfied);
    // enc.zip is the source and still there, so the proposed name enc gets a number.
    const fs::path copy = folder / "enc 2.zip";
    ASSERT_TRUE(fs::exists(copy));
    // Compression could hide the text as well, so the tool's own Encrypted mark is checked next.
    EXPECT_EQ(testsupport::readFile(copy).find("the plain secret text"), std::string::npos);
    const auto listed = testsupport::run("7zz l -slt " + testsupport::shellQuoted(copy));
    EXPECT_NE(listed.output.find("Encrypted = +"), std::string::npos) << listed.output;
    // With -so the tool writes the entry's bytes to its output, which can then be compared
    // directly. The quotes hold the password with its space together.
    const auto read = testsupport::run("7zz x -so -p'new secret' " + testsupport::shellQuoted(copy));
    EXPECT_EQ(read.output, "the plain secret text");
}

TEST_F(ArchiveSheetsTest, TheConversionOutlivesTheWindowThatStartedIt) {
    actions->setShowConvert(true);
    ASSERT_TRUE(sheets->convertSheet());
    QTest::mouseClick(sheets->convertSheet()->confirmButton(), Qt::LeftButton);
    delete window.content();
    ASSERT_TRUE(runUntil([&] { return fixture.model().bus().toast().has_value(); }, 20s).satisfied);
    // The format was left as proposed, which for a plain ZIP is 7Z.
    EXPECT_TRUE(fixture.model().bus().toast()->text.startsWith("Saved site.7z ("));
    // Counts entries of every type, so the copy has the three files and no entry for css.
    EXPECT_EQ(testsupport::readArchive(fixture.folder() / "site.7z").size(), 3u);
}

TEST_F(ArchiveSheetsTest, InfoAndTestResultSheetsCloseThroughDone) {
    actions->setShowInfo(true);
    ArchiveInfoView* info = sheets->infoSheet();
    ASSERT_TRUE(info);
    // The sheet is shown before its figures are complete, so its values are read only once it is
    // ready.
    ASSERT_TRUE(runUntil([&] { return info->isReady(); }).satisfied);
    EXPECT_EQ(info->value("Files"), "3");
    QTest::mouseClick(info->doneButton(), Qt::LeftButton);
    EXPECT_FALSE(actions->showInfo());
    EXPECT_FALSE(sheets->infoSheet());

    // No flag is set here: the result sheet comes up by itself when the test of the archive has
    // finished.
    actions->test();
    ASSERT_TRUE(runUntil([&] { return sheets->testResultSheet() != nullptr; }, 20s).satisfied);
    TestResultView* result = sheets->testResultSheet();
    EXPECT_EQ(result->titleLabel()->text(), "No Errors Found");
    EXPECT_TRUE(result->testedLabel()->text().startsWith("Tested 3 files ("));
    // Return goes to the sheet and not to a button, so Done has to answer it from there.
    QTest::keyClick(result, Qt::Key_Return);
    EXPECT_FALSE(actions->testSheet());
    EXPECT_FALSE(sheets->testResultSheet());
    EXPECT_FALSE(sheets->isPresenting());
}

TEST_F(ArchiveSheetsTest, ThePreviewShowsTheEntryAndClosingItClearsThePreviewURL) {
    actions->open(node("notes.txt"));
    // The window is looked for before its loaded state, because previewWindow() is null until the
    // preview comes up.
    ASSERT_TRUE(runUntil([&] { return sheets->previewWindow() && sheets->previewWindow()->isLoaded(); }, 20s)
                    .satisfied);
    PreviewWindow* preview = sheets->previewWindow();
    EXPECT_EQ(preview->file(), *actions->previewURL());
    EXPECT_EQ(preview->textView()->toPlainText(), "notes");
    EXPECT_FALSE(sheets->isPresenting()) << "the preview is no sheet";
    // Space closes the preview, and both the state in the actions and the window have to follow.
    QTest::keyClick(preview, Qt::Key_Space);
    EXPECT_FALSE(actions->previewURL());
    EXPECT_FALSE(sheets->previewWindow());
}

} // namespace
