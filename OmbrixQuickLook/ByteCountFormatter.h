#pragma once

#include <QLocale>
#include <QString>

// Byte counts in the file style: decimal units, "Zero KB", "1 byte", "999 bytes", then KB without
// decimals, MB with at most one, GB and above with at most two (rounded half up, trailing zero decimals
// dropped), numbers written in the given locale: "12 KB", "3.1 MB", "1.23 GB".
class ByteCountFormatter {
public:
    explicit ByteCountFormatter(QLocale locale = QLocale());

    QString string(qint64 byteCount) const;

private:
    QLocale locale_;
};
