#include "FormatProbe.h"

#include "LittleEndian.h"
#include "Reader.h"
#include "ZipCentralDirectory.h"
#include "ZipEntryLayout.h"
#include "ZipRecordLayout.h"

#include <archive.h>
#include <archive_entry.h>

#include <vector>

namespace ArchiveEngine {

namespace {

constexpr int defaultLevel = 6;
// bzip2 is written again at its own default level: lower levels only shrink its block size.
constexpr int bzip2Level = 9;

std::optional<WriterSpec> tarSpec(const std::vector<int>& filters) {
    if (filters.empty())
        return WriterSpec{OutFormat::tar, defaultLevel, std::nullopt, ZipEncryption::aes256};
    if (filters.size() != 1)
        return std::nullopt;
    switch (filters.front()) {
    case ARCHIVE_FILTER_GZIP:
        return WriterSpec{OutFormat::tarGz, defaultLevel, std::nullopt, ZipEncryption::aes256};
    case ARCHIVE_FILTER_BZIP2:
        return WriterSpec{OutFormat::tarBz2, bzip2Level, std::nullopt, ZipEncryption::aes256};
    case ARCHIVE_FILTER_XZ:
        return WriterSpec{OutFormat::tarXz, defaultLevel, std::nullopt, ZipEncryption::aes256};
    default:
        return std::nullopt;
    }
}

// How the entries of a ZIP are encrypted as libarchive finds its directory, which the engine's own walk
// may miss (bytes put before the archive that its offsets do not count, or an end record that counts
// fewer entries than it has): AES-256 when any entry uses WinZip AES, else ZipCrypto; nothing when no
// entry is encrypted or that directory cannot be read.
std::optional<ZipEncryption> encryptionInFoundDirectory(const std::filesystem::path& url) {
    const std::optional<std::vector<ZipStoredEntry>> records = zipDirectoryRecords(url);
    if (!records)
        return std::nullopt;
    std::optional<ZipEncryption> found;
    for (const ZipStoredEntry& entry : *records) {
        if (!entry.isEncrypted())
            continue;
        if (LittleEndian::le16(entry.record.data() + ZipRecordLayout::recordMethodAt) == ZipRecordLayout::aesMethod)
            return ZipEncryption::aes256;
        found = ZipEncryption::zipCrypto;
    }
    return found;
}

// An edited ZIP keeps its encryption: entries encrypted with AES stay AES, with ZipCrypto stay
// ZipCrypto (which more tools can read), and a plain ZIP stays plain even when a password was given.
// Without a readable central directory, the first entry tells whether the archive is encrypted.
WriterSpec zipSpec(const std::filesystem::path& url, const std::optional<std::string>& password,
                   bool firstEncrypted) {
    std::optional<ZipEncryption> encryption = zipEncryption(url);
    if (!encryption)
        encryption = encryptionInFoundDirectory(url);
    if (!encryption && firstEncrypted)
        encryption = ZipEncryption::aes256;
    if (!encryption)
        return WriterSpec{OutFormat::zip, defaultLevel, std::nullopt, ZipEncryption::aes256};
    const bool passwordGiven = password && !password->empty();
    return WriterSpec{OutFormat::zip, defaultLevel, password,
                      passwordGiven ? *encryption : ZipEncryption::aes256};
}

} // namespace

std::optional<WriterSpec> rewriteSpec(const std::filesystem::path& url,
                                      const std::optional<std::string>& password) {
    Reader reader(url, password);
    if (reader.parts().size() >= 2) // multi-part sets are never rewritten
        return std::nullopt;
    archive_entry* first = reader.next();
    std::vector<int> filters;
    for (int code : reader.filterCodes())
        if (code != ARCHIVE_FILTER_NONE)
            filters.push_back(code);
    const bool firstEncrypted = first && archive_entry_is_encrypted(first) == 1;

    std::optional<WriterSpec> spec;
    switch (archive_format(reader.handle()) & ARCHIVE_FORMAT_BASE_MASK) {
    case ARCHIVE_FORMAT_TAR:
    case ARCHIVE_FORMAT_EMPTY:
        spec = tarSpec(filters);
        break;
    case ARCHIVE_FORMAT_ZIP:
        spec = zipSpec(url, password, firstEncrypted);
        break;
    case ARCHIVE_FORMAT_7ZIP:
        spec = WriterSpec{OutFormat::sevenZip, defaultLevel, std::nullopt, ZipEncryption::aes256};
        break;
    default:
        break;
    }
    reader.close();
    return spec;
}

} // namespace ArchiveEngine
