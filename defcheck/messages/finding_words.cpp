/*
 * Turns enum values and findings into words that output formats can share. The name functions map
 * an enum to a fixed string; the title writers fill a temporary Finding with a message and its
 * values and send it through WriteFindingMessage, so titles take the same path as findings. The
 * functions that return a string run those writers, or the note and program text ones, into a
 * local string. Nothing is kept between calls.
 */
#include "finding_words.h"

// None shares the name of Note, and a value outside the enum ends there too, since both leave the
// switch for the last return.
std::string_view SeverityName(Severity severity) {
    switch (severity) {
    case Severity::Error: return "error";
    case Severity::Warning: return "warning";
    case Severity::Note:
    case Severity::None: break;
    }
    return "note";
}

std::string_view ApplicabilityName(Applicability applicability) {
    switch (applicability) {
    case Applicability::Safe: return "safe";
    case Applicability::SafeByText: return "safe-by-text";
    case Applicability::EditorOnly: break;
    case Applicability::WholeFile: return "whole-file";
    case Applicability::SafeByCheck: return "safe-by-check";
    }
    return "editor-only";
}

std::string_view WholeFileEditName(WholeFileEdit edit) {
    switch (edit) {
    case WholeFileEdit::None: break;
    case WholeFileEdit::CrLf: return "crlf";
    case WholeFileEdit::ShiftJis: return "shift-jis";
    case WholeFileEdit::ShiftJisText: return "shift-jis-text";
    }
    return "";
}

void WriteEditTitle(const TextOut& out, bool replaces, std::string_view old, std::string_view bytes, TextForm form,
                    const MessageStyle& style) {
    Finding said{};
    // Empty bytes decide first: the title is then a deletion showing the old text, whatever
    // replaces says.
    said.What = bytes.empty() ? Message::LspFixDelete : replaces ? Message::LspFixReplace : Message::LspFixInsert;
    said.Value.Assign(bytes.empty() ? old : bytes);
    said.ValueForm = form;
    WriteFindingMessage(out, said, style);
}

void WriteFixTitle(const TextOut& out, const Finding& finding, const Fix& fix, const MessageStyle& style) {
    std::string_view replaced;
    // The old bytes matter only to a deletion; where they are not known, its title falls back to a
    // byte count.
    bool known = ReplacedBytes(finding, fix, {}, replaced);
    Finding said{};
    said.ValueForm = finding.ValueForm;
    if (fix.Applies == Applicability::WholeFile) {
        // Any edit other than CrLf and ShiftJis, None included, gets the ShiftJisText title.
        said.What = fix.Edit == WholeFileEdit::CrLf       ? Message::LspConvertLineEnds
                    : fix.Edit == WholeFileEdit::ShiftJis ? Message::FixTitleShiftJis
                                                          : Message::FixTitleShiftJisText;
        said.Value.Assign(finding.Value.View());
    } else if (!fix.Bytes.View().empty() || known) {
        // A range that starts and ends at the same offset covers nothing, so its bytes are
        // inserted.
        bool replaces = fix.Range.Start.Offset != fix.Range.End.Offset;
        return WriteEditTitle(out, replaces, replaced, fix.Bytes.View(), finding.ValueForm, style);
    } else {
        said.What = Message::FixTitleDeleteBytes;
        // The end is exclusive: offsets 10 to 14 give 4 bytes.
        said.Numbers.Bytes = static_cast<int64_t>(fix.Range.End.Offset - fix.Range.Start.Offset);
    }
    WriteFindingMessage(out, said, style);
}

std::string FindingText(const Finding& finding, const MessageStyle& style) {
    std::string text;
    WriteFindingMessage(StringOut(text), finding, style);
    return text;
}

std::string NoteText(const Finding& finding, const AttachedNote& note, const MessageStyle& style) {
    std::string text;
    WriteNoteMessage(StringOut(text), finding, note, style);
    return text;
}

std::string FixTitleText(const Finding& finding, const Fix& fix, const MessageStyle& style) {
    std::string text;
    WriteFixTitle(StringOut(text), finding, fix, style);
    return text;
}

std::string SummaryText(const Tally& tally, uint64_t mendable, const MessageStyle& style) {
    MessageNumbers counts{.Entries = static_cast<int64_t>(tally.Entries), .Errors = static_cast<int64_t>(tally.Errors),
                          .Warnings = static_cast<int64_t>(tally.Warnings), .Mendable = static_cast<int64_t>(mendable)};
    std::string text = ProgramText(mendable > 0 ? Message::SummaryMendable : Message::Summary, counts, style);
    // Only one line end is dropped; the test for empty comes first because back() needs a
    // character.
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

std::string ProgramText(Message what, const MessageNumbers& numbers, const MessageStyle& style) {
    std::string text;
    WriteProgramText(StringOut(text), what, {}, numbers, style);
    return text;
}
