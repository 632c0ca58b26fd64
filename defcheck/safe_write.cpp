#include "safe_write.h"

#include "os.h"
#include "report.h"

namespace {

constexpr int kMaxBackups = 99;

// The failure's words, kept before the clean-up asks the system again.
void ComplainAbout(const std::string& name, std::string& reason) {
    if (reason.empty()) reason = OsLastErrorText();
    FlushPrinter(Printer);
    Complain(name, ": ", reason);
}

}  // namespace

bool WriteInPlace(const std::string& name, const std::string& text, std::string& backup) {
    std::string temporary;
    OsResult created{0, kErrorFileExists};
    for (int attempt = 1; attempt <= kMaxBackups && created.Error == kErrorFileExists; ++attempt) {
        temporary = name + ".fix-tmp" + (attempt > 1 ? std::to_string(attempt) : "");
        created = OsCreateNew(temporary.c_str());
    }
    std::string reason;
    if (created.Error) {
        ComplainAbout(temporary, reason);
        return false;
    }
    OsFile file = OsFileOf(created);
    int error = OsWriteAll(file, text.data(), text.size());
    if (!error) error = OsFlushToDisk(file);
    if (error) reason = OsLastErrorText();
    int closed = OsClose(file);
    if (!error && closed) {
        error = closed;
        reason = OsLastErrorText();
    }
    std::string failed = temporary;
    if (!error) {
        error = kErrorFileExists;
        for (int number = 1; number <= kMaxBackups && error == kErrorFileExists; ++number) {
            backup = number == 1 ? name + ".bak" : name + "." + std::to_string(number) + ".bak";
            error = OsReplaceKeepingBackup(name.c_str(), temporary.c_str(), backup.c_str());
        }
        if (error) {
            reason = OsLastErrorText();
            failed = name;
        }
    }
    if (!error) return true;
    OsRemove(temporary.c_str());
    ComplainAbout(failed, reason);
    return false;
}
