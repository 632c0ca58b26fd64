// The language defcheck answers in, and the character set its words and
// the file's texts are shown in.
#pragma once

#include "messages.h"

#include <string_view>

// The language --lang asks for, else the user's settings: read before the
// other options, so that the whole command line is answered in it.
Language LanguageAsked(int argc, char** argv);

MessageStyle StyleFor(Language lang);
// The style of the JSON, SARIF and GitHub formats, which are UTF-8 whatever
// the terminal takes.
MessageStyle MachineStyleFor(Language lang);

// --lang was taken by LanguageAsked already; here its name is only checked.
void CheckLanguageName(std::string_view name, const MessageStyle& style);
