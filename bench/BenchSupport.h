#pragma once
// What the benchmarks share: a steady-clock span in milliseconds, the median of the runs, a
// process's memory, and the big flat folder that the restore benchmarks list.
#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Bench {

inline double ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// "VmRSS" or "VmHWM" of a process ("self" for this one), in MB; -1 when it cannot be read.
inline double memoryOf(const std::string& pid, const std::string& key) {
    std::ifstream file("/proc/" + pid + "/status");
    for (std::string line; std::getline(file, line);) {
        if (line.rfind(key + ":", 0) == 0) return std::stod(line.substr(key.size() + 1)) / 1024.0;
    }
    return -1;
}

// Starts this process's peak resident memory ("VmHWM") again from what it holds now.
inline bool resetPeakMemory() {
    std::ofstream file("/proc/self/clear_refs");
    file << "5";
    file.flush();
    return static_cast<bool>(file);
}

// The machine's load averages over 1, 5 and 15 minutes, as /proc/loadavg gives them.
inline std::string loadAverage() {
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

// `entries` empty entries "<stem> <n>" in `folder`, which must exist. A tenth are folders, as in a
// real home; names with numbers exercise the numeric order.
inline void fillFolder(const std::string& folder, long entries, const std::string& stem) {
    for (long i = 0; i < entries; ++i) {
        const std::string path = folder + "/" + stem + " " + std::to_string(i) + (i % 10 ? ".txt" : "");
        if (i % 10 == 0) {
            ::mkdir(path.c_str(), 0755);
        } else {
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (fd >= 0) ::close(fd);
        }
    }
}

}  // namespace Bench
