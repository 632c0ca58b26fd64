// The end of the text inside an entry, or after the last one.
#pragma once

#include "def_check_parts.h"

// The text ended before the entry had all its values.
void HandEnd(DefCheck& check);
