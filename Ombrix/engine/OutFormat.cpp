/*
 * Answers questions about output formats from one constant table. Most lookups take the format's
 * numeric value as the row index, while the search by raw value scans the rows. The other
 * functions name the encryption and overwrite choices and test a listing's format name against a
 * short list of its own.
 */
#include "OutFormat.h"

#include <algorithm>

namespace {

// Rows fill these fields by position, so the three flags are easy to swap: `false, true, false`
// for sevenZip means no encryption, a choice of level, more than one file.
struct FormatRow {
    OutFormat format;
    std::string_view rawValue;
    std::string_view fileExtension;
    std::string_view label;
    bool supportsEncryption;
    bool supportsLevel;
    bool holdsSingleFile;
    WriterSetup writer;
};

// Rows must stand in the order of OutFormat, because row() does not look at `format`: tarGz has
// the value 3 and must be the fourth row.
constexpr std::array<FormatRow, 9> formatRows = {{
    {OutFormat::zip, "zip", "zip", "ZIP", true, true, false, {"zip", "zip", "zip", "deflate", "", 0}},
    {OutFormat::sevenZip, "sevenZip", "7z", "7Z", false, true, false, {"7zip", "7z", "7zip", "lzma2", "", 0}},
    {OutFormat::tar, "tar", "tar", "TAR", false, false, false, {"pax", "tar", "", "", "", 0}},
    {OutFormat::tarGz, "tarGz", "tar.gz", "TAR.GZ", false, true, false, {"pax", "tar", "", "", "gzip", 1}},
    {OutFormat::tarBz2,
     "tarBz2",
     "tar.bz2",
     "TAR.BZ2",
     false,
     true,
     false,
     {"pax", "tar", "", "", "bzip2", 1}},
    {OutFormat::tarXz, "tarXz", "tar.xz", "TAR.XZ", false, true, false, {"pax", "tar", "", "", "xz", 0}},
    {OutFormat::gz, "gz", "gz", "GZ", false, true, true, {"raw", "raw", "", "", "gzip", 1}},
    {OutFormat::bz2, "bz2", "bz2", "BZ2", false, true, true, {"raw", "raw", "", "", "bzip2", 1}},
    {OutFormat::xz, "xz", "xz", "XZ", false, true, true, {"raw", "raw", "", "", "xz", 0}},
}};

// There is no range check, so `format` must be one of the enumerators.
const FormatRow& row(OutFormat format) {
    return formatRows[static_cast<size_t>(format)];
}

} // namespace

std::string_view rawValue(OutFormat format) {
    return row(format).rawValue;
}
std::string_view fileExtension(OutFormat format) {
    return row(format).fileExtension;
}
std::string_view label(OutFormat format) {
    return row(format).label;
}
bool supportsEncryption(OutFormat format) {
    return row(format).supportsEncryption;
}
bool supportsLevel(OutFormat format) {
    return row(format).supportsLevel;
}
bool holdsSingleFile(OutFormat format) {
    return row(format).holdsSingleFile;
}
const WriterSetup& writerSetup(OutFormat format) {
    return row(format).writer;
}

bool isEditableFormat(std::string_view formatName) {
    constexpr std::array<std::string_view, 3> editableFormats = {"zip", "7z", "tar"};
    return std::ranges::find(editableFormats, formatName) != editableFormats.end();
}

// The match is exact: "sevenZip" finds a format, its extension "7z" does not.
std::optional<OutFormat> outFormatFromRawValue(std::string_view raw) {
    for (const auto& r : formatRows)
        if (r.rawValue == raw)
            return r.format;
    return std::nullopt;
}

std::string_view rawValue(ZipEncryption encryption) {
    return encryption == ZipEncryption::aes256 ? "aes256" : "zipCrypto";
}

std::string_view rawValue(OverwriteMode mode) {
    switch (mode) {
    case OverwriteMode::keepBoth:
        return "keepBoth";
    case OverwriteMode::replace:
        return "replace";
    case OverwriteMode::skip:
        return "skip";
    }
    // Reached only with a value that is none of the enumerators.
    return "keepBoth";
}
