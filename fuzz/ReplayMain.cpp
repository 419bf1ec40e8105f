// Replays fuzz inputs without libFuzzer: every file named, and every file in every folder named, goes once
// through the target's LLVMFuzzerTestOneInput. A target's checks abort on a finding; this driver fails
// when it finds no input at all, so that a lost corpus does not pass as a clean one.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace fs = std::filesystem;

namespace {
bool replay(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    return true;
}
}  // namespace

int main(int argc, char** argv) {
    size_t inputs = 0;
    for (int i = 1; i < argc; ++i) {
        std::error_code ec;
        std::vector<fs::path> files;
        if (fs::is_directory(argv[i], ec)) {
            for (const auto& entry : fs::directory_iterator(argv[i], ec))
                if (entry.is_regular_file()) files.push_back(entry.path());
        } else {
            files.push_back(argv[i]);
        }
        std::sort(files.begin(), files.end());
        for (const fs::path& f : files) {
            std::fprintf(stderr, "replay: %s\n", f.string().c_str());
            if (!replay(f)) {
                std::fprintf(stderr, "replay: cannot read %s\n", f.string().c_str());
                return 1;
            }
            ++inputs;
        }
    }
    if (inputs == 0) {
        std::fprintf(stderr, "replay: no inputs in the folders named\n");
        return 1;
    }
    std::fprintf(stderr, "replay: %zu inputs, no finding\n", inputs);
    return 0;
}
