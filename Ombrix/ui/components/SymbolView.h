#pragma once

#include "components/Tint.h"

#include <QWidget>

// One symbol of the symbol table, `size` pixels high, in a tint, centred in a frame `frameWidth` wide.
// It is drawn when painted, so it stays sharp on any screen and follows a change of palette.
class SymbolView : public QWidget {
    Q_OBJECT
public:
    SymbolView(const QString& symbol, Tint tint, qreal size, QWidget* parent = nullptr);
    SymbolView(const QString& symbol, Tint tint, qreal size, qreal frameWidth, QWidget* parent = nullptr);

    const QString& symbol() const { return symbol_; }
    Tint tint() const { return tint_; }
    void setSymbol(const QString& symbol, Tint tint);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
    Tint tint_;
    qreal size_;
    qreal frameWidth_;
};
