/*
 * Appends an edit's additions to an archive being written. A set of folder paths, filled through
 * noteFolder, decides whether a folder still has to be written. The caller must therefore note the
 * kept folders before calling write, or they would be written twice.
 */
#include "AddedEntries.h"

#include "PathRules.h"
#include "StoredNames.h"

#include <chrono>

namespace ArchiveEngine {

void AddedEntries::writeFolderOnce(Writer& writer, const std::string& path) {
    if (noteFolder(path))
        writer.addDirectory(path, 0755, std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()));
}

int AddedEntries::write(Writer& writer, const Additions& additions, std::span<char> buffer,
                        const Writer::ByteHandler& onBytes, std::stop_token stop) {
    for (const std::string& folder : additions.newFolders)
        if (const std::string path = normalize(folder); !path.empty())
            writeFolderOnce(writer, path);
    if (!additions.items.empty() && !additions.prefix.empty())
        for (size_t end = 0; end != std::string::npos;) {
            // Writes each parent before its child: "a/b" gives "a" (end is 1), then "a/b", as find
            // returns npos and substr takes the whole text.
            end = additions.prefix.find('/', end + 1);
            writeFolderOnce(writer, additions.prefix.substr(0, end));
        }
    std::vector<DiskItem> toWrite;
    toWrite.reserve(additions.items.size());
    // Only folders can be dropped here as already held; other items always pass, so the count
    // below may run over the unfiltered list.
    for (const DiskItem& item : additions.items)
        if (item.kind != DiskItem::Kind::dir || noteFolder(composedName(item.rel)))
            toWrite.push_back(item);
    writer.setZipMethod(Writer::ZipMethod::asSpec);
    writer.setZipCipher(Writer::ZipCipher::asSpec);
    writer.write(toWrite, buffer, onBytes, stop);
    int files = 0;
    for (const DiskItem& item : additions.items)
        if (item.kind == DiskItem::Kind::file)
            ++files;
    return files;
}

} // namespace ArchiveEngine
