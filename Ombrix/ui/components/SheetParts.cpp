/*
 * Helpers for building sheets: one trims text, one marks the default button, and one puts a form
 * in a scroll area above a button row that stays in place.
 */
#include "components/SheetParts.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

// Moves both ends inwards past blanks: "  a b " gives "a b". For blanks alone `begin` reaches
// `end`, and the result is empty.
QString trimmedBlanks(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return c == ' ' || c == '\t'; };
    while (begin < end && blank(text[begin]))
        ++begin;
    while (end > begin && blank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

void setBoldDefault(QPushButton* button) {
    QFont bold = button->font();
    bold.setBold(true);
    button->setFont(bold);
    button->setDefault(true);
}

QScrollArea* layOutScrollingSheet(QDialog* sheet, QWidget* form, QDialogButtonBox* buttons) {
    auto* scroll = new QScrollArea(sheet);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(form);
    auto* column = new QVBoxLayout(sheet);
    // The column has a bottom margin only, so the scroll area reaches the sheet's edges; the
    // button row brings its own side margins.
    column->setContentsMargins(0, 0, 0, sheetMargin);
    column->addWidget(scroll, 1);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(sheetMargin, 0, sheetMargin, 0);
    buttonRow->addWidget(buttons);
    column->addLayout(buttonRow);
    return scroll;
}
