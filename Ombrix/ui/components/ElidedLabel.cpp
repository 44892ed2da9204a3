/*
 * Draws plain text cut or wrapped to the width at hand. lines() is the centre: painting, shownText
 * and heightForWidth all take their lines from it, so the height a layout reserves agrees with
 * what is drawn. Setters that change the needed size call updateGeometry as well as update, and
 * those that change only the look call update alone.
 */
#include "components/ElidedLabel.h"

#include <QEvent>
#include <QPainter>
#include <QTextLayout>

ElidedLabel::ElidedLabel(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : ElidedLabel(parent) {
    setText(text);
}

void ElidedLabel::setText(const QString& text) {
    // An unchanged text costs no new layout, which matters for labels that are set on each
    // progress signal.
    if (text == text_)
        return;
    text_ = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void ElidedLabel::setElideMode(Qt::TextElideMode mode) {
    elideMode_ = mode;
    update();
}

void ElidedLabel::setMaximumLines(int lines) {
    // Zero or a negative count becomes 1. The size policy follows the line count, in step with
    // hasHeightForWidth.
    maximumLines_ = std::max(1, lines);
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(maximumLines_ > 1);
    setSizePolicy(policy);
    updateGeometry();
    update();
}

void ElidedLabel::setTint(std::optional<Tint> tint) {
    tint_ = tint;
    update();
}

void ElidedLabel::setAlignment(Qt::Alignment alignment) {
    alignment_ = alignment;
    update();
}

// With a maximum of 2 and a text that needs four lines, the first pass adds the first line whole.
// The second pass finds one line shown, takes all the text from there on and elides it at the end,
// then stops. If the rest fits, elidedText returns it unchanged. The elide mode applies to a
// single line only.
QStringList ElidedLabel::lines(int width) const {
    const QFontMetrics metrics = fontMetrics();
    // Line breaks in the text would draw as nothing in a single line; they count as spaces there.
    if (maximumLines_ == 1)
        return {metrics.elidedText(QString(text_).replace('\n', ' '), elideMode_, width)};
    QTextLayout layout(text_, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList shown;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The line has no length until its width is set, so this comes before textStart and
        // textLength are used.
        line.setLineWidth(width);
        if (shown.size() == maximumLines_ - 1) {
            const QString rest = text_.mid(line.textStart()).replace('\n', ' ');
            shown << metrics.elidedText(rest, Qt::ElideRight, width);
            break;
        }
        shown << text_.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return shown;
}

QString ElidedLabel::shownText(int width) const {
    return lines(width).join('\n');
}

QSize ElidedLabel::sizeHint() const {
    const QFontMetrics metrics = fontMetrics();
    // Measured with line breaks as spaces, as a single line is drawn, plus one pixel to spare. The
    // height is that of one line; heightForWidth answers for wrapped text.
    const int naturalWidth = metrics.horizontalAdvance(QString(text_).replace('\n', ' ')) + 1;
    return {naturalWidth, metrics.height()};
}

QSize ElidedLabel::minimumSizeHint() const {
    const QFontMetrics metrics = fontMetrics();
    // Room for one wide letter on each side of the ellipsis, whatever the text, so a long text
    // never forces a layout wider.
    return {metrics.horizontalAdvance(QStringLiteral("M…M")), metrics.height()};
}

bool ElidedLabel::hasHeightForWidth() const {
    return maximumLines_ > 1;
}

int ElidedLabel::heightForWidth(int width) const {
    // At least one line is counted, so the label keeps a line's height.
    const int count = static_cast<int>(std::max<qsizetype>(1, lines(width).size()));
    return count * fontMetrics().lineSpacing();
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(tint_ ? tintColor(*tint_, palette()) : palette().color(QPalette::WindowText));
    const QStringList shown = lines(width());
    const int lineHeight = fontMetrics().lineSpacing();
    const int textHeight = static_cast<int>(shown.size()) * lineHeight;
    // Two lines of 18 in a height of 50 start at 7. Text taller than the label starts at 0, so the
    // first line stays visible and the last is cut. Any alignment without AlignTop is centred
    // vertically.
    int top = (alignment_ & Qt::AlignTop) ? 0 : std::max(0, (height() - textHeight) / 2);
    for (const QString& line : shown) {
        painter.drawText(QRect(0, top, width(), lineHeight),
                         int(alignment_ & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter, line);
        top += lineHeight;
    }
}

void ElidedLabel::changeEvent(QEvent* event) {
    // A new font changes every measure, so the layout has to ask again.
    if (event->type() == QEvent::FontChange) {
        updateGeometry();
        update();
    }
    QWidget::changeEvent(event);
}
