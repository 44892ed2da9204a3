#pragma once

#include <QLabel>

// A label of plain text that stays on one line while its layout gives it the room and wraps at word
// boundaries when it gets less. (A word-wrapping QLabel asks for a narrow, several-line shape even
// where one line would fit.)
class WrappingLabel : public QLabel {
    Q_OBJECT
public:
    explicit WrappingLabel(const QString& text, QWidget* parent = nullptr);

    // The text on one line; narrower widths wrap it (minimumSizeHint: its longest word).
    QSize sizeHint() const override;
};
