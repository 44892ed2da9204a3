#include "Writer.h"

#include "ArchiveError.h"
#include "EngineSetup.h"
#include "EntryFields.h"
#include "FieldLimits.h"
#include "PlainLocale.h"
#include "Utf8.h"
#include "ZipDirectoryMerge.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <mutex>
#include <new>
#include <stdexcept>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace ArchiveEngine {
namespace {

constexpr mode_t folderType = 0040000;
constexpr mode_t linkType = 0120000;
constexpr mode_t fileType = 0100000;

std::string libarchiveText(archive* a) {
    const char* text = archive_error_string(a);
    return text ? text : "";
}

void setModified(archive_entry* entry, std::optional<Date> modified) {
    if (modified)
        archive_entry_set_mtime(entry, static_cast<time_t>(modified->time_since_epoch().count()), 0);
}

Date dateOf(const struct timespec& time) {
    return Date(std::chrono::seconds(time.tv_sec));
}

// Opens a source file for reading. A missing source is the file system's error, as reading its
// attributes would report it; one that exists but cannot be opened is "Cannot read <path>".
FileHandle openSource(const fs::path& source) {
    // O_NONBLOCK: a pipe put in the file's place must not block the copy; it is refused below.
    const int fd = ::open(source.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0)
        return FileHandle(fd, source);
    struct stat st {};
    if (::lstat(source.c_str(), &st) != 0)
        throwFileError("Cannot read attributes", source, errno);
    throw ArchiveError::failed("Cannot read " + displayName(source.native()));
}

// Opens a source file for reading its data, with its attributes in `st`, read from the open file so that
// size, date and data all describe the same file. Throws as openSource, and "Cannot read <path>" for
// what is no regular file (replaced by a folder or a pipe since it was chosen).
FileHandle openRegularSource(const fs::path& source, struct stat& st) {
    FileHandle file = openSource(source);
    if (::fstat(file.fd(), &st) != 0)
        throwFileError("Cannot read attributes", source, errno);
    if (!S_ISREG(st.st_mode))
        throw ArchiveError::failed("Cannot read " + displayName(source.native()));
    ::posix_fadvise(file.fd(), 0, 0, POSIX_FADV_SEQUENTIAL);
    return file;
}

// A text field of an entry as read: the locale's form, which holds the stored bytes, else UTF-8.
const char* storedText(const char* local, const char* utf8) {
    return local ? local : utf8;
}

void copyTime(archive_entry* from, archive_entry* to, int (*isSet)(archive_entry*),
              time_t (*seconds)(archive_entry*), long (*nanoseconds)(archive_entry*),
              void (*set)(archive_entry*, time_t, long)) {
    if (isSet(from))
        set(to, seconds(from), nanoseconds(from));
}

// Every field of `from` that some archive format can hold, but its name, type, permission, size and
// hard link (the caller's) and its sparse map (the data is written whole): owners, times, link
// target, device numbers, flags, extended attributes and ACLs.
void copyStoredFields(archive_entry* from, archive_entry* to) {
    archive_entry_set_uid(to, archive_entry_uid(from));
    archive_entry_set_gid(to, archive_entry_gid(from));
    if (const char* user = storedText(archive_entry_uname(from), archive_entry_uname_utf8(from)))
        archive_entry_copy_uname(to, user);
    if (const char* group = storedText(archive_entry_gname(from), archive_entry_gname_utf8(from)))
        archive_entry_copy_gname(to, group);
    copyTime(from, to, archive_entry_atime_is_set, archive_entry_atime, archive_entry_atime_nsec,
             archive_entry_set_atime);
    copyTime(from, to, archive_entry_birthtime_is_set, archive_entry_birthtime, archive_entry_birthtime_nsec,
             archive_entry_set_birthtime);
    copyTime(from, to, archive_entry_ctime_is_set, archive_entry_ctime, archive_entry_ctime_nsec,
             archive_entry_set_ctime);
    copyTime(from, to, archive_entry_mtime_is_set, archive_entry_mtime, archive_entry_mtime_nsec,
             archive_entry_set_mtime);
    if (const char* target = storedText(archive_entry_symlink(from), archive_entry_symlink_utf8(from)))
        archive_entry_copy_symlink(to, target);
    archive_entry_set_rdevmajor(to, archive_entry_rdevmajor(from));
    archive_entry_set_rdevminor(to, archive_entry_rdevminor(from));
    unsigned long set = 0;
    unsigned long clear = 0;
    archive_entry_fflags(from, &set, &clear);
    archive_entry_set_fflags(to, set, clear);

    archive_entry_xattr_reset(from);
    const char* name = nullptr;
    const void* value = nullptr;
    size_t size = 0;
    while (archive_entry_xattr_next(from, &name, &value, &size) == ARCHIVE_OK)
        archive_entry_xattr_add_entry(to, name, value, size);

    constexpr int everyAcl = ARCHIVE_ENTRY_ACL_TYPE_POSIX1E | ARCHIVE_ENTRY_ACL_TYPE_NFS4;
    archive_entry_acl_reset(from, everyAcl);
    int type = 0;
    int permset = 0;
    int tag = 0;
    int qualifier = 0;
    while (archive_entry_acl_next(from, everyAcl, &type, &permset, &tag, &qualifier, &name) == ARCHIVE_OK)
        archive_entry_acl_add_entry(to, type, permset, tag, qualifier, name);
}

// A ZIP writer allocates a fresh deflate state (about 270 KiB, in 64 KiB blocks) for every entry and
// frees it after the entry. glibc hands freed memory at the top of the heap back to the system once
// more than 128 KiB lie there, so in a process that has not yet raised that limit (it does so after
// freeing any large mapped block) every entry paid for shrinking and regrowing the heap: a third of
// the time of a ZIP of many small files. Keeping 1 MiB of headroom at the top of the heap avoids it.
void keepHeapHeadroom() {
#ifdef __GLIBC__
    static std::once_flag once;
    std::call_once(once, [] { ::mallopt(M_TOP_PAD, 1 << 20); });
#endif
}

} // namespace

struct Writer::Stream {
    Writer* writer = nullptr;
    ZipCipher cipher = ZipCipher::none;
    archive* a = nullptr; // owned
    uint64_t written = 0;
    std::vector<StreamSegment> segments;  // only with cipherPerEntry
    std::optional<std::string> closing;   // set while the handle closes: its output, kept from the file
    ZipMethod method = ZipMethod::asSpec; // as set on the handle
};

Writer::Writer(const fs::path& url, const WriterSpec& spec, bool cipherPerEntry)
    : spec_(spec), cipherPerEntry_(cipherPerEntry && spec.format == OutFormat::zip) {
    localeOnce();
    keepHeapHeadroom();
    entry_ = archive_entry_new();
    if (!entry_)
        throw std::bad_alloc();
    try {
        setUp(url);
    } catch (...) {
        release();
        throw;
    }
}

Writer::~Writer() {
    release();
}

void Writer::release() {
    if (closed_)
        return;
    closed_ = true;
    discard_ = true; // what libarchive still flushes on its way out belongs to an abandoned archive
    if (entry_)
        archive_entry_free(entry_);
    for (const auto& stream : streams_)
        abandon(stream->a);
    streams_.clear();
    entry_ = nullptr;
    a_ = nullptr;
    out_.closeQuietly();
}

// Frees a handle without completing its archive. Closing would first finish the current entry, and every
// format but ZIP pads an entry to the size its header declared: for an entry that claims far more data than
// it held (a hostile size, or a copy cancelled early) that is up to exabytes of zeros pushed through the
// compressor into a sink that drops them, with no way to stop. So such a handle is put in libarchive's
// fatal state first, in which closing leaves the entry as it is and still ends the compressors (freeing
// alone would leak them), and the sink refuses the rest the close writes (a 7Z copies all its data
// out there). ZIP pads nothing and releases an entry's compressor only in finishing it: it closes as it is.
void Writer::abandon(archive* a) {
    if (spec_.format != OutFormat::zip) {
        refuseOutput_ = true;
        archive_write_fail(a);
        archive_write_close(a);
    }
    archive_write_free(a);
}

ssize_t Writer::sink(archive*, void* client, const void* data, size_t size) {
    auto* stream = static_cast<Stream*>(client);
    Writer* writer = stream->writer;
    if (writer->refuseOutput_)
        return -1;
    if (writer->discard_ || writer->sinkError_ != 0)
        return static_cast<la_ssize_t>(size);
    if (stream->closing) {
        stream->closing->append(static_cast<const char*>(data), size);
        return static_cast<la_ssize_t>(size);
    }
    if (writer->cipherPerEntry_) {
        auto& segments = stream->segments;
        if (!segments.empty() && segments.back().streamOffset + segments.back().length == stream->written &&
            segments.back().fileOffset + segments.back().length == writer->written_)
            segments.back().length += size;
        else
            segments.push_back({stream->written, writer->written_, size});
        stream->written += size;
        writer->written_ += size;
    }
    writer->sinkError_ = writeAll(writer->out_.fd(), {static_cast<const char*>(data), size});
    // Always report success: a failure reported to libarchive puts the handle in its fatal state,
    // which then frees without releasing its compressor state. The error is raised by the caller.
    return static_cast<la_ssize_t>(size);
}

void Writer::throwIfOutputFailed(std::string_view prefix) const {
    if (sinkError_ != 0)
        throw ArchiveError::failed(std::string(prefix) + std::strerror(sinkError_));
}

void Writer::check(int result, std::string_view step) const {
    if (result < ARCHIVE_WARN)
        throw ArchiveError::failed(std::string(step) + ": " + libarchiveText(a_));
}

Writer::ZipCipher Writer::specCipher() const {
    if (!supportsEncryption(spec_.format) || !spec_.password || spec_.password->empty())
        return ZipCipher::none;
    return spec_.encryption == ZipEncryption::aes256 ? ZipCipher::aes256 : ZipCipher::zipCrypto;
}

Writer::Stream& Writer::addStream(ZipCipher cipher) {
    auto made = std::make_unique<Stream>();
    made->writer = this;
    made->cipher = cipher;
    streams_.push_back(std::move(made));
    Stream& stream = *streams_.back();
    stream.a = archive_write_new();
    if (!stream.a)
        throw std::bad_alloc();
    current_ = &stream;
    a_ = stream.a;
    configure(cipher);
    return stream;
}

void Writer::configure(ZipCipher cipher) {
    const WriterSetup& setup = writerSetup(spec_.format);
    const int level = std::clamp(spec_.level, 0, 9);
    const std::string formatStep(setup.formatStep);
    check(archive_write_set_format_by_name(a_, std::string(setup.formatName).c_str()), formatStep);

    if (!setup.optionModule.empty()) {
        const std::string module(setup.optionModule);
        const std::string options = level == 0 ? module + ":compression=store"
                                               : module + ":compression=" + std::string(setup.method) + "," +
                                                     module + ":compression-level=" + std::to_string(level);
        check(archive_write_set_options(a_, options.c_str()), formatStep + " options");
    }
    if (cipher != ZipCipher::none) {
        if (!spec_.password || spec_.password->empty())
            throw ArchiveError::failed("encryption: an encrypted entry needs a password");
        const char* method = cipher == ZipCipher::aes256 ? "zip:encryption=aes256" : "zip:encryption=zipcrypt";
        check(archive_write_set_options(a_, method), "encryption");
        check(archive_write_set_passphrase(a_, spec_.password->c_str()), "password");
    }
    if (!setup.filter.empty()) {
        const std::string filter(setup.filter);
        check(archive_write_add_filter_by_name(a_, filter.c_str()), filter);
        const std::string option =
            filter + ":compression-level=" + std::to_string(std::max(level, setup.filterMinLevel));
        check(archive_write_set_options(a_, option.c_str()), filter + " level");
    }
}

// Handles that write in turns pass every byte on at once: none may hold back part of an entry.
void Writer::open(Stream& stream) {
    if (cipherPerEntry_)
        archive_write_set_bytes_per_block(stream.a, 0);
    archive_write_set_bytes_in_last_block(stream.a, 1);
    check(archive_write_open2(stream.a, &stream, nullptr, &Writer::sink, nullptr, nullptr), "Cannot create file");
}

void Writer::setUp(const fs::path& url) {
    Stream& first = addStream(specCipher());
    // The output file is ours (opened, written and closed here), so no failure of libarchive can leave
    // it open; regular files need no padding of the last block.
    out_ = FileHandle(::open(url.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666), url);
    if (!out_.isOpen())
        throw ArchiveError::failed("Cannot create file: " + std::string(std::strerror(errno)));
    open(first);
}

void Writer::requireOpen() const {
    if (closed_)
        throw std::logic_error("archive writer used after it was closed");
}

void Writer::writeHeader(const std::string& name) {
    const std::string shown = displayName(name);
    if (singleStream() && holdsEntry_)
        // libarchive's raw writer refuses a second entry with this text, but only after entering its
        // fatal state, in which the handle frees without releasing its compressor.
        throw ArchiveError::failed(shown + ": Raw format only supports one entry per archive");
    if (name.empty() || name == "/")
        // Refused here: libarchive's ZIP writer meets a nameless entry with its fatal state, in which the
        // handle frees without releasing its compressor.
        throw ArchiveError::failed(std::string(unnamedEntry));
    const bool storedAsBytes = !isValidUtf8(name);
    if (storedAsBytes && spec_.format == OutFormat::sevenZip)
        // 7Z keeps names in UTF-16: bytes that are no UTF-8 have no faithful form there.
        throw ArchiveError::failed(shown + ": " + std::string(nameNotUnicode));
    requireNameFits(spec_.format, name);
    // Names are handed over as the bytes they are. The ZIP writer marks every non-ASCII name as UTF-8
    // while the character-type locale is UTF-8, so a name that is not UTF-8 is written under the plain
    // C locale: its bytes are stored as they are, without the flag, as older tools do.
    const int result = storedAsBytes ? withPlainLocale([&] { return archive_write_header(a_, entry_); })
                                     : archive_write_header(a_, entry_);
    if (result < ARCHIVE_WARN)
        throw ArchiveError::failed(shown + ": " + libarchiveText(a_));
    throwIfOutputFailed(shown + ": ");
    holdsEntry_ = true;
}

void Writer::addDirectory(const std::string& path, unsigned permission, std::optional<Date> modified) {
    requireOpen();
    if (singleStream())
        return;
    const std::string name = path + "/";
    archive_entry_clear(entry_);
    archive_entry_copy_pathname(entry_, name.c_str());
    archive_entry_set_filetype(entry_, folderType);
    archive_entry_set_perm(entry_, permission & 0777);
    archive_entry_set_size(entry_, 0);
    setModified(entry_, modified);
    writeHeader(name);
}

void Writer::addSymlink(const std::string& path, const std::string& target, std::optional<Date> modified) {
    requireOpen();
    if (singleStream())
        return;
    archive_entry_clear(entry_);
    archive_entry_copy_pathname(entry_, path.c_str());
    archive_entry_set_filetype(entry_, linkType);
    archive_entry_set_perm(entry_, 0755);
    archive_entry_set_size(entry_, 0);
    archive_entry_copy_symlink(entry_, target.c_str());
    setModified(entry_, modified);
    writeHeader(path);
}

void Writer::writeCopiedHeader(archive_entry* source, const std::string& name, int64_t size,
                               const std::optional<std::string>& hardlink) {
    requireOpen();
    const unsigned type = entryFileType(source);
    if (singleStream() && type != fileType)
        return;
    archive_entry_clear(entry_);
    copyStoredFields(source, entry_);
    const unsigned permission = archive_entry_perm(source);
    archive_entry_set_filetype(entry_, type);
    archive_entry_set_perm(entry_, permission != 0 ? permission : type == fileType ? 0644 : 0755);
    archive_entry_set_size(entry_, type == fileType ? size : 0);
    if (hardlink)
        archive_entry_copy_hardlink(entry_, hardlink->c_str());
    // 7Z tells a folder by its attributes and stores its name without the slash libarchive reads it with.
    const bool bareFolderName =
        spec_.format == OutFormat::sevenZip && type == folderType && name.ends_with('/');
    const std::string entryName = singleStream()   ? "data"
                                  : bareFolderName ? name.substr(0, name.size() - 1)
                                                   : name;
    archive_entry_copy_pathname(entry_, entryName.c_str());
    writeHeader(entryName);
}

void Writer::addCopiedFile(archive_entry* source, const std::string& name, const fs::path& data,
                           std::span<char> buffer, std::stop_token stop) {
    struct stat st {};
    FileHandle file = openRegularSource(data, st);
    writeCopiedHeader(source, name, static_cast<int64_t>(st.st_size));
    copyData(file, buffer, {}, stop);
    finishEntry();
}

void Writer::writeFileHeader(const std::string& name, unsigned permission, int64_t size,
                             std::optional<Date> modified) {
    requireOpen();
    archive_entry_clear(entry_);
    archive_entry_copy_pathname(entry_, name.c_str());
    archive_entry_set_filetype(entry_, fileType);
    archive_entry_set_perm(entry_, permission & 0777);
    archive_entry_set_size(entry_, size);
    setModified(entry_, modified);
    writeHeader(name);
}

void Writer::writeData(const char* data, size_t size) {
    requireOpen();
    while (size > 0) {
        const la_ssize_t taken = archive_write_data(a_, data, size);
        if (taken < 0)
            throw ArchiveError::failed("Write failed: " + libarchiveText(a_));
        throwIfOutputFailed("Write failed: ");
        if (taken == 0)
            return; // the entry is full (its size was declared smaller): the rest is dropped
        data += taken;
        size -= static_cast<size_t>(taken);
    }
}

void Writer::finishEntry() {
    if (!closed_)
        archive_write_finish_entry(a_); // a failure here resurfaces at the next write or at finish
}

void Writer::addFile(const std::string& name, const fs::path& source, std::span<char> buffer,
                     std::optional<unsigned> permission, const ChunkHandler& onChunk, std::stop_token stop) {
    struct stat st {};
    FileHandle file = openRegularSource(source, st);
    const std::string entryName = singleStream() ? "data" : name;
    writeFileHeader(entryName, permission.value_or(st.st_mode & 0777), static_cast<int64_t>(st.st_size),
                    dateOf(st.st_mtim));
    copyData(file, buffer, onChunk, stop);
    finishEntry();
}

void Writer::copyData(FileHandle& source, std::span<char> buffer, const ChunkHandler& onChunk,
                      std::stop_token stop) {
    for (;;) {
        if (stop.stop_requested())
            throw ArchiveError::cancelled();
        size_t got = 0;
        try {
            got = source.read(buffer);
        } catch (const fs::filesystem_error&) {
            // A read error must not pass for the end of the file: the entry would be cut short silently.
            throw ArchiveError::failed("Cannot read " + displayName(source.path().native()));
        }
        if (got == 0)
            return;
        writeData(buffer.data(), got);
        if (onChunk)
            onChunk(got);
    }
}

void Writer::write(const std::vector<DiskItem>& items, std::span<char> buffer, const ByteHandler& onBytes,
                   std::stop_token stop) {
    for (const DiskItem& item : items) {
        if (stop.stop_requested())
            throw ArchiveError::cancelled();
        switch (item.kind) {
        case DiskItem::Kind::dir: {
            struct stat st {};
            const bool known = ::lstat(item.url.c_str(), &st) == 0;
            addDirectory(item.rel, 0755, known ? std::optional<Date>(dateOf(st.st_mtim)) : std::nullopt);
            break;
        }
        case DiskItem::Kind::link: {
            std::error_code ec;
            const fs::path target = fs::read_symlink(item.url, ec);
            if (!ec)
                addSymlink(item.rel, target.string(), std::nullopt);
            else if (ec != std::errc::no_such_file_or_directory && ec != std::errc::invalid_argument)
                // Only a link that vanished (or became something else) since it was chosen is passed over.
                throw fs::filesystem_error("Cannot read link", item.url, ec);
            break;
        }
        case DiskItem::Kind::file:
            addFile(item.rel, item.url, buffer, std::nullopt,
                    onBytes ? ChunkHandler([&](size_t bytes) { onBytes(bytes, item.rel); }) : ChunkHandler(),
                    stop);
            break;
        }
    }
}

void Writer::setZipMethod(ZipMethod method) {
    requireOpen();
    if (spec_.format != OutFormat::zip)
        return;
    zipMethod_ = method;
    applyZipMethod();
}

// libarchive's ZIP writer takes the method anew for every header; the level stays as set up.
void Writer::applyZipMethod() {
    if (current_->method == zipMethod_)
        return;
    const bool store = zipMethod_ == ZipMethod::store || (zipMethod_ == ZipMethod::asSpec && spec_.level <= 0);
    check(store ? archive_write_zip_set_compression_store(a_) : archive_write_zip_set_compression_deflate(a_),
          "ZIP options");
    current_->method = zipMethod_;
}

// libarchive takes the encryption of a ZIP only while a handle is new, and applies it to every file
// entry after; so each way of encrypting has a handle of its own, made when first needed.
void Writer::setZipCipher(ZipCipher cipher) {
    requireOpen();
    if (spec_.format != OutFormat::zip)
        return;
    if (cipher == ZipCipher::asSpec)
        cipher = specCipher();
    if (cipher == current_->cipher)
        return;
    if (!cipherPerEntry_)
        throw std::logic_error("a writer without ciphers per entry was asked to change its cipher");
    archive_write_finish_entry(a_);
    throwIfOutputFailed("Write failed: ");
    const auto found = std::find_if(streams_.begin(), streams_.end(),
                                    [&](const auto& stream) { return stream->cipher == cipher; });
    if (found != streams_.end()) {
        current_ = found->get();
        a_ = current_->a;
    } else {
        open(addStream(cipher));
    }
    applyZipMethod();
}

void Writer::finish() {
    if (closed_)
        return;
    if (streams_.size() > 1)
        return finishMerged();
    closed_ = true;
    archive_entry_free(entry_);
    entry_ = nullptr;
    const int result = archive_write_close(a_);
    const std::string text = result < ARCHIVE_WARN ? libarchiveText(a_) : std::string();
    archive_write_free(a_);
    streams_.clear();
    a_ = nullptr;
    try {
        out_.close();
    } catch (const fs::filesystem_error& failure) {
        if (sinkError_ == 0)
            sinkError_ = failure.code().value();
    }
    if (result < ARCHIVE_WARN)
        throw ArchiveError::failed("Finalize failed: " + text);
    throwIfOutputFailed("Finalize failed: ");
}

// Every handle's central directory and end records are kept from the file as it closes; one merged
// directory takes their place.
void Writer::finishMerged() {
    closed_ = true;
    archive_entry_free(entry_);
    entry_ = nullptr;
    archive_write_finish_entry(a_); // the last entry's data descriptor still goes to the file
    std::string failure;
    std::vector<ZipStreamEnd> ends;
    for (const auto& stream : streams_) {
        stream->closing.emplace();
        if (archive_write_close(stream->a) < ARCHIVE_WARN && failure.empty())
            failure = libarchiveText(stream->a);
        archive_write_free(stream->a);
        stream->a = nullptr;
        ends.push_back({std::move(*stream->closing), std::move(stream->segments)});
    }
    streams_.clear();
    a_ = nullptr;
    if (failure.empty() && sinkError_ == 0) {
        try {
            const std::string directory = mergedZipDirectory(ends, written_);
            sinkError_ = writeAll(out_.fd(), directory);
        } catch (const std::runtime_error& error) {
            failure = error.what();
        }
    }
    try {
        out_.close();
    } catch (const fs::filesystem_error& error) {
        if (sinkError_ == 0)
            sinkError_ = error.code().value();
    }
    if (!failure.empty())
        throw ArchiveError::failed("Finalize failed: " + failure);
    throwIfOutputFailed("Finalize failed: ");
}

} // namespace ArchiveEngine
