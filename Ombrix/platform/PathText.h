#pragma once

#include <QFile>
#include <QString>

#include <filesystem>

namespace Platform {

// A path as text for display, prefix tests and settings; the file-system encoding (UTF-8) both ways.
inline QString pathText(const std::filesystem::path& path) {
    return QFile::decodeName(path.c_str());
}
inline std::filesystem::path pathFromText(const QString& text) {
    return std::filesystem::path(QFile::encodeName(text).toStdString());
}

// The text of a path's last component: "Photos.zip" for /home/u/Photos.zip.
inline QString fileNameText(const std::filesystem::path& path) {
    return pathText(path.filename());
}

} // namespace Platform
