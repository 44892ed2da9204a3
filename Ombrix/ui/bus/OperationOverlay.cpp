/*
 * Draws a dimmed cover over its parent with a centred card that reports one running operation. The
 * constructor builds the card from top to bottom, subscribes to the operation's progressChanged
 * signal and calls showProgress once, and every later refresh comes through that signal. The
 * Cancel button and the Escape key both end in cancel(), which passes the request to the task and
 * leaves the overlay standing. Focus is held on the Cancel button, because the Escape shortcut
 * works only while the focus is inside the overlay.
 */
#include "bus/OperationOverlay.h"

#include "ByteFormatter.h"
#include "RunningOperation.h"
#include "components/ElidedLabel.h"
#include "components/SoftShadow.h"
#include "components/TextStyle.h"
#include "components/Tint.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

constexpr int cardSpacing = 12;
constexpr int cardPadding = 20;
constexpr int cardMaximumWidth = 380;
constexpr int cardMargin = 32;
constexpr qreal cardCornerRadius = 18;
constexpr qreal cardShadowRadius = 20;
// The bar counts in thousandths of the whole, not in bytes: its range is an int, which a large
// byte count could overflow.
constexpr int progressSteps = 1000;

// The card's background: the window colour, slightly see-through like a frosted panel.
class Card : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // A plain child widget paints no background of its own, so the card fills itself. At an alpha
    // of 0.97 about 3% of the scrim and shadow beneath shows through.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        QColor material = palette().color(QPalette::Window);
        material.setAlphaF(0.97f);
        painter.setBrush(material);
        painter.drawRoundedRect(QRectF(rect()), cardCornerRadius, cardCornerRadius);
    }
};

// Rounds to a whole percent in the locale's digits: 0.756 becomes 76. From 0.995 on it already
// reads 100.
QString percentText(double fraction) {
    const QLocale locale;
    return locale.toString(qRound(fraction * 100)) + locale.percent();
}

} // namespace

// The operation must not be null, since its title is read here. card_ has to stay declared before
// the other parts in the class: members are initialised in declaration order, and card_ is the
// parent handed to the rest.
OperationOverlay::OperationOverlay(std::shared_ptr<RunningOperation> operation, QWidget* parent)
    : QWidget(parent), operation_(std::move(operation)), card_(new Card(this)),
      title_(new ElidedLabel(card_)), bar_(new QProgressBar(card_)), label_(new ElidedLabel(card_)),
      percent_(new QLabel(card_)), bytes_(new QLabel(card_)), cancel_(new QPushButton(tr("Cancel"), card_)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(cardMargin, cardMargin, cardMargin, cardMargin);
    outer->addWidget(card_, 0, Qt::AlignCenter);
    // Equal maximum and minimum fix the width at 380, so a long title or label is elided instead
    // of widening the card.
    card_->setMaximumWidth(cardMaximumWidth);
    card_->setMinimumWidth(cardMaximumWidth);
    card_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    auto* layout = new QVBoxLayout(card_);
    layout->setContentsMargins(cardPadding, cardPadding, cardPadding, cardPadding);
    layout->setSpacing(cardSpacing);

    title_->setText(operation_->title());
    setTextStyle(title_, TextStyle::headline);
    layout->addWidget(title_);

    bar_->setTextVisible(false);
    layout->addWidget(bar_);

    auto* labelRow = new QHBoxLayout;
    label_->setElideMode(Qt::ElideMiddle);
    label_->setTint(Tint::secondary);
    setTextStyle(label_, TextStyle::caption);
    // The label takes all the spare width, and the percentage beside it keeps its natural size.
    labelRow->addWidget(label_, 1);
    percent_->setTextFormat(Qt::PlainText);
    setTextStyle(percent_, TextStyle::caption);
    labelRow->addWidget(percent_);
    layout->addLayout(labelRow);

    bytes_->setTextFormat(Qt::PlainText);
    setTextStyle(bytes_, TextStyle::caption2);
    setTextTint(bytes_, Tint::secondary);
    layout->addWidget(bytes_);

    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch(1);
    cancel_->setAutoDefault(false);
    connect(cancel_, &QPushButton::clicked, this, &OperationOverlay::cancel);
    buttonRow->addWidget(cancel_);
    layout->addLayout(buttonRow);

    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Escape is caught only while the overlay or one of its children has the focus, so other parts
    // of the window keep their own use of the key.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &OperationOverlay::cancel);

    // The overlay is the receiver, so Qt drops the connection when it is destroyed, even if others
    // still hold the operation.
    connect(operation_.get(), &RunningOperation::progressChanged, this, &OperationOverlay::showProgress);
    // The signal reports only changes from now on, so the present state is shown by hand.
    showProgress();
}

void OperationOverlay::cancel() {
    if (const auto& task = operation_->task())
        task->cancel();
}

// A total below 1 counts as unknown, which also avoids a division by zero. With 250 done of 1000
// the fraction is 0.25, the bar stands at 250 of its 1000 steps and the text says 25. With 1200
// done of 1000 the fraction is held at 1.0, while the byte text still shows the unclamped counts.
void OperationOverlay::showProgress() {
    const OpProgress& progress = operation_->progress();
    const bool known = progress.total >= 1;
    const double fraction =
        known ? std::clamp(static_cast<double>(progress.done) / static_cast<double>(progress.total), 0.0, 1.0)
              : 0.0;
    if (known) {
        // The range is set again each time, because an earlier update without a total may have
        // left it at 0 to 0.
        bar_->setRange(0, progressSteps);
        bar_->setValue(qRound(fraction * progressSteps));
    } else {
        // An empty range turns a QProgressBar into a busy indicator without a position.
        bar_->setRange(0, 0);
    }
    label_->setText(QString::fromStdString(progress.label));
    percent_->setVisible(known);
    bytes_->setVisible(known);
    if (known) {
        percent_->setText(percentText(fraction));
        const auto& bytes = Platform::byteFormatter();
        bytes_->setText(bytes.string(progress.done) + tr(" of ") + bytes.string(progress.total));
    }
}

// The shadow is painted here and not by the card, because a widget cannot paint outside its own
// rectangle. Children are painted after their parent, so the card then covers the middle of the
// shadow.
void OperationOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 64));
    paintSoftShadow(painter, QRectF(card_->geometry()), cardCornerRadius, QColor(0, 0, 0, 84),
                    cardShadowRadius);
}

void OperationOverlay::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    cancel_->setFocus(Qt::OtherFocusReason);
}

// Tab and Shift+Tab both come here and the direction is ignored. Returning true tells Qt that the
// focus was placed, so it does not go on to a widget behind the overlay.
bool OperationOverlay::focusNextPrevChild(bool) {
    cancel_->setFocus(Qt::TabFocusReason);
    return true;
}

// The scrim takes every click and wheel turn, so nothing under it reacts.
bool OperationOverlay::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
        // An accepted event stops here, where an ignored one would travel on to the parent widget.
        // Key events are not listed and take the normal path, which the Cancel button needs.
        event->accept();
        return true;
    default:
        return QWidget::event(event);
    }
}
