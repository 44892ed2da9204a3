#include "PeekEntryPath.h"

#include <QByteArrayList>

QByteArray cleanEntryPath(const QByteArray& storedName) {
    QByteArrayList pieces;
    for (const QByteArray& piece : storedName.split('/')) {
        if (!piece.isEmpty() && piece != ".")
            pieces.append(piece);
    }
    return pieces.join('/');
}

bool isListedEntryPath(const QByteArray& cleanPath) {
    return !cleanPath.isEmpty() && !cleanPath.startsWith("__MACOSX") && !cleanPath.endsWith(".DS_Store");
}

QString displayedEntryPath(const QByteArray& storedPath) {
    return QString::fromUtf8(storedPath);
}

namespace {

// Index of the dot that starts the extension, or -1.
qsizetype extensionDot(const QString& fileName) {
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? dot : -1;
}

} // namespace

QString pathExtension(const QString& fileName) {
    const qsizetype dot = extensionDot(fileName);
    return dot < 0 ? QString() : fileName.mid(dot + 1);
}

QString deletingPathExtension(const QString& fileName) {
    const qsizetype dot = extensionDot(fileName);
    return dot < 0 ? fileName : fileName.left(dot);
}

QString lastPathComponent(const QString& path) {
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

qsizetype pathDepth(const QString& cleanPath) {
    return cleanPath.count(QLatin1Char('/')) + 1;
}
