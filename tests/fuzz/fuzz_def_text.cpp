// Fuzzes the DEF line reader and the value parsers. The first input byte picks
// the block size; the buffer is exactly that large, so a read past it is
// caught. The lines must match a plain byte-by-byte model of the line rules,
// and every integer that parses must write back and parse to itself.
#include "def_format.h"
#include "def_text.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::vector<std::string> ModelLines(std::string_view text) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size() && text[at] != kCtrlZ) {
        std::string line;
        while (at < text.size() && text[at] != kCarriageReturn && text[at] != kCtrlZ) {
            if (line.size() < kMaxLineBytes) line += text[at];
            ++at;
        }
        if (at < text.size() && text[at] == kCarriageReturn) {
            ++at;
            if (at < text.size() && text[at] == kLineFeed) ++at;
        }
        lines.push_back(line);
    }
    return lines;
}

void Require(bool holds) {
    if (!holds) abort();
}

void CheckValue(std::string_view value) {
    int16_t number;
    // The line parser, with the word it may load filled with digits.
    std::string padded = std::string(value) + std::string(kLineWordBytes, '5');
    int16_t lineNumber;
    bool parsed = ParseInteger(value, number);
    Require(ParseLineInteger({padded.data(), value.size()}, lineNumber) == parsed);
    Require(!parsed || lineNumber == number);
    if (parsed) {
        char written[24];
        int16_t again;
        Require(ParseInteger({written, static_cast<size_t>(WriteDecimal(number, written) - written)}, again));
        Require(again == number);
    }
    // A flag is whatever UpCaseSjis turns into TRUE or FALSE.
    bool flag;
    std::string upper(value.size(), '\0');
    UpCaseSjis(value, upper.data());
    bool isFlag = upper == "TRUE" || upper == "FALSE";
    Require(ParseFlag(value, flag) == isFlag);
    if (isFlag) Require(flag == (upper == "TRUE"));
    bool lineFlag;
    Require(ParseLineFlag({padded.data(), value.size()}, lineFlag) == isFlag);
    if (isFlag) Require(lineFlag == flag);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    size_t blockSize = data[0] == 0 ? kBlockSize : data[0];
    std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

    int fd = memfd_create("def", 0);
    Require(fd >= 0 && write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()));
    Require(lseek(fd, 0, SEEK_SET) == 0);
    std::unique_ptr<char[]> buffer(new char[blockSize]);
    DefText def;
    def.Block = {{fd}, buffer.get(), blockSize};
    def.ReadPlace = {1, 0x12};
    def.EndTestPlace = {1, 0x13};

    std::vector<std::string> expected = ModelLines(text);
    size_t count = 0;
    const DefLine& line = def.Line;
    while (ReadLine(def)) {
        Require(count < expected.size() && line.View() == expected[count]);
        ++count;
        std::string_view value = ValueOfLine(line.View());
        Require(value.find(';') == std::string_view::npos);
        Require(line.Value() == value);
        Require(std::string(line.Bytes, kLineWordBytes).size() == kLineWordBytes);
        CheckValue(value);
    }
    Require(count == expected.size());
    // The last line stays readable after the end test read past it.
    Require(count == 0 || line.View() == expected.back());
    close(fd);
    return 0;
}
