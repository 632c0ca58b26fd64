#include "block_io.h"

#include <atomic>
#include <cstring>

size_t FillFromBytes(void* left, char* buffer, size_t capacity) {
    std::string_view& bytes = static_cast<BytesLeft*>(left)->Bytes;
    size_t size = bytes.copy(buffer, capacity);
    bytes.remove_prefix(size);
    return size;
}

size_t RefillBlock(BlockReader& reader, ErrorAddress where) {
    size_t size;
    if (reader.Source.Fill) {
        size = reader.Source.Fill(reader.Source.Context, reader.Buffer, reader.Capacity);
    } else {
        OsResult got = OsRead(reader.File, reader.Buffer, reader.Capacity);
        if (got.Error) FailIo(got.Error, where);
        size = static_cast<size_t>(got.Value);
    }
    reader.Start = 0;
    reader.End = size;
    reader.Offset += reader.End;
    return reader.End;
}

void FlushBlock(BlockWriter& writer) {
    if (writer.Used == 0) return;
    OsFlushing(true);
    int error = OsWriteAll(writer.File, writer.Buffer, writer.Used);
    writer.Used = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    OsFlushing(false);
    if (error) FailIo(error, writer.WritePlace);
}

static BlockWriter* PendingOutput = nullptr;
static OsInterruptOutput InterruptOutput;

static void FlushPendingOutput() {
    BlockWriter* writer = PendingOutput;
    PendingOutput = nullptr;
    FlushBlock(*writer);
}

void SetPendingOutput(BlockWriter* writer) {
    PendingOutput = writer;
    if (writer) InterruptOutput = {writer->File, writer->Buffer, &writer->Used};
    OsSetInterruptOutput(writer ? &InterruptOutput : nullptr);
    SetBeforeEnd(writer ? FlushPendingOutput : nullptr);
}

char* ReserveBlock(BlockWriter& writer, size_t size) {
    if (writer.Capacity - writer.Used < size) FlushBlock(writer);
    return writer.Buffer + writer.Used;
}

// Used counts only bytes already in place: Ctrl-C writes out that many.
void CommitBlock(BlockWriter& writer, size_t size) {
    std::atomic_signal_fence(std::memory_order_release);
    writer.Used = writer.Used + size;
}

namespace {

constexpr size_t kMaxNameBytes = 15;

struct FileName {
    char Bytes[kMaxNameBytes + 1];
};

FileName Resolved(std::string_view upperName) {
    FileName upper = {}, resolved = {};
    upperName.copy(upper.Bytes, kMaxNameBytes);
    OsResolveName(upper.Bytes, resolved.Bytes);
    return resolved;
}

}  // namespace

OsFile OpenInputOrReport(std::string_view upperName, bool writeAccess) {
    OsResult opened = OsOpenInput(Resolved(upperName).Bytes, writeAccess);
    if (opened.Error) ReportMissingInput(upperName);
    return OsFileOf(opened);
}

OsFile CreateOrFail(std::string_view upperName, ErrorAddress where) {
    OsResult created = OsCreate(Resolved(upperName).Bytes);
    if (created.Error) FailIo(created.Error, where);
    return OsFileOf(created);
}

void CloseOrFail(OsFile file, ErrorAddress where) {
    if (int error = OsClose(file)) FailIo(error, where);
}
