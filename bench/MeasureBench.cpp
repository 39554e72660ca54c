// Measures one folder with SourceScanner and prints the total and the time taken; with
// "generate" it makes the tree the benchmark measures.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "Core/Roles.h"
#include "Core/SourceScanner.h"

namespace {

// 20 top folders of 100 folders each, files spread evenly, sizes from a fixed pseudo-random
// sequence (sparse files: only the logical length is set).
int generate(const std::string& root, long files) {
    uint64_t seed = 42;
    auto next = [&seed] { return seed = seed * 6364136223846793005ULL + 1442695040888963407ULL; };
    ::mkdir(root.c_str(), 0755);
    const long folders = 20 * 100;
    long made = 0;
    for (long f = 0; f < folders; ++f) {
        const std::string top = root + "/t" + std::to_string(f / 100);
        const std::string dir = top + "/d" + std::to_string(f % 100);
        ::mkdir(top.c_str(), 0755);
        ::mkdir(dir.c_str(), 0755);
        const long here = files / folders + (f < files % folders ? 1 : 0);
        for (long i = 0; i < here; ++i, ++made) {
            const std::string path = dir + "/file" + std::to_string(i) + ".dat";
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (fd < 0 || ::ftruncate(fd, static_cast<off_t>((next() >> 33) % 65536)) != 0) return 1;
            ::close(fd);
        }
    }
    std::printf("%ld files in %ld folders\n", made, folders);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Roles::enter(argc, argv);
    if (argc == 4 && std::string(argv[1]) == "generate") return generate(argv[2], std::atol(argv[3]));
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FOLDER [EXCLUDE...] | generate FOLDER FILES\n", argv[0]);
        return 2;
    }
    std::vector<std::string> excludes(argv + 2, argv + argc);
    long progressCalls = 0;
    const auto start = std::chrono::steady_clock::now();
    const int64_t total = SourceScanner::size(argv[1], excludes, [&](int64_t) { ++progressCalls; });
    const auto took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%lld\t%.3f s\t%ld progress calls\n", static_cast<long long>(total), took, progressCalls);
    return 0;
}
