// What a text says about its encoding, byte by byte.
#pragma once

#include <cstddef>
#include <string_view>

constexpr size_t kNoPlace = static_cast<size_t>(-1);

// Valid UTF-8 holding at least one character of two bytes or more, which a
// Shift-JIS text almost never is.
bool LooksLikeUtf8(std::string_view text);
// The place of the first Shift-JIS lead byte not followed by a valid second
// byte (the text's end included), or kNoPlace.
size_t FirstBrokenSjis(std::string_view text);
// Whether keeping the first cut bytes of text splits a double-byte character.
bool CutSplitsCharacter(std::string_view text, size_t cut);
