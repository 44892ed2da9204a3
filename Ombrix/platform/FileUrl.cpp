#include "FileUrl.h"

namespace Platform {

std::filesystem::path pathFromFileUrl(const QUrl& url) {
    if (!url.isLocalFile() || !url.host().isEmpty())
        return {};
    // QUrl::toLocalFile decodes the path as UTF-8 and turns a byte such as 0xE9 into U+FFFD.
    const QByteArray encoded = url.path(QUrl::FullyEncoded).toLatin1();
    return pathFromBytes(QByteArray::fromPercentEncoding(encoded));
}

QUrl fileUrlFromPath(const std::filesystem::path& path) {
    const QByteArray encoded = pathBytes(path).toPercentEncoding("/");
    QUrl url;
    url.setScheme(QStringLiteral("file"));
    url.setPath(QString::fromLatin1(encoded), QUrl::StrictMode);
    return url;
}

QByteArray pathBytes(const std::filesystem::path& path) {
    return QByteArray::fromStdString(path.native());
}

std::filesystem::path pathFromBytes(const QByteArray& bytes) {
    return std::filesystem::path(bytes.toStdString());
}

} // namespace Platform
