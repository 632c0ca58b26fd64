// A finding is a value: what the checks found, where, and how to fix it.
// The checks make them; printers (the GNU lines, the language server) show
// them. Every finding's bytes are its own, so it outlives the line it is of.
#pragma once

#include "config_entry.h"
#include "def_format.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

enum class Severity : uint8_t { Error, Warning, Note, None };

// Every message of the catalog, by the UpperCamel form of its key.
#define DEFCHECK_ENUM_ROW(name, key, severity, english, ...) name,
enum class Message : uint8_t {
#include "messages.inc"
    DEFCHECK_MESSAGES(DEFCHECK_ENUM_ROW)
};
#undef DEFCHECK_ENUM_ROW

// A place in the file; Offset is its byte from the start of the file. In a
// DEF file Line counts lines as def2cfg does and Column is the byte in the
// line, both from 1, and Entry is 0. In a CFG file Entry is the entry that
// holds the byte, from 1 (0 where the file holds none), and Line and Column
// are 0.
struct FilePlace {
    uint64_t Offset = 0;
    int64_t Line = 0;
    int64_t Column = 0;
    int64_t Entry = 0;
};

// The two files a place can be in.
enum class FileForm : uint8_t { Def, Cfg };

// From Start up to, not including, End.
struct FileRange {
    FilePlace Start;
    FilePlace End;
};

constexpr size_t kMaxFixBytes = kMaxLineBytes;

// How a fix may be applied, decided where the finding is made.
enum class Applicability : uint8_t {
    Safe,         // --fix makes it, as the editors' fix-all does: it loses nothing
    SafeByText,   // --fix makes it where the text shows that what it deletes, off
                  // the finding's value, holds no comment (;); a count of the
                  // findings made without the text does not promise it
    EditorOnly,   // offered in editors for the user to choose: one of two, or one
                  // that may drop a comment
    WholeFile,    // an edit of the whole text (Edit says which), made before the
                  // fixes of values
    SafeByCheck,  // --fix makes it where a check of the text without what it
                  // deletes finds no errors, and mends nothing where one does;
                  // the fix of the text's end waits for it (a Ctrl-Z removed)
};

// The edits of the whole text, each made by one routine of the mending.
enum class WholeFileEdit : uint8_t {
    None,
    CrLf,          // a CR before every LF that has none
    ShiftJis,      // every UTF-8 line of the file converted to Shift-JIS
    ShiftJisText,  // the UTF-8 of the fix's range converted to Shift-JIS
};

// Replace the bytes of Range by Bytes, or for a whole-file fix make Edit.
struct Fix {
    FileRange Range;
    CountedString<kMaxFixBytes> Bytes;
    Applicability Applies = Applicability::EditorOnly;
    WholeFileEdit Edit = WholeFileEdit::None;
    Message Fixed{};  // what --fix says it made: the "/fixed" message, or the finding's own
};

// The numbers a message is written from, each of one meaning; the catalog
// names them in kebab case ({bytes}, {missing-field}, {stored:hex}).
struct MessageNumbers {
    int64_t Bytes = 0;              // a length in bytes: of a line, a text, a file, what follows a Ctrl-Z
    int64_t TailBytes = 0;          // the bytes at a CFG file's end that make no whole entry
    int64_t Stored = 0;             // what def2cfg stores for a value, or a CFG byte as read
    int64_t Line = 0;               // a line number
    int64_t OtherLine = 0;          // a second line number, after Line
    int64_t Lines = 0;              // a count of lines
    int64_t LastField = 0;          // the field whose value the file ends after
    int64_t MissingField = 0;       // the field of a value line missing from an entry
    int64_t OtherMissingField = 0;  // a second missing field, after MissingField
    int64_t ShiftedEntry = 0;       // the entry whose value lines are too few or too many
    int64_t ResumeEntry = 0;        // the entry the check goes on with after a shift
    int64_t Entries = 0;            // a count of entries
    int64_t Errors = 0;             // a count of errors
    int64_t Warnings = 0;           // a count of warnings
    int64_t Mendable = 0;           // a count of findings --fix mends
    int64_t Untold = 0;             // a count of findings or characters not listed
    int64_t CodePoint = 0;          // a character, by its Unicode code point
    int64_t LookAlike = 0;          // the character to write instead, by its code point
    int64_t WideKinds = 0;          // the kinds of full-width characters typed (kWide... bits)
};

// A note that belongs to a finding: where a shifted entry resumes, where
// the lines after the last entry start.
struct AttachedNote {
    Message What;
    FileRange Range;
    MessageNumbers Numbers;
};

constexpr int kNoField = -1;
constexpr size_t kMaxFixes = 2;
constexpr size_t kMaxNotes = 2;

// How the quoted texts of a finding are encoded in the file.
enum class TextForm : uint8_t { Sjis, Utf8 };

struct Finding {
    Message What;
    FileRange Range;
    int64_t EntryNo = 0;  // 0: none
    int Field = kNoField;
    // What its message is written from.
    CountedString<kMaxLineBytes> Value;
    CountedString<kMaxLineBytes> Other;
    TextForm ValueForm = TextForm::Sjis;
    MessageNumbers Numbers;
    Fix Fixes[kMaxFixes];
    uint8_t FixCount = 0;
    AttachedNote Notes[kMaxNotes];
    uint8_t NoteCount = 0;
};

// Where the checks hand their findings, one at a time, in file order.
struct FindingSink {
    void (*Take)(void* context, const Finding& finding);
    void* Context;
};

inline void Hand(const FindingSink& sink, const Finding& finding) {
    sink.Take(sink.Context, finding);
}

// A finding's severity, as the catalog gives it for its message.
#define DEFCHECK_SEVERITY_ROW(name, key, severity, ...) Severity::severity,
inline constexpr Severity kSeverities[] = {DEFCHECK_MESSAGES(DEFCHECK_SEVERITY_ROW)};
#undef DEFCHECK_SEVERITY_ROW
inline Severity SeverityOf(Message message) {
    return kSeverities[static_cast<size_t>(message)];
}
// A warning of a CFG file that would hold other bytes than meant, or of a
// DEF file that would not come back whole: it counts for the exit status as
// an error does, so that "defcheck && def2cfg" stops.
#define DEFCHECK_BLOCKS_ROW(name, key, severity, english, japanese, blocks) blocks,
inline constexpr bool kBlocks[] = {DEFCHECK_MESSAGES(DEFCHECK_BLOCKS_ROW)};
#undef DEFCHECK_BLOCKS_ROW
inline bool Blocks(Message message) {
    return kBlocks[static_cast<size_t>(message)];
}

// A fix of the finding, told by fixed once made; of a finding with two
// fixes, neither is made without the user's choice.
inline void AddFix(Finding& finding, const FileRange& range, std::string_view bytes, Applicability applies, Message fixed) {
    if (finding.FixCount == kMaxFixes) return;
    Fix& fix = finding.Fixes[finding.FixCount++];
    fix.Range = range;
    fix.Bytes.Assign(bytes);
    fix.Applies = applies;
    fix.Fixed = fixed;
    if (finding.FixCount < 2) return;
    for (uint8_t at = 0; at < finding.FixCount; ++at) finding.Fixes[at].Applies = Applicability::EditorOnly;
}
inline void AddFix(Finding& finding, const FileRange& range, std::string_view bytes, Applicability applies) {
    AddFix(finding, range, bytes, applies, finding.What);
}
// The finding's edit of the whole text, over its range.
inline void AddWholeFileFix(Finding& finding, WholeFileEdit edit, Message fixed) {
    if (finding.FixCount == kMaxFixes) return;
    AddFix(finding, finding.Range, {}, Applicability::WholeFile, fixed);
    finding.Fixes[finding.FixCount - 1].Edit = edit;
}
inline AttachedNote& AddNote(Finding& finding, Message what, const FileRange& range) {
    AttachedNote& note = finding.Notes[finding.NoteCount < kMaxNotes ? finding.NoteCount++ : kMaxNotes - 1];
    note = {what, range, {}};
    return note;
}
