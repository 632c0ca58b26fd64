// A message's JSON, read with its long string values (a document's text)
// taken past the JSON parser, which goes a byte at a time.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

// The message, as nlohmann::json::parse(body, nullptr, false) makes it
// (discarded when it is no JSON). The body is used up: the longest string
// value is made in its room.
nlohmann::json ParseMessage(std::string& body);

// The value of a hex digit, -1 for a character that is none.
int HexDigit(char c);
