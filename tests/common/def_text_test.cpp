#include "def_text.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr ErrorAddress kRead{0x0001, 0x0012};
constexpr ErrorAddress kEndTest{0x0001, 0x0013};

// What the reader gives for a content: its lines; for each line of 80 bytes
// what it dropped ("+N value", "+N comment", "+N blanks", "" for none); and
// where a Ctrl-Z ended the text.
struct Reading {
    std::vector<std::string> lines;
    std::vector<std::string> drops;
    int64_t ctrlZ = -1;
};

// Reads every line of content with the reader's block cut to blockSize bytes.
Reading ReadAll(const std::string& content, size_t blockSize) {
    // A file of each test's own and process's own: copies of the suite may run side by side.
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    std::filesystem::path path = std::filesystem::path(testing::TempDir()) /
        (std::string(test->test_suite_name()) + "." + test->name() + "." + std::to_string(getpid()) + ".def");
    std::ofstream(path, std::ios::binary) << content;
    OsResult opened = OsOpenInput(path.string().c_str(), false);
    EXPECT_EQ(opened.Error, 0);
    // Exactly blockSize bytes, so that a read past the block is caught by the sanitizers.
    std::unique_ptr<char[]> buffer(new char[blockSize]);
    DefText text;
    text.Block = {OsFileOf(opened), buffer.get(), blockSize};
    text.ReadPlace = kRead;
    text.EndTestPlace = kEndTest;
    Reading reading;
    std::vector<std::string>& lines = reading.lines;
    const DefLine& line = text.Line;
    while (ReadLine(text)) {
        lines.emplace_back(line.View());
        EXPECT_EQ(line.Value(), ValueOfLine(line.View())) << "value of line " << lines.size();
        // The promised word at the start of the line; the sanitizers catch a short one.
        std::string word(line.Bytes, kLineWordBytes);
        if (line.Length == kMaxLineBytes) {
            const char* kind = line.DroppedValue ? " value" : line.DroppedInComment ? " comment" : " blanks";
            reading.drops.push_back(line.DroppedBytes ? "+" + std::to_string(line.DroppedBytes) + kind : "");
        }
    }
    // The end test may have read a block over the last line: it must survive that.
    if (!lines.empty()) {
        EXPECT_EQ(line.View(), lines.back()) << "last line after the end test";
    }
    reading.ctrlZ = text.CtrlZOffset;
    OsClose(text.Block.File);
    std::filesystem::remove(path);
    return reading;
}

std::vector<std::string> LinesOf(const std::string& content, size_t blockSize) {
    return ReadAll(content, blockSize).lines;
}

struct Case {
    const char* name;
    std::string content;
    std::vector<std::string> lines;
};

// Runs of short lines of every kind, longer than the reader's 64-byte
// window of line ends, and lines whose ends fall on and about its edge.
Case ShortLines() {
    Case c{"short lines past the window", "", {}};
    for (int i = 0; i < 12; ++i) {
        c.content += "T" + std::to_string(i) + "\r\n12 ; c\r\n\r\nA\r\r\nx\n y\r;;\r\n \t \r\n";
        c.lines.insert(c.lines.end(), {"T" + std::to_string(i), "12 ; c", "", "A", "", "x\n y", ";;", " \t "});
    }
    for (size_t length = 60; length <= 66; ++length) {
        std::string line(length, 'w');
        line[length / 2] = ';';
        c.content += line + "\r\n";
        c.lines.push_back(line);
    }
    return c;
}

// Line ends past a Ctrl-Z in the same 64 bytes are not lines.
Case CtrlZAmongShortLines() {
    Case c{"ctrl-z among short lines", "", {}};
    for (int i = 0; i < 30; ++i) {
        c.content += "V" + std::to_string(i) + "\r\n";
        c.lines.push_back("V" + std::to_string(i));
    }
    c.content += "cut\x1a" "Z\r\nZ\r\nZ\r\nZ\r\nZ\r\nZ\r\nZ\r\nZ\r\nZ\r\nZ\r\nZ\r\nZ\r\nZ\r\nZ\r\nZ\r\nZ\r\nZ\r\nZ\r\n";
    c.lines.push_back("cut");
    return c;
}

std::vector<Case> Cases() {
    std::string x100(100, 'x');
    std::string q80(80, 'q');
    std::string x90z = std::string(85, 'x') + "\x1a" + "yyyy\r\nZ\r\n";
    return {
        {"empty", "", {}},
        {"crlf", "A\r\nB\r\n", {"A", "B"}},
        {"cr alone", "A\rB\r", {"A", "B"}},
        {"no end on last line", "A\r\nB", {"A", "B"}},
        {"lf after crlf is a byte", "A\r\n\nB\r\n", {"A", "\nB"}},
        {"cr cr lf", "A\r\r\nB", {"A", "", "B"}},
        {"blank lines", "\r\n\r\n", {"", ""}},
        {"lf alone is a byte", "A\n\nB\nC\n", {"A\n\nB\nC\n"}},
        {"lf endings are one line", "line one\nline two\n", {"line one\nline two\n"}},
        {"ctrl-z in a line", std::string("AB\x1a" "CD\r\n", 7), {"AB"}},
        {"ctrl-z after line end", "A\r\n\x1a" "B\r\n", {"A"}},
        {"ctrl-z after cr", "A\r\x1a\nB", {"A"}},
        {"ctrl-z first", "\x1a" "A\r\n", {}},
        {"long line cut at 80", x100 + "\r\nY\r\n", {x100.substr(0, 80), "Y"}},
        {"ctrl-z past byte 80", x90z, {std::string(80, 'x')}},
        {"exactly 80", q80 + "\r\n", {q80}},
        {"81", q80 + "q\rE", {q80, "E"}},
        {"nul bytes kept", std::string("a\0b\r\n", 5), {std::string("a\0b", 3)}},
        {"ctrl-z in the next block", "last line\r\n\x1a" "and junk after it\r\n", {"last line"}},
        {"values and comments", "12 ; c\r\n;\r\n \t;x\r\nab\t \r\n; ; \r\n", {"12 ; c", ";", " \t;x", "ab\t ", "; ; "}},
        {"semicolon past byte 80", x100 + ";\r\n" + q80.substr(0, 78) + " ;\r\n", {x100.substr(0, 80), q80.substr(0, 78) + " ;"}},
        ShortLines(),
        CtrlZAmongShortLines(),
    };
}

TEST(DefText, LineRulesHoldAtEveryBlockSize) {
    for (const Case& c : Cases()) {
        size_t largest = c.content.size() + 2;
        for (size_t blockSize = 1; blockSize <= largest; ++blockSize) {
            EXPECT_EQ(LinesOf(c.content, blockSize), c.lines) << c.name << ", block of " << blockSize;
        }
        EXPECT_EQ(LinesOf(c.content, kBlockSize), c.lines) << c.name;
    }
}

// The block reader's lines are those of the one line rule (DefLineAt),
// each cut to 80 bytes, up to the first Ctrl-Z: a CR at a block's edge, a
// lone CR and an LF of a line's own included.
TEST(DefText, ReaderKeepsToTheLineRule) {
    for (const Case& c : Cases()) {
        std::string_view text = std::string_view(c.content).substr(0, c.content.find('\x1a'));
        std::vector<std::string> lines;
        for (size_t start = 0; start < text.size();) {
            LineSpan line = DefLineAt(text, start);
            lines.emplace_back(text.substr(start, std::min(line.End - start, kMaxLineBytes)));
            start = line.Next;
        }
        for (size_t blockSize : {size_t{1}, size_t{2}, size_t{3}, size_t{64}, size_t{65}, kBlockSize}) {
            EXPECT_EQ(LinesOf(c.content, blockSize), lines) << c.name << ", block of " << blockSize;
        }
    }
}

// Lines of 80 bytes or more tell what they dropped past byte 80, and the
// text where its Ctrl-Z was, at every block size.
TEST(DefText, TellsWhatLongLinesDropAtEveryBlockSize) {
    std::string x80(80, 'x');
    std::string content = x80 + "\r\n" +                   // nothing dropped
                          x80 + "  \t \r\n" +              // blanks
                          x80 + "  12 ; c\r\n" +            // a value
                          std::string(70, 'y') + ";" + std::string(9, 'z') + "  more\r\n" +  // a comment
                          x80 + " ; ab\r\n" +               // blanks, then a comment
                          std::string(200, 'w') + "\r\n" +  // across blocks
                          "end\x1a" "after\r\n";
    std::vector<std::string> drops = {"", "+4 blanks", "+8 value", "+6 comment", "+5 comment", "+120 value"};
    int64_t ctrlZ = static_cast<int64_t>(content.find('\x1a'));
    for (size_t blockSize = 1; blockSize <= content.size() + 2; ++blockSize) {
        Reading reading = ReadAll(content, blockSize);
        EXPECT_EQ(reading.drops, drops) << "block of " << blockSize;
        EXPECT_EQ(reading.ctrlZ, ctrlZ) << "block of " << blockSize;
    }
    EXPECT_EQ(ReadAll("no ctrl-z\r\n", kBlockSize).ctrlZ, -1);
}

}  // namespace
