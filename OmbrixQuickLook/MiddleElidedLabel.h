#pragma once

#include <QLabel>

// A one-line label that shortens its text in the middle ("long…name.zip") when it is narrower than
// the text; text() stays the full text.
class MiddleElidedLabel : public QLabel {
    Q_OBJECT

public:
    explicit MiddleElidedLabel(const QString& text, QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
