// The mended bytes written in a file's place, safely.
#pragma once

#include "os.h"

#include <string>

// The file --fix replaces: the one named, or the one a symbolic link
// names, and what it was when it was read.
struct FileToMend {
    char Target[4096];
    OsFileIdentity Identity;
};

// Reads the file to mend whole; false, with the reason told, where it
// cannot be read or is not to be replaced (not a regular file, read-only).
bool ReadToMend(const char* name, FileToMend& file, std::string& bytes);

// The mended bytes into a new file beside the old one, on the disk before
// it takes the old one's place; the old one is kept as the first free
// backup name. false, with the new file gone and the old one as it was,
// on any failure, and where the file changed after it was read.
bool WriteInPlace(const FileToMend& target, const std::string& text, std::string& backup);

// The backup names, number 1 to 99: NAME.bak, NAME.2.bak, ... NAME.99.bak;
// where a long name leaves no room for the ending, the name is cut before
// it, between characters.
std::string BackupName(const std::string& name, int number);

// Reads the open file whole, in blocks; false (with the reason told) when
// it cannot be read.
bool ReadOpened(const char* name, OsFile file, std::string& bytes);
