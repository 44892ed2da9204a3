/*
 * Stacks a header label, a framed form layout and a footer label in one column, and keeps the
 * frame's visibility in step with its rows. The constructor makes the parts; each method that
 * adds, shows or hides a row ends in updateFrame(), which looks through the layout again. Header
 * and footer follow their own text instead.
 */
#include "components/FormSection.h"

#include "components/TextStyle.h"

#include <QFormLayout>
#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr int rowSpacing = 8;
constexpr int framePadding = 10;

// The label starts hidden, so a footer that is never set takes no space in the column; setHeader()
// and setFooter() show it once there is text.
QLabel* sectionText(TextStyle style, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    setTextStyle(label, style);
    setTextTint(label, Tint::secondary);
    label->hide();
    return label;
}

} // namespace

// Members are initialised in the order the class declares them, and rows_ is installed on frame_,
// so frame_ must stay declared ahead of rows_.
FormSection::FormSection(const QString& header, QWidget* parent)
    : QWidget(parent), header_(sectionText(TextStyle::subheadline, this)), frame_(new QFrame(this)),
      rows_(new QFormLayout(frame_)), footer_(sectionText(TextStyle::footnote, this)) {
    auto* frame = static_cast<QFrame*>(frame_);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setAutoFillBackground(true);
    frame->setBackgroundRole(QPalette::Base);
    rows_->setContentsMargins(framePadding, framePadding, framePadding, framePadding);
    rows_->setSpacing(rowSpacing);
    rows_->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    rows_->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(header_);
    column->addWidget(frame_);
    column->addWidget(footer_);
    setHeader(header);
    updateFrame();
}

void FormSection::addRow(const QString& label, QWidget* field) {
    rows_->addRow(label, field);
    // QFormLayout creates this label itself, with Qt's automatic format detection, so the format
    // can only be set afterwards; a label such as "<b>x</b>" then shows its characters.
    if (auto* text = labelOf(field))
        text->setTextFormat(Qt::PlainText);
    updateFrame();
}

void FormSection::addRow(QLabel* label, QWidget* field) {
    rows_->addRow(label, field);
    updateFrame();
}

void FormSection::addRow(QWidget* field) {
    rows_->addRow(field);
    updateFrame();
}

void FormSection::setRowVisible(QWidget* field, bool visible) {
    rows_->setRowVisible(field, visible);
    updateFrame();
}

bool FormSection::isRowVisible(QWidget* field) const {
    // Asks relative to the frame, so a shown row counts as visible even while the window is not on
    // screen, when isVisible() would be false.
    return field->isVisibleTo(frame_);
}

void FormSection::setHeader(const QString& text) {
    header_->setText(text);
    header_->setVisible(!text.isEmpty());
}

void FormSection::setFooter(const QString& text, std::optional<Tint> tint) {
    footer_->setText(text);
    // Each call sets the colour again, so a call without a tint takes the footer back from an
    // earlier one.
    setTextTint(footer_, tint.value_or(Tint::secondary));
    footer_->setVisible(!text.isEmpty());
}

QLabel* FormSection::labelOf(QWidget* field) const {
    return qobject_cast<QLabel*>(rows_->labelForField(field));
}

// With no rows the loop does not run and the frame is hidden, which is the state the constructor
// leaves.
void FormSection::updateFrame() {
    bool anyVisible = false;
    for (int row = 0; row < rows_->rowCount(); ++row)
        anyVisible |= rows_->isRowVisible(row);
    frame_->setVisible(anyVisible);
}
