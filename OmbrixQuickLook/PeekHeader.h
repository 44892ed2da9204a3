#pragma once

#include <QByteArray>

// One header as an archive reader found it, before the preview's path rules apply.
struct PeekHeader {
    // The name's bytes as stored, in UTF-8 where the reader knows the encoding; they need not be valid
    // UTF-8 (names from old tools and other systems), so entries are told apart by these bytes and
    // turned into text only for display. "" when the header has an empty name.
    QByteArray name;
    bool nameUnreadable = false; // the reader gave no name at all (one it could not convert)
    bool isDirectory = false;
    qint64 size = -1; // uncompressed bytes; -1 when the header carries no size
    bool isEncrypted = false;
};
