// DEF bytes in memory read as a file's would be.
#include "check_def.h"

DefCheckResult CheckDefBytes(DefCheckRoom& room, std::string_view bytes, const DefCheckOutput& output) {
    BytesLeft left{bytes};
    return CheckDefFrom(room, SourceOf(left), static_cast<int64_t>(bytes.size()), output);
}
