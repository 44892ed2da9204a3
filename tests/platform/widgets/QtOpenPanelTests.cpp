#include "QtOpenPanel.h"
#include "TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace fs = std::filesystem;
using Platform::OpenPanelOptions;
using testsupport::TempDir;

namespace {

// Runs the panel while `user` acts on the dialog once it is shown.
std::optional<std::vector<fs::path>> runPanel(const OpenPanelOptions& options,
                                              const std::function<void(QFileDialog&)>& user) {
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            ADD_FAILURE() << "no modal file dialog";
            return;
        }
        user(*dialog);
        if (dialog->isVisible())
            dialog->reject(); // never leave a test hanging in the modal loop
    });
    return Platform::QtOpenPanel().runModal(options);
}

// What the accept button does (accept() itself is protected).
void accept(QFileDialog& dialog) {
    QMetaObject::invokeMethod(&dialog, "accept");
}

QString text(const fs::path& path) {
    return QString::fromStdString(path.string());
}

// The panel's name field, where the user types.
QLineEdit& nameField(QFileDialog& dialog) {
    auto* field = dialog.findChild<QLineEdit*>("fileNameEdit");
    if (!field)
        throw std::runtime_error("the panel has no name field");
    return *field;
}

// What the user does after typing a name: press Return in the field, or click the action button.
enum class Press { returnKey, actionButton };

void typeAndPress(QFileDialog& dialog, const QString& typed, Press press) {
    dialog.activateWindow();
    if (!QTest::qWaitForWindowActive(&dialog))
        throw std::runtime_error("the panel did not become active");
    QLineEdit& field = nameField(dialog);
    field.setFocus();
    field.clear();
    QTest::keyClicks(&field, typed);
    if (press == Press::returnKey) {
        QTest::keyClick(&field, Qt::Key_Return);
        return;
    }
    auto* buttons = dialog.findChild<QDialogButtonBox*>();
    if (!buttons)
        throw std::runtime_error("the panel has no buttons");
    QTest::mouseClick(buttons->button(QDialogButtonBox::Open), Qt::LeftButton);
}

class QtOpenPanelTest : public testing::Test {
protected:
    void SetUp() override {
        testsupport::writeFile(dir / "a.zip", "x");
        fs::create_directory(dir / "Folder");
    }
    // The panel of "Choose files and folders to compress", showing the test's folder.
    OpenPanelOptions filesAndFoldersOptions() const {
        OpenPanelOptions options;
        options.title = "Choose files and folders to compress";
        options.canChooseDirectories = true;
        options.allowsMultipleSelection = true;
        options.directory = dir.path();
        return options;
    }

    // The panel of "Open Archive…": one file.
    OpenPanelOptions filesOnlyOptions() const {
        OpenPanelOptions options;
        options.title = "Open Archive";
        options.directory = dir.path();
        return options;
    }
    // The panel of "Choose…" in the sheets: one folder.
    OpenPanelOptions folderOptions() const {
        OpenPanelOptions options;
        options.title = "Extract to";
        options.prompt = "Choose";
        options.canChooseFiles = false;
        options.canChooseDirectories = true;
        options.canCreateDirectories = true;
        options.directory = dir.path();
        return options;
    }

    TempDir dir;
};

} // namespace

TEST_F(QtOpenPanelTest, AFilesOnlyPanelOpensAFolderInsteadOfChoosingIt) {
    OpenPanelOptions options;
    options.title = "Open Archive";
    bool stayedOpen = false;
    const auto chosen = runPanel(options, [&](QFileDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Open Archive");
        EXPECT_TRUE(dialog.testOption(QFileDialog::ReadOnly));
        dialog.selectFile(text(dir / "Folder"));
        accept(dialog);
        stayedOpen = dialog.isVisible();
        dialog.selectFile(text(dir / "a.zip"));
        accept(dialog);
    });
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(chosen, std::vector<fs::path>{dir / "a.zip"});
}

TEST_F(QtOpenPanelTest, AFilesAndFoldersPanelChoosesAFolder) {
    const OpenPanelOptions options = filesAndFoldersOptions();
    const auto chosen = runPanel(options, [&](QFileDialog& dialog) {
        EXPECT_EQ(fs::path(dialog.directory().absolutePath().toStdString()), dir.path());
        dialog.selectFile(text(dir / "Folder"));
        accept(dialog);
    });
    EXPECT_EQ(chosen, std::vector<fs::path>{dir / "Folder"});
}

// A typed name that names nothing is refused; typed names of existing items are chosen.
TEST_F(QtOpenPanelTest, AFilesAndFoldersPanelReturnsOnlyItemsThatExist) {
    const OpenPanelOptions options = filesAndFoldersOptions();
    bool stayedOpen = false;
    const auto chosen = runPanel(options, [&](QFileDialog& dialog) {
        auto* typed = dialog.findChild<QLineEdit*>("fileNameEdit");
        ASSERT_TRUE(typed);
        typed->setText(text(dir / "missing.txt"));
        accept(dialog);
        stayedOpen = dialog.isVisible();
        typed->setText("\"a.zip\" \"Folder\"");
        accept(dialog);
    });
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(chosen, (std::vector<fs::path>{dir / "a.zip", dir / "Folder"}));
}

TEST_F(QtOpenPanelTest, AFolderPanelShowsItsMessageAndAcceptLabelAndCanBeCancelled) {
    OpenPanelOptions options;
    options.title = "Allow Ombrix to save here";
    options.message = "Ombrix needs your permission to save files in “Folder”. Click Allow to continue.";
    options.prompt = "Allow";
    options.canChooseFiles = false;
    options.canChooseDirectories = true;
    options.canCreateDirectories = true;
    options.directory = dir / "Folder";
    const auto cancelled = runPanel(options, [&](QFileDialog& dialog) {
        bool messageShown = false;
        for (const QLabel* label : dialog.findChildren<QLabel*>())
            messageShown |= label->text() == options.message;
        EXPECT_TRUE(messageShown);
        const auto* buttons = dialog.findChild<QDialogButtonBox*>();
        ASSERT_TRUE(buttons);
        EXPECT_EQ(buttons->button(QDialogButtonBox::Open)->text(), "Allow");
        EXPECT_FALSE(dialog.testOption(QFileDialog::ReadOnly));
        dialog.reject();
    });
    EXPECT_EQ(cancelled, std::nullopt);

    const auto chosen = runPanel(options, [&](QFileDialog& dialog) {
        dialog.selectFile(text(dir / "Folder"));
        accept(dialog);
    });
    EXPECT_EQ(chosen, std::vector<fs::path>{dir / "Folder"});
}

// Return on a typed folder opens that folder in every panel; only the action button chooses a folder
// (in the panels that choose folders). Return on a typed file still chooses it.
TEST_F(QtOpenPanelTest, ReturnOnATypedFolderOpensItAndTheActionButtonChoosesIt) {
    const struct {
        const char* what;
        OpenPanelOptions options;
        const char* typed;
        Press press;
        std::optional<std::vector<fs::path>> chosen; // none: the panel stays open
    } cases[] = {
        {"files and folders, Return on a folder", filesAndFoldersOptions(), "Folder", Press::returnKey,
         std::nullopt},
        {"files only, Return on a folder", filesOnlyOptions(), "Folder", Press::returnKey, std::nullopt},
        {"folders only, Return on a folder", folderOptions(), "Folder", Press::returnKey, std::nullopt},
        {"files and folders, button on a folder", filesAndFoldersOptions(), "Folder", Press::actionButton,
         std::vector<fs::path>{dir / "Folder"}},
        {"folders only, button on a folder", folderOptions(), "Folder", Press::actionButton,
         std::vector<fs::path>{dir / "Folder"}},
        {"files and folders, Return on a file", filesAndFoldersOptions(), "a.zip", Press::returnKey,
         std::vector<fs::path>{dir / "a.zip"}},
        {"files only, Return on a file", filesOnlyOptions(), "a.zip", Press::returnKey,
         std::vector<fs::path>{dir / "a.zip"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bool stayedOpen = false;
        fs::path shown;
        const auto chosen = runPanel(c.options, [&](QFileDialog& dialog) {
            typeAndPress(dialog, text(dir / c.typed), c.press);
            stayedOpen = dialog.isVisible();
            shown = fs::path(dialog.directory().absolutePath().toStdString());
        });
        EXPECT_EQ(chosen, c.chosen);
        if (!c.chosen) {
            EXPECT_TRUE(stayedOpen);
            EXPECT_EQ(shown, dir / c.typed) << "the typed folder is open";
        }
    }
}

// The panel belongs to the active window. When that window goes while the panel is open (it is
// replaced from inside the panel's event loop), the panel goes with it: the answer is a cancel, and
// the panel is not deleted a second time.
TEST_F(QtOpenPanelTest, APanelWhoseWindowGoesWhileItIsOpenAnswersCancelled) {
    auto* owner = new QDialog;
    owner->show();
    QApplication::setActiveWindow(owner);
    QPointer<QFileDialog> shown;
    QTimer::singleShot(0, [&] {
        shown = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->parentWidget(), owner);
        owner->deleteLater();
    });
    const auto chosen = Platform::QtOpenPanel().runModal(filesAndFoldersOptions());
    EXPECT_EQ(chosen, std::nullopt);
    EXPECT_TRUE(shown.isNull());
}
