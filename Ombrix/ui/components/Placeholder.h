#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;

// The empty state of a region: a large symbol, a title, an optional message and an optional button,
// stacked in the middle of all the space the region offers. Title and message are shown as plain
// text, exactly as given.
class Placeholder : public QWidget {
    Q_OBJECT
public:
    struct Action {
        QString title;
        std::function<void()> handler;
    };

    Placeholder(const QString& symbol, const QString& title,
                const std::optional<QString>& message = std::nullopt,
                std::optional<Action> action = std::nullopt, QWidget* parent = nullptr);

    QLabel* titleLabel() const { return title_; }         // not owned (child)
    QLabel* messageLabel() const { return message_; }     // not owned (child); nullptr without a message
    QPushButton* actionButton() const { return button_; } // not owned (child); nullptr without an action

private:
    QLabel* title_ = nullptr;
    QLabel* message_ = nullptr;
    QPushButton* button_ = nullptr;
};
