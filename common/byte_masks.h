// Which bytes of a 64-byte run equal a given byte, as the bits of a word,
// whether a block holds an LF without a CR before it, how long a run of
// plain bytes is, where two given bytes first stand side by side, how many
// bits of a word are set, and a JSON string's lines taken out of their
// escapes and moved down in place: the one place that uses the processor's
// vector compares (SSE2 on x86-64). Elsewhere the same answers are put
// together a byte at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// How many bits of the word are set, in a few operations: std::popcount
// is a call into the compiler's library where the build may not assume the
// processor's instruction for it.
inline unsigned BitCount(uint64_t bits) {
    bits -= bits >> 1 & 0x5555555555555555u;
    bits = (bits & 0x3333333333333333u) + (bits >> 2 & 0x3333333333333333u);
    bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
    return static_cast<unsigned>(bits * 0x0101010101010101u >> 56);
}

// Bit i is set when from[i] == byte.
inline uint64_t ByteMask64Portable(const char* from, char byte) {
    uint64_t bits = 0;
    for (unsigned at = 0; at < 64; ++at) bits |= uint64_t{from[at] == byte} << at;
    return bits;
}

// Bit i is set when from[i] is past ASCII.
inline uint64_t HighBitMask64Portable(const char* from) {
    uint64_t bits = 0;
    for (unsigned at = 0; at < 64; ++at) bits |= uint64_t{(static_cast<unsigned char>(from[at]) & 0x80) != 0} << at;
    return bits;
}

// Whether bytes[at] is an LF and bytes[at - 1] no CR, for some at in [from, size).
inline bool HasLoneLineFeedPortable(const char* bytes, size_t from, size_t size) {
    for (size_t at = from < 1 ? 1 : from; at < size; ++at) {
        if (bytes[at] == '\n' && bytes[at - 1] != '\r') return true;
    }
    return false;
}

// How many bytes from the start are ASCII and neither stop nor otherStop.
inline size_t AsciiRunPortable(const char* bytes, size_t size, char stop, char otherStop) {
    size_t at = 0;
    while (at < size && static_cast<unsigned char>(bytes[at]) < 0x80 && bytes[at] != stop && bytes[at] != otherStop) ++at;
    return at;
}

// How many bytes from the start come before the first place where first
// stands with second right after it (size where none does).
inline size_t PairRunPortable(const char* bytes, size_t size, char first, char second) {
    size_t at = 0;
    while (at + 1 < size && !(bytes[at] == first && bytes[at + 1] == second)) ++at;
    return at + 1 < size ? at : size;
}

// How many bytes from the start a JSON string holds as they are: no
// backslash, no control character, nothing past ASCII.
inline size_t JsonPlainRunPortable(const char* bytes, size_t size) {
    size_t at = 0;
    while (at < size && bytes[at] != '\\' && static_cast<unsigned char>(bytes[at]) - 0x20u < 0x60u) ++at;
    return at;
}

// Bit i is set when from[i] ends what JsonPlainRun counts.
inline uint64_t JsonStopMask64Portable(const char* from) {
    uint64_t bits = 0;
    for (unsigned at = 0; at < 64; ++at) bits |= uint64_t{JsonPlainRunPortable(from + at, 1) == 0} << at;
    return bits;
}

// Copies the bytes JsonPlainRun counts from from to to, at or before it,
// and returns how many.
inline size_t CopyJsonPlainRunPortable(const char* from, size_t size, char* to) {
    size_t run = JsonPlainRunPortable(from, size);
    for (size_t at = 0; at < run; ++at) to[at] = from[at];
    return run;
}

// The bytes from in moved down to out, at or before in.
inline void MoveBytesDownPortable(const char* in, size_t count, char* out) {
    for (size_t at = 0; at < count; ++at) out[at] = in[at];
}

// Whether the bytes at from are the escapes of a CR and an LF, the line
// end of a document's text.
inline bool IsJsonLineEnd(const char* from, size_t size) {
    return size >= 4 && memcmp(from, "\\r\\n", 4) == 0;
}

// A "\r\n" escape at from + at written as CR LF at to + made, both moved
// past it; false where none stands there.
inline bool CopyJsonLineEnd(const char* from, size_t size, size_t& at, char* to, size_t& made) {
    if (!IsJsonLineEnd(from + at, size - at)) return false;
    to[made++] = '\r';
    to[made++] = '\n';
    at += 4;
    return true;
}

// Copies the plain bytes of a JSON string and the "\r\n" escapes among them
// (as CR LF) from from to to, at or before it, up to any other byte; returns
// how many bytes it read, and made how many it wrote.
inline size_t CopyJsonLinesPortable(const char* from, size_t size, char* to, size_t& made) {
    size_t at = 0;
    made = 0;
    for (;;) {
        size_t run = CopyJsonPlainRunPortable(from + at, size - at, to + made);
        at += run;
        made += run;
        if (!CopyJsonLineEnd(from, size, at, to, made)) return at;
    }
}

#if defined(__SSE2__)
inline size_t AsciiRun(const char* bytes, size_t size, char stop, char otherStop) {
    const __m128i first = _mm_set1_epi8(stop), second = _mm_set1_epi8(otherStop);
    size_t at = 0;
    for (; at + 16 <= size; at += 16) {
        __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
        __m128i stops = _mm_or_si128(_mm_cmpeq_epi8(here, first), _mm_cmpeq_epi8(here, second));
        unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(here, stops)));
        if (mask) return at + static_cast<size_t>(__builtin_ctz(mask));
    }
    return at + AsciiRunPortable(bytes + at, size - at, stop, otherStop);
}

inline size_t PairRun(const char* bytes, size_t size, char first, char second) {
    const __m128i firsts = _mm_set1_epi8(first), seconds = _mm_set1_epi8(second);
    size_t at = 0;
    for (; at + 17 <= size; at += 16) {
        __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
        __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at + 1));
        __m128i pairs = _mm_and_si128(_mm_cmpeq_epi8(here, firsts), _mm_cmpeq_epi8(next, seconds));
        unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(pairs));
        if (mask) return at + static_cast<size_t>(__builtin_ctz(mask));
    }
    return at + PairRunPortable(bytes + at, size - at, first, second);
}

inline size_t JsonPlainRun(const char* bytes, size_t size) {
    // Bytes past ASCII compare as negative, so below the space too.
    const __m128i space = _mm_set1_epi8(0x20), backslash = _mm_set1_epi8('\\');
    size_t at = 0;
    for (; at + 16 <= size; at += 16) {
        __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
        __m128i stops = _mm_or_si128(_mm_cmplt_epi8(here, space), _mm_cmpeq_epi8(here, backslash));
        unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(stops));
        if (mask) return at + static_cast<size_t>(__builtin_ctz(mask));
    }
    return at + JsonPlainRunPortable(bytes + at, size - at);
}

inline uint64_t JsonStopMask16(const char* from) {
    const __m128i space = _mm_set1_epi8(0x20), backslash = _mm_set1_epi8('\\');
    __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_or_si128(_mm_cmplt_epi8(here, space), _mm_cmpeq_epi8(here, backslash))));
}

inline uint64_t JsonStopMask64(const char* from) {
    return JsonStopMask16(from) | JsonStopMask16(from + 16) << 16 | JsonStopMask16(from + 32) << 32 |
           JsonStopMask16(from + 48) << 48;
}

// Stores 32 bytes at a time, some past the run: only where the bytes
// before in are that many (they are read already) and the bytes read stay
// within readable; else a byte at a time, and not at all onto themselves.
inline void MoveBytesDown(const char* in, size_t count, char* out, size_t readable) {
    if (out == in) return;
    if (out + 32 > in || count + 32 > readable) {
        for (size_t at = 0; at < count; ++at) out[at] = in[at];
        return;
    }
    for (size_t at = 0; at < count; at += 32) {
        __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at));
        __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at + 16));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), first);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at + 16), second);
    }
}

// 64 bytes are looked at once and their lines moved one after another, so
// that no line waits for the one before it to be looked at; the last bytes
// go as CopyJsonLinesPortable takes them.
inline size_t CopyJsonLines(const char* from, size_t size, char* to, size_t& made) {
    size_t at = 0;
    made = 0;
    while (at + 64 <= size) {
        size_t block = at;
        uint64_t stops = JsonStopMask64(from + block);
        for (;;) {
            size_t stop = stops ? block + static_cast<size_t>(__builtin_ctzll(stops)) : block + 64;
            MoveBytesDown(from + at, stop - at, to + made, size - at);
            made += stop - at;
            at = stop;
            if (!stops) break;
            if (!CopyJsonLineEnd(from, size, at, to, made)) return at;
            if (at >= block + 64) break;
            stops &= ~uint64_t{0} << (at - block);
        }
    }
    size_t tailMade;
    size_t read = CopyJsonLinesPortable(from + at, size - at, to + made, tailMade);
    made += tailMade;
    return at + read;
}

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

inline uint64_t HighBitMask16(const char* from) {
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from))));
}

inline uint64_t HighBitMask64(const char* from) {
    return HighBitMask16(from) | HighBitMask16(from + 16) << 16 | HighBitMask16(from + 32) << 32 | HighBitMask16(from + 48) << 48;
}
#else
inline size_t AsciiRun(const char* bytes, size_t size, char stop, char otherStop) {
    return AsciiRunPortable(bytes, size, stop, otherStop);
}

inline size_t PairRun(const char* bytes, size_t size, char first, char second) {
    return PairRunPortable(bytes, size, first, second);
}

inline size_t JsonPlainRun(const char* bytes, size_t size) {
    return JsonPlainRunPortable(bytes, size);
}

inline uint64_t JsonStopMask64(const char* from) {
    return JsonStopMask64Portable(from);
}

inline size_t CopyJsonLines(const char* from, size_t size, char* to, size_t& made) {
    return CopyJsonLinesPortable(from, size, to, made);
}

inline void MoveBytesDown(const char* in, size_t count, char* out, size_t) {
    MoveBytesDownPortable(in, count, out);
}

inline bool HasLoneLineFeed(const char* bytes, size_t size) {
    return HasLoneLineFeedPortable(bytes, 1, size);
}

inline uint64_t ByteMask64(const char* from, char byte) {
    return ByteMask64Portable(from, byte);
}

inline uint64_t HighBitMask64(const char* from) {
    return HighBitMask64Portable(from);
}
#endif
