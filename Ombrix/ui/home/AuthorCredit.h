#pragma once

#include <QWidget>

// The credit line at the foot of the home window: a person symbol in the accent colour, "Made by" with
// the author's name in bold, and the application's version, in the footnote style.
class AuthorCredit : public QWidget {
    Q_OBJECT
public:
    explicit AuthorCredit(QWidget* parent = nullptr);
};
