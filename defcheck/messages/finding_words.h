// The words every printer shares for a finding: its severity's name, what
// each of its fixes does (its title), and how --fix may apply a fix.
#pragma once

#include "finding.h"
#include "mend.h"
#include "messages.h"
#include "tally.h"

#include <string>
#include <string_view>

// "error", "warning" or "note", as the GNU lines and the other formats name them.
std::string_view SeverityName(Severity severity);

// "safe", "safe-by-text", "editor-only", "whole-file", "safe-by-check".
std::string_view ApplicabilityName(Applicability applicability);
// "crlf", "shift-jis", "shift-jis-text" for a whole-file fix, else "".
std::string_view WholeFileEditName(WholeFileEdit edit);

// "Delete "old"" where the edit puts in no bytes, else "Replace with
// "bytes"" where it replaces some, "Insert "bytes"" where none; the texts
// in the form given.
void WriteEditTitle(const TextOut& out, bool replaces, std::string_view old, std::string_view bytes, TextForm form,
                    const MessageStyle& style);
// "Replace with "30"", "Delete " "", "Insert ...", "Convert line ends to CR
// LF" in the style's language.
void WriteFixTitle(const TextOut& out, const Finding& finding, const Fix& fix, const MessageStyle& style);

// A finding's message, a note's and a fix's title, whole, for the formats
// that hold each text as one string.
std::string FindingText(const Finding& finding, const MessageStyle& style);
std::string NoteText(const Finding& finding, const AttachedNote& note, const MessageStyle& style);
std::string FixTitleText(const Finding& finding, const Fix& fix, const MessageStyle& style);
std::string ProgramText(Message what, const MessageNumbers& numbers, const MessageStyle& style);
// The summary line of a file, without its line end.
std::string SummaryText(const Tally& tally, uint64_t mendable, const MessageStyle& style);
