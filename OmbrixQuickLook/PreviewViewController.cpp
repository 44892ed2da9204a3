#include "PreviewViewController.h"

#include "ByteCountFormatter.h"
#include "PeekListing.h"
#include "PeekView.h"
#include "PreviewLog.h"

#include <QFile>
#include <QUrl>
#include <QVBoxLayout>

#include <exception>
#include <stdexcept>

#include <sys/stat.h>

namespace {

constexpr QSize previewSize(640, 480);

// Pins `child` to all four edges of `parent`, which shows nothing else.
void installAsOnlyChild(QWidget* parent, QWidget* child) {
    for (QWidget* old : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        delete old;
    QLayout* layout = parent->layout();
    if (!layout) {
        layout = new QVBoxLayout(parent);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    layout->addWidget(child);
}

// Pipes, sockets and devices are refused before anything opens them: opening a pipe that nobody
// writes to blocks for good, and a device may never come to an end. stat tells without opening.
void refuseSpecialFile(const QUrl& url) {
    struct stat st {};
    if (::stat(QFile::encodeName(url.toLocalFile()).constData(), &st) == 0 && !S_ISREG(st.st_mode) &&
        !S_ISDIR(st.st_mode))
        throw std::runtime_error(
            QStringLiteral("“%1” is not a regular file.").arg(url.fileName()).toStdString());
}

} // namespace

PreviewViewController::PreviewViewController(QObject* parent) : QObject(parent) {}

PreviewViewController::~PreviewViewController() {
    delete view_.data();
}

void PreviewViewController::loadView() {
    delete view_.data();
    view_ = new QWidget;
    view_->setGeometry(QRect(QPoint(0, 0), previewSize));
}

QWidget* PreviewViewController::view() {
    if (!view_)
        loadView();
    return view_;
}

void PreviewViewController::preparePreviewOfFileAtURL(const QUrl& url, PreviewCompletion completion) {
    QMetaObject::invokeMethod(
        this,
        [this, url, completion = std::move(completion)] {
            std::optional<QString> error;
            try {
                preparePreview(url);
            } catch (const std::exception& failure) {
                error = QString::fromLocal8Bit(failure.what());
            }
            if (completion)
                completion(error);
        },
        Qt::QueuedConnection);
}

void PreviewViewController::preparePreview(const QUrl& url) {
    refuseSpecialFile(url);
    PeekListing listing = PeekListing::read(url);
    logPreview(listing);
    auto* peekView = new PeekView(url.fileName(), std::move(listing), ByteCountFormatter());
    installAsOnlyChild(view(), peekView);
    preferredContentSize_ = previewSize;
}
