// Runs a fuzz target's body once on each seed, without libFuzzer: the files
// named on the command line, and the files of the folders named there, in
// the order of their names. The target's own checks (an abort on a fault)
// must hold on every seed. The tests build it with the build's own compiler,
// so that `make test` replays the seeds as built and under the sanitizers.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv) {
    std::vector<std::string> seeds;
    for (int i = 1; i < argc; ++i) {
        std::error_code error;
        if (!std::filesystem::is_directory(argv[i], error)) {
            seeds.push_back(argv[i]);
            continue;
        }
        for (const auto& entry : std::filesystem::directory_iterator(argv[i], error)) {
            if (entry.is_regular_file(error)) seeds.push_back(entry.path().string());
        }
    }
    std::sort(seeds.begin(), seeds.end());
    if (seeds.empty()) {
        std::fprintf(stderr, "no seeds given\n");
        return 1;
    }
    const std::filesystem::path started = std::filesystem::current_path();
    for (const std::string& seed : seeds) {
        std::ifstream in(seed, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "cannot read %s\n", seed.c_str());
            return 1;
        }
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::printf("%s (%zu bytes)\n", seed.c_str(), bytes.size());
        std::fflush(stdout);
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    }
    std::printf("%zu seeds, no fault\n", seeds.size());
    // The scratch folder a target made for itself (fuzzFolder.cpp) goes.
    std::error_code error;
    const std::filesystem::path scratch = std::filesystem::current_path(error);
    if (!error && scratch != started && scratch.filename().string().rfind("atm-fuzz-", 0) == 0) {
        std::filesystem::current_path(started, error);
        std::filesystem::remove_all(scratch, error);
    }
    return 0;
}
