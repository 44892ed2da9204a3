/*
 * Derives the name for a compressed file's content from the file's own name, less any part number
 * and last extension.
 */
#include "Reader.h"

#include "AsciiText.h"
#include "MultiPart.h"

namespace ArchiveEngine {

std::string rawEntryName(const std::filesystem::path& url) {
    const std::filesystem::path name = MultiPart::withoutPartNumber(url.filename().string());
    std::string extension = lowerAscii(name.extension().string());
    if (!extension.empty())
        extension.erase(0, 1);
    const std::string stem = name.stem().string();
    // These extensions stand for two, so "backup.TGZ" gives "backup.tar", while "notes.txt.gz"
    // just gives "notes.txt".
    if (extension == "tgz" || extension == "tbz" || extension == "tbz2" || extension == "txz")
        return stem + ".tar";
    return stem.empty() ? "data" : stem;
}

} // namespace ArchiveEngine
