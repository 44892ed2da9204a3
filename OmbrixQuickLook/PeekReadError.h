#pragma once

#include <QString>

// The two error texts the preview shows for an archive it cannot list.
namespace PeekReadError {

QString unreadable();     // "Couldn't read this archive."
QString encryptedNames(); // "File names are encrypted. Open in Ombrix to enter the password."

// The text for a fatal header error before anything was listed: encryptedNames() when libarchive's
// message (may be null) mentions a passphrase in any letter case, otherwise unreadable().
QString forFatalHeader(const char* libarchiveMessage);

} // namespace PeekReadError
