#pragma once

#include <QWidget>

// The home window's two lines that name the formats the application opens and the ones it creates,
// each after its symbol, in the caption style.
class FormatsFooter : public QWidget {
    Q_OBJECT
public:
    explicit FormatsFooter(QWidget* parent = nullptr);
};
