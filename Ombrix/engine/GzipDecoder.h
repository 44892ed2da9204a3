#pragma once

#include <zlib.h>

#include <cstddef>
#include <optional>
#include <span>
#include <string>

namespace ArchiveEngine {

// Decodes a gzip stream member by member and verifies each member's CRC-32 and length, which
// libarchive 3.6's own gzip reader leaves unchecked. Bytes after the last member that begin no new
// member are ignored, as libarchive ignores them.
class GzipDecoder {
public:
    GzipDecoder();
    ~GzipDecoder();
    GzipDecoder(const GzipDecoder&) = delete;
    GzipDecoder& operator=(const GzipDecoder&) = delete;

    // Whether a stream beginning with `head` is gzip.
    static bool isGzip(std::span<const char> head);

    // Whether all input given so far has been decoded.
    bool needsInput() const { return zlib_.avail_in == 0; }
    // Hands over the next compressed bytes; they must stay valid until needsInput().
    void give(std::span<const char> input);
    // Decodes into `output`; returns the bytes produced (0: more input is needed, or the end). Throws
    // nothing: damage shows in damage() and ends decoding.
    size_t decode(std::span<char> output);
    // After the last member (or trailing bytes): nothing more comes.
    bool ended() const { return ended_; }
    // Set once the data or a trailer is found damaged; also "Truncated gzip input" through finish().
    const std::optional<std::string>& damage() const { return damage_; }
    // Whether the damage lies in a trailer only: every byte of the member's data was produced and then
    // failed its CRC-32 or length check.
    bool trailerDamaged() const { return trailerDamaged_; }
    // Called when the input has ended: a member cut short is damage.
    void finish();

private:
    z_stream zlib_{};
    gz_header header_{}; // tells a damaged member from trailing bytes that are no member at all
    int members_ = 0;    // members decoded whole
    bool initialized_ = false;
    bool inMember_ = false;
    bool ended_ = false;
    bool trailerDamaged_ = false;
    std::optional<std::string> damage_;
};

} // namespace ArchiveEngine
