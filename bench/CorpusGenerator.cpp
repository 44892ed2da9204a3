// Writes the inputs of the benchmarks, the same bytes for the same arguments on every machine (a fixed
// seed into std::mt19937_64, whose output the standard fixes):
//
//   ombrix-bench-corpus entries zip|tar.gz COUNT OUT  an archive of COUNT small text files, written with
//                                                     libarchive (deflate / gzip at their default levels)
//   ombrix-bench-corpus entries-flat zip COUNT OUT  the same files, all in the one folder "flat/"
//   ombrix-bench-corpus small-tree COUNT DIR          the same COUNT small files as a folder tree on disk
//   ombrix-bench-corpus mixed-tree MIB DIR            about MIB MiB of files on disk, half compressible
//                                                     text and half random bytes, from 4 KiB to 48 MiB
//
// Small files are laid out as folderNNN/subNNN/fileNNNNNNN.txt, 100 files per sub-folder and 100
// sub-folders per folder, without directory entries, so the tree builder has folders to make up.

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <malloc.h>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr uint64_t seed = 20240101;
constexpr int64_t fixedMtime = 1704067200; // 2024-01-01, so archives made from the trees are reproducible
constexpr size_t mebibyte = size_t(1) << 20;

// Words of the generated text: 64 of them, so that six random bits pick one.
constexpr std::array<std::string_view, 64> words = {
    "archive", "entry",      "folder",  "stream", "header",  "buffer", "packed", "level",
    "deflate", "filter",     "central", "record", "offset",  "length", "method", "crc",
    "window",  "dictionary", "block",   "solid",  "the",     "of",     "and",    "to",
    "in",      "is",         "for",     "with",   "on",      "as",     "data",   "file",
    "name",    "path",       "size",    "date",   "time",    "user",   "group",  "mode",
    "read",    "write",      "open",    "close",  "seek",    "skip",   "copy",   "move",
    "test",    "list",       "alpha",   "bravo",  "charlie", "delta",  "echo",   "foxtrot",
    "golf",    "hotel",      "india",   "juliet", "kilo",    "lima",   "mike",   "november"};

// Appends pseudo-random English-like text: compresses to roughly a fifth with deflate.
class TextSource {
public:
    explicit TextSource(std::mt19937_64& rng) : rng_(rng) {}

    void append(std::string& out, size_t size) {
        const size_t end = out.size() + size;
        while (out.size() < end) {
            uint64_t bits = rng_();
            for (int i = 0; i < 10 && out.size() < end; ++i, bits >>= 6) {
                out += words[bits & 63];
                out += (++wordsOnLine_ % 12 == 0) ? '\n' : ' ';
            }
        }
        out.resize(end);
    }

private:
    std::mt19937_64& rng_;
    int wordsOnLine_ = 0;
};

void appendRandomBytes(std::mt19937_64& rng, std::string& out, size_t size) {
    const size_t start = out.size();
    out.resize(start + size);
    for (size_t i = start; i < out.size(); i += 8) {
        const uint64_t value = rng();
        std::copy_n(reinterpret_cast<const char*>(&value), std::min<size_t>(8, out.size() - i), &out[i]);
    }
}

std::string smallEntryPath(int64_t index, bool flat = false) {
    char path[64];
    if (flat) {
        std::snprintf(path, sizeof path, "flat/file%07d.txt", int(index));
        return path;
    }
    std::snprintf(path, sizeof path, "folder%03d/sub%03d/file%07d.txt", int(index / 10000),
                  int(index / 100 % 100), int(index));
    return path;
}

// One small file's contents: 16 to 400 bytes of text.
std::string smallEntryContents(std::mt19937_64& rng, TextSource& text) {
    std::string contents;
    text.append(contents, 16 + rng() % 385);
    return contents;
}

struct ArchiveDeleter {
    void operator()(archive* a) const { archive_write_free(a); }
};
struct EntryDeleter {
    void operator()(archive_entry* e) const { archive_entry_free(e); }
};

void check(archive* a, int result, std::string_view step) {
    if (result < ARCHIVE_WARN) {
        const char* text = archive_error_string(a);
        throw std::runtime_error(std::string(step) + ": " + (text ? text : "unknown error"));
    }
}

void writeEntriesArchive(std::string_view format, int64_t count, const fs::path& out, bool flat = false) {
    std::unique_ptr<archive, ArchiveDeleter> a(archive_write_new());
    if (format == "zip") {
        check(a.get(), archive_write_set_format_zip(a.get()), "zip");
    } else if (format == "tar.gz") {
        check(a.get(), archive_write_set_format_pax_restricted(a.get()), "tar");
        check(a.get(), archive_write_add_filter_gzip(a.get()), "gzip");
    } else {
        throw std::runtime_error("unknown archive format " + std::string(format));
    }
    check(a.get(), archive_write_open_filename(a.get(), out.c_str()), "open");

    std::mt19937_64 rng(seed);
    TextSource text(rng);
    std::unique_ptr<archive_entry, EntryDeleter> entry(archive_entry_new());
    for (int64_t i = 0; i < count; ++i) {
        const std::string contents = smallEntryContents(rng, text);
        archive_entry_clear(entry.get());
        archive_entry_set_pathname_utf8(entry.get(), smallEntryPath(i, flat).c_str());
        archive_entry_set_filetype(entry.get(), AE_IFREG);
        archive_entry_set_perm(entry.get(), 0644);
        archive_entry_set_size(entry.get(), int64_t(contents.size()));
        archive_entry_set_mtime(entry.get(), fixedMtime + i, 0);
        check(a.get(), archive_write_header(a.get(), entry.get()), "header");
        if (archive_write_data(a.get(), contents.data(), contents.size()) < 0) {
            check(a.get(), ARCHIVE_FATAL, "data");
        }
    }
    check(a.get(), archive_write_close(a.get()), "close");
}

void writeFileOnDisk(const fs::path& path, const std::string& contents) {
    fs::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(contents.data(), std::streamsize(contents.size()));
    if (!file.flush()) {
        throw std::runtime_error("cannot write " + path.string());
    }
    file.close();
    fs::last_write_time(path, fs::file_time_type::clock::from_sys(
                                  std::chrono::sys_seconds(std::chrono::seconds(fixedMtime))));
}

void writeSmallTree(int64_t count, const fs::path& dir) {
    std::mt19937_64 rng(seed);
    TextSource text(rng);
    for (int64_t i = 0; i < count; ++i) {
        writeFileOnDisk(dir / smallEntryPath(i), smallEntryContents(rng, text));
    }
}

// Sizes: seven files in ten from 4 to 64 KiB, a quarter from 256 KiB to 4 MiB, the rest 8 to 48 MiB.
size_t mixedFileSize(std::mt19937_64& rng) {
    const uint64_t bucket = rng() % 100;
    if (bucket < 70) {
        return 4096 + rng() % (60 * 1024);
    }
    if (bucket < 95) {
        return 256 * 1024 + rng() % (3840 * 1024);
    }
    return 8 * mebibyte + rng() % (40 * mebibyte);
}

void writeMixedTree(int64_t mebibytes, const fs::path& dir) {
    std::mt19937_64 rng(seed);
    TextSource text(rng);
    const size_t total = size_t(mebibytes) * mebibyte;
    size_t textBytes = 0;
    size_t randomBytes = 0;
    std::string contents;
    for (int index = 0; textBytes + randomBytes < total; ++index) {
        const size_t size = std::min(mixedFileSize(rng), total - textBytes - randomBytes);
        const bool isText = textBytes <= randomBytes;
        contents.clear();
        if (isText) {
            text.append(contents, size);
            textBytes += size;
        } else {
            appendRandomBytes(rng, contents, size);
            randomBytes += size;
        }
        char name[64];
        std::snprintf(name, sizeof name, "group%02d/file%05d.%s", index / 100, index, isText ? "txt" : "bin");
        writeFileOnDisk(dir / name, contents);
    }
}

int64_t parseCount(const char* text) {
    char* end = nullptr;
    const long long value = std::strtoll(text, &end, 10);
    if (*text == '\0' || *end != '\0' || value <= 0) {
        throw std::runtime_error(std::string("not a positive number: ") + text);
    }
    return value;
}

int usage() {
    std::cerr << "usage: ombrix-bench-corpus entries zip|tar.gz COUNT OUT\n"
                 "       ombrix-bench-corpus entries-flat zip|tar.gz COUNT OUT\n"
                 "       ombrix-bench-corpus small-tree COUNT DIR\n"
                 "       ombrix-bench-corpus mixed-tree MIB DIR\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    // libarchive's ZIP writer allocates and frees a large deflate state per entry; without this, glibc
    // hands the top of the heap back to the kernel every time and the TLB shootdowns dominate.
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    try {
        if (args.size() == 4 && args[0] == "entries") {
            writeEntriesArchive(args[1], parseCount(argv[3]), argv[4]);
        } else if (args.size() == 4 && args[0] == "entries-flat") {
            writeEntriesArchive(args[1], parseCount(argv[3]), argv[4], true);
        } else if (args.size() == 3 && args[0] == "small-tree") {
            writeSmallTree(parseCount(argv[2]), argv[3]);
        } else if (args.size() == 3 && args[0] == "mixed-tree") {
            writeMixedTree(parseCount(argv[2]), argv[3]);
        } else {
            return usage();
        }
    } catch (const std::exception& error) {
        std::cerr << "ombrix-bench-corpus: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
