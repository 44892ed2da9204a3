#pragma once

#include <archive_entry.h>

namespace ArchiveEngine {

// File-type bits of archive_entry_filetype.
inline constexpr unsigned entryTypeMask = 0170000;
inline constexpr unsigned entryTypeDirectory = 0040000;
inline constexpr unsigned entryTypeSymlink = 0120000;
inline constexpr unsigned entryTypeRegular = 0100000;

// The entry's file type (one of the bits above, or another type such as a device), where an entry whose
// mode carries no type bits at all is a regular file: GNU ar writes its members so, and extraction
// writes any such entry as a file. (A tar's link-only hard link has no type either; see linkOnlyTarget.)
inline unsigned entryFileType(archive_entry* entry) {
    const unsigned type = archive_entry_filetype(entry) & entryTypeMask;
    return type == 0 ? entryTypeRegular : type;
}

// The entry's path as stored: the UTF-8 form, else the stored bytes (the native form, which
// Reader::next fills in from a ZIP's central directory where libarchive gives none), else "". Owned by
// libarchive. Turn it into text with displayName only where it is shown.
inline const char* entryPathText(archive_entry* entry) {
    const char* path = archive_entry_pathname_utf8(entry);
    if (!path)
        path = archive_entry_pathname(entry);
    return path ? path : "";
}

// The name of the entry a hard link entry links to, or nullptr when it is none. Owned by libarchive.
inline const char* entryHardlinkText(archive_entry* entry) {
    const char* text = archive_entry_hardlink_utf8(entry);
    if (!text)
        text = archive_entry_hardlink(entry);
    return text && *text ? text : nullptr;
}

// The name a hard link entry that carries no data of its own links to (its data is that of the entry
// it names), or nullptr for any other entry. A hard link with its own data (pax allows it) is a plain
// file. The tar reader gives link-only entries no file type, others the regular one.
inline const char* linkOnlyTarget(archive_entry* entry) {
    const unsigned type = archive_entry_filetype(entry) & entryTypeMask;
    if (type == entryTypeDirectory || type == entryTypeSymlink)
        return nullptr;
    const char* target = entryHardlinkText(entry);
    return target && !(archive_entry_size_is_set(entry) && archive_entry_size(entry) > 0) ? target : nullptr;
}

} // namespace ArchiveEngine
