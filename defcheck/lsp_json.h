// A message's JSON, read with its long string values (a document's text)
// taken past the JSON parser, which goes a byte at a time.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

// No message of the protocol nests this deep. A value's copies, its
// comparisons and its writing go down it a level at a time: an array or
// object that would open a level past this is read as null.
constexpr size_t kMaxJsonDepth = 64;

// The message, as nlohmann::json::parse(body, nullptr, false) makes it
// (discarded when it is no JSON), but for its values nested past
// kMaxJsonDepth, and discarded where it holds a NUL byte (the parser takes
// one for the end of the input). The body is used up: the longest string
// value is made in its room.
nlohmann::json ParseMessage(std::string& body);

// The value of a hex digit, -1 for a character that is none.
int HexDigit(char c);
