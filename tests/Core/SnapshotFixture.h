#pragma once
// A real repository holding one snapshot of a small tree with awkward names, for the tests of
// listing, search and restore.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <ostream>
#include <pwd.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "Core/Restic.h"
#include "Core/StagedRestore.h"
#include "TestSupport.h"

namespace ResticBrowse {
inline void PrintTo(const RestoreStep& step, std::ostream* out) {
    *out << "{" << (step.placing ? "placing " : "restic ") << step.done << " of " << step.total << "}";
}
}  // namespace ResticBrowse

// Leftover staging folders anywhere under `root`.
inline std::vector<std::string> stagingLeftovers(const std::string& root) {
    std::vector<std::string> found;
    for (auto it = std::filesystem::recursive_directory_iterator(root);
         it != std::filesystem::recursive_directory_iterator(); ++it)
        if (it->path().filename().string().starts_with(".quillmar-restore-")) found.push_back(it->path());
    return found;
}

class SnapshotFixture : public ::testing::Test {
  protected:
    std::string repo, src, snapshot;

    // The driver under test: the key goes to restic on standard input.
    Restic driver() const {
        Restic r;
        r.dest = DestinationID::local;
        r.repositoryOverride = repo;
        r.password = "fixture key";
        return r;
    }

    // The staged restore through the driver's restic, for the whole of its outcome.
    std::expected<void, StagedRestore::Failure> staged(ProcessHandle& handle, const Node& node,
                                                       const std::optional<std::string>& target,
                                                       const ResticBrowse::Progress& progress = nullptr,
                                                       const StagedRestore::RunLines& listLines = nullptr) const {
        const Restic r = driver();
        return StagedRestore::restore(
            handle, [r](ProcessHandle& h, const std::vector<std::string>& args) { return r.run(h, args); },
            [](const ProcessResult& result) { return Restic::describe(result).message; }, snapshot, node, target,
            progress, nullptr, listLines);
    }

    void backup(bool withLargeFile = false) {
        const std::string root = TestSupport::makeTempDir("snap");
        repo = root + "/repo";
        src = root + "/Home Anna";
        TestSupport::writeTree(src, {{"a*b.txt", "star"},
                                     {"what?.txt", "question"},
                                     {"file9", "nine"},
                                     {"file10", "ten"},
                                     {"Zeta", "z"},
                                     {"alpha", "a"},
                                     {"école ü.txt", "accents"},
                                     {"dir [x]/in.txt", "inside"},
                                     {"dir [x]/sub/deep", "deep"},
                                     {"Reports 2024/annual report.txt", "annual"}});
        for (int i = 0; i < 40; ++i)
            TestSupport::writeFile(src + "/Reports 2024/page " + std::to_string(i) + ".txt", "p");
        std::filesystem::create_symlink("file9", src + "/link");
        if (withLargeFile) {
            ASSERT_EQ(TestSupport::sh("head -c 268435456 /dev/urandom > '" + src + "/big.bin'").status, 0);
        }
        snapshot = TestSupport::makeRepository(repo, "fixture key", src);
        ASSERT_FALSE(snapshot.empty());
    }
};

// Runs `work` in a child process as an ordinary user, as a restore runs for real (root writes into
// any folder): as nobody when the tests run as root, after giving it `owned` and letting it pass
// through the test's own folders above `reach` (nothing above the test's home). The child's exit
// status, or -1.
inline int asOrdinaryUser(const std::string& reach, const std::vector<std::string>& owned,
                          const std::function<int()>& work) {
    uid_t uid = ::geteuid();
    gid_t gid = ::getegid();
    const std::string cache = TestSupport::makeTempDir("cache");
    if (uid == 0) {
        const passwd* nobody = ::getpwnam("nobody");
        if (!nobody) return -1;
        uid = nobody->pw_uid;
        gid = nobody->pw_gid;
        for (std::filesystem::path p(reach);; p = p.parent_path()) {
            std::filesystem::permissions(p, std::filesystem::perms::others_exec, std::filesystem::perm_options::add);
            if (p == std::filesystem::path(TestSupport::home()) || p == p.root_path()) break;
        }
        std::string chown = "chown -R " + std::to_string(uid) + " '" + cache + "'";
        for (const auto& path : owned) chown += " '" + path + "'";
        if (TestSupport::sh(chown).status != 0) return -1;
    }
    const pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
        ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) ::_exit(100);
        // As a process that the user started: changing identity made this one undumpable, which
        // would shut the user's other processes out of its /proc entry.
        ::prctl(PR_SET_DUMPABLE, 1);
        ::_exit(work());
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}
