// Runs a fuzz target's entry point, built with the ordinary compiler, over
// files: its seed corpus, then any kept regressions. A target reports what it
// checks with an abort, so an input that breaks fails the run; the name of the
// input goes to stderr first, so the failing one is known.
//   NAME_corpus CORPUS_DIR [MORE_DIR...]
// CORPUS_DIR must hold at least one file; the others may be missing.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

std::vector<std::filesystem::path> files_in(const std::filesystem::path& dir) {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(dir, error))
        if (entry.is_regular_file()) files.push_back(std::filesystem::absolute(entry.path()));
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s CORPUS_DIR [MORE_DIR...]\n", argv[0]);
        return 2;
    }
    std::vector<std::filesystem::path> inputs;
    for (int i = 1; i < argc; ++i) {
        const std::vector<std::filesystem::path> found = files_in(argv[i]);
        if (i == 1 && found.empty()) {
            std::fprintf(stderr, "%s: the seed corpus %s holds no files\n", argv[0], argv[1]);
            return 1;
        }
        inputs.insert(inputs.end(), found.begin(), found.end());
    }
    // Read them all first: a file target changes its working directory.
    std::vector<std::string> contents;
    for (const auto& path : inputs) {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "cannot read %s\n", path.c_str());
            return 1;
        }
        contents.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        std::fprintf(stderr, "input %s\n", inputs[i].c_str());
        std::fflush(stderr);
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(contents[i].data()), contents[i].size());
    }
    std::printf("%zu inputs passed\n", inputs.size());
    return 0;
}
