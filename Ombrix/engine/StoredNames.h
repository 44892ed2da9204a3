#pragma once

#include <string>
#include <string_view>

namespace ArchiveEngine {

// The form libarchive's readers give a name stored in UTF-8 that they convert (a pax TAR's path, a ZIP
// name flagged UTF-8): Unicode's composed form (NFC), in which a name written decomposed (NFD, as
// archives made on a Mac hold it) reads like its composed twin. ASCII and bytes that are not UTF-8 come
// back unchanged. Needs the UTF-8 character-type locale (localeOnce); under another it changes nothing.
std::string composedName(std::string_view name);

// Whether every byte of `name` is ASCII: such a name reads the same in every form.
bool isAscii(std::string_view name);

} // namespace ArchiveEngine
