// Which bytes of a 64-byte run equal a given byte, as the bits of a word,
// and whether a block holds an LF without a CR before it: the one place
// that uses the processor's vector compares (SSE2 on x86-64). Elsewhere the
// same answers are put together a byte at a time.
#pragma once

#include <cstddef>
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

// Whether bytes[at] is an LF and bytes[at - 1] no CR, for some at in [from, size).
inline bool HasLoneLineFeedPortable(const char* bytes, size_t from, size_t size) {
    for (size_t at = from < 1 ? 1 : from; at < size; ++at) {
        if (bytes[at] == '\n' && bytes[at - 1] != '\r') return true;
    }
    return false;
}

#if defined(__SSE2__)
inline bool HasLoneLineFeed(const char* bytes, size_t size) {
    const __m128i lineFeed = _mm_set1_epi8('\n'), carriageReturn = _mm_set1_epi8('\r');
    __m128i lone = _mm_setzero_si128();
    size_t at = 1;
    for (; at + 16 <= size; at += 16) {
        __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
        __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at - 1));
        lone = _mm_or_si128(lone, _mm_andnot_si128(_mm_cmpeq_epi8(before, carriageReturn), _mm_cmpeq_epi8(here, lineFeed)));
    }
    return _mm_movemask_epi8(lone) != 0 || HasLoneLineFeedPortable(bytes, at, size);
}

inline uint64_t ByteMask16(const char* from, char byte) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(byte))));
}

inline uint64_t ByteMask64(const char* from, char byte) {
    return ByteMask16(from, byte) | ByteMask16(from + 16, byte) << 16 | ByteMask16(from + 32, byte) << 32 |
           ByteMask16(from + 48, byte) << 48;
}
#else
inline bool HasLoneLineFeed(const char* bytes, size_t size) {
    return HasLoneLineFeedPortable(bytes, 1, size);
}

inline uint64_t ByteMask64(const char* from, char byte) {
    return ByteMask64Portable(from, byte);
}
#endif
