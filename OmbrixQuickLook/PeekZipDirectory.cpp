#include "PeekZipDirectory.h"

#include <QFile>
#include <QtEndian>

#include <optional>

namespace PeekZipDirectory {

namespace {

constexpr qint64 endRecordSize = 22;
constexpr qint64 maxCommentSize = 0xFFFF;
constexpr qint64 zip64LocatorSize = 20;
constexpr qint64 zip64EndRecordSize = 56;
constexpr qint64 fileHeaderSize = 46;
constexpr quint16 zip64ExtraId = 0x0001;
constexpr quint16 unicodePathExtraId = 0x7075;
constexpr quint16 encryptedFlag = 0x0001;
constexpr quint16 utf8NameFlag = 0x0800;
constexpr int unixHost = 3;
constexpr int dosHost = 0;
constexpr quint32 dosDirectoryAttribute = 0x10;

template <typename T> T little(const QByteArray& bytes, qsizetype at) {
    return qFromLittleEndian<T>(bytes.constData() + at);
}

bool hasSignature(const QByteArray& bytes, qsizetype at, const char* signature) {
    return bytes.size() >= at + 4 && bytes.mid(at, 4) == QByteArray::fromRawData(signature, 4);
}

QByteArray readAt(QFile& file, qint64 offset, qint64 size) {
    if (offset < 0 || !file.seek(offset))
        return {};
    return file.read(size);
}

// Where the directory lies and how many records it holds.
struct Directory {
    qint64 start = 0;
    qint64 size = 0;
    quint64 count = 0;
};

// The end-of-directory record: the last signature whose comment fits in the file.
std::optional<qint64> findEndRecord(QFile& file) {
    const qint64 fileSize = file.size();
    const qint64 tailStart = std::max<qint64>(0, fileSize - endRecordSize - maxCommentSize);
    const QByteArray tail = readAt(file, tailStart, fileSize - tailStart);
    for (qsizetype at = tail.size() - endRecordSize; at >= 0; --at) {
        if (hasSignature(tail, at, "PK\x05\x06") &&
            at + endRecordSize + little<quint16>(tail, at + 20) <= tail.size())
            return tailStart + at;
    }
    return std::nullopt;
}

// The 64-bit directory fields, from the record that the locator before the end record points at.
std::optional<Directory> readZip64Directory(QFile& file, qint64 endRecord) {
    const QByteArray locator = readAt(file, endRecord - zip64LocatorSize, zip64LocatorSize);
    if (locator.size() != zip64LocatorSize || !hasSignature(locator, 0, "PK\x06\x07"))
        return std::nullopt;
    const auto recordAt = static_cast<qint64>(little<quint64>(locator, 8));
    const QByteArray record = readAt(file, recordAt, zip64EndRecordSize);
    if (record.size() != zip64EndRecordSize || !hasSignature(record, 0, "PK\x06\x06") ||
        little<quint32>(record, 16) != 0 || little<quint32>(record, 20) != 0)
        return std::nullopt;
    return Directory{.start = static_cast<qint64>(little<quint64>(record, 48)),
                     .size = static_cast<qint64>(little<quint64>(record, 40)),
                     .count = little<quint64>(record, 32)};
}

// The directory of a one-disk ZIP whose first bytes are a ZIP record, or none.
std::optional<Directory> findDirectory(QFile& file) {
    const QByteArray head = readAt(file, 0, 4);
    if (!hasSignature(head, 0, "PK\x03\x04") && !hasSignature(head, 0, "PK\x05\x06"))
        return std::nullopt;
    const std::optional<qint64> endRecord = findEndRecord(file);
    if (!endRecord)
        return std::nullopt;
    const QByteArray end = readAt(file, *endRecord, endRecordSize);
    if (end.size() != endRecordSize || little<quint16>(end, 4) != 0 || little<quint16>(end, 6) != 0)
        return std::nullopt;
    Directory directory{.start = little<quint32>(end, 16),
                        .size = little<quint32>(end, 12),
                        .count = little<quint16>(end, 10)};
    // Saturated fields point to the 64-bit record; without one they are taken as they stand (a ZIP of
    // exactly 65535 entries needs none).
    if (directory.count == 0xFFFF || directory.size == 0xFFFFFFFF || directory.start == 0xFFFFFFFF) {
        if (const std::optional<Directory> zip64 = readZip64Directory(file, *endRecord))
            directory = *zip64;
    }
    // The fields come from the file and may be anything: compared without adding them up.
    if (directory.start < 0 || directory.size < 0 || directory.start > *endRecord ||
        directory.size > *endRecord - directory.start)
        return std::nullopt;
    if (directory.count > 0 && !hasSignature(readAt(file, directory.start, 4), 0, "PK\x01\x02"))
        return std::nullopt;
    return directory;
}

// The value of the extra field `id` within a record's extra data, or none.
std::optional<QByteArray> extraField(const QByteArray& extra, quint16 id) {
    for (qsizetype at = 0; at + 4 <= extra.size();) {
        const quint16 fieldId = little<quint16>(extra, at);
        const quint16 fieldSize = little<quint16>(extra, at + 2);
        if (at + 4 + fieldSize > extra.size())
            break;
        if (fieldId == id)
            return extra.mid(at + 4, fieldSize);
        at += 4 + fieldSize;
    }
    return std::nullopt;
}

// The name's bytes: Info-ZIP's Unicode path (version 1, the CRC of the stored name, then the name in
// UTF-8) when a record without the UTF-8 flag carries one, else the stored bytes, whatever their encoding.
QByteArray storedName(const QByteArray& name, quint16 flags, const QByteArray& extra) {
    if (flags & utf8NameFlag)
        return name;
    const std::optional<QByteArray> unicodePath = extraField(extra, unicodePathExtraId);
    if (unicodePath && unicodePath->size() > 5 && unicodePath->at(0) == 1)
        return unicodePath->mid(5);
    return name;
}

// A folder by its trailing slash, or by the attributes of the system that wrote it.
bool isDirectoryRecord(const QByteArray& name, int host, quint32 externalAttributes) {
    if (name.endsWith('/'))
        return true;
    if (host == unixHost)
        return ((externalAttributes >> 16) & 0xF000) == 0x4000;
    return host == dosHost && (externalAttributes & dosDirectoryAttribute);
}

qint64 uncompressedSize(quint32 stored, const QByteArray& extra) {
    if (stored != 0xFFFFFFFF)
        return stored;
    // The 64-bit size is the first value of the ZIP64 field when the 32-bit one is saturated.
    const std::optional<QByteArray> zip64 = extraField(extra, zip64ExtraId);
    return zip64 && zip64->size() >= 8 ? static_cast<qint64>(little<quint64>(*zip64, 0)) : -1;
}

} // namespace

Outcome read(const QString& path, const std::function<bool(const PeekHeader&)>& take) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Outcome::notFound;
    const std::optional<Directory> directory = findDirectory(file);
    if (!directory || !file.seek(directory->start))
        return Outcome::notFound;
    const qint64 end = directory->start + directory->size;
    for (quint64 index = 0; index < directory->count; ++index) {
        const QByteArray fixed = file.read(fileHeaderSize);
        if (fixed.size() != fileHeaderSize || !hasSignature(fixed, 0, "PK\x01\x02"))
            return Outcome::damaged;
        const qint64 variableSize =
            qint64(little<quint16>(fixed, 28)) + little<quint16>(fixed, 30) + little<quint16>(fixed, 32);
        if (file.pos() + variableSize > end)
            return Outcome::damaged;
        const QByteArray name = file.read(little<quint16>(fixed, 28));
        const QByteArray extra = file.read(little<quint16>(fixed, 30));
        file.skip(little<quint16>(fixed, 32));
        const quint16 flags = little<quint16>(fixed, 8);
        const PeekHeader header{
            .name = storedName(name, flags, extra),
            .isDirectory =
                isDirectoryRecord(name, little<quint16>(fixed, 4) >> 8, little<quint32>(fixed, 38)),
            .size = uncompressedSize(little<quint32>(fixed, 24), extra),
            .isEncrypted = (flags & encryptedFlag) != 0,
        };
        if (!take(header))
            return Outcome::stopped;
    }
    return Outcome::complete;
}

} // namespace PeekZipDirectory
