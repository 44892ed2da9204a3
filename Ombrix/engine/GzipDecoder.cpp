#include "GzipDecoder.h"

namespace ArchiveEngine {

namespace {

constexpr unsigned char gzipMagic[] = {0x1f, 0x8b, 0x08}; // the two magic bytes and deflate
constexpr int gzipWindowBits = 15 + 16;                   // the largest window, gzip wrapper only

} // namespace

GzipDecoder::GzipDecoder() {
    initialized_ = inflateInit2(&zlib_, gzipWindowBits) == Z_OK;
    if (!initialized_)
        damage_ = "Cannot decode gzip data: out of memory";
}

GzipDecoder::~GzipDecoder() {
    if (initialized_)
        inflateEnd(&zlib_);
}

bool GzipDecoder::isGzip(std::span<const char> head) {
    if (head.size() < sizeof gzipMagic)
        return false;
    for (size_t i = 0; i < sizeof gzipMagic; ++i)
        if (static_cast<unsigned char>(head[i]) != gzipMagic[i])
            return false;
    return true;
}

void GzipDecoder::give(std::span<const char> input) {
    zlib_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    zlib_.avail_in = static_cast<uInt>(input.size());
}

size_t GzipDecoder::decode(std::span<char> output) {
    if (damage_ || ended_ || zlib_.avail_in == 0)
        return 0;
    if (!inMember_) {
        // Another member follows only when its header begins here; anything else is trailing bytes.
        if (*zlib_.next_in != gzipMagic[0]) {
            ended_ = true;
            return 0;
        }
        inflateReset(&zlib_);
        header_ = {};
        inflateGetHeader(&zlib_, &header_);
        inMember_ = true;
    }
    zlib_.next_out = reinterpret_cast<Bytef*>(output.data());
    zlib_.avail_out = static_cast<uInt>(output.size());
    const int result = inflate(&zlib_, Z_NO_FLUSH);
    const size_t produced = output.size() - zlib_.avail_out;
    if (result == Z_STREAM_END) {
        inMember_ = false;
        ++members_;
    } else if (result != Z_OK && result != Z_BUF_ERROR && members_ > 0 && header_.done != 1) {
        ended_ = true; // bytes after the last member that only began like a header
        inMember_ = false;
    } else if (result != Z_OK && result != Z_BUF_ERROR) {
        const std::string message = zlib_.msg ? zlib_.msg : "unknown error";
        // zlib's texts for a failed trailer check, the only damage found after all the data.
        trailerDamaged_ = message == "incorrect data check" || message == "incorrect length check";
        damage_ = "Damaged gzip stream: " + message;
    }
    return produced;
}

void GzipDecoder::finish() {
    if (inMember_ && !damage_)
        damage_ = "Truncated gzip input";
    ended_ = true;
}

} // namespace ArchiveEngine
