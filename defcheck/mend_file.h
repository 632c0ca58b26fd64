// --fix and --diff: a DEF file mended in place, or what would change
// shown; --fix - mends standard input onto standard output.
#pragma once

#include "options.h"

// Mends one file, or shows what would change; the exit status is as a check
// of the mended text gives it.
int MendFile(const char* name, const Options& options);
