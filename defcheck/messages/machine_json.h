// What the JSON and SARIF printers share: the document's text written out
// whatever bytes a file name holds, a fix's bytes in hex and base64.
#pragma once

#include "gnu_printer.h"

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

using json = nlohmann::ordered_json;

// The value as JSON text, bytes that are no UTF-8 each as U+FFFD.
void PutJson(GnuPrinter& out, const json& value);
std::string HexOf(std::string_view bytes);
std::string Base64Of(std::string_view bytes);
bool IsAscii(std::string_view bytes);
