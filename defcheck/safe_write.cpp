/*
 * Replaces a file's content so that the old file stays in place until the new one is complete.
 * ReadToMend opens the file, keeping its target path and identity in a FileToMend, and reads it.
 * WriteInPlace takes that same FileToMend, writes a temporary file, flushes and closes it, and
 * only then swaps it in. The identity carried between the two calls ties the swap to the file that
 * was read. Failures are told here, and callers get false.
 */
#include "safe_write.h"

#include "check_file.h"
#include "report.h"

namespace {

constexpr int kMaxBackups = 99;
// The longest name a folder holds, in bytes, on the systems the program
// runs on.
constexpr size_t kLongestName = 255;

// The failure's words, kept before the clean-up asks the system again.
void ComplainAbout(const std::string& name, std::string& reason) {
    if (reason.empty()) reason = OsLastErrorText();
    FlushPrinter(Printer);
    Complain(name, ": ", reason);
}

// A refusal of the safe write, in the catalog's words; false for a failure
// the system tells.
bool TellRefusal(int error, const std::string& name) {
    if (error == kErrorNotRegular) PrintText(Printer, Message::FixNotRegular);
    else if (error == kErrorReadOnly) PrintText(Printer, Message::FixReadOnly);
    else if (error == kErrorChanged) PrintText(Printer, Message::FixChanged);
    else if (error == kErrorOwner) PrintText(Printer, Message::FixOwner, OsLastErrorText());
    else if (error == kErrorFileExists) PrintText(Printer, Message::FixNoBackup, name);
    else return false;
    return true;
}

}  // namespace

std::string BackupName(const std::string& name, int number) {
    std::string ending = number == 1 ? ".bak" : "." + std::to_string(number) + ".bak";
    size_t base = name.find_last_of(kOsPathSeparators) + 1;  // npos + 1 is 0
    size_t keep = name.size();
    // The limit holds for the last path component, so the folder part before base is not counted.
    // A 255-byte name with .bak would take 259 bytes, so keep becomes 251, then steps back while
    // the first byte dropped is a UTF-8 continuation byte.
    if (keep - base + ending.size() > kLongestName) {
        keep = base + kLongestName - ending.size();
        while (keep > base && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
    }
    return name.substr(0, keep) + ending;
}

bool ReadOpened(const char* name, OsFile file, std::string& bytes) {
    for (;;) {
        OsResult got = OsRead(file, Room.Block, sizeof Room.Block);
        if (got.Error) {
            Complain(name, ": ", OsLastErrorText());
            return false;
        }
        if (got.Value == 0) return true;
        // Appends without clearing first, and after a later read error the blocks already read
        // stay in bytes.
        bytes.append(Room.Block, static_cast<size_t>(got.Value));
    }
}

bool ReadToMend(const char* name, FileToMend& file, std::string& bytes) {
    OsResult opened = OsOpenToReplace(name, file.Target, sizeof file.Target, file.Identity);
    if (opened.Error) {
        if (!TellRefusal(opened.Error, name)) Complain(name, ": ", OsLastErrorText());
        return false;
    }
    bool read = ReadOpened(name, OsFileOf(opened), bytes);
    OsClose(OsFileOf(opened));
    return read;
}

bool WriteInPlace(const FileToMend& target, const std::string& text, std::string& backup) {
    std::string name = target.Target;
    char temporary[sizeof target.Target + 64];
    OsResult created = OsCreateTemporary(name.c_str(), temporary, sizeof temporary);
    std::string reason;
    if (created.Error) {
        ComplainAbout(name + ": the new file beside it", reason);
        return false;
    }
    OsFile file = OsFileOf(created);
    int error = OsWriteAll(file, text.data(), text.size());
    if (!error) error = OsFlushToDisk(file);
    if (error) reason = OsLastErrorText();
    int closed = OsClose(file);
    // A failed close counts as a failed write, but an earlier error keeps its own reason.
    if (!error && closed) {
        error = closed;
        reason = OsLastErrorText();
    }
    std::string failed = name + ": the new file beside it";
    if (!error) {
        // Starts as the already-exists error so that the loop runs. A taken backup name leads to
        // the next number, and any other result, success included, ends the search. With all 99
        // taken the error remains and TellRefusal words it.
        error = kErrorFileExists;
        for (int number = 1; number <= kMaxBackups && error == kErrorFileExists; ++number) {
            backup = BackupName(name, number);
            error = OsReplaceKeepingBackup(name.c_str(), temporary, backup.c_str(), target.Identity);
        }
        if (error) {
            reason = OsLastErrorText();
            failed = name;
        }
    }
    if (!error) return true;
    OsRemove(temporary);
    if (!TellRefusal(error, name)) ComplainAbout(failed, reason);
    return false;
}
