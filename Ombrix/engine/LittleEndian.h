#pragma once

#include <cstdint>

// Numbers stored little-endian, as in the records of a ZIP file, read from and written to raw bytes.
namespace LittleEndian {

inline uint64_t leN(const char* p, int width) {
    uint64_t value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(p[i]);
    return value;
}
inline uint16_t le16(const char* p) {
    return static_cast<uint16_t>(leN(p, 2));
}
inline uint32_t le32(const char* p) {
    return static_cast<uint32_t>(leN(p, 4));
}
inline uint64_t le64(const char* p) {
    return leN(p, 8);
}
// Writes the low `width` bytes of `value` at `p`.
inline void putLe(char* p, uint64_t value, int width) {
    for (int i = 0; i < width; ++i, value >>= 8)
        p[i] = static_cast<char>(value & 0xFF);
}

} // namespace LittleEndian
