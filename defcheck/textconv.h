// --textconv: a file as git shows it in a diff. A CFG file as the DEF
// listing cfg2def writes of it, a DEF file as it is; either with its
// Shift-JIS characters in UTF-8 where the terminal takes UTF-8.
#pragma once

#include "options.h"

// The listing on standard output; kStatusTrouble where the file cannot be read.
int WriteTextconv(const char* name, FormOption kind);
