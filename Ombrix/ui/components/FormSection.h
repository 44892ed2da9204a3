#pragma once

#include "components/Tint.h"

#include <QWidget>

#include <optional>

class QFormLayout;
class QLabel;

// One section of a grouped form, as the sheets lay out their settings: an optional header above a
// framed group of rows (a label beside its field, or a field across the whole width) and an optional
// footer below it. Header and footer are plain text; a section with no visible rows hides its frame.
class FormSection : public QWidget {
    Q_OBJECT
public:
    explicit FormSection(const QString& header = {}, QWidget* parent = nullptr);

    // A row of `label` and `field` (which becomes a child of the section).
    void addRow(const QString& label, QWidget* field);
    // A row of `label` (a label widget of the caller's, as for a field taller than one line) and `field`.
    void addRow(QLabel* label, QWidget* field);
    // A row of `field` alone, across the whole width.
    void addRow(QWidget* field);
    // Shows or hides the row that holds `field`.
    void setRowVisible(QWidget* field, bool visible);
    bool isRowVisible(QWidget* field) const;

    QLabel* headerLabel() const { return header_; } // not owned (child)
    void setHeader(const QString& text);
    // The footer's text and colour (the secondary colour when none is given); an empty text hides it.
    void setFooter(const QString& text, std::optional<Tint> tint = std::nullopt);
    QLabel* footerLabel() const { return footer_; } // not owned (child); hidden while empty
    // The label widget of the row that holds `field`, nullptr for a row without label.
    QLabel* labelOf(QWidget* field) const;

private:
    void updateFrame();

    QLabel* header_;    // not owned (child)
    QWidget* frame_;    // not owned (child)
    QFormLayout* rows_; // not owned (the frame's layout)
    QLabel* footer_;    // not owned (child)
};
