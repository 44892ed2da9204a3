/*
 * Turns a MIME type into an icon by trying the theme's specific icon, then its generic one, then
 * the widget style's standard icon.
 */
#include "WorkspaceIcons.h"

#include <QApplication>
#include <QMimeDatabase>
#include <QStyle>

namespace WorkspaceIcons {

namespace {

QIcon forType(const QMimeType& type, QStyle::StandardPixmap styleFallback) {
    QIcon icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
    return icon.isNull() ? QApplication::style()->standardIcon(styleFallback) : icon;
}

} // namespace

QIcon folder() {
    return forType(QMimeDatabase().mimeTypeForName(QStringLiteral("inode/directory")), QStyle::SP_DirIcon);
}

QIcon zipArchive() {
    return forType(QMimeDatabase().mimeTypeForName(QStringLiteral("application/zip")), QStyle::SP_FileIcon);
}

QIcon forFileName(const QString& fileName) {
    // MatchExtension goes by the name alone and never reads the file, so the name need not exist
    // on disk.
    return forType(QMimeDatabase().mimeTypeForFile(fileName, QMimeDatabase::MatchExtension),
                   QStyle::SP_FileIcon);
}

} // namespace WorkspaceIcons
