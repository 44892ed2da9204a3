#pragma once

#include "OutFormat.h"

#include <filesystem>
#include <optional>
#include <string>

namespace ArchiveEngine {

// How an archive is to be written again in its own format when it is edited, or nothing when it cannot
// be rewritten: multi-part sets (no header is read), compressed tars other than gzip, bzip2 or xz (and
// tars compressed twice), and every format but tar, ZIP and 7Z. Reads the first header only.
// Produced specs use level 6 (bzip2: 9) and AES-256; only a ZIP carries the password, and only when
// one is given or the first entry is encrypted.
// Throws ArchiveError when the archive cannot be opened or its first header cannot be read.
std::optional<WriterSpec> rewriteSpec(const std::filesystem::path& url,
                                      const std::optional<std::string>& password = std::nullopt);

} // namespace ArchiveEngine
