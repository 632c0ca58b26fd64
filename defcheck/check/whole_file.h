// The findings about the whole file, told from its first block before
// anything else: a byte-order mark, LF line ends, UTF-8, a Ctrl-Z.
#pragma once

#include "def_check_parts.h"

#include <cstdint>
#include <string_view>

// A finding of the bytes from to to, counted in lines from start.
Finding FileFinding(Message what, std::string_view start, uint64_t from, uint64_t to);

// What the first block tells of the whole file, said before anything else
// but a Ctrl-Z before the end of the file, which TellCtrlZFirst tells at
// the end of the text.
void HandWholeFile(DefCheck& check, int64_t fileSize);
void TellCtrlZFirst(DefCheck& check);
