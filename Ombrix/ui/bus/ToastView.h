#pragma once

#include "UIBus.h"

#include <QWidget>

class ElidedLabel;
class SymbolView;
class QToolButton;

// A toast: a capsule at the bottom of the window content with a green check (an orange warning sign
// for a toast that tells of a problem), the toast's text (at most two lines) and, when the toast names a file, a "Show" button that emits showRequested with it.
// At most maximumWidth wide; it places itself with placeIn.
class ToastView : public QWidget {
    Q_OBJECT
public:
    static constexpr int maximumWidth = 520;

    ToastView(const UIBus::Toast& toast, QWidget* parent);

    const UIBus::Toast& toast() const { return toast_; }
    // Shows `toast` in place of the one shown.
    void setToast(const UIBus::Toast& toast);

    ElidedLabel* textLabel() const { return text_; }
    SymbolView* symbolView() const { return symbol_; }
    QToolButton* showButton() const { return show_; }

    // The geometry at the bottom centre of `area` (the parent's rect), inside its margins.
    QRect placeIn(const QRect& area) const;

signals:
    void showRequested(const std::filesystem::path& url);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    UIBus::Toast toast_;
    SymbolView* symbol_; // not owned (child)
    ElidedLabel* text_;  // not owned (child)
    QToolButton* show_; // not owned (child)
};
