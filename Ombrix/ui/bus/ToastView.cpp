/*
 * Shows a short message in a rounded capsule that sizes and places itself at the bottom of its
 * parent. setToast stores the toast, updates the parts and then asks placeIn for the new geometry,
 * and the constructor ends with the same call. The widget is larger than the capsule on every
 * side, which leaves room to paint the shadow, so layout, placement and painting all have to count
 * shadowRoom.
 */
#include "bus/ToastView.h"

#include "components/ElidedLabel.h"
#include "components/SoftShadow.h"
#include "components/SymbolView.h"
#include "components/TextStyle.h"
#include "components/Tint.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>

namespace {

constexpr int spacing = 10;
constexpr int horizontalPadding = 16;
constexpr int verticalPadding = 12;
constexpr int minimumSpaceBeforeShow = 8;
constexpr int outerMargin = 16; // around the capsule, inside the content's edges
constexpr qreal shadowRadius = 12;
constexpr QPointF shadowOffset(0, 4);
// Matches the shadow's reach downwards: its radius of 12 plus its offset of 4 make 16. A larger
// shadow needs more room here, or the widget's edge cuts it off.
constexpr int shadowRoom = 16; // the widget's room around the capsule for its shadow

// A widget of 200 by 80 holds a capsule of 168 by 48 that starts at (16, 16).
QRectF capsuleRect(const QRect& widgetRect) {
    return QRectF(widgetRect).adjusted(shadowRoom, shadowRoom, -shadowRoom, -shadowRoom);
}

} // namespace

ToastView::ToastView(const UIBus::Toast& toast, QWidget* parent)
    : QWidget(parent), symbol_(nullptr), text_(new ElidedLabel(this)), show_(new QToolButton(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(shadowRoom + horizontalPadding, shadowRoom + verticalPadding,
                               shadowRoom + horizontalPadding, shadowRoom + verticalPadding);
    layout->setSpacing(spacing);

    // The symbol is as high as a line of the text beside it, so it is created here, once the font
    // has been measured.
    const int symbolSize = QFontMetrics(textStyleFont(TextStyle::subheadline)).height();
    symbol_ = new SymbolView("checkmark.circle.fill", Tint::green, symbolSize, this);
    layout->addWidget(symbol_);

    setTextStyle(text_, TextStyle::subheadline);
    text_->setMaximumLines(2);
    layout->addWidget(text_, 1);

    layout->addSpacing(minimumSpaceBeforeShow);
    show_->setText(tr("Show"));
    show_->setAutoRaise(true);
    QPalette link = show_->palette();
    link.setColor(QPalette::ButtonText, link.color(QPalette::Link));
    show_->setPalette(link);
    show_->setCursor(Qt::PointingHandCursor);
    setTextStyle(show_, TextStyle::subheadline, QFont::DemiBold);
    // toast_ is read at the click, so after setToast the button reports the file of the toast now
    // shown.
    connect(show_, &QToolButton::clicked, this, [this] {
        if (toast_.url)
            emit showRequested(*toast_.url);
    });
    layout->addWidget(show_);

    setToast(toast);
}

void ToastView::setToast(const UIBus::Toast& toast) {
    toast_ = toast;
    if (toast.isProblem)
        symbol_->setSymbol("exclamationmark.triangle.fill", Tint::orange);
    else
        symbol_->setSymbol("checkmark.circle.fill", Tint::green);
    text_->setText(toast.text);
    show_->setVisible(toast.url.has_value());
    // The size hints depend on the text and on whether Show is visible, so the placement comes
    // after both are set. Without a parent the geometry is left alone.
    updateGeometry();
    if (parentWidget())
        setGeometry(placeIn(parentWidget()->rect()));
}

// The limits apply to the capsule, so the shadow's room is added to them. With a long text, an
// area 1000 wide gives min(552, 1000) = 552 and x = 224; an area 400 wide gives 400, whose capsule
// is 368 wide with 16 free on each side. The minimum size hint wins over a narrower area.
QRect ToastView::placeIn(const QRect& area) const {
    const int widest = std::min(maximumWidth + 2 * shadowRoom, area.width() - 2 * (outerMargin - shadowRoom));
    const int width = std::min(sizeHint().width(), std::max(widest, minimumSizeHint().width()));
    // The text may wrap to a second line at this width, so the height is asked for the width just
    // chosen.
    const int height =
        layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width) : sizeHint().height();
    // QRect::bottom() is one less than the true lower edge, hence the + 1. The widget ends flush
    // with the area, and the capsule 16 above it.
    return QRect(area.x() + (area.width() - width) / 2,
                 area.bottom() + 1 - (outerMargin - shadowRoom) - height, width, height);
}

void ToastView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF capsule = capsuleRect(rect());
    // Half the height as radius makes both ends full half circles.
    const qreal radius = capsule.height() / 2;
    paintSoftShadow(painter, capsule, radius, QColor(0, 0, 0, 38), shadowRadius, shadowOffset);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette().color(QPalette::Mid), 0.5));
    painter.setBrush(palette().color(QPalette::Window));
    painter.drawRoundedRect(capsule, radius, radius);
}
