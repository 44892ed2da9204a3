/*
 * Maps a file name to a symbol and a tint by its extension alone, without opening the file.
 * Folders are decided first, then supported archives, then the table, and whatever is left gets
 * the plain document.
 */
#include "components/FileSymbol.h"

#include "ArchiveNaming.h"

#include <QStringList>

#include <array>

namespace {

struct SymbolRow {
    QStringList extensions;
    FileSymbol symbol;
};

// Tried in order after the openable archive extensions.
const std::array<SymbolRow, 11>& symbolRows() {
    // Built at the first call and shared afterwards. The count in the type has to grow with a new
    // row, or the code does not compile.
    static const std::array<SymbolRow, 11> rows = {{
        {{"png", "jpg", "jpeg", "gif", "webp", "heic", "heif", "bmp", "tif", "tiff", "svg", "ico"},
         {"photo", Tint::green}},
        {{"mp4", "mov", "mkv", "avi", "webm", "m4v"}, {"film", Tint::pink}},
        {{"mp3", "wav", "aac", "flac", "m4a", "ogg"}, {"music.note", Tint::orange}},
        {{"pdf"}, {"doc.richtext", Tint::red}},
        {{"doc", "docx", "pages", "rtf", "odt"}, {"doc.text", Tint::blue}},
        {{"xls", "xlsx", "numbers", "csv", "ods"}, {"tablecells", Tint::green}},
        {{"ppt", "pptx", "key"}, {"rectangle.on.rectangle", Tint::orange}},
        {{"txt", "md", "log"}, {"doc.plaintext", Tint::gray}},
        {{"swift", "dart", "js",  "ts",   "py",  "java", "kt",  "c",  "cpp", "h",   "m",   "go",
          "rs",    "json", "xml", "yaml", "yml", "html", "css", "sh", "rb",  "php", "sql", "toml"},
         {"chevron.left.forwardslash.chevron.right", Tint::teal}},
        {{"app", "exe", "dmg", "msi"}, {"app.badge", Tint::indigo}},
        {{"ttf", "otf", "woff", "woff2"}, {"textformat", Tint::brown}},
    }};
    return rows;
}

} // namespace

FileSymbol fileSymbol(const QString& name, bool isDirectory) {
    if (isDirectory)
        return {"folder.fill", Tint::blue};
    const std::string lastComponent = name.section('/', -1).toStdString();
    // Lower case, because the table is compared exactly: "docs/Photo.PNG" is cut to "Photo.PNG",
    // gives "png" and finds the photo row.
    const QString extension = QString::fromUtf8(pathExtension(lastComponent)).toLower();
    if (isSupportedExtension(extension.toStdString()))
        return {"doc.zipper", Tint::purple};
    // The first row that holds the extension wins.
    for (const SymbolRow& row : symbolRows())
        if (row.extensions.contains(extension))
            return row.symbol;
    return {"doc", Tint::secondary};
}
