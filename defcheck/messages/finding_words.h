// The words every printer shares for a finding: its severity's name, what
// each of its fixes does (its title), and how --fix may apply a fix.
#pragma once

#include "finding.h"
#include "mend.h"
#include "messages.h"

#include <string>
#include <string_view>

// "error", "warning" or "note", as the GNU lines and the other formats name them.
std::string_view SeverityName(Severity severity);

// How a fix may be applied: by --fix (and the editors), or only where a
// person chooses it in an editor.
enum class FixApplicability : uint8_t { Safe, EditorOnly };

std::string_view ApplicabilityName(FixApplicability applicability);
FixApplicability ApplicabilityOf(const Finding& finding, const Fix& fix, MendConverter convert);

// "Replace with "30"", "Delete " "", "Insert ..." in the style's language.
void WriteFixTitle(const TextOut& out, const Finding& finding, const Fix& fix, const MessageStyle& style);

// A finding's message, a note's and a fix's title, whole, for the formats
// that hold each text as one string.
std::string FindingText(const Finding& finding, const MessageStyle& style);
std::string NoteText(const Finding& finding, const AttachedNote& note, const MessageStyle& style);
std::string FixTitleText(const Finding& finding, const Fix& fix, const MessageStyle& style);
std::string ProgramText(Message what, const MessageNumbers& numbers, const MessageStyle& style);
