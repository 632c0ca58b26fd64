#include "block_io.h"

#include <cstring>

size_t RefillBlock(BlockReader& reader, Place where) {
    OsResult got = OsRead(reader.File, reader.Buffer, reader.Capacity);
    if (got.Error) FailIo(got.Error, where);
    reader.Start = 0;
    reader.End = static_cast<size_t>(got.Value);
    reader.Offset += reader.End;
    return reader.End;
}

void FlushBlock(BlockWriter& writer) {
    if (writer.Used == 0) return;
    size_t size = writer.Used;
    writer.Used = 0;
    if (int error = OsWriteAll(writer.File, writer.Buffer, size)) FailIo(error, writer.WritePlace);
}

char* ReserveBlock(BlockWriter& writer, size_t size) {
    if (writer.Capacity - writer.Used < size) FlushBlock(writer);
    return writer.Buffer + writer.Used;
}

void CommitBlock(BlockWriter& writer, size_t size) {
    writer.Used += size;
}

void AppendBlock(BlockWriter& writer, const void* bytes, size_t size) {
    memcpy(ReserveBlock(writer, size), bytes, size);
    CommitBlock(writer, size);
}

OsFile OpenOrFail(OsResult opened, Place where) {
    if (opened.Error) FailIo(opened.Error, where);
    return OsFileOf(opened);
}

void CloseOrFail(OsFile file, Place where) {
    if (int error = OsClose(file)) FailIo(error, where);
}
