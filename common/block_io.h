// Files read and written in large blocks. A read or write that fails is
// kept by its reader or writer, with its DOS error number and the place a
// report names, for the program to report; after it, nothing more is read
// or written.
#pragma once

#include "console.h"
#include "os.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

constexpr size_t kBlockSize = 64 * 1024;

// Where a reader gets bytes other than from a file: Fill puts the next ones
// at buffer, as many as fit (fewer only at the end), and returns how many.
struct BlockSource {
    size_t (*Fill)(void* context, char* buffer, size_t capacity);
    void* Context;
};

// Bytes in memory as a source, read as a file's would be: what is left of them.
struct BytesLeft {
    std::string_view Bytes;
};
size_t FillFromBytes(void* left, char* buffer, size_t capacity);
inline BlockSource SourceOf(BytesLeft& left) {
    return {FillFromBytes, &left};
}

// A failed operation: its DOS error number (0: none) and its place.
struct IoFailure {
    int Error = 0;
    ErrorAddress Where = {};
};

// Reads a file, or bytes from a source where one is set (File is then not
// used): they come in the same blocks, by the same rules.
struct BlockReader {
    OsFile File;
    char* Buffer;
    size_t Capacity;
    size_t Start = 0;  // next unread byte in Buffer
    size_t End = 0;    // one past the last byte read into Buffer
    uint64_t Offset = 0;  // file position: bytes read from the file so far
    BlockSource Source = {nullptr, nullptr};
    IoFailure Failure = {};  // the read that failed
};

struct BlockWriter {
    OsFile File;
    char* Buffer;
    size_t Capacity;
    ErrorAddress WritePlace;
    volatile size_t Used = 0;  // also read by the Ctrl-C handler
    int Error = 0;             // of the write that failed
};

// Replaces the buffer's contents with the next block of the file; returns its
// size, 0 at the end of the file and from a failed read on (Failure).
size_t RefillBlock(BlockReader& reader, ErrorAddress where);
inline size_t UnreadBytes(const BlockReader& reader) {
    return reader.End - reader.Start;
}

// Writes out the buffered bytes; the error number of the write (0: done),
// which the writer keeps.
int FlushBlock(BlockWriter& writer);
// The output whose buffered bytes Ctrl-C writes out before the run ends.
// nullptr once it is flushed for good.
void SetPendingOutput(BlockWriter* writer);
// Room for size bytes (size <= Capacity) at the end of the buffer; nullptr
// where the write that makes the room fails.
char* ReserveBlock(BlockWriter& writer, size_t size);
void CommitBlock(BlockWriter& writer, size_t size);

// Opens or creates one of the fixed upper-case names, as the letter-case
// rule finds it.
OsResult OpenInput(std::string_view upperName, bool writeAccess);
OsResult CreateOutput(std::string_view upperName);
