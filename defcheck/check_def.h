// The check of a DEF text: it is read by the same line and value rules as
// def2cfg reads it, and every place where def2cfg would fail, or would take
// a value other than it reads, is reported.
#pragma once

#include "def_text.h"

#include <cstdint>
#include <string_view>

// fileSize: the size of the file, for what a Ctrl-Z leaves unread (-1 when
// unknown). displayName: the name shown in the fixes suggested.
void CheckDef(DefText& text, int64_t fileSize, std::string_view displayName);
