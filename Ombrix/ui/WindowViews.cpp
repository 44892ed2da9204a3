// The archive window, and stand-ins until the two sheets exist: each shows what it stands for and lets
// the user leave it; none of them builds a request.

#include "WindowViews.h"

#include "ArchiveSession.h"
#include "MacArchiveView.h"
#include "PathText.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

namespace fs = std::filesystem;

namespace {

QDialog* makeStandInSheet(const QString& title, const QString& subject, std::function<void()> cancel,
                          QWidget* parent) {
    auto* sheet = new QDialog(parent);
    sheet->setWindowTitle(title);
    auto* label = new QLabel(subject, sheet);
    label->setTextFormat(Qt::PlainText);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, sheet);
    QObject::connect(buttons, &QDialogButtonBox::rejected, sheet, std::move(cancel));
    auto* column = new QVBoxLayout(sheet);
    column->addWidget(new QLabel(title, sheet));
    column->addWidget(label);
    column->addWidget(buttons);
    return sheet;
}

} // namespace

QWidget* makeArchiveView(AppModel& model, std::shared_ptr<ArchiveSession> session, QWidget* parent) {
    return new MacArchiveView(std::move(session), model, parent);
}

QDialog* makeNewArchiveSheet(std::vector<fs::path> sources, CreateCompletion completion, QWidget* parent) {
    const QString subject = QObject::tr("%n item(s)", nullptr, int(sources.size()));
    return makeStandInSheet(
        QObject::tr("New Archive"), subject, [completion] { completion(std::nullopt); }, parent);
}

QDialog* makeExtractSheet(fs::path archive, ExtractSheetStart, ExtractCompletion completion,
                          QWidget* parent) {
    return makeStandInSheet(
        QObject::tr("Extract"), Platform::pathText(archive.filename()),
        [completion] { completion(std::nullopt); }, parent);
}
