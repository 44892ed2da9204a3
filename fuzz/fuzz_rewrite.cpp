// Writes and rewrites archives from arbitrary bytes: nothing may crash, hang or leak, whatever the
// names, link targets or archive contents. The first byte chooses the output format and the mode:
// either the rest is an archive that is converted (with a folder added), or the rest, cut at newlines,
// gives the names and link targets of entries written by the engine's writer, whose archive is then
// listed and converted again. With another bit of the first byte, the archive is edited with a password
// instead, as the application edits it (its settings probed, an entry deleted, one renamed, a folder
// added), so that the probe, the copy of a ZIP's stored entries and its directory merge see hostile
// directories too.
#include "ArchiveError.h"
#include "EngineSetup.h"
#include "FormatProbe.h"
#include "InputFolder.h"
#include "Listing.h"
#include "OutFormat.h"
#include "Rewrite.h"
#include "Writer.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr std::array<OutFormat, 4> formats = {OutFormat::zip, OutFormat::tar, OutFormat::sevenZip,
                                              OutFormat::tarGz};

WriterSpec specFor(uint8_t choice) {
    return {formats[choice % formats.size()], 1, std::nullopt, ZipEncryption::aes256};
}

// Entries named by the input's lines: every third a folder, every third a link to the next line, the
// others small files.
void writeEntries(const fs::path& archive, const WriterSpec& spec, std::string_view text,
                  const fs::path& data) {
    std::vector<std::string> lines;
    for (size_t start = 0; start <= text.size() && lines.size() < 16;) {
        const size_t end = std::min(text.find('\n', start), text.size());
        lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    std::ofstream(data) << "data";
    const auto buffer = std::make_unique<char[]>(ArchiveEngine::dataBufferSize);
    ArchiveEngine::Writer writer(archive, spec);
    for (size_t i = 0; i < lines.size(); ++i) {
        // Names hold no NUL: they pass through C strings everywhere.
        const std::string name = lines[i].substr(0, lines[i].find('\0'));
        if (i % 3 == 0)
            writer.addDirectory(name, 0755, std::nullopt);
        else if (i % 3 == 1)
            writer.addSymlink(name,
                              i + 1 < lines.size() ? lines[i + 1].substr(0, lines[i + 1].find('\0')) : "",
                              std::nullopt);
        else
            writer.addFile(name, data, {buffer.get(), ArchiveEngine::dataBufferSize});
    }
    writer.finish();
}

// An edit with a password as the application makes it: the settings probed from the archive, then the
// archive read and written with the password.
void editWithPassword(const fs::path& input, const fs::path& output, const fs::path& temp) {
    const std::optional<WriterSpec> spec = ArchiveEngine::rewriteSpec(input, "pw");
    if (!spec)
        return;
    ArchiveEngine::rewrite(
        input, output, *spec, "pw",
        {.deletes = {"a"}, .renames = {{"b", "c"}}, .newFolders = {"added"}, .keepCompression = true}, {}, {},
        temp);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const InputFolder folder("rewrite");
    const fs::path input = folder.path() / "input";
    const WriterSpec spec = specFor(data[0] >> 1);
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    try {
        if (data[0] & 1) {
            writeEntries(input, spec, rest, folder.path() / "data");
            ArchiveEngine::list(input);
        } else {
            std::ofstream(input, std::ios::binary)
                .write(rest.data(), static_cast<std::streamsize>(rest.size()));
        }
        if (data[0] & 0x20)
            editWithPassword(input, folder.path() / "output", folder.path());
        else
            ArchiveEngine::rewrite(input, folder.path() / "output", specFor(data[0] >> 3), std::nullopt,
                                   {.newFolders = {"added"}, .keepCompression = true}, {}, {}, folder.path());
    } catch (const ArchiveError&) {
    } catch (const fs::filesystem_error&) {
    }
    return 0;
}
