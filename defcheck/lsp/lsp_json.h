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


// An escape of half a surrogate pair without its other half ("\ud800")
// stands for no character, and the parser refuses the message for it: it
// is made U+FFFD's ("\uFFFD", the same six bytes), as a text decoder makes
// it, so that the message is read for what it says.
void ReplaceLoneSurrogates(std::string& body);
