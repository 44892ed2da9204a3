#pragma once

#include "components/Tint.h"

#include <QWidget>

#include <optional>

// A label for text from files, archives or the model, always drawn as plain text, that fits a fixed
// number of lines: one line elided where `elideMode` says (a path truncated in the middle), or up to
// `maximumLines` wrapped lines whose last one ends in "…" when the text goes on.
class ElidedLabel : public QWidget {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);
    ElidedLabel(const QString& text, QWidget* parent = nullptr);

    const QString& text() const { return text_; }
    void setText(const QString& text);

    // One line only (the default): where the text is cut when it does not fit.
    void setElideMode(Qt::TextElideMode mode);
    // Wraps at word boundaries into at most `lines` lines; the last one is cut at its end.
    void setMaximumLines(int lines);
    // The text colour; the palette's text colour when none is set.
    void setTint(std::optional<Tint> tint);
    void setAlignment(Qt::Alignment alignment);

    // The text as the user sees it: the lines drawn at `width`, joined by "\n".
    QString shownText(int width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QStringList lines(int width) const;

    QString text_;
    Qt::TextElideMode elideMode_ = Qt::ElideRight;
    int maximumLines_ = 1;
    std::optional<Tint> tint_;
    Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignVCenter;
};
