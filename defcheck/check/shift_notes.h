// The notes that tell, at a malformed value, where the entries go on.
#pragma once

#include "def_check_parts.h"
#include "realign.h"

#include <cstddef>

// The shift that the values ahead show, told as a note, with a fix where
// one is plain.
void NoteShift(DefCheck& check, Finding& finding, Shift shift, const ValueLine* ahead, size_t count);

// The line of the value, or one before it in the entry, holds an LF alone
// which made two lines one: that is what shifted the values.
void NoteMergedLine(DefCheck& check, Finding& finding, const ValueLine& value);
