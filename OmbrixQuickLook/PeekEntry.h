#pragma once

#include <QString>
#include <QUuid>

// One row of the preview. Every field is fixed when the entry is made.
struct PeekEntry {
    QUuid id = QUuid::createUuid(); // random, never derived from the path
    QString path;                   // components separated by "/", no empty or "." components
    qint64 size = 0;                // uncompressed bytes; 0 for every folder; -1 when the header has none
    bool isDirectory = false;
    bool isEncrypted = false; // libarchive's encryption flag of the entry
};
