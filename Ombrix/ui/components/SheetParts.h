#pragma once

#include <QString>

class QDialog;
class QDialogButtonBox;
class QPushButton;
class QScrollArea;
class QWidget;

// Pieces the sheets share.

// `text` without the spaces and tabs around it; line breaks stay.
QString trimmedBlanks(const QString& text);

// Makes `button` the sheet's bold default button: Return runs it.
void setBoldDefault(QPushButton* button);

// Lays `sheet` out as a form that scrolls when the sheet is too small for it, above the sheet's
// buttons. `form` and `buttons` become the sheet's descendants. Returns the scroll area (a child).
QScrollArea* layOutScrollingSheet(QDialog* sheet, QWidget* form, QDialogButtonBox* buttons);

// The margin around a sheet's form and the space between its sections.
inline constexpr int sheetMargin = 16;
inline constexpr int sheetSectionSpacing = 14;
