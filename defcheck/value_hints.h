// Why a malformed integer or flag is malformed, where a likely slip can be
// named, and its fix where it is mechanical.
#pragma once

#include "finding.h"

#include <cstddef>
#include <string_view>

struct ValueHint {
    Message What;
    // The value as it should be, where the message shows it.
    CountedString<kMaxLineBytes> Other;
    // Replace bytes [FixFrom, FixTo) of the value by FixBytes.
    bool HasFix = false;
    size_t FixFrom = 0;
    size_t FixTo = 0;
    CountedString<kMaxLineBytes> FixBytes;
};

// For a value that is not an integer, or not a flag, by def2cfg's rules.
ValueHint HintForInteger(std::string_view value);
ValueHint HintForFlag(std::string_view value);
