// The DEF file as a sequence of lines: a line ends at CR (with the LF right
// after it), the text ends at the end of the file or at the first Ctrl-Z, and
// only the first 80 bytes of a line are kept. The rules hold across the edges
// of the blocks the file is read in.
#pragma once

#include "block_io.h"
#include "config_entry.h"
#include "def_format.h"

#include <bit>
#include <cstdint>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// A line as read: its first 80 bytes, and of those the value. They stay
// where they are in the block and are saved into the line's own storage
// before that block is replaced, so a line is never copied unless it has to
// be. At least kLineWordBytes bytes can be read at Bytes, whatever Length.
struct DefLine {
    const char* Bytes = nullptr;
    uint8_t Length = 0;
    uint8_t ValueLength = 0;
    CountedString<kMaxLineBytes> Saved;

    std::string_view View() const { return {Bytes, Length}; }
    std::string_view Value() const { return {Bytes, ValueLength}; }
};

struct DefText {
    BlockReader Block;
    Place ReadPlace;
    Place EndTestPlace;
    bool Ended = false;  // end of file or Ctrl-Z reached: nothing more is read
    DefLine Line;  // the last line read, saved before the block is refilled
};

// Reads the next block, cut at a Ctrl-Z; false when the text has ended.
bool NextBlock(DefText& text, Place where);

inline bool HaveBytes(DefText& text, Place where) {
    return UnreadBytes(text.Block) > 0 || NextBlock(text, where);
}

inline bool TextEnded(DefText& text) {
    return !HaveBytes(text, text.EndTestPlace);
}

[[gnu::noinline]] void ReadLineInGeneral(DefText& text);

// A bit for each of the 16 bytes at from that is a CR or ";". Without
// 16-byte compares it is always 0, which sends every line the general way.
inline uint32_t LineStops16(const char* from) {
#if defined(__SSE2__)
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    __m128i stops = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(kCarriageReturn)), _mm_cmpeq_epi8(bytes, _mm_set1_epi8(';')));
    return static_cast<uint32_t>(_mm_movemask_epi8(stops));
#else
    (void)from;
    return 0;
#endif
}

// The same for the 32 bytes at from, as far as the first stop.
inline uint32_t LineStops32(const char* from) {
    uint32_t stops = LineStops16(from);
    return stops != 0 ? stops : LineStops16(from + 16) << 16;
}

// Reads the next line into text.Line: its first 80 bytes and its value; the
// rest of it and its line end are consumed.
inline void ReadLine(DefText& text) {
    BlockReader& block = text.Block;
    DefLine& line = text.Line;
    const char* from = block.Buffer + block.Start;
    // Most lines are short: among the next 32 bytes the first stop is the
    // CR, or a ";" with the CR as the next stop, and the byte after the CR
    // is still in the block.
    if (UnreadBytes(block) > 32) {
        uint32_t stops = LineStops32(from);
        size_t valueEnd = static_cast<size_t>(std::countr_zero(stops));
        size_t end = valueEnd;
        if (stops != 0 && from[end] == ';') {
            stops &= stops - 1;
            end = static_cast<size_t>(std::countr_zero(stops));
        }
        if (stops != 0 && from[end] == kCarriageReturn) {
            line.Bytes = from;
            line.Length = static_cast<uint8_t>(end);
            line.ValueLength = static_cast<uint8_t>(TrimmedLength(from, valueEnd));
            block.Start += end + (from[end + 1] == kLineFeed ? 2 : 1);
            return;
        }
    }
    ReadLineInGeneral(text);
}
