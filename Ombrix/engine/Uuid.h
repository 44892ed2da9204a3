#pragma once

#include <string>
#include <string_view>

namespace ArchiveEngine {

// A new random (version 4) UUID in its standard text form: 36 characters, upper-case hexadecimal
// digits in groups of 8-4-4-4-12, for example "1B4E28BA-2FA1-4D2C-883F-0016D3CCA427".
// Drawn from the operating system's random source; thread-safe.
std::string newUuid();

// Whether `text` has the form of newUuid's text: 36 characters, hexadecimal digits (of either case) in
// groups of 8-4-4-4-12 separated by hyphens.
bool isUuidText(std::string_view text);

} // namespace ArchiveEngine
