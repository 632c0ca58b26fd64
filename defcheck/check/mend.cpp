#include "mend.h"

#include "check_def.h"
#include "def_format.h"
#include "def_profile.h"
#include "os.h"
#include "tally.h"
#include "text_rules.h"

#include <algorithm>
#include <memory>

namespace {

// Each round of mending is checked again; a fix that shows the next one
// (a full-width space behind a full-width semicolon) takes a round more,
// and so does a fix that an overlapping one holds back, or that a text
// converted to Shift-JIS shows (the value lines of shifted entries). Files
// that take more than eight are made by hand in a minute: the rounds go on
// until one finds nothing more to mend, this far.
constexpr int kMaxRounds = 64;
// Converted in pieces of at most this many bytes, cut between characters.
constexpr size_t kPieceBytes = 256;

// Bytes [From, To) of the text replaced by the Size bytes from At of the
// round's store: the bytes of all a round's edits are held in one string,
// as a string of its own for each of a million edits would take many
// times the text. An edit puts in a fix's bytes or a piece converted, at
// most kPieceBytes.
struct Edit {
    uint64_t From;
    uint64_t To;
    uint64_t At : 48;
    uint64_t Size : 16;
};

// The findings of text, each handed to sink as the check makes it; the
// entries read whole.
uint64_t CheckOf(std::string_view text, FindingSink sink) {
    DefCheckOutput output;
    output.Findings = sink;
    auto room = std::make_unique<DefCheckRoom>();
    return CheckDefBytes(*room, text, output).Entries;
}

// A round's edits: of bytes, and a CR before every LF that has none,
// made as the text is copied (one edit a line would take more room than
// the text).
struct RoundEdits {
    std::vector<Edit> Edits;
    std::string Bytes;  // the store of the edits' bytes
    bool CrLf = false;
    int64_t LoneLineFeeds = 0;
    size_t TextEnd = 0;  // where the LFs that get a CR end: the text def2cfg reads
};

void AddEdit(RoundEdits& round, uint64_t from, uint64_t to, std::string_view bytes) {
    round.Edits.push_back({from, to, round.Bytes.size(), bytes.size()});
    round.Bytes.append(bytes);
}

std::string_view BytesOf(const RoundEdits& round, const Edit& edit) {
    return std::string_view(round.Bytes).substr(edit.At, edit.Size);
}

void TellChange(const Finding& change, const FindingSink& tell, MendResult& result) {
    ++result.Changes;
    if (tell.Take) Hand(tell, change);
}

// The text def2cfg reads: up to the first Ctrl-Z. What follows it stays as it is.
size_t TextEnd(std::string_view text) {
    size_t ctrlZ = text.find(kCtrlZ);
    return ctrlZ == std::string_view::npos ? text.size() : ctrlZ;
}

// The editor's line (from 1) and the byte in it (from 1) of an offset.
void EditorPlace(std::string_view text, uint64_t offset, FilePlace& place) {
    LineAndColumn shown = EditorPlaceOf(text, offset);
    place = {offset, shown.Line, shown.Column};
}

// The one conversion of UTF-8 into Shift-JIS that --fix makes, the same on
// every system: the system's own (code page 932), but for the characters
// systems convert differently. Seven have a Shift-JIS character of their
// own in JIS X 0208 that code page 932 reads back as a look-alike: they
// are written as that character everywhere (glibc does so, Windows and a
// browser have no form for some), and each such conversion is told. Two
// have none but a look-alike in ASCII that some systems write (¥ as \,
// ‾ as ~): they are refused everywhere, as a path or a key code would
// change.
struct SharedForm {
    uint32_t CodePoint;
    uint32_t ReadsAs;  // what the Shift-JIS character reads back as
    char Sjis[2];
};
constexpr SharedForm kSharedForms[] = {
    {0x00A2, 0xFFE0, {'\x81', '\x91'}}, {0x00A3, 0xFFE1, {'\x81', '\x92'}}, {0x00AC, 0xFFE2, {'\x81', '\xCA'}},
    {0x2014, 0x2015, {'\x81', '\x5C'}}, {0x2016, 0x2225, {'\x81', '\x61'}}, {0x2212, 0xFF0D, {'\x81', '\x7C'}},
    {0x301C, 0xFF5E, {'\x81', '\x60'}},
};
constexpr uint32_t kNoSharedForm[] = {0x00A5, 0x203E};

const SharedForm* SharedFormOf(uint32_t codePoint) {
    for (const SharedForm& form : kSharedForms) {
        if (form.CodePoint == codePoint) return &form;
    }
    return nullptr;
}

bool IsConvertedApart(uint32_t codePoint) {
    return SharedFormOf(codePoint) || std::find(std::begin(kNoSharedForm), std::end(kNoSharedForm), codePoint) != std::end(kNoSharedForm);
}

// As convert does (kOsNoConversion for none), through the shared forms:
// the characters between them go to convert together.
size_t ConvertShared(SjisConverter convert, const char* utf8, size_t size, char* out, size_t room) {
    std::string_view text(utf8, size);
    size_t made = 0;
    for (size_t run = 0, at = 0; run < size;) {
        uint32_t codePoint = 0;
        size_t length = 0;
        while (at < size) {
            length = Utf8CharacterAt(text, at, codePoint);
            if (codePoint >= 0x80 && IsConvertedApart(codePoint)) break;
            at += length;
        }
        if (at > run) {
            size_t put = convert(utf8 + run, at - run, out + made, room - made);
            if (put == kOsNoConversion) return kOsNoConversion;
            made += put;
        }
        if (at == size) break;
        const SharedForm* form = SharedFormOf(codePoint);
        if (!form || room - made < 2) return kOsNoConversion;
        out[made++] = form->Sjis[0];
        out[made++] = form->Sjis[1];
        at += length;
        run = at;
    }
    return made;
}

void EndScannedLine(ConversionScan& scan) {
    scan.Fails = scan.Fails || (!scan.LineBroken && scan.LineMultiByte && scan.LineFails);
    scan.LineBroken = scan.LineMultiByte = scan.LineFails = false;
}

// Each character of the edits from first on that is written as a
// look-alike's Shift-JIS character, told as a change of its own.
void TellSharedForms(std::string_view text, const std::vector<Edit>& edits, size_t first, const FindingSink& tell, MendResult& result) {
    FilePlace place{0, 1, 1};
    uint64_t lineStart = 0;
    for (size_t e = first; e < edits.size(); ++e) {
        for (uint64_t at = edits[e].From; at < edits[e].To;) {
            uint32_t codePoint;
            size_t size = Utf8CharacterAt(text, static_cast<size_t>(at), codePoint);
            const SharedForm* form = codePoint >= 0x80 ? SharedFormOf(codePoint) : nullptr;
            if (form) {
                for (; place.Offset < at; ++place.Offset) {
                    if (EndsEditorLine(text, static_cast<size_t>(place.Offset))) {
                        ++place.Line;
                        lineStart = place.Offset + 1;
                    }
                }
                Finding told{};
                told.What = Message::LookAlikeFixed;
                told.Range.Start = {at, place.Line, static_cast<int64_t>(at - lineStart) + 1};
                told.Range.End = {at + size, place.Line, static_cast<int64_t>(at + size - lineStart) + 1};
                told.Value.Assign(text.substr(static_cast<size_t>(at), size));
                told.ValueForm = TextForm::Utf8;
                told.Numbers.CodePoint = codePoint;
                told.Numbers.LookAlike = form->ReadsAs;
                char readsAs[4];
                told.Other.Assign({readsAs, PutUtf8(readsAs, form->ReadsAs)});
                TellChange(told, tell, result);
            }
            at += size;
        }
    }
}

// Where the conversion of bytes [from, to) of text failed, one refusal a
// character without a Shift-JIS form.
void RefuseCharacters(std::string_view text, uint64_t from, uint64_t to, SjisConverter convert, MendResult& result) {
    char out[8];
    for (uint64_t at = from; at < to;) {
        uint32_t codePoint;
        size_t size = Utf8CharacterAt(text.substr(0, to), at, codePoint);
        if (ConvertShared(convert, text.data() + at, size, out, sizeof out) == kOsNoConversion) {
            Finding refusal{};
            refusal.What = Message::NotShiftJisFix;
            EditorPlace(text, at, refusal.Range.Start);
            EditorPlace(text, at + size, refusal.Range.End);
            refusal.Value.Assign(text.substr(at, size));
            refusal.ValueForm = TextForm::Utf8;
            refusal.Numbers.CodePoint = codePoint;
            result.Refusals.push_back(refusal);
        }
        at += size;
    }
}

// Bytes [from, to) of text, UTF-8, as edits that make them Shift-JIS, one
// a piece; false, with the refusals, where some character has no form
// there (the edits are then of no use: nothing is mended).
bool ConvertRange(std::string_view text, uint64_t from, uint64_t to, SjisConverter convert, MendResult& result, RoundEdits& round) {
    char out[kPieceBytes];
    for (uint64_t at = from; at < to;) {
        uint64_t end = std::min<uint64_t>(to, at + kPieceBytes);
        if (end < to) end = std::max<uint64_t>(at + 1, Utf8CharacterStart(text, static_cast<size_t>(end)));
        size_t made = ConvertShared(convert, text.data() + at, end - at, out, sizeof out);
        if (made == kOsNoConversion) {
            RefuseCharacters(text, at, end, convert, result);
            // A piece that fails whole but not character by character
            // (a character cut by the piece's end) is refused all the same.
            if (result.Refusals.empty()) RefuseCharacters(text, from, to, convert, result);
            return false;
        }
        AddEdit(round, at, end, {out, made});
        at = end;
    }
    return true;
}

void ConvertFile(std::string_view text, SjisConverter convert, MendResult& result, RoundEdits& round, Finding& change) {
    size_t end = TextEnd(text);
    int64_t lines = 0;
    for (size_t start = ByteOrderMarkSize(text); start < end;) {
        size_t stop = text.find_first_of("\r\n", start);
        if (stop == std::string_view::npos || stop > end) stop = end;
        std::string_view line = text.substr(start, stop - start);
        if (LooksLikeUtf8(line) && ConvertRange(text, start, stop, convert, result, round)) ++lines;
        start = stop + 1;
    }
    change.Numbers.Lines = lines;
}

void ConvertText(std::string_view text, const Finding& finding, SjisConverter convert, MendResult& result, RoundEdits& round) {
    uint64_t from = finding.Range.Start.Offset, to = finding.Range.End.Offset;
    if (from == 0) from = ByteOrderMarkSize(text);
    if (from < to) ConvertRange(text, from, to, convert, result, round);
}


int64_t LoneLineFeeds(std::string_view text) {
    size_t end = TextEnd(text);
    int64_t lines = 0;
    for (size_t at = NextLoneLineFeed(text, 0, end); at != kNoPlace; at = NextLoneLineFeed(text, at + 1, end)) ++lines;
    return lines;
}

// Bytes [from, to) of text onto mended, a CR put before each LF that has
// none where the round asks for it.
void Copy(std::string_view text, uint64_t from, uint64_t to, const RoundEdits& round, std::string& mended) {
    size_t end = std::min<size_t>(static_cast<size_t>(to), round.TextEnd);
    size_t at = static_cast<size_t>(from);
    for (size_t lf = round.CrLf ? NextLoneLineFeed(text, at, end) : kNoPlace; lf != kNoPlace; lf = NextLoneLineFeed(text, at, end)) {
        mended.append(text.substr(at, lf - at));
        mended.append("\r\n");
        at = lf + 1;
    }
    mended.append(text.substr(at, static_cast<size_t>(to) - at));
}

// The edits in the order of the text; one that overlaps an earlier one is
// left for the next round. They mostly come in that order, and are sorted
// only where they do not: the sort takes room for half of them.
std::string Applied(std::string_view text, RoundEdits& round) {
    std::vector<Edit>& edits = round.Edits;
    auto byPlace = [](const Edit& a, const Edit& b) { return a.From < b.From; };
    if (!std::is_sorted(edits.begin(), edits.end(), byPlace)) std::stable_sort(edits.begin(), edits.end(), byPlace);
    std::string mended;
    mended.reserve(text.size() + static_cast<size_t>(round.CrLf ? round.LoneLineFeeds : 0) + edits.size());
    uint64_t at = 0;
    for (const Edit& edit : edits) {
        if (edit.From < at) continue;
        Copy(text, at, edit.From, round, mended);
        mended.append(BytesOf(round, edit));
        at = edit.To;
    }
    Copy(text, at, text.size(), round, mended);
    return mended;
}

bool IsCut(Message what) {
    return what == Message::TextCut || what == Message::TextCutSplit || what == Message::LongLineValueCut;
}

// A value def2cfg cuts, by its entry and field.
struct CutValue {
    int64_t EntryNo;
    int Field;
};

// A value the round made longer than def2cfg keeps: one that was not cut before it.
void RefuseNewCut(const Finding& cut, const std::vector<CutValue>& before, MendResult& result) {
    bool wasCut = std::any_of(before.begin(), before.end(), [&](const CutValue& old) {
        return old.EntryNo == cut.EntryNo && old.Field == cut.Field;
    });
    if (wasCut) return;
    Finding refusal = cut;
    refusal.What = Message::FixWouldCut;
    refusal.FixCount = 0;
    refusal.NoteCount = 0;
    result.Refusals.push_back(refusal);
}

// Only an edit that puts in more than it takes out can make a value too
// long; a CR before an LF ends a line and adds nothing to one. (A round
// that ends lines in CR LF shows lengths that the LFs hid before.)
bool Grows(const RoundEdits& round, const Edit& edit) {
    return edit.Size > edit.To - edit.From && BytesOf(round, edit) != "\r";
}

bool HasWholeFileFix(const Finding& finding) {
    return finding.FixCount == 1 && finding.Fixes[0].Applies == Applicability::WholeFile;
}

// The finding's edit of the whole text, as edits of its bytes; false where
// it is no change: it cannot be made, or the line ends are made CR LF
// already this round (a finding of each line with an LF alone asks for it).
bool WholeFileEdits(std::string_view text, Finding& change, SjisConverter convert, MendResult& result, RoundEdits& round) {
    WholeFileEdit edit = change.Fixes[0].Edit;
    if (edit == WholeFileEdit::CrLf) {
        if (round.CrLf) return false;
        round.LoneLineFeeds = change.Numbers.Lines = LoneLineFeeds(text);
        round.TextEnd = TextEnd(text);
        round.CrLf = true;
        return true;
    }
    if (!convert) {
        Finding refusal = change;
        refusal.What = Message::FixNoConversion;
        result.Refusals.push_back(refusal);
        return false;
    }
    if (edit == WholeFileEdit::ShiftJis) ConvertFile(text, convert, result, round, change);
    else ConvertText(text, change, convert, result, round);
    return true;
}

// The value of a change as its fix makes it, for what --fix says it made
// of it; a fix that reaches past the value (lines deleted) shows nothing.
void ShowMended(Finding& change) {
    const Fix& fix = change.Fixes[0];
    uint64_t from = change.Range.Start.Offset, to = change.Range.End.Offset;
    std::string_view value = change.Value.View();
    if (fix.Range.Start.Offset < from || fix.Range.End.Offset > to || to - from != value.size()) return;
    std::string mended(value.substr(0, fix.Range.Start.Offset - from));
    mended.append(fix.Bytes.View());
    mended.append(value.substr(fix.Range.End.Offset - from));
    change.Other.Assign(mended);
}

bool HasFixByCheck(const Finding& finding) {
    return finding.FixCount == 1 && finding.Fixes[0].Applies == Applicability::SafeByCheck;
}

void CountInto(void* tally, const Finding& finding) {
    Count(*static_cast<Tally*>(tally), finding);
}

bool HasErrors(std::string_view text) {
    Tally tally;
    CheckOf(text, {CountInto, &tally});
    return tally.Errors > 0 || tally.Blocking > 0;
}

// A check of the text without what the fix deletes finds no errors.
bool DeletesToNoErrors(const Fix& fix, std::string_view text) {
    if (fix.Range.End.Offset > text.size()) return false;
    std::string without(text.substr(0, fix.Range.Start.Offset));
    without.append(text.substr(fix.Range.End.Offset));
    return !HasErrors(without);
}

// A fix made where the text without what it deletes checks with no
// errors (a Ctrl-Z that ends the text before value lines, where the text
// fails there), else nothing is mended: deleting the lines before the
// Ctrl-Z instead would let def2cfg complete without the entries after it.
void MendByCheck(std::string_view text, const Finding& finding, const FindingSink& tell, MendResult& result, RoundEdits& round) {
    const Fix& fix = finding.Fixes[0];
    Finding said = finding;
    said.Numbers.Line = finding.Range.Start.Line;
    said.FixCount = 0;
    if (!DeletesToNoErrors(fix, text)) {
        said.What = Message::FixCtrlZ;
        result.Refusals.push_back(said);
        return;
    }
    said.What = fix.Fixed;
    AddEdit(round, fix.Range.Start.Offset, fix.Range.End.Offset, {});
    TellChange(said, tell, result);
}

// What a round's check shows of the text as a whole, which decides what
// is made of each finding as a second check of the text hands them.
struct RoundSurvey {
    bool WholeFile = false;    // a finding asks for an edit of the whole text
    bool Mends = false;        // a finding asks for an edit
    // The fixes of values that may be made, and their bytes, so that their
    // list is made once: a list grown step by step leaves the memory it
    // grew out of taken.
    uint64_t Fixes = 0;
    uint64_t FixBytes = 0;
    bool ByCheck = false;      // a finding's fix is made where a check of the text without it finds no errors
    Finding Checked{};         // the first such finding
    std::vector<CutValue> Cuts;
    uint64_t Entries = 0;
};

struct Surveying {
    std::string_view Text;
    SjisConverter Convert;
    const std::vector<CutValue>* CutBefore;  // the cuts before a round that made a value longer, else null
    RoundSurvey* Survey;
    MendResult* Result;
};

void TakeInSurvey(void* context, const Finding& finding) {
    Surveying& surveying = *static_cast<Surveying*>(context);
    RoundSurvey& survey = *surveying.Survey;
    bool wholeFile = HasWholeFileFix(finding);
    bool fixed = !wholeFile && !HasFixByCheck(finding) && Mendable(finding, surveying.Convert, surveying.Text);
    survey.WholeFile = survey.WholeFile || wholeFile;
    survey.Mends = survey.Mends || wholeFile || fixed;
    survey.Fixes += fixed;
    survey.FixBytes += fixed ? finding.Fixes[0].Bytes.View().size() : 0;
    if (!survey.ByCheck && HasFixByCheck(finding)) {
        survey.ByCheck = true;
        survey.Checked = finding;
    }
    if (!IsCut(finding.What)) return;
    survey.Cuts.push_back({finding.EntryNo, finding.Field});
    if (surveying.CutBefore) RefuseNewCut(finding, *surveying.CutBefore, *surveying.Result);
}

// cutBefore: where the round before made some value longer, what it cut.
RoundSurvey SurveyOf(std::string_view text, SjisConverter convert, const std::vector<CutValue>* cutBefore, MendResult& result) {
    RoundSurvey survey;
    Surveying surveying{text, convert, cutBefore, &survey, &result};
    survey.Entries = CheckOf(text, {TakeInSurvey, &surveying});
    return survey;
}

struct RoundMaking {
    std::string_view Text;
    SjisConverter Convert;
    const RoundSurvey* Survey;
    FindingSink Tell;
    MendResult* Result;
    RoundEdits* Round;
};

// A fix that reaches the bytes of the one made by a check waits a round
// for it: the lines the fix of the text's end deletes end at the Ctrl-Z
// that one removes.
bool WaitsForFixByCheck(const Finding& finding, const RoundSurvey& survey) {
    if (!survey.ByCheck || finding.FixCount == 0 || HasFixByCheck(finding)) return false;
    const FileRange& checked = survey.Checked.Fixes[0].Range;
    const FileRange& own = finding.Fixes[0].Range;
    return own.End.Offset >= checked.Start.Offset && own.Start.Offset <= checked.End.Offset;
}

// The finding's fix as edits, told: the whole file's changes if it needs
// any (the value fixes then wait for a check of the converted text), else
// every safe fix.
void MakeOfFinding(void* context, const Finding& finding) {
    RoundMaking& making = *static_cast<RoundMaking*>(context);
    const RoundSurvey& survey = *making.Survey;
    RoundEdits& round = *making.Round;
    if (WaitsForFixByCheck(finding, survey)) return;
    if (HasWholeFileFix(finding)) {
        Finding change = finding;
        size_t first = round.Edits.size();
        if (!WholeFileEdits(making.Text, change, making.Convert, *making.Result, round)) return;
        TellChange(change, making.Tell, *making.Result);
        if (change.Fixes[0].Edit != WholeFileEdit::CrLf) TellSharedForms(making.Text, round.Edits, first, making.Tell, *making.Result);
    } else if ((!survey.WholeFile || finding.EntryNo == 0) && !HasFixByCheck(finding) && Mendable(finding, making.Convert, making.Text)) {
        const Fix& fix = finding.Fixes[0];
        AddEdit(round, fix.Range.Start.Offset, fix.Range.End.Offset, fix.Bytes.View());
        Finding change = finding;
        ShowMended(change);
        TellChange(change, making.Tell, *making.Result);
    }
}

// One round's edits, of a second check of the text the survey is of.
RoundEdits RoundOfEdits(std::string_view text, const RoundSurvey& survey, SjisConverter convert, const FindingSink& tell, MendResult& result) {
    RoundEdits round;
    if (survey.ByCheck && !survey.WholeFile) MendByCheck(text, survey.Checked, tell, result, round);
    if (!survey.Mends) return round;
    round.Edits.reserve(round.Edits.size() + survey.Fixes);
    round.Bytes.reserve(survey.FixBytes);
    RoundMaking making{text, convert, &survey, tell, &result, &round};
    CheckOf(text, {MakeOfFinding, &making});
    return round;
}

// One round's edits made into text, which current may be of; false where
// the round makes none or something is refused. grows: some edit puts in
// more than it takes out.
bool MendRound(std::string_view current, const RoundSurvey& survey, SjisConverter convert, const FindingSink& tell, MendResult& result,
               std::string& text, bool& grows) {
    RoundEdits edits = RoundOfEdits(current, survey, convert, tell, result);
    if (!result.Refusals.empty() || (edits.Edits.empty() && !edits.CrLf)) return false;
    grows = std::any_of(edits.Edits.begin(), edits.Edits.end(), [&](const Edit& edit) { return Grows(edits, edit); });
    text = Applied(current, edits);
    return true;
}

}  // namespace

namespace {

bool WholeFileEditWorks(const Finding& finding, WholeFileEdit edit, SjisConverter convert) {
    if (edit == WholeFileEdit::CrLf) return true;
    if (edit == WholeFileEdit::ShiftJis) return convert != nullptr;
    char out[kMaxLineBytes];
    std::string_view value = finding.Value.View();
    value.remove_prefix(ByteOrderMarkSize(value));
    return convert && ConvertShared(convert, value.data(), value.size(), out, sizeof out) != kOsNoConversion;
}

// What the fix deletes holds no comment.
bool DropsNoComment(const Finding& finding, std::string_view text) {
    std::string_view deleted;
    if (!ReplacedBytes(finding, finding.Fixes[0], text, deleted)) return false;  // not known here: not promised
    return deleted.find(';') == std::string_view::npos;
}

}  // namespace

bool Mendable(const Finding& finding, SjisConverter convert, std::string_view text) {
    if (finding.FixCount != 1) return false;
    const Fix& fix = finding.Fixes[0];
    switch (fix.Applies) {
    case Applicability::Safe: return true;
    case Applicability::SafeByText: return DropsNoComment(finding, text);
    case Applicability::EditorOnly: return false;
    case Applicability::WholeFile: return WholeFileEditWorks(finding, fix.Edit, convert);
    case Applicability::SafeByCheck: return !text.empty() && DeletesToNoErrors(fix, text);
    }
    return false;
}

// What the fix replaces is in the finding's value where the fix is on the
// value's line, else in the text where it is given.
bool ReplacedBytes(const Finding& finding, const Fix& fix, std::string_view text, std::string_view& replaced) {
    uint64_t lineStart = finding.Range.Start.Offset - static_cast<uint64_t>(finding.Range.Start.Column - 1);
    std::string_view value = finding.Value.View();
    if (fix.Range.Start.Offset >= lineStart && fix.Range.End.Offset - lineStart <= value.size()) {
        replaced = value.substr(fix.Range.Start.Offset - lineStart, fix.Range.End.Offset - fix.Range.Start.Offset);
    } else if (fix.Range.End.Offset <= text.size() && !text.empty()) {
        replaced = text.substr(fix.Range.Start.Offset, fix.Range.End.Offset - fix.Range.Start.Offset);
    } else {
        return false;
    }
    return true;
}

// The text of each round is the one before it mended, the original that
// of the first: at most the original, the text and the mended text are
// held at once.
MendResult MendDef(std::string_view original, SjisConverter convert, FindingSink tell) {
    MendResult result;
    std::string text;
    std::string_view current = original;
    RoundSurvey survey = SurveyOf(current, convert, nullptr, result);
    for (int round = 0; round < kMaxRounds; ++round) {
        bool grows = false;
        if (!MendRound(current, survey, convert, tell, result, text, grows)) break;
        current = text;
        RoundSurvey after = SurveyOf(current, convert, grows ? &survey.Cuts : nullptr, result);
        if (!result.Refusals.empty()) break;
        survey = std::move(after);
    }
    if (!result.Refusals.empty()) {
        std::string().swap(text);
        result.Text = std::string(original);
        return result;
    }
    result.Text = current.data() == original.data() ? std::string(original) : std::move(text);
    result.Entries = survey.Entries;
    return result;
}

size_t ScanConversion(ConversionScan& scan, std::string_view piece, bool last) {
    size_t at = 0;
    if (!scan.Started) {
        if (!last && piece.size() < 3) return 0;
        at = ByteOrderMarkSize(piece);
        scan.Started = true;
    }
    char out[8];
    for (; at < piece.size() && !scan.Ended; ) {
        char byte = piece[at];
        if (byte == kCtrlZ || byte == '\r' || byte == '\n') {
            EndScannedLine(scan);
            scan.Ended = byte == kCtrlZ;
            ++at;
            continue;
        }
        if (static_cast<unsigned char>(byte) >= 0x80 && !last && piece.size() - at < 4) return at;
        uint32_t codePoint;
        size_t size = Utf8CharacterAt(piece, at, codePoint);
        if (size == 1 && static_cast<unsigned char>(byte) >= 0x80) scan.LineBroken = true;
        if (size > 1) {
            scan.LineMultiByte = true;
            if (!scan.LineBroken && !scan.LineFails) {
                scan.LineFails = ConvertShared(scan.Convert, piece.data() + at, size, out, sizeof out) == kOsNoConversion;
            }
        }
        at += size;
    }
    if (last) EndScannedLine(scan);
    return scan.Ended ? piece.size() : at;
}
