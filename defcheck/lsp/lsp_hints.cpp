// Inlay hints and folding ranges. The hints of a range are made by
// reading again, as the check reads them, the entries from the last one
// that starts before the range to a few past it: the check's state is new
// at every entry it reads whole but for the first value, and the few
// entries after the range give a value that def2cfg fails on the values the
// check looks ahead at.

#include "lsp_session.h"

#include "field_hints.h"

#include <algorithm>

namespace {

// Past the range the reading goes on for this many entries read whole,
// more than the values a decision on a shift looks at.
constexpr size_t kEntriesPastRange = 8;

struct HintRun {
    const Server* Owner;
    const Document* Doc;
    uint64_t Base;  // the offset in the document of the bytes read
    int64_t EntriesBefore;
    std::vector<Finding> Findings;  // of the reading
    std::vector<FieldHints> Values;  // as the reading took them, once read at the document's places
    std::vector<std::string> Tooltips;  // of each: for a value def2cfg fails on, the finding with its notes
};

void KeepFinding(void* context, const Finding& finding) {
    static_cast<HintRun*>(context)->Findings.push_back(finding);
}

// The numbers of a finding of the reading, which started at an entry and a
// line of its own, as they are in the document. Lines are counted as an
// editor counts them: def2cfg's where no LF stands alone.
void Renumber(MessageNumbers& numbers, int64_t entries, int64_t lines) {
    for (int64_t* entry : {&numbers.ShiftedEntry, &numbers.ResumeEntry}) {
        if (*entry > 0) *entry += entries;
    }
    for (int64_t* line : {&numbers.Line, &numbers.OtherLine}) {
        if (*line > 0) *line += lines;
    }
}

// The finding the check told of the value, where the document keeps it;
// else the reading's own, numbered as in the document.
Finding FindingAt(const HintRun& run, const Finding& read) {
    uint64_t start = run.Base + read.Range.Start.Offset;
    for (const Finding& told : run.Doc->Findings) {
        if (told.What == read.What && told.Range.Start.Offset == start) return told;
    }
    Finding said = read;
    int64_t lines = PositionOfSjis(run.Doc->Text, run.Base, PositionEncoding::Utf8).Line;
    said.EntryNo += run.EntriesBefore;
    Renumber(said.Numbers, run.EntriesBefore, lines);
    for (size_t i = 0; i < said.NoteCount; ++i) Renumber(said.Notes[i].Numbers, run.EntriesBefore, lines);
    return said;
}

// What the check says of a value def2cfg fails on, with its notes: how the
// entries are shifted. The reading tells its findings in the order of
// their places, once it has read past them.
std::string FindingTooltip(const HintRun& run, const FieldHints& hints) {
    const Finding* read = nullptr;
    for (const Finding& finding : run.Findings) {
        if (finding.Range.Start.Offset == hints.Start && finding.Field == hints.FailsAs &&
            SeverityOf(finding.What) == Severity::Error) read = &finding;
    }
    if (!read) return {};
    Finding said = FindingAt(run, *read);
    std::string text = Say(*run.Owner, said);
    MessageStyle style = StyleOf(*run.Owner, run.Doc->FileName);
    for (size_t i = 0; i < said.NoteCount; ++i) {
        text += "\n\n";
        WriteNoteMessage(StringOut(text), said, said.Notes[i], style);
    }
    return text;
}

void KeepValue(void* context, const ValueReading& reading) {
    HintRun& run = *static_cast<HintRun*>(context);
    if (reading.Shifted.Kind == ShiftKind::ExtraBefore && reading.FailsAs != kNoField) {
        MarkExtraBefore(run.Values.data(), run.Values.size(), reading.Shifted.Lines);
    }
    run.Values.push_back(FieldHintsOf(reading));
}

// The values of the entries around the Shift-JIS offsets from and to,
// read from the start of an entry before from: an entry may start at a
// value def2cfg fails on, which the reading from there would take as a
// text. Their places and numbers are made those of the document.
void ReadAround(Server& server, const Document& doc, uint64_t from, uint64_t to, HintRun& run) {
    const std::vector<uint64_t>& starts = doc.EntryStarts;
    size_t before = static_cast<size_t>(std::lower_bound(starts.begin(), starts.end(), from) - starts.begin());
    size_t after = static_cast<size_t>(std::lower_bound(starts.begin(), starts.end(), to) - starts.begin());
    run.Base = before == 0 ? 0 : starts[before - 1];
    run.EntriesBefore = before == 0 ? 0 : static_cast<int64_t>(before) - 1;
    uint64_t end = after + kEntriesPastRange < starts.size() ? starts[after + kEntriesPastRange] : SjisSizeOf(doc.Text);
    std::string bytes = SjisBytes(doc.Text, run.Base, end);
    DefCheckOutput output;
    output.Findings = {KeepFinding, &run};
    output.ValueRead = KeepValue;
    output.Context = &run;
    CheckDefBytes(*server.CheckRoom, bytes, output);
    for (FieldHints& hints : run.Values) {
        run.Tooltips.push_back(hints.FailsAs != kNoField ? FindingTooltip(run, hints) : std::string());
        hints.Start += run.Base;
        hints.End += run.Base;
        hints.EntryNo += run.EntriesBefore;
    }
}

json Hint(const Server& server, const Document& doc, uint64_t at, std::string label, bool before) {
    json hint = {{"position", PositionJson(PositionOfSjis(doc.Text, at, server.Encoding))}, {"label", std::move(label)}};
    if (before) {
        hint["kind"] = 2;
        hint["paddingRight"] = true;
    } else {
        hint["paddingLeft"] = true;
    }
    return hint;
}

// The first line of the entry as an editor counts lines, and its end.
struct LineBounds {
    int64_t First;
    int64_t Last;
};

// Whether an editor's line holds a comment and nothing before it.
bool IsCommentLine(const SjisDocument& text, int64_t line) {
    size_t at = Utf8OffsetOf(text, {line, 0}, PositionEncoding::Utf8);
    while (at < text.Utf8.size() && (text.Utf8[at] == ' ' || text.Utf8[at] == '\t')) ++at;
    return at < text.Utf8.size() && text.Utf8[at] == ';';
}

// The comment lines right above the entry fold with it, down to its last
// value line; none above the line after the one before.
LineBounds FoldOf(const Server& server, const Document& doc, const EntrySymbol& entry, int64_t lowest) {
    int64_t first = PositionOfSjis(doc.Text, entry.Start, server.Encoding).Line;
    int64_t last = PositionOfSjis(doc.Text, entry.End > entry.Start ? entry.End - 1 : entry.Start, server.Encoding).Line;
    while (first > lowest && IsCommentLine(doc.Text, first - 1)) --first;
    return {first, last};
}

// Whether a hint at the offset is one of the range's: the range's end is
// no part of it, but for a hint after a value, which ends where a line
// does, and an empty range.
bool Inside(uint64_t at, uint64_t from, uint64_t to, bool afterValue) {
    return at >= from && (at < to || (at == to && (afterValue || from == to)));
}

size_t RangeLimit(const Server& server) {
    return server.FoldingRangeLimit > 0 ? std::min(server.FoldingRangeLimit, kMaxSymbols) : kMaxSymbols;
}

}  // namespace

json InlayHints(Server& server, const Document& doc, const json& params) {
    const json& range = params.at("range");
    const SjisDocument& text = doc.Text;
    uint64_t from = SjisOffsetOfUtf8(text, Utf8OffsetOf(text, PositionOf(range.at("start")), server.Encoding));
    uint64_t to = SjisOffsetOfUtf8(text, Utf8OffsetOf(text, PositionOf(range.at("end")), server.Encoding));
    HintRun run{&server, &doc, 0, 0, {}, {}, {}};
    ReadAround(server, doc, from, to, run);
    json shown = json::array();
    for (size_t i = 0; i < run.Values.size(); ++i) {
        const FieldHints& hints = run.Values[i];
        const std::string& tooltip = run.Tooltips[i];
        if (Inside(hints.Start, from, to, false)) {
            json label = Hint(server, doc, hints.Start, Say(server, FieldLabel(hints)), true);
            if (!tooltip.empty()) label["tooltip"] = tooltip;
            shown.push_back(std::move(label));
        }
        Finding said;
        if (Inside(hints.End, from, to, true) && AfterLabel(hints, said)) {
            json label = Hint(server, doc, hints.End, Say(server, said), false);
            if (!tooltip.empty()) label["tooltip"] = tooltip;
            shown.push_back(std::move(label));
        }
    }
    return shown;
}

json FoldingRanges(const Server& server, const Document& doc) {
    json ranges = json::array();
    int64_t lowest = 0;
    size_t limit = RangeLimit(server);
    for (size_t i = 0; i < doc.Symbols.size() && i < limit; ++i) {
        LineBounds fold = FoldOf(server, doc, doc.Symbols[i], lowest);
        lowest = fold.Last + 1;
        if (fold.Last > fold.First) ranges.push_back({{"startLine", fold.First}, {"endLine", fold.Last}});
    }
    return ranges;
}
