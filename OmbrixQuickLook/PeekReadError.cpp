/*
 * Supplies the fixed texts for an archive that cannot be listed and picks between them by one word
 * in libarchive's message.
 */
#include "PeekReadError.h"

namespace PeekReadError {

QString unreadable() {
    return QStringLiteral("Couldn't read this archive.");
}

QString encryptedNames() {
    return QStringLiteral("File names are encrypted. Open in Ombrix to enter the password.");
}

QString forFatalHeader(const char* libarchiveMessage) {
    // A null message becomes an empty string, which cannot match.
    const QString message = QString::fromUtf8(libarchiveMessage ? libarchiveMessage : "");
    return message.contains(QLatin1String("passphrase"), Qt::CaseInsensitive) ? encryptedNames()
                                                                              : unreadable();
}

} // namespace PeekReadError
