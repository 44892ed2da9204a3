#pragma once

// Helpers shared by the tests: temporary folders, small files, archives generated with libarchive's
// writer, and peer tools run as child processes. Fixtures are always made by the tests themselves.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

namespace fs = std::filesystem;

// A fresh folder under the system temporary folder, removed with everything in it on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const fs::path& path() const { return path_; }
    fs::path operator/(const fs::path& relative) const { return path_ / relative; }

private:
    fs::path path_;
};

void writeFile(const fs::path& path, const std::string& contents); // creates parent folders
std::string readFile(const fs::path& path);
// The names of the items directly inside `folder`, hidden ones too, sorted.
std::vector<std::string> sortedNamesIn(const fs::path& folder);
// Deterministic pseudo-random bytes (poorly compressible), the same for the same seed.
std::string randomBytes(size_t count, uint32_t seed = 1);

// One entry of a generated archive.
struct Entry {
    enum class Type { file, directory, symlink, hardlink };
    std::string path;
    std::string contents; // file data
    Type type = Type::file;
    std::string linkTarget; // symlink or hardlink target
    int mode = 0644;        // permission bits
    int64_t mtime = 1700000000;

    static Entry file(std::string path, std::string contents) {
        return {std::move(path), std::move(contents), Type::file, {}, 0644, 1700000000};
    }
    static Entry dir(std::string path) {
        return {std::move(path), {}, Type::directory, {}, 0755, 1700000000};
    }
    static Entry symlink(std::string path, std::string target) {
        return {std::move(path), {}, Type::symlink, std::move(target), 0777, 1700000000};
    }
    static Entry hardlink(std::string path, std::string target) {
        return {std::move(path), {}, Type::hardlink, std::move(target), 0644, 1700000000};
    }
};

// How to write a generated archive: libarchive format name ("zip", "7zip", "pax", "ustar", "raw", …),
// optional filter name ("gzip", "bzip2", "xz"), option string and passphrase.
struct ArchiveSpec {
    std::string format = "zip";
    std::string filter;
    std::string options;
    std::string passphrase;
};

// A generated archive's format, filter, options and passphrase.
inline ArchiveSpec spec(std::string format, std::string filter = {}, std::string options = {},
                        std::string passphrase = {}) {
    return {std::move(format), std::move(filter), std::move(options), std::move(passphrase)};
}

// Cuts `whole` into numbered parts of `partSize` bytes beside it (whole.001, whole.002, …); `whole`
// stays.
std::vector<fs::path> splitByHand(const fs::path& whole, size_t partSize);

// Writes `entries` into a new archive at `path` with libarchive; fails the calling test on error.
void writeArchive(const fs::path& path, const std::vector<Entry>& entries, const ArchiveSpec& spec = {});

// Writes a tar.bz2 that holds one file, "big.bin", of `size` bytes of one repeated byte: slow to read
// (about 4 s a GiB, since every reader decompresses it) yet quick to make and a few KiB on disk, being
// one small bzip2 stream written again and again (bzip2 readers take concatenated streams as one).
// Needs python3; fails the calling test when the file cannot be made.
void writeLongTarBz2(const fs::path& path, int64_t size);

// Writes with 7zz a ZIP encrypted with ZipCrypto and `password` to `whole`: one file, "secret.txt",
// read from a pipe so that its sizes follow its data. Writes to `cut` the same bytes up to the central
// directory, which is lost: a reader can step over the entry only by decrypting it, so even listing
// `cut` needs the password. Needs 7zz; fails the calling test when the archive cannot be made.
void writeEncryptedZipWithoutDirectory(const fs::path& whole, const fs::path& cut,
                                       const std::string& password);

// Writes with binutils' ar the archive `path` holding `members` (name, contents) in order. GNU ar stores
// modes without file-type bits, so libarchive reads its members with no type at all. Needs ar; fails the
// calling test when the archive cannot be made.
void writeGnuAr(const fs::path& path, const std::vector<std::pair<std::string, std::string>>& members);

// Reads every entry of an archive back with libarchive (all formats and filters, raw included):
// path as stored, type, permission bits, modification time, link target and file data. Fails the
// calling test and throws when the archive cannot be read.
std::vector<Entry> readArchive(const fs::path& path, const std::string& passphrase = {});

struct CommandResult {
    int exitCode = -1;
    std::string output; // stdout and stderr together
};

// A small tmpfs mounted on a fresh folder, for running out of space or crossing file systems.
// Mounting needs root; where it is refused, mounted() is false (skip the test). Unmounted on
// destruction.
class SmallFileSystem {
public:
    explicit SmallFileSystem(const std::string& size = "1m");
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool mounted() const { return mounted_; }
    const fs::path& path() const { return folder_.path(); }

private:
    TempDir folder_;
    bool mounted_ = false;
};

// A folder made immutable while this lives: it takes no new name and no rename, even from root, while
// the files in it can still be written. Needs the privilege to set the flag and a file system that
// keeps it; where either is missing, made() is false (skip the test).
class ImmutableFolder {
public:
    explicit ImmutableFolder(const fs::path& folder);
    ~ImmutableFolder(); // writable again
    ImmutableFolder(const ImmutableFolder&) = delete;
    ImmutableFolder& operator=(const ImmutableFolder&) = delete;

    bool made() const { return made_; }

private:
    int fd_ = -1;
    bool made_ = false;
};

// Sets the locale of this process's environment to C.UTF-8 when the machine's character type is not
// UTF-8 (a plain C or POSIX locale): peer tools, and libarchive in a test's own reading, handle
// non-ASCII names only under UTF-8. Call before anything reads the locale (a Qt application does).
void useUtf8Environment();
// Runs a shell command and returns its exit code and output.
CommandResult run(const std::string& command);
// Quotes a path for the shell.
std::string shellQuoted(const fs::path& path);
// Whether a program is on PATH.
bool hasTool(const std::string& name);
// A stand-in for a desktop helper program (xdg-open, xdg-email), first on PATH while it lives: it
// writes its arguments, one a line, where arguments() reads them, and exits with `exitCode`. Without an
// exit code the program is missing instead: PATH holds only an empty folder.
class ProgramOnPath {
public:
    explicit ProgramOnPath(const std::string& name, std::optional<int> exitCode = 0);
    ~ProgramOnPath(); // PATH as it was
    ProgramOnPath(const ProgramOnPath&) = delete;
    ProgramOnPath& operator=(const ProgramOnPath&) = delete;

    bool ran() const;
    std::string arguments() const; // empty until it ran

private:
    TempDir bin_;
    std::string savedPath_;
};

// Runs `make`, which writes the ZipCrypto archive `zip`, again until Python's zipfile refuses
// `wrongPassword` for `entry` at ZipCrypto's one-byte password check (at most 20 times). That check
// passes one wrong password in 256, as the encryption header is random, so a test that needs its
// wrong guess refused would otherwise fail now and then. Needs python3.
void makeUntilZipCryptoRefuses(const std::function<void()>& make, const fs::path& zip,
                               const std::string& entry, const std::string& wrongPassword);

} // namespace testsupport
