#pragma once

#include <QString>

// Whether libarchive's format name is its "raw" reader's (a single compressed stream, or a file no
// archive reader recognised).
bool isRawFormatName(const QString& libarchiveFormatName);

// The badge label for libarchive's format name: "AR", "7Z", "ZIP", "RAR5", "RAR", "TAR", "ISO", the extension
// of `fileName` for a raw stream (upper-cased, "" when none), otherwise the name upper-cased ("" stays "").
QString peekFormatLabel(const QString& libarchiveFormatName, const QString& fileName);
