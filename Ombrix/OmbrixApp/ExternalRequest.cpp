/*
 * Converts a request to bytes and back, and splits its files by whether they exist. encodeRequest
 * and decodeRequest must agree on the order and width of the fields: magic, version, kind, count,
 * then each name with its length in front. isMissing is the one test behind both file filters,
 * which keeps them complementary.
 */
#include "ExternalRequest.h"

#include "FileUrl.h"

#include <QDataStream>
#include <QIODevice>

#include <algorithm>
#include <array>
#include <iterator>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace {

constexpr quint32 messageMagic = 0x4F4D4252; // "OMBR"
constexpr quint16 messageVersion = 1;
// Pins the stream format, so that two processes running on different Qt releases still read each
// other's messages.
constexpr auto streamVersion = QDataStream::Qt_6_4;

struct ServiceName {
    std::string_view name;
    ExternalRequest::Kind kind;
};

constexpr std::array<ServiceName, 3> serviceNames = {{
    {"compressFiles", ExternalRequest::Kind::compressFiles},
    {"extractHere", ExternalRequest::Kind::extractHere},
    {"openArchive", ExternalRequest::Kind::openArchive},
}};

// Relies on openArchive being the last enumerator: a kind added after it is rejected until this
// bound moves.
bool isKnownKind(quint8 kind) {
    return kind <= static_cast<quint8>(ExternalRequest::Kind::openArchive);
}

// The error_code overload keeps a failing lookup from throwing. exists follows symbolic links, so
// a dangling link counts as missing.
bool isMissing(const fs::path& file) {
    std::error_code error;
    return !file.is_absolute() || !fs::exists(file, error);
}

} // namespace

std::optional<ExternalRequest::Kind> serviceKind(std::string_view name) {
    for (const ServiceName& service : serviceNames) {
        if (service.name == name)
            return service.kind;
    }
    return std::nullopt;
}

QByteArray encodeRequest(const ExternalRequest& request) {
    QByteArray message;
    QDataStream out(&message, QIODevice::WriteOnly);
    out.setVersion(streamVersion);
    out << messageMagic << messageVersion << static_cast<quint8>(request.kind)
        << static_cast<quint32>(request.files.size());
    for (const fs::path& file : request.files)
        out << Platform::pathBytes(file);
    return message;
}

// The fixed fields take 4 + 2 + 1 + 4 = 11 bytes. A message of 31 bytes therefore leaves 20 for
// the names and admits a count of at most 5.
std::optional<ExternalRequest> decodeRequest(const QByteArray& message) {
    QDataStream in(message);
    in.setVersion(streamVersion);
    quint32 magic = 0;
    quint16 version = 0;
    quint8 kind = 0;
    quint32 count = 0;
    in >> magic >> version >> kind >> count;
    if (in.status() != QDataStream::Ok || magic != messageMagic || version != messageVersion ||
        !isKnownKind(kind))
        return std::nullopt;
    ExternalRequest request{static_cast<ExternalRequest::Kind>(kind), {}};
    // Each name takes at least its 4-byte length, so a count beyond that is malformed (and is never
    // used to reserve memory).
    if (count > (message.size() - in.device()->pos()) / 4)
        return std::nullopt;
    request.files.reserve(count);
    for (quint32 i = 0; i < count; ++i) {
        QByteArray name;
        in >> name;
        // System calls end a path at its first zero byte, so a name containing one would reach a
        // different file than the one checked.
        if (in.status() != QDataStream::Ok || name.isEmpty() || name.contains('\0'))
            return std::nullopt;
        request.files.push_back(Platform::pathFromBytes(name));
    }
    if (!in.atEnd())
        return std::nullopt;
    return request;
}

ExternalRequest withExistingFilesOnly(ExternalRequest request) {
    std::erase_if(request.files, isMissing);
    return request;
}

std::vector<fs::path> missingFiles(const ExternalRequest& request) {
    std::vector<fs::path> missing;
    std::copy_if(request.files.begin(), request.files.end(), std::back_inserter(missing), isMissing);
    return missing;
}
