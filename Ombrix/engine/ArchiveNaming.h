#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

// How archive files are recognised and named: which files open as archives, the free name for a
// destination that is taken, and the default name derived from an archive. Nothing here reads a file;
// only uniqueURL tests whether names exist. Letter case is compared in ASCII.

// The lower-case file extensions (without dot) that open as archives.
inline constexpr std::array<std::string_view, 38> supportedExtensions = {
    "zip", "rar", "7z",  "tar",  "gz",  "tgz", "bz2", "tbz",  "tbz2", "xz",  "txz",   "lzma", "tlz",
    "z",   "taz", "iso", "cab",  "lha", "lzh", "xar", "pkg",  "cpio", "ar",  "deb",   "rpm",  "jar",
    "war", "apk", "ipa", "epub", "cbz", "cbr", "cb7", "warc", "xpi",  "whl", "nupkg", "zipx"};

// Whether `extension` (no dot, any letter case) is one of supportedExtensions.
bool isSupportedExtension(std::string_view extension);

// The path extension of a file name: the text after its last ".", when that dot is neither the first
// nor the last character ("a.tar.gz" gives "gz"; ".profile", "notes." and "README" give "").
std::string_view pathExtension(std::string_view fileName);

// Whether the file opens as an archive: its name ends with ".tar.gz", ".tar.bz2" or ".tar.xz", or is a
// part name (MultiPart::isPartName), or its extension is supported. Nothing is read from the file.
bool isSupportedArchive(const std::filesystem::path& url);

// `url` itself when nothing exists there; otherwise the first free "stem N.suffix" in the same folder
// for N = 2, 3, …, where the suffix is a compound tar suffix in the name's own letter case or the
// extension ("Photos 2.zip", "Backup 2.TAR.GZ", "README 2"). A symbolic link counts as existing even
// when it dangles, so a caller never writes through a link it did not expect.
std::filesystem::path uniqueURL(const std::filesystem::path& url);

// The default name of an archive's output folder or converted copy: the file name without a part
// number (".001", ".part2" before ".rar"), then without a compound tar suffix (".tar.gz", ".tar.bz2",
// ".tar.xz", ".tar.lzma"; this may leave the empty text), else without its extension, "Archive" when
// nothing is left. "Project.zip.001" and "Project.part2.rar" both give "Project".
std::string archiveBaseName(const std::filesystem::path& url);

namespace ArchiveEngine {

// The name of the single file inside a raw compressed stream: notes.txt.gz gives notes.txt,
// backup.tgz gives backup.tar, dump.sql.xz.001 gives dump.sql.
std::string rawEntryName(const std::filesystem::path& url);

} // namespace ArchiveEngine
