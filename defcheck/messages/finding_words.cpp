#include "finding_words.h"

namespace {

void Append(void* context, std::string_view bytes) {
    static_cast<std::string*>(context)->append(bytes);
}

}  // namespace

std::string_view SeverityName(Severity severity) {
    switch (severity) {
    case Severity::Error: return "error";
    case Severity::Warning: return "warning";
    case Severity::Note:
    case Severity::None: break;
    }
    return "note";
}

std::string_view ApplicabilityName(FixApplicability applicability) {
    return applicability == FixApplicability::Safe ? "safe" : "editor-only";
}

// --fix applies a finding's fix where the finding has that one fix and it
// is safe (Mendable).
FixApplicability ApplicabilityOf(const Finding& finding, const Fix& fix, MendConverter convert) {
    bool only = finding.FixCount == 1 && &fix == &finding.Fixes[0];
    return only && Mendable(finding, convert) ? FixApplicability::Safe : FixApplicability::EditorOnly;
}

void WriteFixTitle(const TextOut& out, const Finding& finding, const Fix& fix, const MessageStyle& style) {
    std::string_view replaced;
    bool known = ReplacedBytes(finding, fix, {}, replaced);
    Finding said{};
    said.ValueForm = finding.ValueForm;
    if (!fix.Bytes.View().empty()) {
        said.What = fix.Range.Start.Offset == fix.Range.End.Offset ? Message::LspFixInsert : Message::LspFixReplace;
        said.Value.Assign(fix.Bytes.View());
    } else if (known) {
        said.What = Message::LspFixDelete;
        said.Value.Assign(replaced);
    } else {
        said.What = Message::FixTitleDeleteBytes;
        said.Numbers.Bytes = static_cast<int64_t>(fix.Range.End.Offset - fix.Range.Start.Offset);
    }
    WriteFindingMessage(out, said, style);
}

std::string FindingText(const Finding& finding, const MessageStyle& style) {
    std::string text;
    WriteFindingMessage({Append, &text}, finding, style);
    return text;
}

std::string NoteText(const Finding& finding, const AttachedNote& note, const MessageStyle& style) {
    std::string text;
    WriteNoteMessage({Append, &text}, finding, note, style);
    return text;
}

std::string FixTitleText(const Finding& finding, const Fix& fix, const MessageStyle& style) {
    std::string text;
    WriteFixTitle({Append, &text}, finding, fix, style);
    return text;
}

std::string ProgramText(Message what, const MessageNumbers& numbers, const MessageStyle& style) {
    std::string text;
    WriteProgramText({Append, &text}, what, {}, numbers, style);
    return text;
}
