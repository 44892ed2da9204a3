#pragma once

#include <QByteArray>
#include <QUrl>

#include <filesystem>

namespace Platform {

// Files travel between applications as "file:" URLs (drops, drags, the command line). A name on disk
// is bytes and need not be UTF-8, so both directions go through the percent-encoded form of the URL,
// never through text: every byte of a path survives the trip.

// The local file `url` names: the percent-decoded bytes of its path. Empty for a URL of another
// scheme or one that names another host.
std::filesystem::path pathFromFileUrl(const QUrl& url);

// The "file:" URL of the absolute path `path`, every byte other than an unreserved character or "/"
// percent-encoded.
QUrl fileUrlFromPath(const std::filesystem::path& path);

// A path as the bytes it is made of and back, for storing or sending it (bookmarks, requests between
// instances): nothing is decoded, so every byte survives.
QByteArray pathBytes(const std::filesystem::path& path);
std::filesystem::path pathFromBytes(const QByteArray& bytes);

} // namespace Platform
