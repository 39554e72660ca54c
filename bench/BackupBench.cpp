// Helpers for bench/backup.sh: a generated tree, and the settings, key and state of a run.
//   backup_bench generate DIR FILES BYTES     random content, FILES files adding up to BYTES
//   backup_bench setup SOURCE DISK KEY [due]  config.json, the key in the keyring, and (without
//                                             "due") state.json saying prune and check just ran
//   backup_bench change DIR FILES PERCENT ROUND  new content for PERCENT % of the FILES files that
//                                             `generate` made, a different share in each ROUND
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "Core/Config.h"
#include "Core/Keychain.h"
#include "Core/Paths.h"
#include "Core/Roles.h"
#include "Core/Status.h"

namespace fs = std::filesystem;

static int generate(const std::string& dir, long files, long long bytes) {
    std::mt19937_64 rng(42);
    const long long each = bytes / files;
    std::string buffer;
    for (long i = 0; i < files; ++i) {
        const fs::path folder = fs::path(dir) / ("d" + std::to_string(i / 500)) / ("e" + std::to_string(i / 50 % 10));
        fs::create_directories(folder);
        // Sizes spread around the mean so the chunker sees small and large files.
        const long long size = (i % 10 == 0) ? each * 5 : each * 5 / 9;
        buffer.resize(static_cast<size_t>(size));
        for (size_t k = 0; k + 8 <= buffer.size(); k += 8) {
            const uint64_t v = rng();
            std::memcpy(buffer.data() + k, &v, 8);
        }
        std::ofstream(folder / ("f" + std::to_string(i) + ".bin"), std::ios::binary).write(buffer.data(), size);
    }
    return 0;
}

// Rewrites every file whose number falls on the round's share, keeping its size: what the
// incremental backup then finds changed.
static int change(const std::string& dir, long files, double percent, long round) {
    const long every = percent > 0 ? std::max(1L, static_cast<long>(100.0 / percent)) : 0;
    if (every == 0) return 0;
    std::mt19937_64 rng(static_cast<uint64_t>(round) * 7919 + 1);
    std::string buffer;
    long changed = 0;
    for (long i = round % every; i < files; i += every) {
        const fs::path file = fs::path(dir) / ("d" + std::to_string(i / 500)) / ("e" + std::to_string(i / 50 % 10)) /
                              ("f" + std::to_string(i) + ".bin");
        std::error_code ec;
        const auto size = fs::file_size(file, ec);
        if (ec) continue;
        buffer.resize(static_cast<size_t>(size));
        for (size_t k = 0; k + 8 <= buffer.size(); k += 8) {
            const uint64_t v = rng();
            std::memcpy(buffer.data() + k, &v, 8);
        }
        std::ofstream(file, std::ios::binary | std::ios::trunc)
            .write(buffer.data(), static_cast<std::streamsize>(size));
        ++changed;
    }
    std::printf("%ld\n", changed);
    return 0;
}

static int setup(const std::string& source, const std::string& disk, const std::string& key, bool due) {
    AppConfig c;
    c.sources = {source};
    c.excludes = {};
    c.localEnabled = true;
    c.localFolder = disk;
    c.alertAfterHours = -1;
    ConfigStore::save(c);
    Keychain::write(key, Keychain::repositoryKey);
    EngineState state;
    if (!due) {
        const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
        state.lastPrune["local"] = now;
        state.lastCheck["local"] = now;
    }
    StatusStore::save(state);
    std::printf("%s\n", Paths::support().c_str());
    return 0;
}

int main(int argc, char** argv) {
    Roles::enter(argc, argv);
    const std::string cmd = argc > 1 ? argv[1] : "";
    if (cmd == "generate" && argc == 5) return generate(argv[2], std::atol(argv[3]), std::atoll(argv[4]));
    if (cmd == "change" && argc == 6)
        return change(argv[2], std::atol(argv[3]), std::atof(argv[4]), std::atol(argv[5]));
    if (cmd == "setup" && argc >= 5) return setup(argv[2], argv[3], argv[4], argc > 5 && std::string(argv[5]) == "due");
    std::fprintf(stderr,
                 "usage: backup_bench generate DIR FILES BYTES | setup SOURCE DISK KEY [due] | "
                 "change DIR FILES PERCENT ROUND\n");
    return 2;
}
