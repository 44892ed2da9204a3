#include "PeekEntryPath.h"

#include <QStringList>

QString cleanEntryPath(const QString& rawName) {
    QStringList pieces = rawName.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    pieces.removeAll(QStringLiteral("."));
    return pieces.join(QLatin1Char('/'));
}

bool isListedEntryPath(const QString& cleanPath) {
    return !cleanPath.isEmpty() && !cleanPath.startsWith(QLatin1String("__MACOSX")) &&
           !cleanPath.endsWith(QLatin1String(".DS_Store"));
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
