#include "QtOpenPanel.h"

#include "PathText.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QScopeGuard>

#include <algorithm>

namespace Platform {
namespace {

// A file dialog whose accept button takes folders as well as files. Qt's own dialog opens a selected
// folder instead of choosing it; here opening a folder stays with double-click. Skipping Qt's accept
// also skips its check that what was typed exists, so that check is made here: a name that names
// nothing keeps the dialog open, as in the files-only panel.
class FilesAndFoldersDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

protected:
    void accept() override {
        const QStringList chosen = selectedFiles();
        if (!chosen.isEmpty() && std::all_of(chosen.cbegin(), chosen.cend(),
                                             [](const QString& path) { return QFileInfo::exists(path); }))
            QDialog::accept();
    }
};

std::unique_ptr<QFileDialog> makeDialog(const OpenPanelOptions& options) {
    const bool filesAndFolders = options.canChooseFiles && options.canChooseDirectories;
    auto dialog = filesAndFolders ? std::make_unique<FilesAndFoldersDialog>(QApplication::activeWindow())
                                  : std::make_unique<QFileDialog>(QApplication::activeWindow());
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
