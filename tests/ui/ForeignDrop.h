#pragma once

// Drags as another application makes them, and the file names they must carry unchanged.

#include <QMimeData>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace uitest {

// File names a drop or a drag keeps byte for byte: ASCII, UTF-8, a byte that is not UTF-8 (0xE9, "é"
// in Latin-1), a percent sign and a space.
const std::vector<std::string>& namesOfEveryKind();

// The data of another application's drag of `files`: a "text/uri-list" that names each file by the
// percent-encoded bytes of its path.
std::unique_ptr<QMimeData> foreignDragOf(const std::vector<std::filesystem::path>& files);

} // namespace uitest
