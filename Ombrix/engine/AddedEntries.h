#pragma once

#include "DiskItems.h"
#include "Writer.h"

#include <set>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

namespace ArchiveEngine {

// What an edit adds to an archive: empty folders to create, items from disk and the archive folder
// that receives them ("" = the root).
struct Additions {
    const std::vector<std::string>& newFolders;
    const std::string& prefix; // normalised
    const std::vector<DiskItem>& items;
};

// Writes what an edit adds after the entries it keeps, every folder once: the new folders (normalised,
// in their order), then the folders of the prefix when items go below it, then the items. A folder is
// written only when the new archive does not hold it yet: one noted as kept, written before, or added.
class AddedEntries {
public:
    // Notes a folder (its path in composed form) that the new archive holds; false when it was noted
    // before.
    bool noteFolder(const std::string& path) { return written_.insert(path).second; }

    // Writes `additions` through `writer`, copying through `buffer` and checking `stop` as Writer::write
    // does; `onBytes` follows the added files' bytes. Returns the number of regular files added. Throws
    // what the writer throws.
    int write(Writer& writer, const Additions& additions, std::span<char> buffer,
              const Writer::ByteHandler& onBytes, std::stop_token stop);

private:
    void writeFolderOnce(Writer& writer, const std::string& path);

    std::set<std::string> written_;
};

} // namespace ArchiveEngine
