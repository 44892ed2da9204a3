#pragma once

#include "OutFormat.h"

#include <filesystem>
#include <optional>
#include <string>

namespace ArchiveEngine {

// How an archive is to be written again in its own format when it is edited, or nothing when it cannot
// be rewritten: multi-part sets (no header is read), compressed tars other than gzip, bzip2 or xz (and
// tars compressed twice), and every format but tar, ZIP and 7Z. Reads the first header only.
// Produced specs use level 6 (bzip2: 9). Only a ZIP carries the password, and only when the archive
// is encrypted; it keeps the archive's encryption (AES-256 when any entry uses AES,
// else ZipCrypto; AES-256 when only the first header tells that it is encrypted).
// Throws ArchiveError when the archive cannot be opened or its first header cannot be read.
std::optional<WriterSpec> rewriteSpec(const std::filesystem::path& url,
                                      const std::optional<std::string>& password = std::nullopt);

} // namespace ArchiveEngine
