/*
 * Holds the path rules as free functions without shared state. Stored names go through cleaning,
 * the listing test and the cut as bytes, in that order, and are decoded to text only for display;
 * the remaining helpers work on that text.
 */
#include "PeekEntryPath.h"

#include <QByteArrayView>

#include <algorithm>

QByteArray cleanEntryPath(const QByteArray& storedName) {
    QByteArray clean;
    clean.reserve(storedName.size());
    // Each round takes the piece up to the next slash, so "/./a//b/" becomes "a/b". A name made of
    // nothing but slashes and dots between them comes out empty.
    for (qsizetype start = 0; start <= storedName.size();) {
        qsizetype end = storedName.indexOf('/', start);
        if (end < 0)
            end = storedName.size();
        const QByteArrayView piece(storedName.constData() + start, end - start);
        if (!piece.isEmpty() && piece != ".") {
            if (!clean.isEmpty())
                clean.append('/');
            clean.append(piece);
        }
        start = end + 1;
    }
    return clean;
}

namespace {

// The first `limit` bytes of `text` or fewer, never ending inside a UTF-8 sequence.
QByteArray utf8Prefix(const QByteArray& text, qsizetype limit) {
    qsizetype end = std::min(limit, text.size());
    const auto isContinuation = [&](qsizetype at) {
        return (static_cast<uchar>(text.at(at)) & 0xC0) == 0x80;
    };
    // The byte at the end index is the first one left out; while it continues a character, the cut
    // moves back to that character's first byte. With a limit of 4, "abcé" (5 bytes) is cut to
    // "abc". At the full length there is no such byte to look at.
    while (end > 0 && end < text.size() && isContinuation(end))
        --end;
    return text.left(end);
}

} // namespace

ShownEntryPath shownEntryPath(const QByteArray& cleanPath) {
    qsizetype kept = 0; // bytes of the leading components that fit
    qsizetype depth = 0;
    for (qsizetype start = 0; start < cleanPath.size() && depth < maxShownPathDepth; ++depth) {
        qsizetype end = cleanPath.indexOf('/', start);
        if (end < 0)
            end = cleanPath.size();
        // The end index counts from the start of the path, so the limit covers all components so
        // far and the slashes between them.
        if (end > maxShownPathBytes)
            break;
        kept = end;
        start = end + 1;
    }
    if (kept == cleanPath.size())
        return {.path = cleanPath};
    // Of 41 short components the first 40 are kept, and the last of these is a folder of the
    // entry.
    if (kept > 0)
        return {.path = cleanPath.left(kept), .cut = true, .endsInFolder = true};
    // Nothing was kept, so the first component alone is over the byte limit. A slash after it
    // means that it was a folder.
    return {.path = utf8Prefix(cleanPath, maxShownPathBytes),
            .cut = true,
            .endsInFolder = cleanPath.contains('/')};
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
    // A dot at index 0 starts a hidden file's name, not an extension: ".profile" has none, while
    // "a.b.c" has "c".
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
    // Without a slash lastIndexOf gives -1, so the text is taken from index 0, which is the whole
    // path.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// "a/b/c" has two slashes and depth 3; an empty path would count as 1.
qsizetype pathDepth(const QString& cleanPath) {
    return cleanPath.count(QLatin1Char('/')) + 1;
}
