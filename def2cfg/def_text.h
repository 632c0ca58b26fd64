// The DEF file as a sequence of lines: a line ends at CR (with the LF right
// after it), the text ends at the end of the file or at the first Ctrl-Z, and
// only the first 80 bytes of a line are kept. The rules hold across the edges
// of the blocks the file is read in.
#pragma once

#include "block_io.h"
#include "config_entry.h"
#include "def_format.h"

#include <string_view>

// A line as read: its first 80 bytes. They stay where they are in the block
// and are saved into the line's own storage before that block is replaced,
// so a line is never copied unless it has to be.
struct DefLine {
    const char* Bytes = nullptr;
    uint8_t Length = 0;
    CountedString<kMaxLineBytes> Saved;

    std::string_view View() const { return {Bytes, Length}; }
};

struct DefText {
    BlockReader Block;
    Place ReadPlace;
    Place EndTestPlace;
    bool Ended = false;  // end of file or Ctrl-Z reached: nothing more is read
    DefLine* LastLine = nullptr;  // saved before the block is refilled
};

// Reads the next block, cut at a Ctrl-Z; false when the text has ended.
bool NextBlock(DefText& text, Place where);

inline bool HaveBytes(DefText& text, Place where) {
    return UnreadBytes(text.Block) > 0 || NextBlock(text, where);
}

inline bool TextEnded(DefText& text) {
    return !HaveBytes(text, text.EndTestPlace);
}

// Reads the next line into line: its first 80 bytes; the rest of it and its
// line end are consumed. line stays valid until the next ReadLine.
void ReadLine(DefText& text, DefLine& line);
