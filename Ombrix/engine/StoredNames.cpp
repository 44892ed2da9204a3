#include "StoredNames.h"

#include "Utf8.h"

#include <archive_entry.h>

#include <algorithm>
#include <memory>
#include <new>

namespace ArchiveEngine {

bool isAscii(std::string_view name) {
    return std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// libarchive composes a UTF-8 name whenever it converts one to the locale's characters; an entry of our
// own given the name in UTF-8 converts it the same way for its locale form.
std::string composedName(std::string_view name) {
    if (isAscii(name) || !isValidUtf8(name))
        return std::string(name);
    const std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(),
                                                                              &archive_entry_free);
    if (!entry)
        throw std::bad_alloc();
    const std::string text(name);
    if (!archive_entry_update_pathname_utf8(entry.get(), text.c_str()))
        return text;
    const char* composed = archive_entry_pathname(entry.get());
    return composed ? std::string(composed) : text;
}

} // namespace ArchiveEngine
