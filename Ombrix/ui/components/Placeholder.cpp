/*
 * Stacks a symbol, a title and whichever optional parts were passed between two equal stretches,
 * which keep the group centred vertically. Everything is built once in the constructor, and
 * nothing here changes the texts later.
 */
#include "components/Placeholder.h"

#include "components/ButtonStyle.h"
#include "components/PlainText.h"
#include "components/SymbolView.h"
#include "components/TextStyle.h"
#include "components/Tint.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int symbolSize = 44;
constexpr int spacing = 10;
constexpr int padding = 32;
constexpr int spaceAboveButton = 6;

// The labels take the full width of the layout and centre their text themselves, so a long text
// can wrap instead of being held at its preferred width.
QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);
    return label;
}

} // namespace

Placeholder::Placeholder(const QString& symbol, const QString& title, const std::optional<QString>& message,
                         std::optional<Action> action, QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(spacing);
    layout->addStretch(1);

    layout->addWidget(new SymbolView(symbol, Tint::secondary, symbolSize, this), 0, Qt::AlignHCenter);

    title_ = plainLabel(title, this);
    setTextStyle(title_, TextStyle::title3, QFont::DemiBold);
    layout->addWidget(title_);

    // Presence decides, not content: an empty string still makes a label, and only an absent
    // message leaves message_ null.
    if (message) {
        message_ = plainLabel(*message, this);
        setTextStyle(message_, TextStyle::callout);
        setTextTint(message_, Tint::secondary);
        layout->addWidget(message_);
    }

    if (action) {
        // Adds to the layout's own spacing: 10 + 6 leaves 16 pixels above the button.
        layout->addSpacing(spaceAboveButton);
        button_ = new QPushButton(mnemonicSafe(action->title), this);
        setProminent(button_);
        // The handler moves into the connection and lives as long as that does. An empty function
        // is allowed; the click then does nothing.
        connect(button_, &QPushButton::clicked, this, [handler = std::move(action->handler)] {
            if (handler)
                handler();
        });
        layout->addWidget(button_, 0, Qt::AlignHCenter);
    }
    layout->addStretch(1);
}
