// defcheck --fields: each value line of a DEF file named as the check
// reads it, for an editor to show beside the lines: its field before it,
// and after its value what def2cfg stores where that is not what is written.
#pragma once

#include "check_file.h"
#include "options.h"

// Prints the hints of one file, in the GNU form whatever --format asks; a
// failed read, as CheckFile's, prints nothing of them.
FileRead PrintFields(const char* name, FormOption kind);
