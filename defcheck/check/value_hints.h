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
    int64_t WideKinds = 0;  // of a value typed in full-width mode: the kWide... bits below
};

// The kinds of full-width characters a value typed in full-width mode
// holds, as bits of its message's WideKinds.
enum : int64_t {
    kWideDigits = 1,  // digits, signs and "$"
    kWideLetters = 2,
    kWideSpaceKind = 4,
    kWideSpaces = 8,  // more than one
    kWideSemicolonKind = 16,
};

// Whether def2cfg reads the value as an integer, or as a flag.
bool AcceptsInteger(std::string_view value);
bool AcceptsFlag(std::string_view value);

// For a value that is not an integer, or not a flag, by def2cfg's rules.
ValueHint HintForInteger(std::string_view value);
ValueHint HintForFlag(std::string_view value);
// What --fix says once it has made the fix of a hint of that message.
Message FixedOf(Message hint);

// Where a text holds a full-width semicolon after a blank, as a comment
// typed in full-width mode would start; kNoPlace-like npos when it holds none.
size_t WideSemicolonAfterBlank(std::string_view text);

// The bytes of a text whose characters are looked at, once its first ascii
// bytes are known to be ASCII: those past them, or past a byte-order mark,
// which the findings about the whole file tell of.
std::string_view CharactersToCheck(std::string_view text, size_t ascii);

// Whether the characters of a text whose first ascii bytes are ASCII hold
// nothing to tell: they are whole Shift-JIS, do not look like UTF-8, and no
// full-width semicolon follows a blank. QuietText walks the characters
// once, as most texts with Japanese in them need; QuietTextPlain asks the
// three questions one by one, and a test holds the two together.
bool QuietText(std::string_view text, size_t ascii);
bool QuietTextPlain(std::string_view text, size_t ascii);
