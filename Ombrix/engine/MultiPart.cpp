#include "MultiPart.h"

#include "ArchiveError.h"
#include "AsciiText.h"
#include "FileHandle.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace fs = std::filesystem;

namespace MultiPart {
namespace {

using ArchiveEngine::isAsciiDigit;
using ArchiveEngine::lowerAscii;
using ArchiveEngine::trailingDigits;

// Splitting copies through one buffer of at most this size.
constexpr size_t copyBufferSize = 4 * 1024 * 1024;

// n in decimal, left-padded with zeros to `width` digits (a longer number is written in full).
std::string padded(uint64_t n, size_t width) {
    std::string digits = std::to_string(n);
    if (digits.size() < width)
        digits.insert(0, width - digits.size(), '0');
    return digits;
}

bool fileExists(const fs::path& path) {
    std::error_code error;
    return fs::exists(path, error);
}

// name.zip.001: the number's digit count ("\.(\d{3,})$").
std::optional<size_t> numberedDigits(std::string_view name) {
    const size_t digits = trailingDigits(name);
    if (digits >= 3 && digits < name.size() && name[name.size() - digits - 1] == '.')
        return digits;
    return std::nullopt;
}

// name.part1.rar, matched ignoring case ("\.part(\d+)\.rar$").
struct RarVolume {
    size_t prefixLength; // the name before ".part"
    size_t digits;
};

std::optional<RarVolume> rarVolume(std::string_view name) {
    const std::string lower = lowerAscii(name);
    if (!std::string_view(lower).ends_with(".rar"))
        return std::nullopt;
    const std::string_view body = std::string_view(lower).substr(0, lower.size() - 4);
    const size_t digits = trailingDigits(body);
    if (digits == 0 || !body.substr(0, body.size() - digits).ends_with(".part"))
        return std::nullopt;
    return RarVolume{body.size() - digits - 5, digits};
}

// "\.r\d{2}$" on a lower-cased name.
bool endsWithRarNumber(std::string_view lower) {
    const size_t n = lower.size();
    return n >= 4 && lower[n - 4] == '.' && lower[n - 3] == 'r' && isAsciiDigit(lower[n - 2]) &&
           isAsciiDigit(lower[n - 1]);
}

// "0*1": a number that is 1 however it is padded.
bool isOne(std::string_view digits) {
    return !digits.empty() && digits.back() == '1' &&
           std::all_of(digits.begin(), digits.end() - 1, [](char c) { return c == '0'; });
}

// The files named by `nameOf(first)`, `nameOf(first + 1)`, … in `folder`, up to the first missing one.
template <typename NameOf>
std::vector<fs::path> existingRun(const fs::path& folder, uint64_t first, const NameOf& nameOf) {
    std::vector<fs::path> found;
    for (uint64_t n = first;; ++n) {
        fs::path candidate = folder / nameOf(n);
        if (!fileExists(candidate))
            return found;
        found.push_back(std::move(candidate));
    }
}

std::vector<fs::path> orGiven(std::vector<fs::path> found, const fs::path& url) {
    if (found.empty())
        found.push_back(url);
    return found;
}

// The name of part n of the set that `name` belongs to, in the numbered ("name.zip.001", counted from
// 1) and RAR volume ("name.part1.rar") schemes; none for a name of neither.
std::optional<std::function<std::string(uint64_t)>> numberedPartName(const std::string& name) {
    if (const auto digits = numberedDigits(name)) {
        std::string base = name.substr(0, name.size() - *digits - 1);
        return [base = std::move(base), width = *digits](uint64_t n) { return base + "." + padded(n, width); };
    }
    if (const auto volume = rarVolume(name)) {
        // ".part" and ".rar" keep the given name's letter case, so the set is found on case-sensitive
        // file systems too.
        std::string prefix = name.substr(0, volume->prefixLength + 5);
        std::string suffix = name.substr(name.size() - 4);
        return [prefix = std::move(prefix), suffix = std::move(suffix), width = volume->digits](uint64_t n) {
            return prefix + padded(n, width) + suffix;
        };
    }
    return std::nullopt;
}

// The names in the "name.rar, name.r00, name.r01, …" scheme, in the given part's letter case (UP.R01
// belongs to UP.RAR and UP.R00).
struct RarNames {
    std::string head;     // name.rar
    std::string numbered; // "name.r", to which two digits are added
    std::string part(uint64_t n) const { return numbered + padded(n, 2); }
};

RarNames rarNames(const fs::path& url) {
    const std::string stem = url.stem().string();
    const bool upper = url.extension().string()[1] == 'R';
    return {stem + (upper ? ".RAR" : ".rar"), stem + (upper ? ".R" : ".r")};
}

std::vector<fs::path> rarWithNumberedExtensions(const fs::path& url) {
    const std::string extension = lowerAscii(url.extension().string());
    const bool rarExtension = extension == ".rar" || (extension.size() == 4 && extension[1] == 'r' &&
                                                      trailingDigits(extension) == 2);
    if (!rarExtension)
        return {url};
    const fs::path folder = url.parent_path();
    const RarNames names = rarNames(url);
    if (!fileExists(folder / names.head) || !fileExists(folder / names.part(0)))
        return {url};
    std::vector<fs::path> set{folder / names.head};
    for (fs::path& part : existingRun(folder, 0, [&names](uint64_t n) { return names.part(n); }))
        set.push_back(std::move(part));
    return set;
}

// Creates a part, never over what stands at its name: a file there (of an earlier split or the user's
// own) is neither removed nor written, and a link there is never followed. A folder in the way is
// refused as a folder.
ArchiveEngine::FileHandle createPart(const fs::path& path) {
    try {
        return ArchiveEngine::createNew(path);
    } catch (const fs::filesystem_error& error) {
        std::error_code ignored;
        if (error.code() == std::errc::file_exists && fs::is_directory(fs::symlink_status(path, ignored)))
            throw fs::filesystem_error("Cannot create file", path,
                                       std::make_error_code(std::errc::is_a_directory));
        throw;
    }
}

size_t decimalDigits(uint64_t n) {
    return std::to_string(n).size();
}

// Removes the parts written so far unless the split completed.
class WrittenParts {
public:
    WrittenParts() = default;
    WrittenParts(const WrittenParts&) = delete;
    WrittenParts& operator=(const WrittenParts&) = delete;
    ~WrittenParts() {
        if (kept_)
            return;
        for (const fs::path& part : parts_) {
            std::error_code ignored;
            fs::remove(part, ignored);
        }
    }

    void add(fs::path part) { parts_.push_back(std::move(part)); }
    std::vector<fs::path> keep() {
        kept_ = true;
        return parts_;
    }

private:
    std::vector<fs::path> parts_;
    bool kept_ = false;
};

} // namespace

std::vector<fs::path> parts(const fs::path& url) {
    if (const auto nameOf = numberedPartName(url.filename().string()))
        return orGiven(existingRun(url.parent_path(), 1, *nameOf), url);
    return rarWithNumberedExtensions(url);
}

std::optional<fs::path> firstMissingPart(const fs::path& url) {
    const fs::path folder = url.parent_path();
    if (const auto nameOf = numberedPartName(url.filename().string()))
        return folder / (*nameOf)(existingRun(folder, 1, *nameOf).size() + 1);
    const std::string lower = lowerAscii(url.filename().string());
    if (!endsWithRarNumber(lower))
        return std::nullopt;
    const RarNames names = rarNames(url);
    if (!fileExists(folder / names.head))
        return folder / names.head;
    const auto partName = [&names](uint64_t n) { return names.part(n); };
    return folder / names.part(existingRun(folder, 0, partName).size());
}

std::string withoutPartNumber(std::string_view name) {
    if (const auto digits = numberedDigits(name))
        return std::string(name.substr(0, name.size() - *digits - 1));
    if (const auto volume = rarVolume(name))
        return std::string(name.substr(0, volume->prefixLength)) + std::string(name.substr(name.size() - 4));
    return std::string(name);
}

bool isPartName(const fs::path& url) {
    const std::string lower = lowerAscii(url.filename().string());
    return numberedDigits(lower) || rarVolume(lower) || endsWithRarNumber(lower);
}

bool isFirstPart(const fs::path& url) {
    const std::string lower = lowerAscii(url.filename().string());
    const size_t dot = lower.rfind('.');
    if (dot != std::string::npos && isOne(std::string_view(lower).substr(dot + 1)))
        return true;
    const auto volume = rarVolume(lower);
    return volume && isOne(std::string_view(lower).substr(volume->prefixLength + 5, volume->digits));
}

std::set<std::string> numberedSetNames(const fs::path& folder) {
    std::set<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (const auto digits = numberedDigits(name))
            names.insert(name.substr(0, name.size() - *digits - 1));
    }
    return names;
}

int64_t totalSize(const std::vector<fs::path>& urls) {
    int64_t total = 0;
    for (const fs::path& url : urls) {
        std::error_code error;
        const auto size = fs::file_size(url, error);
        if (!error)
            total += static_cast<int64_t>(size);
    }
    return total;
}

std::vector<fs::path> split(const fs::path& url, int64_t partSize, const SplitProgress& progress,
                            std::stop_token stop) {
    if (partSize < 1)
        throw std::invalid_argument("MultiPart::split: the part size must be at least 1 byte");
    const auto size = static_cast<int64_t>(fs::file_size(url));
    if (partSize >= size)
        return {url};

    const int64_t count = size / partSize + (size % partSize != 0 ? 1 : 0);
    const size_t width = std::max<size_t>(3, decimalDigits(static_cast<uint64_t>(count)));
    const auto partPath = [&](int64_t i) {
        fs::path part = url;
        part += ".";
        part += padded(static_cast<uint64_t>(i), width);
        return part;
    };

    ArchiveEngine::FileHandle source = ArchiveEngine::openForReading(url);
    if (stop.stop_requested())
        throw ArchiveError::cancelled();

    WrittenParts written; // declared after the source: parts are removed before the source is closed
    const size_t bufferSize = static_cast<size_t>(std::min<int64_t>(partSize, copyBufferSize));
    const auto buffer = std::make_unique_for_overwrite<char[]>(bufferSize);
    int64_t done = 0;
    for (int64_t i = 1; i <= count; ++i) {
        ArchiveEngine::FileHandle part = createPart(partPath(i));
        written.add(part.path());
        int64_t left = std::min(partSize, size - done);
        while (left > 0) {
            const size_t got =
                source.read({buffer.get(), static_cast<size_t>(std::min<int64_t>(left, bufferSize))});
            if (got == 0)
                break;
            part.write({buffer.get(), got});
            done += static_cast<int64_t>(got);
            left -= static_cast<int64_t>(got);
            if (progress)
                progress(done, size);
        }
        part.sync();
        part.close();
        if (i < count && stop.stop_requested())
            throw ArchiveError::cancelled();
    }

    // The parts' names reach the disk before the source's removal does, and that removal after it.
    ArchiveEngine::syncFolder(url.parent_path());
    std::vector<fs::path> result = written.keep(); // from here on the parts stay, whatever happens
    fs::remove(url);
    ArchiveEngine::syncFolder(url.parent_path());
    source.closeQuietly(); // only read from: nothing a failed close could lose
    return result;
}

} // namespace MultiPart
