// Fuzzes defcheck's checks. The first input byte picks the block size, as
// for the line reader. On every input the DEF check must agree with the way
// def2cfg reads the text: it finds no error exactly when def2cfg completes,
// and its first error is on the line def2cfg reports. Every finding's range
// and every fix's lie inside the input, in order, and the check of the same
// bytes in memory finds the same. The CFG check runs on the same bytes, for
// its own sake.
#include "check_cfg.h"
#include "check_def.h"
#include "def_format.h"
#include "def_text.h"
#include "entry_fields.h"
#include "messages.h"
#include "tally.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string_view>

namespace {

constexpr ErrorAddress kRead{3, 0x12};
constexpr ErrorAddress kEndTest{3, 0x13};

void Require(bool holds) {
    if (!holds) abort();
}

struct Seen {
    Tally Counts;
    uint64_t Size;
};

void RequireInside(const FileRange& range, uint64_t size) {
    Require(range.Start.Offset <= range.End.Offset && range.End.Offset <= size);
}

void Discard(void*, std::string_view) {}

void Take(void* context, const Finding& finding) {
    Seen& seen = *static_cast<Seen*>(context);
    Count(seen.Counts, finding);
    RequireInside(finding.Range, seen.Size);
    for (uint8_t at = 0; at < finding.FixCount; ++at) RequireInside(finding.Fixes[at].Range, seen.Size);
    for (uint8_t at = 0; at < finding.NoteCount; ++at) RequireInside(finding.Notes[at].Range, seen.Size);
    // Every message can be written.
    WriteFindingMessage({Discard, nullptr}, finding, MessageStyle{});
}

struct Input {
    int Fd;
    std::unique_ptr<char[]> Buffer;
    size_t BlockSize;

    DefText Text() {
        Require(lseek(Fd, 0, SEEK_SET) == 0);
        DefText text;
        text.Block = {{Fd}, Buffer.get(), BlockSize};
        text.ReadPlace = kRead;
        text.EndTestPlace = kEndTest;
        return text;
    }
};

// def2cfg's run, without the CFG file: -1 when it completes, else the line
// number of its report.
int64_t Def2cfgVerdict(DefText& def) {
    int64_t lineNo = 0;
    auto readItem = [&]() -> std::string_view {
        while (ReadLine(def)) {
            ++lineNo;
            if (def.Line.ValueLength > 0) return def.Line.Value();
        }
        return {};
    };
    do {
        readItem();
        for (int field = 1; field < 6; ++field) {
            int16_t number;
            bool flag;
            std::string_view value = readItem();
            bool valid = kEntryFields[field].Kind == FieldKind::Flag ? ParseLineFlag(value, flag) : ParseLineInteger(value, number);
            if (!valid) return lineNo;
        }
    } while (!TextEnded(def));
    return -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    size_t blockSize = data[0] == 0 ? kBlockSize : data[0];
    std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    Input input{memfd_create("check", 0), std::unique_ptr<char[]>(new char[blockSize]), blockSize};
    Require(input.Fd >= 0 && write(input.Fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()));

    DefText converted = input.Text();
    int64_t verdict = Def2cfgVerdict(converted);

    Seen seen{{}, bytes.size()};
    DefText checked = input.Text();
    auto room = std::make_unique<DefCheckRoom>();
    CheckDef(room->Check, checked, static_cast<int64_t>(bytes.size()), {{Take, &seen}});
    const Tally& tally = seen.Counts;
    Require((tally.Errors == 0) == (verdict < 0));
    Require(tally.FirstErrorLine == verdict);

    Seen inMemory{{}, bytes.size()};
    CheckDefBytes(*room, bytes, {{Take, &inMemory}});
    // What the whole file shows is judged on the first block: the checks
    // find the same where their blocks are of one size.
    Require(inMemory.Counts.FirstErrorLine == tally.FirstErrorLine);
    if (blockSize == kBlockSize) Require(inMemory.Counts.Errors == tally.Errors && inMemory.Counts.Warnings == tally.Warnings);

    Seen cfgSeen{{}, bytes.size()};
    DefText cfg = input.Text();
    Require(CheckCfg(cfg.Block, kRead, {Take, &cfgSeen}) == bytes.size() / kStoredEntrySize);
    close(input.Fd);
    return 0;
}
