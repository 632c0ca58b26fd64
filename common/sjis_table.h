// Shift-JIS (code page 932) and UTF-8 through tables made when the program
// is built, from the build machine's own conversion: for a statically linked
// program, which finds no conversion modules on the machine it runs on. The
// same contract as OsShowSjisCharacter and OsUtf8ToSjis.
#pragma once

#include <cstddef>

size_t TableSjisToUtf8(const char* bytes, size_t size, char* out);
size_t TableUtf8ToSjis(const char* text, size_t size, char* out, size_t room);
