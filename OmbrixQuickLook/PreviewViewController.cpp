#include "PreviewViewController.h"

#include "ByteCountFormatter.h"
#include "PeekListing.h"
#include "PeekView.h"
#include "PreviewLog.h"

#include <QFile>
#include <QUrl>
#include <QVBoxLayout>

#include <cerrno>
#include <exception>
#include <stdexcept>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

[[noreturn]] void throwCannotOpen(int error) {
    throw std::runtime_error("Cannot open archive: " + std::generic_category().message(error));
}

// Refuses a file the preview cannot read before the reader sees it. Pipes, sockets and devices by
// their kind, before anything opens them: opening a pipe that nobody writes to blocks for good, and a
// device may never come to an end. A path that leads to no file, a folder, or a file the system does
// not let this process read, with the system's reason ("No such file or directory", "Is a directory",
// "Permission denied"), the last found by reading one byte.
void refuseUnreadableFile(const QUrl& url) {
    const QByteArray path = QFile::encodeName(url.toLocalFile());
    struct stat st {};
    if (::stat(path.constData(), &st) != 0)
        throwCannotOpen(errno);
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
        throw std::runtime_error(
            QStringLiteral("“%1” is not a regular file.").arg(url.fileName()).toStdString());
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throwCannotOpen(errno);
    char byte;
    const bool readable = ::read(fd, &byte, 1) >= 0;
    const int readError = errno;
    ::close(fd);
    if (!readable)
        throwCannotOpen(readError);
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
    refuseUnreadableFile(url);
    PeekListing listing = PeekListing::read(url);
    logPreview(listing);
    auto* peekView = new PeekView(url.fileName(), std::move(listing), ByteCountFormatter());
    installAsOnlyChild(view(), peekView);
    preferredContentSize_ = previewSize;
}
