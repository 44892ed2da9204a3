#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

// The output formats, in the order of every list and picker of formats.
enum class OutFormat { zip, sevenZip, tar, tarGz, tarBz2, tarXz, gz, bz2, xz };

inline constexpr std::array<OutFormat, 9> allOutFormats = {
    OutFormat::zip,   OutFormat::sevenZip, OutFormat::tar, OutFormat::tarGz, OutFormat::tarBz2,
    OutFormat::tarXz, OutFormat::gz,       OutFormat::bz2, OutFormat::xz};

std::string_view rawValue(OutFormat format); // the case name: "zip", "sevenZip", …
std::optional<OutFormat> outFormatFromRawValue(std::string_view raw);
std::string_view fileExtension(OutFormat format); // without a leading dot: "zip", "tar.gz", …
std::string_view label(OutFormat format);         // "ZIP", "TAR.GZ", …
bool supportsEncryption(OutFormat format);        // zip only
bool supportsLevel(OutFormat format);             // all but tar
bool holdsSingleFile(OutFormat format);           // gz, bz2, xz

// Whether an archive whose listing names its format `formatName` (ArchiveListing::formatName) is of a
// kind that can be edited in place: exactly "zip", "7z" or "tar" (the listing names a compressed tar
// "tar" too). Which spec a particular file is written again with is rewriteSpec's to find.
bool isEditableFormat(std::string_view formatName);

// How the archive writer sets libarchive up for a format. Option strings are built from these
// columns: "<optionModule>:compression=store" at level 0, otherwise
// "<optionModule>:compression=<method>,<optionModule>:compression-level=L"; a filter takes
// "<filter>:compression-level=L" with L at least `filterMinLevel`.
struct WriterSetup {
    // libarchive format name: "zip", "7zip", "pax", "raw". Full pax, not restricted: an entry whose
    // times have fractions, or that has an access or change time, extended attributes, ACLs or file flags,
    // keeps them in an extended header (what ustar holds alone needs none).
    std::string_view formatName;
    std::string_view formatStep;   // the format's step name in error texts: "zip", "7z", "tar", "raw"
    std::string_view optionModule; // module of the format's compression options; empty: none
    std::string_view method;       // compression method above level 0; empty: none
    std::string_view filter;       // compression filter: "gzip", "bzip2", "xz"; empty: none
    int filterMinLevel;            // the lowest level the filter is given
};
const WriterSetup& writerSetup(OutFormat format);

// The level choices of the create sheet; the raw value goes into WriterSpec::level.
enum class CompressionLevel { store = 0, fastest = 1, fast = 3, normal = 5, good = 7, best = 9 };

inline constexpr std::array<CompressionLevel, 6> allCompressionLevels = {
    CompressionLevel::store,  CompressionLevel::fastest, CompressionLevel::fast,
    CompressionLevel::normal, CompressionLevel::good,    CompressionLevel::best};

enum class ZipEncryption { aes256, zipCrypto };
std::string_view rawValue(ZipEncryption encryption); // "aes256", "zipCrypto"

// What extraction does when an entry's target already exists.
enum class OverwriteMode { keepBoth, replace, skip };
std::string_view rawValue(OverwriteMode mode); // "keepBoth", "replace", "skip"

// How an archive is to be written.
struct WriterSpec {
    OutFormat format = OutFormat::zip;
    int level = 5;                       // 0 to 9
    std::optional<std::string> password; // absent or empty: no encryption
    ZipEncryption encryption = ZipEncryption::aes256;

    bool operator==(const WriterSpec&) const = default;
};
