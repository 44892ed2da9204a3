/*
 * Shows one file at a time as a scaled picture, as the start of its text, or as an icon with a
 * button that opens it elsewhere. showItem() starts a read off the GUI thread, and showContent()
 * puts the result on one of three stacked pages back in the window. The counter reads_ ties each
 * result to the request that started it. Paging and closing are only asked for, through
 * navigateRequested and closeRequested; the window changes neither its file nor its visibility in
 * response to a key.
 */
#include "sheets/PreviewWindow.h"

#include "OpenWithDefaultApp.h"
#include "PathText.h"
#include "bus/ToastView.h"
#include "components/FileIcon.h"
#include "components/OffGuiThread.h"
#include "components/TextStyle.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFontDatabase>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeDatabase>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QStringDecoder>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace fs = std::filesystem;

namespace {

constexpr qreal iconSize = 96;

QString readTextStart(const QString& path, qint64 limit) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A character cut at the limit is left out rather than shown as a replacement character: the
    // decoder keeps an unfinished sequence to itself.
    QStringDecoder decoder(QStringDecoder::Utf8);
    return decoder.decode(file.read(limit));
}

} // namespace

// Runs on a worker thread, so it touches no widget and returns a QImage, not a QPixmap, which
// belongs to the GUI thread. An image that cannot be decoded falls through to the text test, so an
// SVG without a reader for it can still appear as its source.
PreviewWindow::Content PreviewWindow::load(const fs::path& file) {
    Content content;
    const QString path = Platform::pathText(file);
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    if (type.name().startsWith(QStringLiteral("image/"))) {
        QImageReader reader(path);
        // Applies the orientation stored in the file, so a photo taken with the camera turned is
        // shown upright.
        reader.setAutoTransform(true);
        content.image = reader.read();
        if (!content.image.isNull()) {
            content.kind = Content::Kind::image;
            return content;
        }
    }
    if (type.inherits(QStringLiteral("text/plain"))) {
        content.kind = Content::Kind::text;
        content.text = readTextStart(path, textLimit);
    }
    return content;
}

PreviewWindow::PreviewWindow(QWidget* parent)
    : QWidget(parent, Qt::Window), pages_(new QStackedWidget(this)), image_(new QLabel(pages_)),
      text_(new QPlainTextEdit(pages_)) {
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(initialSize);
    setFocusPolicy(Qt::StrongFocus);

    image_->setAlignment(Qt::AlignCenter);
    // A label otherwise asks for at least its pixmap's size, and the window could then not be made
    // smaller than the picture it last scaled.
    image_->setMinimumSize(1, 1);
    image_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    text_->setReadOnly(true);
    text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    text_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // The keys belong to the window: Space closes, the arrows page.
    text_->setFocusPolicy(Qt::NoFocus);
    pages_->addWidget(image_);
    pages_->addWidget(text_);
    // This page must stay third: showContent() selects it by index 2.
    pages_->addWidget(makeOtherPage());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pages_);
}

QWidget* PreviewWindow::makeOtherPage() {
    auto* page = new QWidget(pages_);
    icon_ = new FileIcon(QString(), false, iconSize, page);
    name_ = new QLabel(page);
    // With automatic format detection, a file name that contains tags would be drawn as rich text.
    name_->setTextFormat(Qt::PlainText);
    name_->setAlignment(Qt::AlignCenter);
    name_->setWordWrap(true);
    setTextStyle(name_, TextStyle::headline);
    open_ = new QPushButton(tr("Open With Default App"), page);
    // With the focus on the button, Space would press it instead of reaching keyPressEvent().
    open_->setFocusPolicy(Qt::NoFocus);
    connect(open_, &QPushButton::clicked, this, [this] {
        // The callback may outlive the window, so it holds a guarded pointer and not a bare this.
        openWithDefaultApp(file_, [self = QPointer<PreviewWindow>(this)](const QString& text) {
            if (self)
                self->showProblem(text);
        });
    });
    auto* column = new QVBoxLayout(page);
    column->addStretch(1);
    column->addWidget(icon_, 0, Qt::AlignHCenter);
    column->addWidget(name_);
    column->addWidget(open_, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return page;
}

void PreviewWindow::showItem(const fs::path& file, std::vector<fs::path> items) {
    items_ = std::move(items);
    file_ = file;
    loaded_ = false;
    const QString name = Platform::pathText(file.filename());
    setWindowTitle(name);
    icon_->setFile(name, false);
    name_->setText(name);
    // A read still running for the previous file is not shown.
    const uint64_t read = ++reads_;
    runOffGuiThread<Content>(
        this,
        [file] {
            try {
                return load(file);
            } catch (...) {
                return Content{}; // unreadable: shown as the icon and the button
            }
        },
        [this, read](Content content) {
            if (read == reads_)
                showContent(content);
        });
    // Placed only when it is about to appear, so paging to another file leaves the window where
    // the user has moved it.
    if (!isVisible())
        placeOverOwner();
    show();
    comeToFront();
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != this)
        comeToFrontAfter(modal);
}

void PreviewWindow::comeToFront() {
    raise();
    activateWindow();
    setFocus(Qt::OtherFocusReason);
}

// Only one modal window is watched at a time; the filter on an earlier one is removed first.
// eventFilter() brings the preview forward again when the watched window goes away.
void PreviewWindow::comeToFrontAfter(QWidget* modal) {
    if (modalBeforeShown_)
        modalBeforeShown_->removeEventFilter(this);
    modalBeforeShown_ = modal;
    modal->installEventFilter(this);
}

bool PreviewWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == modalBeforeShown_ && (event->type() == QEvent::Hide || event->type() == QEvent::Destroy)) {
        watched->removeEventFilter(this);
        modalBeforeShown_ = nullptr;
        // From the event loop: the closing window hands the focus to its own window first.
        QTimer::singleShot(0, this, [this] {
            if (isVisible())
                comeToFront();
        });
    }
    return QWidget::eventFilter(watched, event);
}

void PreviewWindow::showProblem(const QString& text) {
    // At most one message is shown; a new one replaces the old.
    delete problem_;
    problem_ = new ToastView(UIBus::Toast{QUuid::createUuid(), text, std::nullopt, true}, this);
    problem_->setGeometry(problem_->placeIn(rect()));
    problem_->show();
    problem_->raise();
    // The toast is the timer's receiver, so a replaced toast takes its timer with it and cannot
    // cut short the message that followed.
    QTimer::singleShot(UIBus::defaultToastDuration, problem_.data(), &QObject::deleteLater);
}

// Centred over the window it belongs to (or the screen, without one), and wholly inside the available
// area of that window's screen, its frame counted as large as that window's: never partly below the
// screen's edge or under a panel.
void PreviewWindow::placeOverOwner() {
    const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    const QRect available = (owner ? owner->screen() : screen())->availableGeometry();
    QMargins frame;
    if (owner) {
        const QRect outer = owner->frameGeometry();
        const QRect inner = owner->geometry();
        // Each margin is the gap between the outer and inner edges: with the frame's top at 100
        // and the content's at 130, the top margin is 30.
        frame = QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                         outer.bottom() - inner.bottom());
    }
    // Shrinking comes before the clamps because std::clamp needs its upper bound to be no less
    // than its lower one, which fails for a window larger than the available area.
    resize(size().boundedTo(available.size().shrunkBy(frame)));
    QRect placed(QPoint(), size().grownBy(frame));
    placed.moveCenter(owner ? owner->frameGeometry().center() : available.center());
    // QRect::right() is left + width - 1, hence the + 1: on an area from 0 with width 1920, a
    // window 1000 wide may start at 1919 + 1 - 1000 = 920 at most.
    placed.moveLeft(std::clamp(placed.left(), available.left(), available.right() + 1 - placed.width()));
    placed.moveTop(std::clamp(placed.top(), available.top(), available.bottom() + 1 - placed.height()));
    move(placed.topLeft());
}

void PreviewWindow::showContent(const Content& content) {
    // Both are stored before the switch because showScaledImage() works from picture_, and later
    // resizes look at kind_.
    kind_ = content.kind;
    picture_ = content.image;
    switch (content.kind) {
    case Content::Kind::image:
        pages_->setCurrentWidget(image_);
        showScaledImage();
        break;
    case Content::Kind::text:
        text_->setPlainText(content.text);
        pages_->setCurrentWidget(text_);
        break;
    case Content::Kind::other:
        pages_->setCurrentIndex(2);
        break;
    }
    loaded_ = true;
    emit loaded();
}

void PreviewWindow::showScaledImage() {
    if (picture_.isNull()) {
        image_->clear();
        return;
    }
    // The room is counted in device pixels to keep the picture sharp on dense screens. A 640 x 360
    // label at ratio 2 gives 1280 x 720; a 2560 x 1440 picture is shrunk to that, and the ratio
    // set on the pixmap makes it cover 640 x 360 again. Scaling starts from picture_ each time, so
    // repeated resizing loses no detail.
    const QSize room = image_->size() * devicePixelRatioF();
    QImage shown = picture_;
    // Never enlarged, shrunk to fit.
    if (picture_.width() > room.width() || picture_.height() > room.height())
        shown = picture_.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPixmap pixmap = QPixmap::fromImage(shown);
    pixmap.setDevicePixelRatio(devicePixelRatioF());
    image_->setPixmap(pixmap);
}

// Does nothing when the current file is not in the list, and does not wrap: from index 0, an
// offset of -1 gives -1, which the signed comparison rejects.
void PreviewWindow::step(int offset) {
    const auto current = std::find(items_.begin(), items_.end(), file_);
    if (current == items_.end())
        return;
    const auto index = (current - items_.begin()) + offset;
    if (index >= 0 && index < static_cast<std::ptrdiff_t>(items_.size()))
        emit navigateRequested(items_[static_cast<size_t>(index)]);
}

void PreviewWindow::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Escape:
        emit closeRequested();
        return;
    case Qt::Key_Left:
    case Qt::Key_Up:
        step(-1);
        return;
    case Qt::Key_Right:
    case Qt::Key_Down:
        step(1);
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

// Refusing the event means close() does not hide this window; whoever answers closeRequested has
// to hide it another way.
void PreviewWindow::closeEvent(QCloseEvent* event) {
    event->ignore();
    emit closeRequested();
}

void PreviewWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (problem_)
        problem_->setGeometry(problem_->placeIn(rect()));
    // Until a new file's content arrives, kind_ and picture_ still describe the previous one, so a
    // resize in between rescales the picture still on show.
    if (kind_ == Content::Kind::image)
        showScaledImage();
}
