#include "Reader.h"

#include "ArchiveError.h"
#include "AsciiText.h"
#include "EngineSetup.h"
#include "EntryFields.h"
#include "FileHandle.h"
#include "GzipDecoder.h"
#include "MultiPart.h"
#include "PartFile.h"
#include "PartStream.h"
#include "PathRules.h"
#include "PlainLocale.h"
#include "SpecialFile.h"
#include "StoredNames.h"
#include "ZipCentralDirectory.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <system_error>
#include <unistd.h>

namespace ArchiveEngine {

namespace {

constexpr size_t openBlockSize = 65536;
// WARN/RETRY results tolerated while reading one entry's data.
constexpr int maxDataRetries = 64;

std::string errorText(archive* a, const char* fallback) {
    const char* text = archive_error_string(a);
    return text ? std::string(text) : std::string(fallback);
}

bool containsIncorrect(std::string_view message) {
    return lowerAscii(message).find("incorrect") != std::string::npos;
}

// A header or skip failure: a password problem is never "wrong" here, since no data was decrypted.
[[noreturn]] void throwHeaderError(archive* a) {
    std::string message = errorText(a, "Unknown archive error");
    if (isPasswordError(message))
        throw ArchiveError::passwordRequired(false);
    throw ArchiveError::failed(std::move(message));
}

[[noreturn]] void throwDataError(archive* a) {
    std::string message = errorText(a, "Unknown archive error");
    if (isPasswordError(message))
        throw ArchiveError::passwordRequired(containsIncorrect(message));
    throw ArchiveError::failed(std::move(message));
}

// Why the system cannot read one of `parts` ("Is a directory", "Permission denied"), or nothing when
// each opens and reads: libarchive's text for a file it could not open or read names the file but not
// the reason. Opened without waiting, so that a pipe without a writer cannot hold the caller.
std::optional<std::string> unreadableReason(const std::vector<std::filesystem::path>& parts) {
    for (const std::filesystem::path& part : parts) {
        const FileHandle file(::open(part.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC), part);
        char byte;
        if (!file.isOpen() || ::read(file.fd(), &byte, 1) < 0)
            return std::generic_category().message(errno);
    }
    return std::nullopt;
}

// Every archive format libarchive reads, as archive_read_support_format_all registers them, but
// without mtree: its reader takes many plain text streams (a CSV, a word list, a single word) for a
// manifest and lists each line as an empty file, so a gzipped text would extract as empty files named
// after its lines instead of as the text itself. A manifest describes files elsewhere; it holds none.
void supportArchiveFormats(archive* a) {
    archive_read_support_format_ar(a);
    archive_read_support_format_cpio(a);
    archive_read_support_format_lha(a);
    archive_read_support_format_tar(a);
    archive_read_support_format_xar(a);
    archive_read_support_format_warc(a);
    // The expensive bidders last, the seeking ZIP reader at the very end, in libarchive's own order.
    archive_read_support_format_7zip(a);
    archive_read_support_format_cab(a);
    archive_read_support_format_rar(a);
    archive_read_support_format_rar5(a);
    archive_read_support_format_iso9660(a);
    archive_read_support_format_zip(a);
    // A format that this libarchive was built without only leaves a warning behind.
    archive_clear_error(a);
}

// Whether the set begins with a gzip header. A set that cannot be read is left to libarchive to report.
bool beginsWithGzip(const std::vector<std::filesystem::path>& parts) {
    try {
        PartFile file(parts);
        char head[3];
        return GzipDecoder::isGzip({head, file.read(head)});
    } catch (const std::filesystem::filesystem_error&) {
        return false;
    }
}

} // namespace

Reader::Reader(const std::filesystem::path& url, const std::optional<std::string>& password,
               bool checkWholeStream)
    : url_(url), parts_(MultiPart::parts(url)), checkWholeStream_(checkWholeStream) {
    localeOnce();
    open(password, false);
}

Reader::Reader(const Reader& whole, ContentOnly) : url_(whole.url_), parts_(whole.parts_) {
    open(std::nullopt, true);
}

void Reader::open(const std::optional<std::string>& password, bool contentOnly) {
    for (const std::filesystem::path& part : parts_) {
        if (isSpecialFile(part))
            throw ArchiveError::failed(notRegularFileText(part));
    }
    closed_ = false;
    a_ = archive_read_new();
    if (!a_) {
        closed_ = true;
        throw ArchiveError::failed("Cannot open archive: unknown error");
    }
    archive_read_support_filter_all(a_);
    if (!contentOnly) {
        supportArchiveFormats(a_);
        // Empty lets an empty file open with no entries.
        archive_read_support_format_empty(a_);
    }
    // Raw lets a single compressed file open.
    archive_read_support_format_raw(a_);
    if (password && !password->empty())
        archive_read_add_passphrase(a_, password->c_str());
    int result = ARCHIVE_FATAL;
    try {
        partStream_ = std::make_unique<PartStream>(parts_, openBlockSize);
        // Checking the whole stream: the engine decodes it and hands libarchive its content.
        if (checkWholeStream_ && beginsWithGzip(parts_))
            partStream_->decodeGzip();
        else if (!(checkWholeStream_ && partStream_->decodeWithFilters()) && parts_.size() < 2)
            partStream_.reset();
        result = partStream_ ? partStream_->open(a_)
                             : archive_read_open_filename(a_, parts_.front().c_str(), openBlockSize);
    } catch (...) {
        close();
        throw;
    }
    if (result != ARCHIVE_OK) {
        std::string message = unreadableReason(parts_).value_or(errorText(a_, "unknown error"));
        close();
        throw ArchiveError::failed("Cannot open archive: " + message);
    }
    compressed_ = isCompressed();
}

Reader::~Reader() {
    close();
}

void Reader::close() {
    if (closed_)
        return;
    closed_ = true;
    entry_ = nullptr;
    archive_read_close(a_);
    archive_read_free(a_);
    a_ = nullptr;
    partStream_.reset();
}

void Reader::requireOpen() const {
    if (closed_)
        throw std::logic_error("ArchiveEngine::Reader used after close");
}

archive_entry* Reader::next() {
    requireOpen();
    // ARCHIVE_RETRY means libarchive found a damaged header and would scan on past it, silently
    // dropping whatever lay there (a tar.gz with a part missing lists as a short success), so damage
    // is reported like any other header failure.
    const int result = readNextHeader();
    headerWarning_.reset();
    if (result == ARCHIVE_EOF) {
        entry_ = nullptr;
        if (headersRead_ == 0 && compressed_ &&
            (archive_format(a_) & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_TAR &&
            !streamHoldsOnlyZeros()) {
            // Zero bytes at the start of a compressed file (a disk image, a sparse file) look like the
            // end of an empty TAR, but anything after them shows it is a single compressed file.
            close();
            open(std::nullopt, true);
            return next();
        }
        return nullptr;
    }
    ++headersRead_;
    if (result < ARCHIVE_WARN || result == ARCHIVE_RETRY) {
        entry_ = nullptr;
        throwHeaderError(a_);
    }
    if (result == ARCHIVE_WARN && !plainLocaleHeaders_)
        headerWarning_ = errorText(a_, "Unknown archive warning");
    if (isRaw() && !compressed_)
        throw ArchiveError::failed("Not an archive, or the format is not supported.");
    if (keepStoredNames_ && !plainLocaleHeaders_ && isTar()) {
        close();
        plainLocaleHeaders_ = true;
        headersRead_ = 0;
        open(std::nullopt, false); // no TAR is encrypted
        return next();
    }
    if (keepStoredNames_ && isZip())
        takeStoredZipName();
    // The warning about a name libarchive could not convert is moot once the stored name is recovered.
    if (!archive_entry_pathname_utf8(entry_) && !archive_entry_pathname(entry_) && recoverZipName())
        headerWarning_.reset();
    return entry_;
}

// libarchive gives no name at all for a ZIP entry flagged UTF-8 whose bytes are not UTF-8 (it warns
// "Pathname cannot be converted"), which would make the entry look like the archive's root. Its stored
// bytes are taken from the central directory instead: libarchive reads the entries in the order of
// their local headers, so the n-th header is the n-th name in that order.
bool Reader::recoverZipName() {
    if (!isZip() || partStream_)
        return false;
    if (!zipNames_)
        zipNames_ = zipNamesInReadingOrder(url_).value_or(std::vector<std::string>{});
    const auto index = static_cast<size_t>(headersRead_ - 1);
    if (index >= zipNames_->size())
        return false;
    archive_entry_copy_pathname(entry_, (*zipNames_)[index].c_str());
    return true;
}

void Reader::keepStoredNames() {
    keepStoredNames_ = true;
}

int Reader::readNextHeader() {
    if (plainLocaleHeaders_)
        return withPlainLocale([&] { return archive_read_next_header(a_, &entry_); });
    return archive_read_next_header(a_, &entry_);
}

void Reader::takeStoredZipName() {
    if (partStream_)
        return;
    if (!zipStoredNames_)
        zipStoredNames_ = zipUnusualNamesInReadingOrder(url_).value_or(std::map<size_t, std::string>{});
    const auto stored = zipStoredNames_->find(static_cast<size_t>(headersRead_ - 1));
    if (stored == zipStoredNames_->end())
        return;
    const char* given = entryPathText(entry_);
    if (stored->second != given && normalize(composedName(stored->second)) == normalize(given))
        archive_entry_copy_pathname(entry_, stored->second.c_str());
}

void Reader::skip(std::stop_token stop) {
    requireOpen();
    if (compressed_)
        return skipCompressed(stop);
    if (archive_read_data_skip(a_) < ARCHIVE_WARN)
        throwHeaderError(a_);
}

// Skipping data in a compressed stream decompresses it all the same, but inside one libarchive call
// that nothing can stop (a large entry of a tar.bz2 takes many seconds). Reading it costs as much and
// returns between blocks. What only reading checks (a password, a checksum) is no concern of a skip:
// the rest of such an entry is skipped as before.
void Reader::skipCompressed(const std::stop_token& stop) {
    for (;;) {
        if (stop.stop_requested())
            throw ArchiveError::cancelled();
        DataBlock block;
        const int result = readBlock(block);
        if (result == ARCHIVE_EOF)
            return;
        if (result == ARCHIVE_FATAL)
            throwHeaderError(a_);
        if (result != ARCHIVE_OK)
            break;
    }
    if (archive_read_data_skip(a_) < ARCHIVE_WARN)
        throwHeaderError(a_);
}

void Reader::readData(std::span<char> buffer, const ChunkStep& step, std::stop_token stop) {
    requireOpen();
    if (stop.stop_requested())
        throw ArchiveError::cancelled();
    int retries = 0;
    for (;;) {
        const la_ssize_t n = archive_read_data(a_, buffer.data(), buffer.size());
        if (n == 0)
            return;
        if (n > 0)
            step(buffer.data(), static_cast<size_t>(n));
        else
            retryOrThrow(n, retries);
        if (stop.stop_requested())
            throw ArchiveError::cancelled();
    }
}

void Reader::readBlocks(const BlockStep& step, std::stop_token stop) {
    requireOpen();
    if (stop.stop_requested())
        throw ArchiveError::cancelled();
    int retries = 0;
    for (;;) {
        DataBlock block;
        const int result = readBlock(block);
        if (result == ARCHIVE_EOF)
            return;
        if (result == ARCHIVE_OK)
            step(block.data, block.size, block.offset);
        else
            retryOrThrow(result, retries);
        if (stop.stop_requested())
            throw ArchiveError::cancelled();
    }
}

int Reader::readBlock(DataBlock& block) {
    const void* data = nullptr;
    la_int64_t offset = 0;
    const int result = archive_read_data_block(a_, &data, &block.size, &offset);
    block.data = static_cast<const char*>(data);
    block.offset = offset;
    return result;
}

void Reader::retryOrThrow(int64_t result, int& retries) const {
    // ARCHIVE_WARN from a data read is a verification failure found after the bytes were delivered (a
    // CRC or size mismatch): the entry is damaged, so it is never retried.
    if (result != ARCHIVE_RETRY || retries >= maxDataRetries)
        throwDataError(a_);
    ++retries;
}

std::optional<Date> Reader::modified(archive_entry* entry) const {
    if (isRaw() || !archive_entry_mtime_is_set(entry))
        return std::nullopt;
    return Date(std::chrono::seconds(archive_entry_mtime(entry)));
}

std::optional<std::string> Reader::symlinkTarget(archive_entry* entry) {
    const char* target = archive_entry_symlink_utf8(entry);
    if (!target)
        target = archive_entry_symlink(entry);
    if (!target || *target == '\0')
        return std::nullopt;
    return std::string(target);
}

std::vector<int> Reader::filterCodes() const {
    requireOpen();
    const int count = archive_filter_count(a_);
    std::vector<int> codes;
    codes.reserve(static_cast<size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i)
        codes.push_back(archive_filter_code(a_, i));
    // The decoding done beneath lies below every filter found here, above the file itself.
    if (partStream_) {
        const std::vector<int> decoded = partStream_->decodedFilterCodes();
        codes.insert(codes.empty() ? codes.end() : codes.end() - 1, decoded.begin(), decoded.end());
    }
    return codes;
}

std::vector<std::string> Reader::filterNames() const {
    requireOpen();
    const int count = archive_filter_count(a_);
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        const char* name = archive_filter_name(a_, i);
        if (name && std::string_view(name) != "none")
            names.emplace_back(name);
    }
    if (partStream_)
        for (std::string& name : partStream_->decodedFilterNames())
            names.push_back(std::move(name));
    return names;
}

void Reader::finish(std::stop_token stop) {
    requireOpen();
    if (!partStream_)
        return;
    if (const std::optional<std::string> damage = partStream_->finishDecoding(std::move(stop)))
        throw ArchiveError::failed(*damage);
}

bool Reader::isCompressed() const {
    const std::vector<int> codes = filterCodes();
    return std::any_of(codes.begin(), codes.end(), [](int code) { return code != ARCHIVE_FILTER_NONE; });
}

bool Reader::streamHoldsOnlyZeros() const {
    Reader content(*this, ContentOnly{});
    if (!content.next())
        return true;
    char buffer[65536];
    for (;;) {
        const la_ssize_t n = archive_read_data(content.a_, buffer, sizeof buffer);
        if (n == 0)
            return true;
        // Damage is the content's: reading it as a single file reports it.
        if (n < 0 || std::any_of(buffer, buffer + n, [](char c) { return c != 0; }))
            return false;
    }
}

bool Reader::isRaw() const {
    requireOpen();
    return (archive_format(a_) & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_RAW;
}

bool Reader::isTar() const {
    return (archive_format(a_) & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_TAR;
}

bool Reader::isZip() const {
    requireOpen();
    return (archive_format(a_) & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_ZIP;
}

int64_t Reader::compressedBytesConsumed() const {
    requireOpen();
    return partStream_ && partStream_->decodes() ? partStream_->position() : archive_filter_bytes(a_, -1);
}

} // namespace ArchiveEngine
