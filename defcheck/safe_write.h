// The mended bytes written in a file's place, safely.
#pragma once

#include <string>

// The mended bytes into a new file beside the old one, on the disk before
// it takes the old one's place; the old one is kept as the first free
// backup name. false, with the new file gone and the old one as it was,
// on any failure.
bool WriteInPlace(const std::string& name, const std::string& text, std::string& backup);
