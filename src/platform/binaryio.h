/*
 * Converts integers and floating-point values to and from raw bytes, least significant byte first.
 * The 64-bit, signed and floating-point forms all go through the 32-bit pair GetU32 and PutU32, so
 * the byte order is fixed there. Callers must supply enough bytes for the type; no length is
 * checked.
 */
#pragma once

// Explicit little-endian access to fixed-size records, independent of the host's byte order.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace binio {

inline uint32_t GetU32(const char* p) {
    // Read as unsigned, since a plain char of 0x80 or more could sign-extend and spoil the higher
    // bytes. Bytes 78 56 34 12 (hex) give 0x12345678.
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}
inline uint64_t GetU64(const char* p) {
    return uint64_t(GetU32(p)) | uint64_t(GetU32(p + 4)) << 32;
}
inline int32_t GetI32(const char* p) { return static_cast<int32_t>(GetU32(p)); }
inline uint8_t GetU8(const char* p) { return static_cast<uint8_t>(*p); }
inline float GetF32(const char* p) { return std::bit_cast<float>(GetU32(p)); }
inline double GetF64(const char* p) { return std::bit_cast<double>(GetU64(p)); }

inline void PutU32(char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
inline void PutU64(char* p, uint64_t v) {
    PutU32(p, static_cast<uint32_t>(v));
    PutU32(p + 4, static_cast<uint32_t>(v >> 32));
}
inline void PutI32(char* p, int32_t v) { PutU32(p, static_cast<uint32_t>(v)); }
inline void PutU8(char* p, uint8_t v) { *p = static_cast<char>(v); }
inline void PutF32(char* p, float v) { PutU32(p, std::bit_cast<uint32_t>(v)); }
inline void PutF64(char* p, double v) { PutU64(p, std::bit_cast<uint64_t>(v)); }

}  // namespace binio
