// Which bytes of a 64-byte run equal a given byte, as the bits of a word:
// the one place that uses the processor's vector compares (SSE2 on x86-64).
// Elsewhere the same bits are put together a byte at a time.
#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Bit i is set when from[i] == byte.
inline uint64_t ByteMask64Portable(const char* from, char byte) {
    uint64_t bits = 0;
    for (unsigned at = 0; at < 64; ++at) bits |= uint64_t{from[at] == byte} << at;
    return bits;
}

#if defined(__SSE2__)
inline uint64_t ByteMask16(const char* from, char byte) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(byte))));
}

inline uint64_t ByteMask64(const char* from, char byte) {
    return ByteMask16(from, byte) | ByteMask16(from + 16, byte) << 16 | ByteMask16(from + 32, byte) << 32 |
           ByteMask16(from + 48, byte) << 48;
}
#else
inline uint64_t ByteMask64(const char* from, char byte) {
    return ByteMask64Portable(from, byte);
}
#endif
