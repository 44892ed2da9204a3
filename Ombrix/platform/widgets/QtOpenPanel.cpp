#include "QtOpenPanel.h"

#include "PathText.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScopeGuard>

#include <algorithm>

namespace Platform {
namespace {

// The panel's dialog. Return in the name field and the action button both reach accept(). Return on a
// typed folder opens that folder in every panel (Qt's dialog would choose it where folders are
// choosable); a folder is chosen only with the action button.
//
// Where files and folders are both choosable, Qt's accept would open a selected folder instead of
// choosing it, so it is skipped; that also skips its check that what was typed exists, which is made
// here: a name that names nothing keeps the dialog open, as in the files-only panel.
class OpenPanelDialog : public QFileDialog {
public:
    OpenPanelDialog(QWidget* parent, bool choosesFilesAndFolders)
        : QFileDialog(parent), choosesFilesAndFolders_(choosesFilesAndFolders) {}

protected:
    void accept() override {
        // The name field is the only line edit whose signal (returnPressed) reaches accept().
        if (auto* nameField = qobject_cast<QLineEdit*>(sender()); nameField && openTypedFolder(*nameField))
            return;
        if (!choosesFilesAndFolders_) {
            QFileDialog::accept();
            return;
        }
        const QStringList chosen = selectedFiles();
        if (!chosen.isEmpty() && std::all_of(chosen.cbegin(), chosen.cend(),
                                             [](const QString& path) { return QFileInfo::exists(path); }))
            QDialog::accept();
    }

private:
    // Shows the folder that the name field names, if it names exactly one; whether it did.
    bool openTypedFolder(QLineEdit& nameField) {
        const QStringList typed = selectedFiles();
        if (nameField.text().isEmpty() || typed.size() != 1 || !QFileInfo(typed.front()).isDir())
            return false;
        setDirectory(typed.front());
        nameField.clear();
        return true;
    }

    bool choosesFilesAndFolders_;
};

std::unique_ptr<QFileDialog> makeDialog(const OpenPanelOptions& options) {
    auto dialog = std::make_unique<OpenPanelDialog>(QApplication::activeWindow(),
                                                    options.canChooseFiles && options.canChooseDirectories);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    if (options.canChooseFiles) {
        dialog->setFileMode(options.allowsMultipleSelection ? QFileDialog::ExistingFiles
                                                            : QFileDialog::ExistingFile);
    } else {
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly);
    }
    dialog->setOption(QFileDialog::ReadOnly, !options.canCreateDirectories);
    return dialog;
}

void addMessage(QFileDialog& dialog, const QString& message) {
    auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
    if (message.isEmpty() || !grid)
        return;
    auto* label = new QLabel(message, &dialog); // owned by the dialog
    label->setWordWrap(true);
    grid->addWidget(label, grid->rowCount(), 0, 1, grid->columnCount());
}

} // namespace

std::optional<std::vector<std::filesystem::path>> QtOpenPanel::runModal(const OpenPanelOptions& options) {
    // The dialog is its parent window's child: when that window goes while the dialog runs (it is
    // replaced from inside the dialog's event loop), it takes the dialog with it, and the answer is
    // a cancel. Only a dialog that is still there is deleted here.
    const QPointer<QFileDialog> dialog = makeDialog(options).release();
    const auto deleteDialog = qScopeGuard([&dialog] { delete dialog.data(); });
    dialog->setWindowTitle(options.title);
    if (!options.prompt.isEmpty())
        dialog->setLabelText(QFileDialog::Accept, options.prompt);
    if (options.directory)
        dialog->setDirectory(pathText(*options.directory));
    addMessage(*dialog, options.message);
    if (dialog->exec() != QDialog::Accepted || !dialog)
        return std::nullopt;
    std::vector<std::filesystem::path> chosen;
    for (const QString& file : dialog->selectedFiles())
        chosen.push_back(pathFromText(file));
    return chosen;
}

} // namespace Platform
