/*
 * Serialises an absolute path into a tagged, versioned blob and reads it back, rejecting data that
 * does not match exactly.
 */
#include "Bookmark.h"

#include "FileUrl.h"

#include <QDataStream>
#include <QIODevice>

namespace Platform::Bookmark {
namespace {

constexpr quint32 magic = 0x4F4D424B; // "OMBK"
constexpr quint16 version = 1;

} // namespace

std::optional<QByteArray> create(const std::filesystem::path& url, Scope scope) {
    if (!url.is_absolute())
        return std::nullopt;
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    // Both directions pin the same stream format, so blobs stay readable when the program runs
    // with a newer Qt.
    out.setVersion(QDataStream::Qt_6_4);
    // resolve reads these fields in this order and with these types; a changed layout needs a new
    // `version`.
    out << magic << version << (scope == Scope::securityScope) << pathBytes(url);
    return data;
}

std::optional<Resolved> resolve(const QByteArray& data, Scope) {
    QDataStream in(data);
    in.setVersion(QDataStream::Qt_6_4);
    quint32 readMagic = 0;
    quint16 readVersion = 0;
    bool securityScoped = false;
    QByteArray path;
    in >> readMagic >> readVersion >> securityScoped >> path;
    if (in.status() != QDataStream::Ok || !in.atEnd() || readMagic != magic || readVersion != version)
        return std::nullopt;
    std::filesystem::path url = pathFromBytes(path);
    // A well-formed blob can still hold an empty or relative path, so the rule of create is
    // checked again.
    if (!url.is_absolute())
        return std::nullopt;
    return Resolved{std::move(url), securityScoped};
}

} // namespace Platform::Bookmark
