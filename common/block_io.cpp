/*
 * Moves file data through caller-owned buffers, a block at a time. A reader's unread bytes lie
 * between Start and End; a writer gathers bytes through ReserveBlock, then CommitBlock, and
 * FlushBlock empties it. The first error stays in its reader or writer and stops further file
 * calls there.
 */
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
    size_t size = 0;
    if (reader.Failure.Error) {
        // Nothing more is read.
    } else if (reader.Source.Fill) {
        size = reader.Source.Fill(reader.Source.Context, reader.Buffer, reader.Capacity);
    } else {
        OsResult got = OsRead(reader.File, reader.Buffer, reader.Capacity);
        if (got.Error) reader.Failure = {got.Error, where};
        else size = static_cast<size_t>(got.Value);
    }
    // After a failed read size is still 0, so the reader looks empty; only Failure tells this from
    // the end of the file.
    reader.Start = 0;
    reader.End = size;
    reader.Offset += reader.End;
    return reader.End;
}

int FlushBlock(BlockWriter& writer) {
    if (writer.Error || writer.Used == 0) return writer.Error;
    OsFlushing(true);
    writer.Error = OsWriteAll(writer.File, writer.Buffer, writer.Used);
    writer.Used = 0;
    // Keeps the compiler from moving the clearing of Used past OsFlushing(false), after which an
    // interrupt must not find the same bytes pending.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    OsFlushing(false);
    return writer.Error;
}

static OsInterruptOutput InterruptOutput;

void SetPendingOutput(BlockWriter* writer) {
    // Used goes by address, so later commits and flushes show without another call.
    if (writer) InterruptOutput = {writer->File, writer->Buffer, &writer->Used};
    OsSetInterruptOutput(writer ? &InterruptOutput : nullptr);
}

char* ReserveBlock(BlockWriter& writer, size_t size) {
    if (writer.Capacity - writer.Used < size && FlushBlock(writer)) return nullptr;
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
    // At most 15 of the 16 zeroed bytes are filled, so the name stays zero-terminated.
    upperName.copy(upper.Bytes, kMaxNameBytes);
    OsResolveName(upper.Bytes, resolved.Bytes);
    return resolved;
}

}  // namespace

OsResult OpenInput(std::string_view upperName, bool writeAccess) {
    return OsOpenInput(Resolved(upperName).Bytes, writeAccess);
}

OsResult CreateOutput(std::string_view upperName) {
    return OsCreate(Resolved(upperName).Bytes);
}
