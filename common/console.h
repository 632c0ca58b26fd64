// Console messages, the addresses named in I/O failure reports, and the one
// way out of the converters, taken from their main alone.
#pragma once

#include <cstdint>
#include <string_view>

// The two files, always in the current directory, named in capitals.
inline constexpr std::string_view kDefName = "PELODRIN.DEF";
inline constexpr std::string_view kCfgName = "PELODRIN.CFG";

// "Runtime error NNN at SSSS:OOOO." names the failing operation by this
// address: the segment tells the program, the offset the file (1x: the DEF
// file, 2x: the CFG file) and the operation (x1 create, x2 read, x3 end
// test, x4 write, x5 close).
struct ErrorAddress {
    uint16_t Segment;
    uint16_t Offset;
};

constexpr ErrorAddress kDef2CfgReadDef{0x0001, 0x0012};
constexpr ErrorAddress kDef2CfgTestDefEnd{0x0001, 0x0013};
constexpr ErrorAddress kDef2CfgCloseDef{0x0001, 0x0015};
constexpr ErrorAddress kDef2CfgCreateCfg{0x0001, 0x0021};
constexpr ErrorAddress kDef2CfgWriteCfg{0x0001, 0x0024};
constexpr ErrorAddress kDef2CfgCloseCfg{0x0001, 0x0025};

constexpr ErrorAddress kCfg2DefCreateDef{0x0002, 0x0011};
constexpr ErrorAddress kCfg2DefWriteDef{0x0002, 0x0014};
constexpr ErrorAddress kCfg2DefCloseDef{0x0002, 0x0015};
constexpr ErrorAddress kCfg2DefReadCfg{0x0002, 0x0022};
constexpr ErrorAddress kCfg2DefTestCfgEnd{0x0002, 0x0023};
constexpr ErrorAddress kCfg2DefCloseCfg{0x0002, 0x0025};

constexpr int kStatusCompleted = 0;
constexpr int kStatusRejected = 1;  // missing input or a malformed value

inline constexpr std::string_view kLineEnd = "\r\n";

// The converters' reports, each the last thing a run does: the message
// bytes written, then the exit.
[[noreturn]] void EndRun(std::string_view message, int status);
// "NAME がありません！", exit status 1.
[[noreturn]] void ReportMissingInput(std::string_view fileName);
// "Runtime error NNN at SSSS:OOOO.", exit status NNN.
[[noreturn]] void FailIo(int error, ErrorAddress where);
