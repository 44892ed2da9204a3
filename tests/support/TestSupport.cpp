/*
 * Makes the tests' fixtures, reads archives back and runs outside programs for them. Archives come
 * from libarchive through writeArchive, or from python3, 7zz and ar started by run(), with names
 * and paths quoted by shellQuoted. Failed libarchive calls become exceptions in check(), which
 * writeArchive and readArchive record as a test failure and throw on; the makers that use a tool
 * record a failure and carry on. The classes change something outside themselves on construction,
 * such as a mount, a flag or PATH, and undo it on destruction, so their lifetime bounds the
 * change.
 */
#include "TestSupport.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <langinfo.h>
#include <linux/fs.h>
#include <locale.h>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <sys/ioctl.h>
#include <unistd.h>

namespace testsupport {

TempDir::TempDir() {
    // mkdtemp writes the real name over the six X's in place, so the pattern must be a writable
    // string and names the folder afterwards.
    std::string pattern = (fs::temp_directory_path() / "ombrix-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    // Symbolic links in the temporary path are resolved here, so that path() compares equal to
    // paths that other code has resolved.
    path_ = fs::canonical(pattern);
}

TempDir::~TempDir() {
    // A destructor must not throw, so every step uses the error-code form and a failed one does
    // not stop the next.
    std::error_code ec;
    // Make everything removable again (tests may take permissions away).
    for (auto it = fs::recursive_directory_iterator(path_, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // is_directory follows links, so links are left out: otherwise the change would reach a
        // folder outside this one. The rights are added before the increment that descends, which
        // lets the walk enter a folder that had none.
        if (it->is_directory(ec) && !it->is_symlink(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    // The walk visits only what lies inside, so the top folder gets its rights back separately;
    // without them its names could not be removed.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

void writeFile(const fs::path& path, const std::string& contents) {
    if (path.has_parent_path())
        fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    std::ostringstream buffer;
    // An empty file inserts nothing and sets failbit on the buffer, but str() still gives empty
    // contents, so no error is raised.
    buffer << in.rdbuf();
    return buffer.str();
}

std::vector<std::string> sortedNamesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(folder))
        names.push_back(item.path().filename().string());
    // Directory iteration has no set order. The sort compares bytes, so "B" comes before "a".
    std::sort(names.begin(), names.end());
    return names;
}

std::string randomBytes(size_t count, uint32_t seed) {
    // The standard fixes the output of mt19937, so a seed gives the same bytes on any machine;
    // each byte is the low eight bits of one draw.
    std::mt19937 generator(seed);
    std::string bytes(count, '\0');
    for (auto& byte : bytes)
        byte = static_cast<char>(generator() & 0xFF);
    return bytes;
}

std::vector<fs::path> splitByHand(const fs::path& whole, size_t partSize) {
    const std::string bytes = readFile(whole);
    std::vector<fs::path> parts;
    // The last part takes what is left: 10 bytes with a partSize of 4 give .001 and .002 of 4
    // bytes and .003 of 2. An empty file gives no parts. partSize must be above zero, since the
    // loop advances by it.
    for (size_t at = 0, n = 1; at < bytes.size(); at += partSize, ++n) {
        char suffix[24];
        // Three digits are the minimum width, so part 1000 becomes .1000.
        std::snprintf(suffix, sizeof suffix, ".%03zu", n);
        parts.push_back(whole.string() + suffix);
        writeFile(parts.back(), bytes.substr(at, partSize));
    }
    return parts;
}

namespace {

// libarchive's codes fall with severity: ARCHIVE_WARN (-20) still passes, while ARCHIVE_FAILED
// (-25) and ARCHIVE_FATAL (-30) throw. The message is copied into the exception, so the caller may
// free the archive afterwards.
void check(archive* a, int result, const char* step) {
    if (result < ARCHIVE_WARN)
        throw std::runtime_error(std::string(step) + ": " +
                                 (archive_error_string(a) ? archive_error_string(a) : "unknown error"));
}

void writeEntry(archive* a, const Entry& e) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname_utf8(entry, e.path.c_str());
    archive_entry_set_mtime(entry, e.mtime, 0);
    archive_entry_set_perm(entry, static_cast<mode_t>(e.mode));
    switch (e.type) {
    case Entry::Type::file:
        archive_entry_set_filetype(entry, AE_IFREG);
        // The size must be known before the header is written, because formats such as tar store
        // it there, ahead of the data.
        archive_entry_set_size(entry, static_cast<la_int64_t>(e.contents.size()));
        break;
    case Entry::Type::directory:
        archive_entry_set_filetype(entry, AE_IFDIR);
        archive_entry_set_size(entry, 0);
        break;
    case Entry::Type::symlink:
        archive_entry_set_filetype(entry, AE_IFLNK);
        archive_entry_set_symlink_utf8(entry, e.linkTarget.c_str());
        archive_entry_set_size(entry, 0);
        break;
    case Entry::Type::hardlink:
        // A hard link is a regular file entry that also names a target; its data belongs to the
        // target, so its own size is 0.
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_hardlink_utf8(entry, e.linkTarget.c_str());
        archive_entry_set_size(entry, 0);
        break;
    }
    const int headerResult = archive_write_header(a, entry);
    // Freed before the check, which may throw and would then leave the entry allocated.
    archive_entry_free(entry);
    check(a, headerResult, "archive_write_header");
    if (e.type == Entry::Type::file && !e.contents.empty()) {
        const la_ssize_t written = archive_write_data(a, e.contents.data(), e.contents.size());
        // A result of zero or more is a count of bytes, so only a negative one is a status that
        // check() can judge.
        if (written < 0)
            check(a, static_cast<int>(written), "archive_write_data");
    }
}

} // namespace

void writeArchive(const fs::path& path, const std::vector<Entry>& entries, const ArchiveSpec& spec) {
    archive* a = archive_write_new();
    try {
        // Format, filter, passphrase and options must all be set before the archive is opened.
        // Options come after the format and filter because libarchive hands them to those already
        // chosen.
        check(a, archive_write_set_format_by_name(a, spec.format.c_str()),
              "archive_write_set_format_by_name");
        if (!spec.filter.empty())
            check(a, archive_write_add_filter_by_name(a, spec.filter.c_str()),
                  "archive_write_add_filter_by_name");
        if (!spec.passphrase.empty())
            check(a, archive_write_set_passphrase(a, spec.passphrase.c_str()),
                  "archive_write_set_passphrase");
        if (!spec.options.empty())
            check(a, archive_write_set_options(a, spec.options.c_str()), "archive_write_set_options");
        check(a, archive_write_open_filename(a, path.c_str()), "archive_write_open_filename");
        for (const auto& e : entries)
            writeEntry(a, e);
        // Closing writes the end of the archive, such as a ZIP's central directory. It is called
        // apart from the free so that an error there is checked too.
        check(a, archive_write_close(a), "archive_write_close");
    } catch (const std::exception& error) {
        archive_write_free(a);
        ADD_FAILURE() << "writeArchive(" << path << "): " << error.what();
        throw;
    }
    archive_write_free(a);
}

// Header, whole pieces and tail are compressed as separate streams. A size of 16777316 gives one
// piece of 16777216 bytes and a tail of 100 data bytes, 412 zeros that fill the 512-byte block,
// and the 1024 zeros that end a tar.
void writeLongTarBz2(const fs::path& path, int64_t size) {
    // Bytes of 1, not 0: a stream that begins with zeros reads as an empty tar.
    const std::string script = R"(
import bz2, sys, tarfile
path, size = sys.argv[1], int(sys.argv[2])
piece = 1 << 24
info = tarfile.TarInfo('big.bin')
info.size = size
info.mtime = 1700000000
with open(path, 'wb') as out:
    out.write(bz2.compress(info.tobuf(tarfile.USTAR_FORMAT), 1))
    stream = bz2.compress(b'\1' * piece, 1)
    for _ in range(size // piece):
        out.write(stream)
    out.write(bz2.compress(b'\1' * (size % piece) + bytes(-size % 512 + 1024), 1))
)";
    const CommandResult made =
        run("python3 -c " + shellQuoted(script) + " " + shellQuoted(path) + " " + std::to_string(size));
    if (made.exitCode != 0)
        ADD_FAILURE() << "writeLongTarBz2(" << path << "): " << made.output;
}

void writeEncryptedZipWithoutDirectory(const fs::path& whole, const fs::path& cut,
                                       const std::string& password) {
    fs::remove(whole); // 7zz adds to an archive that is already there
    const CommandResult made = run("printf classified | 7zz a -bd -bso0 -tzip -p" + shellQuoted(password) +
                                   " -sisecret.txt " + shellQuoted(whole));
    if (made.exitCode != 0)
        ADD_FAILURE() << "writeEncryptedZipWithoutDirectory(" << whole << "): " << made.output;
    const std::string bytes = readFile(whole);
    // These four bytes open a central directory record, so everything before the first of them is
    // the entry with its data.
    writeFile(cut, bytes.substr(0, bytes.find("PK\x01\x02")));
}

void writeGnuAr(const fs::path& path, const std::vector<std::pair<std::string, std::string>>& members) {
    const TempDir files;
    std::string names;
    for (const auto& [name, contents] : members) {
        writeFile(files / name, contents);
        // The order of the names on the command line becomes the order of the members.
        names += " " + shellQuoted(name);
    }
    fs::remove(path); // ar adds to an archive that is already there
    // ar runs inside the folder of the members, so a relative `path` would be looked up there:
    // pass an absolute one.
    const CommandResult made =
        run("cd " + shellQuoted(files.path()) + " && ar rc " + shellQuoted(path) + names + " 2>&1");
    if (made.exitCode != 0)
        ADD_FAILURE() << "writeGnuAr(" << path << "): " << made.output;
}

std::vector<Entry> readArchive(const fs::path& path, const std::string& passphrase) {
    archive* a = archive_read_new();
    std::vector<Entry> entries;
    try {
        archive_read_support_filter_all(a);
        archive_read_support_format_all(a);
        // Raw is not among "all" formats, since it accepts any input. It takes over only when no
        // other format claims the file, as with a lone compressed stream.
        archive_read_support_format_raw(a);
        if (!passphrase.empty())
            check(a, archive_read_add_passphrase(a, passphrase.c_str()), "archive_read_add_passphrase");
        check(a, archive_read_open_filename(a, path.c_str(), 65536), "archive_read_open_filename");
        archive_entry* entry = nullptr;
        int result = ARCHIVE_OK;
        // The end of the archive is the one result that stops the loop quietly; after a warning
        // the entry is still read.
        while ((result = archive_read_next_header(a, &entry)) != ARCHIVE_EOF) {
            check(a, result, "archive_read_next_header");
            Entry e;
            // Null when the stored name cannot be given as UTF-8; the entry is then kept with an
            // empty path.
            const char* name = archive_entry_pathname_utf8(entry);
            e.path = name ? name : "";
            e.mode = static_cast<int>(archive_entry_perm(entry));
            e.mtime = archive_entry_mtime(entry);
            const auto type = archive_entry_filetype(entry);
            // Tested before the file type, because a hard link can also carry the type of a
            // regular file. An entry that matches no branch, one without a type included, stays a
            // file.
            if (archive_entry_hardlink(entry)) {
                e.type = Entry::Type::hardlink;
                e.linkTarget = archive_entry_hardlink(entry);
            } else if (type == AE_IFDIR) {
                e.type = Entry::Type::directory;
            } else if (type == AE_IFLNK) {
                e.type = Entry::Type::symlink;
                const char* target = archive_entry_symlink_utf8(entry);
                e.linkTarget = target ? target : "";
            }
            std::array<char, 65536> buffer{};
            la_ssize_t n = 0;
            while ((n = archive_read_data(a, buffer.data(), buffer.size())) > 0)
                e.contents.append(buffer.data(), static_cast<size_t>(n));
            // The loop ends on 0 at the end of the data and on a negative status after an error;
            // this tells them apart.
            check(a, static_cast<int>(n), "archive_read_data");
            entries.push_back(std::move(e));
        }
    } catch (const std::exception& error) {
        archive_read_free(a);
        ADD_FAILURE() << "readArchive(" << path << "): " << error.what();
        throw;
    }
    archive_read_free(a);
    return entries;
}

void useUtf8Environment() {
    const locale_t machine = ::newlocale(LC_CTYPE_MASK, "", locale_t{});
    // A locale that cannot be loaded gives null and counts as not UTF-8. The process's own locale
    // is not changed by asking.
    const bool utf8 = machine && std::string_view(::nl_langinfo_l(CODESET, machine)) == "UTF-8";
    if (machine)
        ::freelocale(machine);
    // LC_ALL outranks LC_CTYPE and LANG, so this wins over whatever they hold, and child processes
    // inherit it.
    if (!utf8)
        ::setenv("LC_ALL", "C.UTF-8", 1);
}

CommandResult run(const std::string& command) {
    CommandResult result;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    // exitCode is still -1 here, so callers that compare with 0 see a failure.
    if (!pipe)
        return result;
    std::array<char, 4096> buffer{};
    size_t n = 0;
    // The output is read to its end before pclose, which waits for the child: one blocked on a
    // full pipe would never finish.
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        result.output.append(buffer.data(), n);
    const int status = ::pclose(pipe);
    // A child killed by a signal has no exit code and gives -1.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

SmallFileSystem::SmallFileSystem(const std::string& size) {
    mounted_ = run("mount -t tmpfs -o size=" + size + " tmpfs " + shellQuoted(folder_.path())).exitCode == 0;
}

SmallFileSystem::~SmallFileSystem() {
    // This runs before folder_ is destroyed, so the folder is already unmounted when TempDir
    // removes it.
    if (mounted_)
        run("umount " + shellQuoted(folder_.path()));
}

ImmutableFolder::ImmutableFolder(const fs::path& folder)
    : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    int flags = 0;
    // The current flags are read first because setting them replaces the whole set; the others
    // must survive. The descriptor stays open so that the destructor clears the flag on the same
    // folder.
    if (fd_ < 0 || ::ioctl(fd_, FS_IOC_GETFLAGS, &flags) != 0)
        return;
    flags |= FS_IMMUTABLE_FL;
    made_ = ::ioctl(fd_, FS_IOC_SETFLAGS, &flags) == 0;
}

ImmutableFolder::~ImmutableFolder() {
    int flags = 0;
    if (made_ && ::ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
        flags &= ~FS_IMMUTABLE_FL;
        ::ioctl(fd_, FS_IOC_SETFLAGS, &flags);
    }
    if (fd_ >= 0)
        ::close(fd_);
}

ProgramOnPath::ProgramOnPath(const std::string& name, std::optional<int> exitCode) {
    const char* path = ::getenv("PATH");
    savedPath_ = path ? path : "";
    if (!exitCode) {
        ::setenv("PATH", bin_.path().c_str(), 1);
        return;
    }
    // printf repeats its format for each argument, so "a b" and "c" give two lines. The file is
    // written even without arguments, so its presence shows that the program ran.
    const fs::path record = bin_ / "arguments.txt";
    // Written whole, then moved into place: a reader never sees half of it.
    writeFile(bin_ / name, "#!/bin/sh\nprintf '%s\\n' \"$@\" > " + shellQuoted(record) + ".tmp && /bin/mv " +
                               shellQuoted(record) + ".tmp " + shellQuoted(record) + "\nexit " +
                               std::to_string(*exitCode) + "\n");
    fs::permissions(bin_ / name, fs::perms::owner_all);
    ::setenv("PATH", (bin_.path().string() + ":" + savedPath_).c_str(), 1);
}

// Each instance restores the PATH it found, so instances that overlap must end in reverse order.
ProgramOnPath::~ProgramOnPath() {
    ::setenv("PATH", savedPath_.c_str(), 1);
}

bool ProgramOnPath::ran() const {
    return fs::exists(bin_ / "arguments.txt");
}

std::string ProgramOnPath::arguments() const {
    return ran() ? readFile(bin_ / "arguments.txt") : std::string();
}

std::string shellQuoted(const fs::path& path) {
    // Nothing is special to the shell inside single quotes except the quote itself, which is
    // written by closing, escaping and reopening: it's becomes 'it'\''s'.
    std::string out = "'";
    for (char c : path.string()) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

bool hasTool(const std::string& name) {
    return run("command -v " + shellQuoted(name) + " >/dev/null").exitCode == 0;
}

namespace {

// Whether Python's zipfile refuses `password` for `entry` of the ZIP `zip`.
bool zipCryptoRefuses(const fs::path& zip, const std::string& entry, const std::string& password) {
    // Exit code 0 means refused. Any other outcome, such as an accepted password or python3
    // failing to start, counts as not refused.
    const std::string script =
        "import sys, zipfile\n"
        "try:\n"
        "    zipfile.ZipFile(sys.argv[1]).open(sys.argv[2], pwd=sys.argv[3].encode())\n"
        "except RuntimeError:\n"
        "    sys.exit(0)\n"
        "sys.exit(1)\n";
    return run("python3 -c " + shellQuoted(script) + " " + shellQuoted(zip) + " " + shellQuoted(entry) + " " +
               shellQuoted(password))
               .exitCode == 0;
}

} // namespace

void makeUntilZipCryptoRefuses(const std::function<void()>& make, const fs::path& zip,
                               const std::string& entry, const std::string& wrongPassword) {
    // Each pass overwrites the archive of the one before. After 20 passes without a refusal the
    // last archive stays and nothing is reported.
    for (int attempt = 0; attempt < 20; ++attempt) {
        make();
        if (zipCryptoRefuses(zip, entry, wrongPassword))
            return;
    }
}

} // namespace testsupport
