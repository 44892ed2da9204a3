#pragma once

#include <QKeySequence>
#include <QString>

// A help tooltip that names its command's shortcut as this desktop writes it: "Extract (Ctrl+E)".
inline QString withShortcut(const QString& text, const QKeySequence& keys) {
    return text + QStringLiteral(" (") + keys.toString(QKeySequence::NativeText) + QLatin1Char(')');
}
