#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

// Archives stored as several files ("parts") that form one byte stream. Three naming schemes are
// recognised: numbered (name.zip.001, name.zip.002, …), RAR volumes (name.part1.rar, …) and RAR with
// numbered extensions (name.rar, name.r00, name.r01, …). Splitting writes the numbered scheme only.
namespace MultiPart {

// The ordered files of the set that `url` belongs to; never empty. The whole set in part order when
// the name fits a scheme and the first parts exist, otherwise just `url`. Never throws.
std::vector<std::filesystem::path> parts(const std::filesystem::path& url);

// The part that the set of `url` lacks first: the first name of the set, counted from its first part,
// that is not on disk (for an incomplete set, the part to look for; for a whole set, the name after its
// last part). None when the name fits no scheme. Never throws.
std::optional<std::filesystem::path> firstMissingPart(const std::filesystem::path& url);

// The file name without its part number: "x.zip.001" gives "x.zip" (a final dot and 3+ digits),
// "x.part2.rar" gives "x.rar" (any letter case); any other name is returned as it is.
std::string withoutPartNumber(std::string_view name);

// Whether the lower-cased file name ends like a part: ".NNN" (3+ digits), ".partN.rar" or ".rNN".
bool isPartName(const std::filesystem::path& url);

// Whether the lower-cased file name ends like a first part: ".0*1" or ".part0*1.rar" (not "name.rar").
bool isFirstPart(const std::filesystem::path& url);

// The names NAME for which `folder` holds an item named NAME.NNN (a final dot and 3+ digits): the
// sets whose part names are not all free, so that a split under such a name would meet a file it did
// not make. Lists the folder once; an unreadable folder gives what was read of it. Never throws.
std::set<std::string> numberedSetNames(const std::filesystem::path& folder);

// The sum of the files' sizes; a file whose size cannot be read counts 0. Never throws.
int64_t totalSize(const std::vector<std::filesystem::path>& urls);

// Called after every chunk with (bytes done, total bytes).
using SplitProgress = std::function<void(int64_t done, int64_t total)>;

// Replaces `url` by parts of at most `partSize` bytes (>= 1) named url + ".001", ".002", … (at least
// three digits) and returns them; returns {url} untouched when it already fits one part. Never removes
// or writes over a file it did not make: anything at a part's name fails the split (EEXIST; a folder
// as EISDIR), and a link there is never followed. Throws std::filesystem::filesystem_error
// on file errors and ArchiveError::cancelled when `stop` is requested before the first part or between
// parts; on either, every part written is removed and the source stays as it was, except when only the
// final removal of the source fails: then the parts and the source both remain. A part size below 1
// throws std::invalid_argument.
std::vector<std::filesystem::path> split(const std::filesystem::path& url, int64_t partSize,
                                         const SplitProgress& progress = {}, std::stop_token stop = {});

} // namespace MultiPart
