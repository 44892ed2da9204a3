#pragma once

#include <QWidget>

// Drawn over the whole archive window while files are dragged over it: a rounded frame in the accent
// colour with "Add to …" in the middle. Lets every click and hover through.
class DropOverlay : public QWidget {
    Q_OBJECT
public:
    explicit DropOverlay(QWidget* parent = nullptr);

    const QString& text() const { return text_; }
    void setText(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
};
