// The catalog's messages written out for one finding, in English or in a
// translation, with the texts from the file quoted readably.
#pragma once

#include "finding.h"

#include <string>
#include <string_view>

enum class Language : uint8_t { English, Japanese };

// The finding's stable code: its key up to any "/".
std::string_view CodeOf(Message message);
std::string_view KeyOf(Message message);
// The message whose key is key; false where there is none.
bool FindMessage(std::string_view key, Message& message);

// Where written text goes, piece by piece.
struct TextOut {
    void (*Write)(void* context, std::string_view bytes);
    void* Context;
};

inline void Write(const TextOut& out, std::string_view bytes) {
    out.Write(out.Context, bytes);
}

// Written text put on the end of a string.
void AppendToString(void* text, std::string_view bytes);
inline TextOut StringOut(std::string& text) {
    return {AppendToString, &text};
}

struct MessageStyle {
    Language Lang = Language::English;
    // Shift-JIS texts converted to UTF-8 (OsShowSjisCharacter); raw bytes otherwise.
    bool ShowSjisAsUtf8 = false;
    // The catalog's own words, UTF-8, converted to Shift-JIS (OsUtf8ToSjis).
    bool WordsAsSjis = false;
    std::string_view FileName;  // for {name}
};

// The template of the message in the language, English where it has none.
std::string_view TemplateOf(Message message, Language lang);

// The bytes in double quotes: characters as the style shows them, control
// bytes, quotes and bytes that are no character escaped. A text that is
// UTF-8 already goes out as it is.
void WriteQuoted(const TextOut& out, std::string_view bytes, TextForm form, const MessageStyle& style);

void WriteFindingMessage(const TextOut& out, const Finding& finding, const MessageStyle& style);
// One of the program's other texts (summary, help, usage errors), whole:
// {name} the style's file name, {option} the option, {entries} and the
// other numbers those of numbers.
void WriteProgramText(const TextOut& out, Message what, std::string_view option, const MessageNumbers& numbers,
                      const MessageStyle& style);
void WriteNoteMessage(const TextOut& out, const Finding& finding, const AttachedNote& note, const MessageStyle& style);

// Whether a placeholder, as written between its braces ("bytes",
// "stored:hex", "entries|entry|entries"), is one the messages can be
// written with; the build refuses a catalog whose templates have another.
bool PlaceholderKnown(std::string_view placeholder);
