// What mending changed, as a unified diff of the file's lines (each up to
// and with its LF), the way diff -u shows it, with three lines of context.
#pragma once

#include <string>
#include <string_view>

// Empty where the two are the same.
std::string UnifiedDiff(std::string_view before, std::string_view after, std::string_view name);
