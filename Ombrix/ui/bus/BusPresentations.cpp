#include "bus/BusPresentations.h"

#include "bus/OperationOverlay.h"
#include "bus/PasswordPrompt.h"
#include "bus/TextPrompt.h"
#include "bus/ToastView.h"

#include <QApplication>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPropertyAnimation>
#include <QScreen>
#include <QScrollBar>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// Wide enough that an error message wraps into a few readable lines, not a narrow column.
constexpr int alertTextWidth = 320;

// Fades `widget` in or out over `duration`; `finished` runs at the end. The effect goes when done, so
// the widget paints directly again.
void fade(QWidget* widget, bool in, std::chrono::milliseconds duration, std::function<void()> finished = {}) {
    auto* effect = new QGraphicsOpacityEffect(widget);
    effect->setOpacity(in ? 0.0 : 1.0);
    widget->setGraphicsEffect(effect);
    auto* animation = new QPropertyAnimation(effect, "opacity", effect);
    animation->setDuration(static_cast<int>(duration.count()));
    animation->setStartValue(in ? 0.0 : 1.0);
    animation->setEndValue(in ? 1.0 : 0.0);
    QObject::connect(animation, &QPropertyAnimation::finished, widget,
                     [widget, in, finished = std::move(finished)] {
                         if (in)
                             widget->setGraphicsEffect(nullptr);
                         if (finished)
                             finished();
                     });
    animation->start();
}

// Slides `widget` between its place and just below its parent's bottom edge.
void slide(QWidget* widget, const QRect& place, bool in, std::chrono::milliseconds duration) {
    const QRect below = place.translated(0, widget->parentWidget()->height() - place.top());
    auto* animation = new QPropertyAnimation(widget, "geometry", widget);
    animation->setDuration(static_cast<int>(duration.count()));
    animation->setStartValue(in ? below : place);
    animation->setEndValue(in ? place : below);
    animation->setEasingCurve(in ? QEasingCurve::OutCubic : QEasingCurve::InCubic);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// A message taller than this share of the screen's height scrolls inside the box, so that the box and
// its button always fit on the screen.
constexpr qreal messageShareOfScreen = 0.4;
// The width of a message shown in a text view: a line wider than this (a path) wraps anywhere.
constexpr int longMessageWidth = 480;

// Shows the box's message in a read-only text view when QMessageBox cannot show it whole on the
// screen: QMessageBox grows with its text, past the bottom of a small screen, and clips a path that has
// no place to break. The view wraps such a line anywhere and scrolls, the buttons stay on the screen.
// The box's own label stays, hidden: the box refers to it.
void showLongMessageInAView(QMessageBox* box) {
    auto* grid = qobject_cast<QGridLayout*>(box->layout());
    auto* label = box->findChild<QLabel*>("qt_msgbox_informativelabel");
    if (!grid || !label || grid->indexOf(label) < 0)
        return;
    const QScreen* screen = box->parentWidget() ? box->parentWidget()->screen() : box->screen();
    const int tallest = static_cast<int>(screen->availableGeometry().height() * messageShareOfScreen);
    label->setWordWrap(true);
    if (label->heightForWidth(longMessageWidth) <= tallest && label->minimumSizeHint().width() <= longMessageWidth)
        return;
    auto* view = new QTextEdit(box);
    view->setObjectName("alert_message_view");
    view->setReadOnly(true);
    view->setAcceptRichText(false);
    view->setFrameShape(QFrame::NoFrame);
    view->setFont(label->font());
    view->setPlainText(label->text());
    view->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette clear = view->palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    view->setPalette(clear);
    view->document()->setDocumentMargin(0);
    view->document()->setTextWidth(longMessageWidth - view->verticalScrollBar()->sizeHint().width());
    const int height = static_cast<int>(std::ceil(view->document()->size().height()));
    view->setFixedSize(longMessageWidth, std::min(height, tallest));
    int row = 0, column = 0, rows = 0, columns = 0;
    grid->getItemPosition(grid->indexOf(label), &row, &column, &rows, &columns);
    grid->removeWidget(label);
    label->hide();
    grid->addWidget(view, row, column, rows, columns);
}

// The message box shows the alert's texts as they are: neither its text nor its informative text may
// be read as rich text or open links, whatever an archive's name or error says.
QMessageBox* makeAlertBox(const UIBus::AlertInfo& alert, QWidget* parent) {
    auto* box = new QMessageBox(parent);
    box->setWindowModality(Qt::WindowModal);
    box->setIcon(QMessageBox::NoIcon);
    box->setTextFormat(Qt::PlainText);
    box->setText(alert.title);
    box->setInformativeText(alert.message);
    box->setStandardButtons(QMessageBox::Ok);
    for (QLabel* label : box->findChildren<QLabel*>()) {
        label->setTextFormat(Qt::PlainText);
        label->setOpenExternalLinks(false);
        label->setMinimumWidth(alertTextWidth);
    }
    if (auto* title = box->findChild<QLabel*>("qt_msgbox_label")) {
        QFont bold = title->font();
        bold.setWeight(QFont::DemiBold);
        title->setFont(bold);
    }
    showLongMessageInAView(box);
    return box;
}

} // namespace

BusPresentations::BusPresentations(QWidget* content, UIBus* bus, RevealFile reveal,
                                   std::chrono::milliseconds passwordCloseDelay)
    : QObject(content), content_(content), bus_(bus), reveal_(std::move(reveal)),
      passwordCloseDelay_(passwordCloseDelay), passwordPrompt_(new PasswordPrompt(content)),
      textPrompt_(new TextPrompt(content)) {
    content_->installEventFilter(this);
    connect(bus, &UIBus::operationChanged, this, &BusPresentations::operationChanged);
    connect(bus, &UIBus::toastChanged, this, &BusPresentations::toastChanged);
    connect(bus, &UIBus::alertChanged, this, &BusPresentations::alertChanged);
    connect(bus, &UIBus::passwordRequestChanged, this, &BusPresentations::passwordRequestChanged);
    connect(bus, &UIBus::textRequestChanged, this, &BusPresentations::textRequestChanged);

    connect(passwordPrompt_, &PasswordPrompt::unlockRequested, this,
            [this] { answerPassword(passwordPrompt_->password()); });
    connect(passwordPrompt_, &PasswordPrompt::cancelRequested, this, &BusPresentations::cancelPrompt);
    connect(textPrompt_, &TextPrompt::confirmRequested, this,
            [this](const QString& text) { answerText(text); });
    connect(textPrompt_, &TextPrompt::cancelRequested, this, [this] { answerText(std::nullopt); });

    operationChanged();
    toastChanged();
    alertChanged();
    passwordRequestChanged();
    textRequestChanged();
}

PasswordPrompt* BusPresentations::passwordPrompt() const {
    return passwordPrompt_->isVisible() ? passwordPrompt_ : nullptr;
}

TextPrompt* BusPresentations::textPrompt() const {
    return textPrompt_->isVisible() ? textPrompt_ : nullptr;
}

// --- Operation overlay

void BusPresentations::operationChanged() {
    const std::shared_ptr<RunningOperation>& operation = bus_->operation();
    if (overlay_ && overlay_->operation() == operation)
        return;
    removeOverlay();
    if (!operation)
        return;
    // The window's own focus, also while a sheet over it is the active window (an operation that a
    // sheet started).
    if (QWidget* focus = content_->window()->focusWidget(); focus && content_->isAncestorOf(focus))
        focusBeforeOverlay_ = focus;
    overlay_ = new OperationOverlay(operation, content_);
    overlay_->setGeometry(content_->rect());
    overlay_->show();
    if (toast_)
        toast_->raise();
    qApp->installEventFilter(this);
    fade(overlay_, true, overlayFade);
}

void BusPresentations::removeOverlay() {
    if (!overlay_)
        return;
    OperationOverlay* leaving = overlay_;
    overlay_ = nullptr;
    qApp->removeEventFilter(this);
    leaving->setAttribute(Qt::WA_TransparentForMouseEvents);
    fade(leaving, false, overlayFade, [leaving] { leaving->deleteLater(); });
    // Back where it was; when that is gone or hidden (the operation opened another archive), to the
    // content, which hands it to the table of an archive window.
    QWidget* back = std::exchange(focusBeforeOverlay_, nullptr);
    (back && back->isVisible() ? back : content_)->setFocus(Qt::OtherFocusReason);
}

// Input meant for the content under the overlay; the overlay and the toast above it take theirs.
bool BusPresentations::isBlockedInput(QObject* watched, QEvent* event) const {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        break;
    default:
        return false;
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || !overlay_ || (widget != content_ && !content_->isAncestorOf(widget)))
        return false;
    const auto within = [widget](QWidget* presentation) {
        return presentation && (presentation == widget || presentation->isAncestorOf(widget));
    };
    return !within(overlay_) && !within(toast_);
}

bool BusPresentations::eventFilter(QObject* watched, QEvent* event) {
    if (watched == content_ && event->type() == QEvent::Resize)
        placePresentations();
    return isBlockedInput(watched, event);
}

void BusPresentations::placePresentations() {
    if (overlay_)
        overlay_->setGeometry(content_->rect());
    if (toast_)
        toast_->setGeometry(toast_->placeIn(content_->rect()));
}

// --- Toast

void BusPresentations::toastChanged() {
    const std::optional<UIBus::Toast>& toast = bus_->toast();
    if (!toast) {
        removeToast();
        return;
    }
    if (toast_) {
        toast_->setToast(*toast);
        // A slide-in still running would end at the size of the text it started with, cutting off the
        // lines of a longer one.
        for (auto* animation : toast_->findChildren<QPropertyAnimation*>(Qt::FindDirectChildrenOnly))
            if (animation->propertyName() == "geometry")
                animation->setEndValue(toast_->geometry());
        return;
    }
    toast_ = new ToastView(*toast, content_);
    connect(toast_, &ToastView::showRequested, this, [this](const std::filesystem::path& url) {
        if (reveal_)
            reveal_(url);
    });
    const QRect place = toast_->placeIn(content_->rect());
    toast_->setGeometry(place);
    toast_->show();
    toast_->raise();
    slide(toast_, place, true, toastTransition);
    fade(toast_, true, toastTransition);
}

void BusPresentations::removeToast() {
    if (!toast_)
        return;
    ToastView* leaving = toast_;
    toast_ = nullptr;
    leaving->setAttribute(Qt::WA_TransparentForMouseEvents);
    slide(leaving, leaving->geometry(), false, toastTransition);
    fade(leaving, false, toastTransition, [leaving] { leaving->deleteLater(); });
}

// --- Alert

void BusPresentations::alertChanged() {
    const std::optional<UIBus::AlertInfo>& alert = bus_->alert();
    if (alert && alert_ && alertId_ == alert->id)
        return;
    if (alert_) {
        QMessageBox* replaced = alert_;
        alert_ = nullptr;
        replaced->disconnect(this);
        replaced->done(QMessageBox::Ok);
        replaced->deleteLater();
    }
    if (!alert)
        return;
    alertId_ = alert->id;
    alert_ = makeAlertBox(*alert, content_);
    connect(alert_, &QMessageBox::finished, this, [this, box = alert_.data(), id = alert->id] {
        if (bus_->alert() && bus_->alert()->id == id)
            bus_->setAlert(std::nullopt);
        if (alert_ == box)
            alert_ = nullptr;
        box->deleteLater();
    });
    alert_->show();
}

// --- Password prompt

void BusPresentations::passwordRequestChanged() {
    if (const std::optional<UIBus::PasswordRequest>& request = bus_->passwordRequest()) {
        passwordPrompt_->setPassword({});
        lastPromptName_ = request->name;
        lastPromptWrong_ = request->wrong;
        showPrompt_ = true;
    } else if (!answeringPassword_) {
        showPrompt_ = false; // withdrawn by whoever asked: nothing waits for an answer any more
    }
    showPasswordPrompt();
}

void BusPresentations::showPasswordPrompt() {
    if (!showPrompt_) {
        if (passwordPrompt_->isVisible())
            passwordPrompt_->dismiss();
        return;
    }
    const std::optional<UIBus::PasswordRequest>& request = bus_->passwordRequest();
    passwordPrompt_->showRequest(request ? request->name : lastPromptName_,
                                 request ? request->wrong : lastPromptWrong_, !request);
    if (!passwordPrompt_->isVisible())
        passwordPrompt_->show();
}

void BusPresentations::answerPassword(std::optional<QString> password) {
    if (!bus_->passwordRequest())
        return;
    const UIBus::PasswordRequest request = *bus_->passwordRequest();
    answeringPassword_ = true;
    bus_->setPasswordRequest(std::nullopt);
    answeringPassword_ = false;
    const bool answered = password.has_value();
    request.reply(std::move(password));
    if (!answered)
        return;
    // A wrong password comes back as a new request before this; a right one closes the sheet.
    QTimer::singleShot(passwordCloseDelay_, this, [this] {
        if (!bus_->passwordRequest()) {
            showPrompt_ = false;
            showPasswordPrompt();
        }
    });
}

void BusPresentations::cancelPrompt() {
    answerPassword(std::nullopt);
    showPrompt_ = false;
    showPasswordPrompt();
}

// --- Text prompt

void BusPresentations::textRequestChanged() {
    const std::optional<UIBus::TextRequest>& request = bus_->textRequest();
    if (!request) {
        if (textPrompt_->isVisible())
            textPrompt_->dismiss();
        return;
    }
    textPrompt_->showRequest(request->title, request->initial, request->action);
    if (!textPrompt_->isVisible())
        textPrompt_->show();
}

void BusPresentations::answerText(std::optional<QString> text) {
    if (!bus_->textRequest())
        return;
    const UIBus::TextRequest request = *bus_->textRequest();
    bus_->setTextRequest(std::nullopt);
    // An empty confirmed text stays a text, unlike Cancel, so that the asker can say a name is needed.
    request.reply(text ? std::optional<QString>(text->trimmed()) : std::nullopt);
}
