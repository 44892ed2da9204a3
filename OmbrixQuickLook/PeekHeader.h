#pragma once

#include <QString>

// One header as an archive reader found it, before the preview's path rules apply.
struct PeekHeader {
    QString rawName; // the name as stored, "" when the header has none
    bool isDirectory = false;
    qint64 size = -1; // uncompressed bytes; -1 when the header carries no size
    bool isEncrypted = false;
};
