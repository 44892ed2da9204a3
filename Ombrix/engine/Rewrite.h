#pragma once

#include "ArchiveTypes.h"
#include "OpProgress.h"
#include "OutFormat.h"
#include "PrivateTemp.h"

#include <filesystem>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace ArchiveEngine {

// The edits a rewrite applies while it copies an archive. All paths are archive paths and are
// normalised before use; no edits at all (with another spec) converts the archive.
struct RewriteEdits {
    std::vector<std::string> deletes{};           // entries and folders (with all below) to leave out
    std::map<std::string, std::string> renames{}; // old path to new path; entries or whole folders
    std::vector<std::filesystem::path> adds{};    // files, folders and links on disk to add
    std::string addPrefix{};                      // the archive folder that receives `adds`; "" = root
    std::vector<std::string> newFolders{};        // empty folders to create
    bool excludeJunk = true;                      // leave junk files out of `adds`
    // ZIP to ZIP: every kept entry is copied as it is stored (editZipByCopy), or, from a ZIP whose
    // directory cannot be trusted, keeps its compression (stored stays stored, deflated is deflated
    // again) and its encryption; only added files take the WriterSpec's level. An edit keeps what it
    // does not touch; a conversion (false) applies its WriterSpec to every entry.
    bool keepCompression = false;
};

// Writes the archive `source` (read with `password`) again as `destination` in the format of `spec`,
// applying `edits`: deleted entries are left out, renamed ones written under their new path, added
// items (below `addPrefix`, whose missing folders are created) replace entries of the same path
// (folders excepted; an added file or link where a kept entry needs a folder, being one or lying below
// it, is refused), and every folder is written once, copied or added. An entry without a file type
// is copied as a regular file. `destination` may be `source` itself.
// The result goes to a temporary output in `tempFolder` and is moved over the destination only when
// complete; on any failure or cancellation the destination is left exactly as it was and no
// temporary or spool file remains.
// A ZIP edited into a ZIP with `keepCompression` copies the entries it keeps byte for byte and decodes
// only the smallest encrypted entry, to prove `password` (editZipByCopy); where the source cannot be
// trusted for that, its entries are decoded and written again, each encrypted as libarchive read it.
// Progress: compressed bytes read (or copied) from the source plus added bytes copied, over the
// source's size plus the added items' sizes, labelled with the entry's new path.
// Returns the destination, the regular files copied and added, the input total and the archive's size.
// Throws ArchiveError: failed (readOnlyFileText, before anything is read, when `destination` is
// `source` and that file is write-protected; "Not found: <path>" for an added item, "<LABEL> can hold
// only one file." when adding to GZ, BZ2 or XZ, "The archive already holds a folder named “<name>”."
// for an added file over a folder, the reader's and the writer's texts; damaged data of a copied entry
// as "<entry path>: <libarchive's text>", as the integrity test lists it; "“<entry>” is encrypted in a
// way the archive does not tell clearly, so it cannot be kept encrypted. Nothing was changed." for an
// encrypted ZIP entry that would otherwise come out in plain text), passwordRequired,
// cancelled (checked before every entry, every chunk and every added item); or
// std::filesystem::filesystem_error from the spool file or the move. An edit (`destination` is
// `source`) notes the archive's identity before it reads it and saves nothing when another program
// changed it meanwhile: ArchiveChangedError ("“<name>” was changed by another program while it was
// being edited. Nothing was saved."). A temporary folder that runs out of space fails with "There isn't
// enough space in the temporary folder to edit “<name>”. (<folder>)" ("convert" for another
// destination). The move's own failures are moveIntoPlace's.
WriteResult rewrite(const std::filesystem::path& source, const std::filesystem::path& destination,
                    const WriterSpec& spec, const std::optional<std::string>& password,
                    const RewriteEdits& edits = {}, const ProgressHandler& progress = {},
                    std::stop_token stop = {}, const std::filesystem::path& tempFolder = systemTempFolder());

} // namespace ArchiveEngine
