// The New Archive and Convert sheet: the defaults it proposes from real files, the formats it offers,
// its validation messages and the one request it hands over.

#include "AppFolders.h"
#include "Create.h"
#include "Extract.h"
#include "PathText.h"
#include "ScriptedOpenPanel.h"
#include "TempRoot.h"
#include "TestSupport.h"
#include "UiTestSupport.h"
#include "components/FormSection.h"
#include "components/PasswordField.h"
#include "components/SymbolLine.h"
#include "sheets/CreateArchiveView.h"
#include "sheets/FolderChoice.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;
using testsupport::writeFile;

// A sheet with its completions recorded.
struct Sheet {
    // The completion captures `this`, so a Sheet has to stay where it was built and must not be
    // copied or moved.
    explicit Sheet(CreateArchiveView::Mode mode)
        : view(std::move(mode), [this](std::optional<CreateRequest> request) { done.push_back(request); }) {}

    // Keeps the picker's order, so a comparison with the lists below checks the order of the
    // formats too.
    std::vector<QString> offeredFormats() const {
        std::vector<QString> labels;
        for (int i = 0; i < view.formatPicker()->count(); ++i)
            labels.push_back(view.formatPicker()->itemText(i));
        return labels;
    }
    void pick(QComboBox* picker, const QString& text) {
        // findText matches the whole text, so "TAR" does not find "TAR.GZ". A missing text fails
        // the test but leaves only this helper.
        const int index = picker->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        picker->setCurrentIndex(index);
    }
    void setName(const QString& name) { view.nameField()->setText(name); }
    // For a submit that should succeed, and once per Sheet, since it expects exactly one
    // completion in total. When validation refuses, the sheet's message is printed and an empty
    // request returned, so the test goes on without reading a missing value.
    CreateRequest submitted() {
        view.submit();
        EXPECT_EQ(done.size(), 1u) << (view.error() ? view.error()->toStdString() : "");
        return done.empty() || !done.back() ? CreateRequest{} : *done.back();
    }

    // Declared before `view`, so that it is there before the view can complete and is destroyed
    // after it. An empty optional in the list is a cancelled sheet; an empty list means there was
    // no answer at all.
    std::vector<std::optional<CreateRequest>> done;
    CreateArchiveView view;
};

// In the order of the picker, with the three formats that hold a single file at the end.
const std::vector<QString> allNine = {"ZIP", "7Z", "TAR", "TAR.GZ", "TAR.BZ2", "TAR.XZ", "GZ", "BZ2", "XZ"};
// The list above without its last three, for sources that are not one existing file and for
// conversions.
const std::vector<QString> severalFileFormats = {"ZIP", "7Z", "TAR", "TAR.GZ", "TAR.BZ2", "TAR.XZ"};

CreateArchiveView::Mode create(std::vector<fs::path> sources) {
    return CreateArchiveView::Create{std::move(sources)};
}

class CreateArchiveViewTest : public testing::Test {
protected:
    // A new folder for each test, so files of one test cannot take the names proposed in another.
    TempDir dir;
};

TEST_F(CreateArchiveViewTest, OneFileProposesItsNameWithoutExtensionBesideItAndEveryFormat) {
    writeFile(dir / "report.pdf", "%PDF");
    Sheet sheet(create({dir / "report.pdf"}));
    EXPECT_EQ(sheet.view.windowTitle(), "New Archive");
    EXPECT_EQ(sheet.view.confirmButton()->text(), "Create");
    EXPECT_EQ(sheet.view.size(), CreateArchiveView::initialSize);
    EXPECT_EQ(sheet.view.windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet.view.nameField()->text(), "report");
    EXPECT_EQ(sheet.view.folder(), dir.path());
    EXPECT_EQ(sheet.view.nameSection()->headerLabel()->text(), "report.pdf");
    EXPECT_EQ(sheet.offeredFormats(), allNine);
    EXPECT_EQ(sheet.view.formatPicker()->currentText(), "ZIP");
    EXPECT_EQ(sheet.view.extensionLabel()->text(), ".zip");
    EXPECT_EQ(sheet.view.formatSection()->footerLabel()->text(),
              "Works everywhere. Supports AES-256 passwords.");
    EXPECT_EQ(sheet.view.levelPicker()->currentText(), "Normal");
    EXPECT_TRUE(sheet.view.junkToggle()->isChecked());
    EXPECT_FALSE(sheet.view.openAfterToggle()->isChecked());
    EXPECT_FALSE(sheet.view.error());

    // Creating takes one extension off, so .tar stays in the name. Converting treats .tar.gz as
    // one: there site.tar.gz proposes site.
    writeFile(dir / "photos.tar.gz", "x");
    Sheet compound(create({dir / "photos.tar.gz"}));
    EXPECT_EQ(compound.view.nameField()->text(), "photos.tar") << "only the last extension goes";
}

// GZ, BZ2 and XZ compress one file alone and give it back under the name without their extension:
// they keep the file's whole name. The archive formats propose the name without its extension. The
// name follows each change of format.
TEST_F(CreateArchiveViewTest, TheSingleFileFormatsKeepTheFilesWholeName) {
    // The files have to exist, because GZ, BZ2 and XZ are not offered for a path that is missing
    // on disk.
    for (const char* name : {"single.txt", "README", "photos.tar.gz"})
        writeFile(dir / name, "x");
    struct Case {
        const char* source;
        QString format;
        QString name;
        const char* outName;
    };
    // Each row gives the source, the format, the name expected in the field and the file asked
    // for. For photos.tar.gz as XZ the field keeps the whole name and .xz is added after it, while
    // ZIP first drops .gz and gives photos.tar.zip.
    const std::vector<Case> cases = {
        {"single.txt", "ZIP", "single", "single.zip"},
        {"single.txt", "7Z", "single", "single.7z"},
        {"single.txt", "TAR", "single", "single.tar"},
        {"single.txt", "TAR.GZ", "single", "single.tar.gz"},
        {"single.txt", "TAR.BZ2", "single", "single.tar.bz2"},
        {"single.txt", "TAR.XZ", "single", "single.tar.xz"},
        {"single.txt", "GZ", "single.txt", "single.txt.gz"},
        {"single.txt", "BZ2", "single.txt", "single.txt.bz2"},
        {"single.txt", "XZ", "single.txt", "single.txt.xz"},
        {"README", "ZIP", "README", "README.zip"},
        {"README", "GZ", "README", "README.gz"},
        {"photos.tar.gz", "ZIP", "photos.tar", "photos.tar.zip"},
        {"photos.tar.gz", "XZ", "photos.tar.gz", "photos.tar.gz.xz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " as " + c.format.toStdString());
        Sheet sheet(create({dir / c.source}));
        sheet.pick(sheet.view.formatPicker(), "GZ"); // from another format each time, back and forth
        sheet.pick(sheet.view.formatPicker(), "ZIP");
        sheet.pick(sheet.view.formatPicker(), c.format);
        EXPECT_EQ(sheet.view.nameField()->text(), c.name);
        // The extension is not part of the field's text; the request adds it and places the result
        // beside the source.
        EXPECT_EQ(sheet.submitted().outURL, dir / c.outName);
    }
}

// A name the user has changed is theirs: a change of format leaves it.
TEST_F(CreateArchiveViewTest, ANameTheUserChangedStaysWhenTheFormatChanges) {
    writeFile(dir / "single.txt", "x");
    Sheet sheet(create({dir / "single.txt"}));
    // The sheet has to take this for a change by the user. Had the name been left alone, GZ would
    // have turned it into single.txt.
    sheet.setName("Mine");
    sheet.pick(sheet.view.formatPicker(), "GZ");
    EXPECT_EQ(sheet.view.nameField()->text(), "Mine");
    EXPECT_EQ(sheet.submitted().outURL, dir / "Mine.gz");
}

// The GZ of single.txt gives back single.txt, with its bytes.
TEST_F(CreateArchiveViewTest, TheGzOfOneFileExtractsUnderTheFilesOwnName) {
    const std::string bytes = testsupport::randomBytes(5000);
    writeFile(dir / "single.txt", bytes);
    Sheet sheet(create({dir / "single.txt"}));
    sheet.pick(sheet.view.formatPicker(), "GZ");
    const CreateRequest request = sheet.submitted();
    // The sheet only hands over its request, so the archive is written here with the request's own
    // values, as a caller of the sheet would do it.
    ArchiveEngine::create({dir / "single.txt"}, request.outURL, request.spec, request.excludeJunk);
    const fs::path out = dir / "out";
    ArchiveEngine::extract(request.outURL, out);
    // One file and nothing else: the name comes back complete, because the archive was called
    // single.txt.gz and lost only .gz.
    EXPECT_EQ(testsupport::sortedNamesIn(out), std::vector<std::string>{"single.txt"});
    EXPECT_EQ(testsupport::readFile(out / "single.txt"), bytes);
}

// A name on disk need not be UTF-8: the names proposed from caf\xE9.txt and caf\xE9.zip keep their
// bytes, where the field shows U+FFFD.
TEST_F(CreateArchiveViewTest, ProposedNamesKeepTheBytesOfNamesOnDisk) {
    // The hex escape ends at the dot. A digit or a letter from a to f right after it would be read
    // as part of the escape.
    writeFile(dir / "caf\xE9.txt", "x");
    Sheet zip(create({dir / "caf\xE9.txt"}));
    // Compares paths and not texts, so a byte replaced on its way through the field would show as
    // a difference.
    EXPECT_EQ(zip.submitted().outURL, dir / "caf\xE9.zip");
    Sheet gz(create({dir / "caf\xE9.txt"}));
    gz.pick(gz.view.formatPicker(), "GZ");
    EXPECT_EQ(gz.submitted().outURL, dir / "caf\xE9.txt.gz");
    // No such archive is written: the proposal for a conversion is made from its path.
    Sheet convert(CreateArchiveView::Convert{dir / "caf\xE9.zip"});
    EXPECT_EQ(convert.submitted().outURL, dir / "caf\xE9.7z");
}

TEST_F(CreateArchiveViewTest, FoldersSeveralSourcesAndMissingFilesOfferNoSingleFileFormats) {
    fs::create_directories(dir / "Photos");
    fs::create_directories(dir / "Project.old");
    fs::create_directories(dir / "Work");
    // Real files, so that the case with three sources differs from a single file by their number
    // and not by a missing path.
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        writeFile(dir / "Work" / name, name);
    struct Case {
        std::vector<fs::path> sources;
        QString name;
        QString header;
    };
    // Folders keep their whole name, so .old is not taken off as an extension. Several files take
    // the name of the folder they are in, here Work; directly under the root there is no such
    // name, and Archive is used. The header shows a single source's name, or else the number of
    // items.
    const std::vector<Case> cases = {
        {{dir / "Photos"}, "Photos", "Photos"},
        {{dir / "Project.old"}, "Project.old", "Project.old"},
        {{dir / "Work/a.txt", dir / "Work/b.txt", dir / "Work/c.txt"}, "Work", "3 items"},
        {{"/first.txt", "/second.txt"}, "Archive", "2 items"},
        {{dir / "gone.txt"}, "gone.txt", "gone.txt"}, // no longer exists: not a single file
    };
    for (const Case& c : cases) {
        Sheet sheet(create(c.sources));
        EXPECT_EQ(sheet.view.nameField()->text(), c.name);
        EXPECT_EQ(sheet.view.nameSection()->headerLabel()->text(), c.header);
        // The folder proposed is that of the first source, which for /first.txt is the root
        // itself.
        EXPECT_EQ(sheet.view.folder(), c.sources.front().parent_path());
        EXPECT_EQ(sheet.offeredFormats(), severalFileFormats) << c.name.toStdString();
    }
}

TEST_F(CreateArchiveViewTest, AnEmptySourceListKeepsTheInitialValuesInsteadOfCrashing) {
    // There is no first source to take a name or folder from, so the name stays empty and the
    // folder is the documents folder.
    Sheet sheet(create({}));
    EXPECT_EQ(sheet.view.nameSection()->headerLabel()->text(), "0 items");
    EXPECT_EQ(sheet.view.nameField()->text(), "");
    EXPECT_EQ(sheet.view.folder(), documentsFolder());
    EXPECT_EQ(sheet.view.formatPicker()->currentText(), "ZIP");
    // submit() is called directly, because submitted() would expect a completion and this name is
    // refused.
    sheet.view.submit();
    EXPECT_EQ(sheet.view.error(), "Enter a valid name.");
}

TEST_F(CreateArchiveViewTest, ConvertingProposesTheBaseName7ZAndTheArchivesFolder) {
    // The compound extension .tar.gz goes as a whole, unlike in a new archive made from such a
    // file.
    Sheet sheet(CreateArchiveView::Convert{dir / "site.tar.gz"});
    EXPECT_EQ(sheet.view.windowTitle(), "Convert Archive");
    EXPECT_EQ(sheet.view.confirmButton()->text(), "Convert");
    EXPECT_EQ(sheet.view.nameSection()->headerLabel()->text(), "site.tar.gz");
    EXPECT_EQ(sheet.view.nameField()->text(), "site");
    EXPECT_EQ(sheet.view.formatPicker()->currentText(), "7Z");
    EXPECT_EQ(sheet.view.formatSection()->footerLabel()->text(),
              "Smallest size (LZMA2). Needs 7-Zip/Keka on Windows.");
    EXPECT_EQ(sheet.view.folder(), dir.path());
    EXPECT_EQ(sheet.offeredFormats(), severalFileFormats);
    // These parts are not built for a conversion and their accessors give null, so code that uses
    // them has to check the mode or the pointer first.
    EXPECT_FALSE(sheet.view.splitSection());
    EXPECT_FALSE(sheet.view.junkToggle());
    // Asks whether the section would be seen if the sheet were. The sheet is not shown here, so
    // isVisible() would be false in any case and prove nothing.
    EXPECT_FALSE(sheet.view.securitySection()->isVisibleTo(&sheet.view)) << "no password for 7Z";

    // An archive below the temporary root does not propose its own folder; the default destination
    // is used instead.
    Sheet nested(CreateArchiveView::Convert{tempRoot() / "Preview-1234ABCD" / "inner.zip"});
    EXPECT_EQ(nested.view.folder(), defaultDestinationFolder());
    EXPECT_EQ(nested.view.nameField()->text(), "inner");
}

// An archive with encrypted entries is proposed a ZIP with an AES-256 password; whenever the format or
// the settings leave the copy unencrypted, the sheet says so above its buttons, before anything is
// written. A plain archive keeps the 7Z proposal and hears no warning.
TEST_F(CreateArchiveViewTest, ConvertingAnEncryptedArchiveProposesAes256AndWarnsOfAPlainCopy) {
    // The second value says that the archive has encrypted entries; left out, as for plain.zip
    // below, it stands for a plain one.
    Sheet sheet(CreateArchiveView::Convert{dir / "enc.zip", true});
    CreateArchiveView& view = sheet.view;
    // Widgets of a sheet that is not shown count as invisible, so without this the checks for a
    // hidden warning would pass for nothing.
    view.show();
    SymbolLine* warning = view.encryptionWarning();
    EXPECT_EQ(view.formatPicker()->currentText(), "ZIP");
    EXPECT_EQ(view.nameField()->text(), "enc");
    EXPECT_TRUE(view.passwordToggle()->isChecked());
    EXPECT_EQ(view.encryptionPicker()->currentText(), "AES-256");
    EXPECT_TRUE(view.passwordField()->isVisible());
    EXPECT_FALSE(warning->isVisible());

    // 7Z is offered without a password here, so choosing it alone makes the copy a plain one.
    sheet.pick(view.formatPicker(), "7Z");
    EXPECT_TRUE(warning->isVisible());
    EXPECT_EQ(warning->textLabel()->text(), "The converted archive won’t be encrypted.");
    // Both positions are mapped into the sheet's coordinates, as each widget's own start at its
    // own corner. The lower edge of the warning may touch the top of the button but not pass it.
    const QPoint warningBottom = warning->mapTo(&view, QPoint(0, warning->height()));
    EXPECT_LE(warningBottom.y(), view.confirmButton()->mapTo(&view, QPoint(0, 0)).y()) << "above the buttons";
    sheet.pick(view.formatPicker(), "ZIP");
    EXPECT_TRUE(warning->isVisible()) << "back on ZIP, the password is off";
    view.passwordToggle()->setChecked(true);
    EXPECT_FALSE(warning->isVisible());
    view.passwordToggle()->setChecked(false);
    EXPECT_TRUE(warning->isVisible());

    // The format change has switched the password off, and the request carries one only while the
    // toggle is on.
    view.passwordToggle()->setChecked(true);
    view.passwordField()->setText("pw");
    view.verifyField()->setText("pw");
    const CreateRequest request = sheet.submitted();
    EXPECT_EQ(request.spec.format, OutFormat::zip);
    EXPECT_EQ(request.spec.password, "pw");
    EXPECT_EQ(request.spec.encryption, ZipEncryption::aes256);

    // The same steps with a plain archive: a ZIP without a password takes no protection away, so
    // there is no warning.
    Sheet plain(CreateArchiveView::Convert{dir / "plain.zip"});
    plain.view.show();
    EXPECT_EQ(plain.view.formatPicker()->currentText(), "7Z");
    EXPECT_FALSE(plain.view.encryptionWarning()->isVisible());
    plain.pick(plain.view.formatPicker(), "ZIP");
    EXPECT_FALSE(plain.view.passwordToggle()->isChecked());
    EXPECT_FALSE(plain.view.encryptionWarning()->isVisible());

    writeFile(dir / "notes.txt", "n");
    Sheet creating(create({dir / "notes.txt"}));
    creating.view.show();
    EXPECT_FALSE(creating.view.encryptionWarning()->isVisible());
}

TEST_F(CreateArchiveViewTest, NamesAreTrimmedCheckedAndMadeUnique) {
    writeFile(dir / "notes.txt", "n");
    struct Case {
        QString name;
        std::optional<QString> error;
        fs::path outURL;
    };
    // Takes the name for the last case, which therefore gets "Taken 2.zip" and leaves this file
    // alone.
    writeFile(dir / "Taken.zip", "x");
    // Blanks around a name are dropped before it is checked, so a name of blanks alone is as empty
    // as no name. A slash would point into another folder and is refused.
    const std::vector<Case> cases = {
        {"   ", "Enter a valid name.", {}},
        {"", "Enter a valid name.", {}},
        {"a/b", "Enter a valid name.", {}},
        {"  Backup  ", std::nullopt, dir / "Backup.zip"},
        {"\tTabbed\t", std::nullopt, dir / "Tabbed.zip"},
        {"Taken", std::nullopt, dir / "Taken 2.zip"},
    };
    for (const Case& c : cases) {
        // A new sheet for each case, because a sheet completes only once.
        Sheet sheet(create({dir / "notes.txt"}));
        sheet.setName(c.name);
        sheet.view.submit();
        if (c.error) {
            EXPECT_TRUE(sheet.done.empty()) << c.name.toStdString();
            EXPECT_EQ(sheet.view.error(), c.error);
            // The message is set as plain text, so characters in it that look like markup would be
            // shown as they are.
            EXPECT_EQ(sheet.view.errorRow()->textLabel()->textFormat(), Qt::PlainText);
        } else {
            ASSERT_EQ(sheet.done.size(), 1u) << c.name.toStdString();
            EXPECT_EQ(sheet.done[0]->outURL, c.outURL);
        }
    }
}

TEST_F(CreateArchiveViewTest, TheLevelFollowsTheFormat) {
    writeFile(dir / "notes.txt", "n");
    struct Case {
        QString format;
        QString level; // empty: left at its initial value
        int expected;
        bool levelShown;
    };
    // TAR does not compress, so "Best" still gives level 0 and the row is hidden. ZIP keeps the
    // initial Normal, which is 5. The others carry the level chosen before the format: Store is 0,
    // Fastest 1, Fast 3 and Best 9.
    const std::vector<Case> cases = {
        {"TAR", "Best", 0, false}, {"TAR.GZ", "Fast", 3, true}, {"ZIP", "", 5, true},
        {"7Z", "Store", 0, true},  {"XZ", "Best", 9, true},     {"TAR.BZ2", "Fastest", 1, true},
    };
    for (const Case& c : cases) {
        Sheet sheet(create({dir / "notes.txt"}));
        if (!c.level.isEmpty())
            sheet.pick(sheet.view.levelPicker(), c.level); // chosen before the format, as a user may
        sheet.pick(sheet.view.formatPicker(), c.format);
        EXPECT_EQ(sheet.view.formatSection()->isRowVisible(sheet.view.levelPicker()), c.levelShown);
        // The level and format are read from the request and not from the pickers, so a choice
        // that never reached it would show here.
        const CreateRequest request = sheet.submitted();
        EXPECT_EQ(request.spec.level, c.expected) << c.format.toStdString();
        EXPECT_EQ(request.spec.format, sheet.view.format());
        // GZ, BZ2 and XZ keep the file's whole name.
        const std::string name = holdsSingleFile(sheet.view.format()) ? "notes.txt." : "notes.";
        // The extension comes without its dot, so the dot ends the prefix: XZ gives notes.txt.xz
        // and TAR.BZ2 gives notes.tar.bz2.
        EXPECT_EQ(request.outURL.filename().string(), name + std::string(fileExtension(sheet.view.format())));
    }
}

TEST_F(CreateArchiveViewTest, PasswordsAreCheckedAndCarriedWithTheChosenEncryption) {
    writeFile(dir / "notes.txt", "n");
    struct Case {
        QString password, verify;
        std::optional<QString> error;
    };
    // In the first row the two fields differ as well, so the missing password has to be checked
    // before the mismatch. The comparison respects case and blanks, unlike the check of names,
    // which trims them.
    const std::vector<Case> cases = {
        {"", "x", "Enter a password."},
        {"secret", "Secret", "Passwords don’t match."},
        {"secret ", "secret", "Passwords don’t match."}, // never trimmed
        {"secret", "secret", std::nullopt},
    };
    for (const Case& c : cases) {
        Sheet sheet(create({dir / "notes.txt"}));
        sheet.view.passwordToggle()->setChecked(true);
        // Differs from the initial AES-256, so the last case shows that the chosen encryption is
        // carried and not the default.
        sheet.pick(sheet.view.encryptionPicker(), "ZipCrypto (legacy)");
        sheet.view.passwordField()->setText(c.password);
        sheet.view.verifyField()->setText(c.verify);
        sheet.view.submit();
        if (c.error) {
            EXPECT_TRUE(sheet.done.empty());
            EXPECT_EQ(sheet.view.error(), c.error);
            continue;
        }
        ASSERT_EQ(sheet.done.size(), 1u);
        EXPECT_EQ(sheet.done[0]->spec.password, "secret");
        EXPECT_EQ(sheet.done[0]->spec.encryption, ZipEncryption::zipCrypto);
    }

    // The toggle decides, not the field: with it off the typed text is ignored and not checked
    // against the empty second field. The encryption still has its initial value, so a reader of
    // the request must look at the password first.
    Sheet withoutPassword(create({dir / "notes.txt"}));
    withoutPassword.view.passwordField()->setText("typed but not used");
    const CreateRequest request = withoutPassword.submitted();
    EXPECT_FALSE(request.spec.password);
    EXPECT_EQ(request.spec.encryption, ZipEncryption::aes256);
}

TEST_F(CreateArchiveViewTest, LeavingZipTurnsThePasswordOffButKeepsWhatWasTyped) {
    writeFile(dir / "notes.txt", "n");
    Sheet sheet(create({dir / "notes.txt"}));
    CreateArchiveView& view = sheet.view;
    view.show();
    view.passwordToggle()->setChecked(true);
    EXPECT_TRUE(view.passwordField()->isVisible());
    view.passwordField()->setText("typed");
    view.verifyField()->setText("typed");
    sheet.pick(view.formatPicker(), "7Z");
    EXPECT_FALSE(view.securitySection()->isVisible());
    EXPECT_FALSE(view.passwordToggle()->isChecked());
    // The sheet is accepted without a password although both fields still have text.
    EXPECT_FALSE(sheet.submitted().spec.password) << "no password reaches a 7Z request";

    // The first sheet has completed, so the way back to ZIP is tried on a new one.
    Sheet again(create({dir / "notes.txt"}));
    again.view.show();
    again.view.passwordToggle()->setChecked(true);
    again.view.passwordField()->setText("typed");
    again.pick(again.view.formatPicker(), "7Z");
    // Back on ZIP the section returns with its toggle off. The text is kept in the hidden field
    // and appears again when the user turns the password on.
    again.pick(again.view.formatPicker(), "ZIP");
    EXPECT_TRUE(again.view.securitySection()->isVisible());
    EXPECT_FALSE(again.view.passwordToggle()->isChecked());
    EXPECT_FALSE(again.view.passwordField()->isVisible());
    again.view.passwordToggle()->setChecked(true);
    EXPECT_EQ(again.view.passwordField()->text(), "typed");
}

TEST_F(CreateArchiveViewTest, TheZipCryptoWarningGoesAndComesWithThePasswordRows) {
    writeFile(dir / "notes.txt", "n");
    Sheet sheet(create({dir / "notes.txt"}));
    CreateArchiveView& view = sheet.view;
    view.show();
    // The warning is the footer of the security section. The same label is asked each time, so the
    // sheet has to show and hide it and not replace it.
    QLabel* warning = view.securitySection()->footerLabel();
    view.passwordToggle()->setChecked(true);
    EXPECT_FALSE(warning->isVisible()) << "AES-256 is not weak";
    sheet.pick(view.encryptionPicker(), "ZipCrypto (legacy)");
    EXPECT_TRUE(warning->isVisible());
    EXPECT_EQ(warning->text(), "ZipCrypto is weak. Use it only for very old unzip tools.");
    // The tint depends on the palette, so the expected red is worked out from the sheet's own.
    EXPECT_EQ(warning->palette().color(QPalette::WindowText), tintColor(Tint::red, view.palette()));
    // Without a password the choice of encryption has no effect, so the picker and the warning go
    // with the rows.
    view.passwordToggle()->setChecked(false);
    EXPECT_FALSE(warning->isVisible());
    EXPECT_FALSE(view.encryptionPicker()->isVisible());
    // The picker has kept ZipCrypto while it was hidden, so the warning is back without a new
    // choice.
    view.passwordToggle()->setChecked(true);
    EXPECT_TRUE(warning->isVisible());
    EXPECT_TRUE(view.verifyField()->isVisible());
}

TEST_F(CreateArchiveViewTest, SplittingGivesThePartSizeAndItsFooterOnlyWhenCreating) {
    writeFile(dir / "notes.txt", "n");
    Sheet sheet(create({dir / "notes.txt"}));
    CreateArchiveView& view = sheet.view;
    view.show();
    EXPECT_FALSE(view.partSizePicker()->isVisible());
    EXPECT_EQ(view.partSizePicker()->currentText(), "25 MB · Gmail");
    view.splitToggle()->setChecked(true);
    sheet.pick(view.partSizePicker(), "700 MB · CD");
    // XZ holds a single file; splitting works on it as on the other formats.
    sheet.pick(view.formatPicker(), "XZ");
    // An empty name cannot be submitted, but the footer still needs an example and uses "archive"
    // in its place.
    view.nameField()->clear();
    EXPECT_EQ(view.splitSection()->footerLabel()->text(),
              "Creates archive.xz.001, .002 … Open the .001 part to extract.");
    // The footer follows both the name and the format as they change, before anything is
    // submitted.
    view.nameField()->setText("Backup");
    sheet.pick(view.formatPicker(), "TAR.GZ");
    EXPECT_EQ(view.splitSection()->footerLabel()->text(),
              "Creates Backup.tar.gz.001, .002 … Open the .001 part to extract.");
    // Sizes are decimal: 700 MB is 700 times 1,000,000 bytes, not 734,003,200.
    EXPECT_EQ(sheet.submitted().splitSize, 700000000);

    // Without the toggle the request has no part size, even though the picker has 25 MB selected.
    Sheet notSplit(create({dir / "notes.txt"}));
    EXPECT_FALSE(notSplit.submitted().splitSize);

    Sheet converting(CreateArchiveView::Convert{dir / "site.zip"});
    const CreateRequest converted = converting.submitted();
    EXPECT_FALSE(converted.splitSize);
    EXPECT_TRUE(converted.excludeJunk) << "the hidden toggle keeps its initial value";
}

TEST_F(CreateArchiveViewTest, AFailedSubmitKeepsItsMessageUntilTheNextOneSucceedsOnce) {
    writeFile(dir / "notes.txt", "n");
    Sheet sheet(create({dir / "notes.txt"}));
    sheet.view.show();
    // Both toggles are moved away from their initial values, so the request below can have them
    // only from the sheet.
    sheet.view.junkToggle()->setChecked(false);
    sheet.view.openAfterToggle()->setChecked(true);
    sheet.setName("a/b");
    // The refused name leaves the sheet open and its completion unused, so it can still be
    // submitted later.
    QTest::mouseClick(sheet.view.confirmButton(), Qt::LeftButton);
    EXPECT_TRUE(sheet.done.empty());
    EXPECT_TRUE(sheet.view.errorRow()->isVisible());
    sheet.setName("Fixed");
    EXPECT_EQ(sheet.view.error(), "Enter a valid name.") << "typing does not clear the message";
    // Return in the name field submits like the button.
    QTest::keyClick(sheet.view.nameField(), Qt::Key_Return);
    ASSERT_EQ(sheet.done.size(), 1u);
    EXPECT_EQ(sheet.done[0]->outURL, dir / "Fixed.zip");
    EXPECT_FALSE(sheet.done[0]->excludeJunk);
    EXPECT_TRUE(sheet.done[0]->openAfter);
    EXPECT_EQ(sheet.view.error(), "Enter a valid name.") << "the presenter closes the sheet, not the submit";
    // Both would complete the sheet if it were still waiting. After the first answer neither a
    // further submit nor Cancel may add another.
    sheet.view.submit();
    QTest::mouseClick(sheet.view.cancelButton(), Qt::LeftButton);
    EXPECT_EQ(sheet.done.size(), 1u) << "the completion runs once";
}

TEST_F(CreateArchiveViewTest, CancelAndEscapeAnswerNothing) {
    writeFile(dir / "notes.txt", "n");
    Sheet cancelled(create({dir / "notes.txt"}));
    cancelled.view.show();
    QTest::mouseClick(cancelled.view.cancelButton(), Qt::LeftButton);
    // Cancel does complete the sheet, once and with an empty request. This is how its owner learns
    // that it may close it.
    ASSERT_EQ(cancelled.done.size(), 1u);
    EXPECT_FALSE(cancelled.done[0]);
    EXPECT_TRUE(cancelled.view.isVisible()) << "the sheet never closes itself";

    Sheet escaped(create({dir / "notes.txt"}));
    escaped.view.show();
    // The key goes to the name field, so Escape has to cancel the sheet from within a text field.
    QTest::keyClick(escaped.view.nameField(), Qt::Key_Escape);
    ASSERT_EQ(escaped.done.size(), 1u);
    EXPECT_FALSE(escaped.done[0]);
}

TEST_F(CreateArchiveViewTest, ChooseReplacesTheFolderAndACancelledPanelLeavesIt) {
    writeFile(dir / "notes.txt", "n");
    fs::create_directories(dir / "Elsewhere");
    modeltest::ScriptedOpenPanel panel;
    // The answers are used in the order they are given: the first click gets the folder, the
    // second a cancelled panel.
    panel.answer(std::vector<fs::path>{dir / "Elsewhere"});
    panel.answer(std::nullopt);
    Sheet sheet(create({dir / "notes.txt"}));
    QTest::mouseClick(sheet.view.folderChoice()->chooseButton(), Qt::LeftButton);
    ASSERT_EQ(panel.shown().size(), 1u);
    EXPECT_EQ(panel.shown()[0].title, "Save archive to");
    // The panel opens at the folder the sheet has at that moment, here that of the source.
    EXPECT_EQ(panel.shown()[0].directory, dir.path());
    EXPECT_TRUE(panel.shown()[0].canChooseDirectories);
    EXPECT_EQ(sheet.view.folder(), dir / "Elsewhere");
    QTest::mouseClick(sheet.view.folderChoice()->chooseButton(), Qt::LeftButton);
    EXPECT_EQ(sheet.view.folder(), dir / "Elsewhere");
    // The chosen folder reaches the request, while the name still comes from the source.
    EXPECT_EQ(sheet.submitted().outURL, dir / "Elsewhere" / "notes.zip");
}

TEST_F(CreateArchiveViewTest, FolderPathsShowTheHomeFolderAsTilde) {
    // Taken from the running user's account, so the expected text holds wherever the test runs. A
    // path outside the home folder stays complete.
    const QString home = QDir::homePath();
    EXPECT_EQ(abbreviatedFolderText(Platform::pathFromText(home + "/Downloads")), "~/Downloads");
    EXPECT_EQ(abbreviatedFolderText("/srv/data"), "/srv/data");
}

} // namespace
