// Lists arbitrary bytes as an archive: nothing may crash, hang or leak, whatever the input. The first
// byte chooses between one file and a two-part set (cut where the second byte says), so the
// multi-part stream is fuzzed as well.
#include "ArchiveError.h"
#include "InputFolder.h"
#include "Listing.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

void writeBytes(const fs::path& path, const uint8_t* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const InputFolder folder("list");
    fs::path url = folder.path() / "input";
    if (size >= 2 && (data[0] & 1)) {
        const size_t body = size - 2;
        const size_t cut = body == 0 ? 0 : (static_cast<size_t>(data[1]) * 257) % body;
        writeBytes(folder.path() / "set.001", data + 2, cut);
        writeBytes(folder.path() / "set.002", data + 2 + cut, body - cut);
        url = folder.path() / "set.001";
    } else {
        writeBytes(url, data, size);
    }
    try {
        ArchiveEngine::listTree(url); // as an opened archive is listed: packed, then made a tree
    } catch (const ArchiveError&) {
    } catch (const fs::filesystem_error&) {
    }
    return 0;
}
