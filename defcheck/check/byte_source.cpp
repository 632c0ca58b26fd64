// DEF bytes in memory read as a file's would be.
#include "check_def.h"

#include <cstring>

namespace {

struct BytesLeft {
    std::string_view Bytes;
};

size_t CopyBytes(void* context, char* buffer, size_t capacity) {
    std::string_view& left = static_cast<BytesLeft*>(context)->Bytes;
    size_t size = left.size() < capacity ? left.size() : capacity;
    if (size > 0) memcpy(buffer, left.data(), size);
    left.remove_prefix(size);
    return size;
}

}  // namespace

DefCheckResult CheckDefBytes(DefCheckRoom& room, std::string_view bytes, const DefCheckOutput& output) {
    BytesLeft left{bytes};
    return CheckDefFrom(room, {CopyBytes, &left}, static_cast<int64_t>(bytes.size()), output);
}
