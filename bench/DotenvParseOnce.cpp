// Parses one dotenv file once, in a fresh process, and prints the throughput of that first call: the cost a
// user sees when a large file is imported, before any allocator has settled.
// Usage: DotenvParseOnce FILE
#include "core/dotenv/DotenvCodec.hpp"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>

using namespace quorvel;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "Usage: %s FILE\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    const auto start = std::chrono::steady_clock::now();
    const auto variables = DotenvCodec::parse(text, "project");
    const auto stop = std::chrono::steady_clock::now();

    const double seconds = std::chrono::duration<double>(stop - start).count();
    std::printf("%.1f MB/s (%zu bytes, %zu variables, %.2f ms)\n",
                static_cast<double>(text.size()) / 1e6 / seconds, text.size(), variables.size(),
                seconds * 1e3);
    return 0;
}
