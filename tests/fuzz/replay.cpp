// Runs a fuzz target over the files of its corpus, as an ordinary test.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

// Walks the directories named as arguments and hands each regular file's bytes to the linked
// target in one call; the target's return value is ignored, so a failed check must end the
// process, as abort does.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
    size_t runs = 0;
    for (int i = 1; i < argc; ++i) {
        for (const auto& file : std::filesystem::recursive_directory_iterator(argv[i])) {
            if (!file.is_regular_file()) continue;
            std::ifstream in(file.path(), std::ios::binary);
            // The extra parentheses keep this from being parsed as a function declaration. An
            // empty file is still run, with size 0.
            std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
            ++runs;
        }
    }
    std::printf("replayed %zu inputs\n", runs);
    // A run that found no files fails, so an empty corpus cannot pass as a test.
    return runs > 0 ? 0 : 1;
}
