#include "FileUrl.h"

#include <QByteArray>

namespace Platform {

std::filesystem::path pathFromFileUrl(const QUrl& url) {
    if (!url.isLocalFile() || !url.host().isEmpty())
        return {};
    // QUrl::toLocalFile decodes the path as UTF-8 and turns a byte such as 0xE9 into U+FFFD.
    const QByteArray encoded = url.path(QUrl::FullyEncoded).toLatin1();
    return std::filesystem::path(QByteArray::fromPercentEncoding(encoded).toStdString());
}

QUrl fileUrlFromPath(const std::filesystem::path& path) {
    const QByteArray encoded = QByteArray::fromStdString(path.native()).toPercentEncoding("/");
    QUrl url;
    url.setScheme(QStringLiteral("file"));
    url.setPath(QString::fromLatin1(encoded), QUrl::StrictMode);
    return url;
}

} // namespace Platform
