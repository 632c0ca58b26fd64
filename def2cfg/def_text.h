// The DEF file as a sequence of lines: a line ends at CR (with the LF right
// after it), the text ends at the end of the file or at the first Ctrl-Z, and
// only the first 80 bytes of a line are kept. The rules hold across the edges
// of the blocks the file is read in.
#pragma once

#include "block_io.h"
#include "config_entry.h"
#include "def_format.h"

struct DefText {
    BlockReader Block;
    Place ReadPlace;
    Place EndTestPlace;
    bool Ended = false;  // end of file or Ctrl-Z reached: nothing more is read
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
// line end are consumed.
void ReadLine(DefText& text, CountedString<kMaxLineBytes>& line);
