// What mending changed, as a unified diff of the file's lines (each up to
// and with its LF), the way diff -u shows it, with three lines of context.
#pragma once

#include <string>
#include <string_view>

// Empty where the two are the same.
std::string UnifiedDiff(std::string_view before, std::string_view after, std::string_view name);

// A diff as a UTF-8 terminal shows it: each line that is no UTF-8 already
// (the Shift-JIS side of a file converted from UTF-8, or both sides of a
// Shift-JIS file) in UTF-8, a byte that is no character there as \xNN.
std::string DiffInUtf8(std::string_view diff);
