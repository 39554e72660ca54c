/*
 * Checks the totals, exclusions, progress reports and stopping of SourceScanner::size against real
 * trees on disk. `sized` builds the trees and `measure` asks for a total while ignoring progress;
 * tests that care about progress or stopping call the scanner directly with a callback that
 * records what it is given. Where sizes are distinct powers of two, a wrong total tells which
 * files were counted or left out.
 */
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <stop_token>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Core/Paths.h"
#include "Core/SourceScanner.h"
#include "SnapshotFixture.h"
#include "TestSupport.h"

namespace fs = std::filesystem;

namespace {

// A file of `bytes` logical length (sparse: only the length matters).
void sized(const std::string& path, off_t bytes) {
    fs::create_directories(fs::path(path).parent_path());
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // A failed ASSERT returns from this helper only: the calling test is marked failed but goes on
    // with its next line.
    ASSERT_GE(fd, 0) << path;
    // Growing an empty file this way writes no data, which is how lengths near 2^63 fit on a 1 MiB
    // tmpfs further down.
    ASSERT_EQ(::ftruncate(fd, bytes), 0);
    ::close(fd);
}

int64_t measure(const std::string& path, const std::vector<std::string>& excludes) {
    return SourceScanner::size(path, excludes, [](int64_t) {});
}

}  // namespace

TEST(SourceScanner, ExclusionsLeaveOutWhatTheyName) {
    // The tree lies under the home folder so that patterns starting with "~/tree" can name parts
    // of it.
    const std::string tree = Paths::home() + "/tree";
    sized(tree + "/docs/a.txt", 1);
    sized(tree + "/docs/b.log", 2);
    sized(tree + "/docs/node_modules/x.js", 4);
    sized(tree + "/docs/sub/node_modules", 8);  // a file of that name too
    sized(tree + "/docs/sub/c.txt", 16);
    sized(tree + "/.hidden", 32);
    sized(tree + "/Library/Caches/big", 64);
    sized(tree + "/other/Library/Caches/k", 128);
    sized(tree + "/old.log/inside", 256);
    sized(tree + "/backup/Quillmar.backup/data/pack", 512);
    // Following this link would add the 128 bytes of `other` a second time, and following the next
    // one the 16 bytes of c.txt.
    fs::create_symlink(tree + "/other", tree + "/link-to-folder");
    fs::create_symlink(tree + "/docs/sub/c.txt", tree + "/link-to-file");
    // 1 + 2 + 4 + ... + 512, each file counted once and the two links adding nothing.
    const int64_t all = 1023;

    struct Case {
        const char* name;
        std::vector<std::string> excludes;
        int64_t expected;
    };
    // Each expected value subtracts the sizes of the files left out. In the last case c.txt
    // matches "*.txt" and also lies below "sub", yet its 16 bytes go only once: 1023 - 1 - 16 - 8
    // - 128 = 870.
    const std::vector<Case> cases = {
        {"nothing excluded, links not followed", {}, all},
        {"bare name, folder and file at any depth", {"node_modules"}, all - 4 - 8},
        {"~ path names only that folder", {"~/tree/Library/Caches"}, all - 64},
        {"relative path with a slash never matches", {"Library/Caches"}, all},
        {"*.ext matches files and folders", {"*.log"}, all - 2 - 256},
        {"* matches a leading dot", {"*den"}, all - 32},
        {"bracket class", {"[ab].*"}, all - 1 - 2},
        {"trailing slash never matches", {"~/tree/docs/"}, all},
        {"full path without ~", {tree + "/docs"}, all - 1 - 2 - 4 - 8 - 16},
        {"the local repository", {tree + "/backup/Quillmar.backup"}, all - 512},
        {"full paths are not normalised", {tree + "//docs", tree + "/./other"}, all},
        {"~ followed by a name", {"~tree"}, all},
        {"first match decides, several kinds", {"nomatch", "*.txt", "~/tree/other", "sub"}, all - 1 - 16 - 8 - 128},
    };
    for (const auto& c : cases) EXPECT_EQ(measure(tree, c.excludes), c.expected) << c.name;

    // A source written with a trailing slash still gives entry paths without a doubled one.
    EXPECT_EQ(measure(tree + "/", {tree + "/docs"}), all - 31) << "trailing slash on the source";
    EXPECT_EQ(measure(tree + "/missing", {}), 0) << "missing folder";
    EXPECT_EQ(measure(tree + "/docs/a.txt", {}), 0) << "a file is not a folder";
    // Links found inside the tree are not followed, but a link given as the source is, so this
    // finds the one file below `other`.
    EXPECT_EQ(measure(tree + "/link-to-folder", {}), 128) << "the source itself may be a link";
}

TEST(SourceScanner, ProgressEveryTwentyThousandCountedEntries) {
    const std::string root = TestSupport::makeTempDir("progress");
    // One folder entry, 44 999 one-byte files and 300 excluded files that must not count.
    const std::string dir = root + "/many";
    fs::create_directories(dir);
    for (int i = 0; i < 44999; ++i) sized(dir + "/f" + std::to_string(i), 1);
    // At 1000 bytes apiece, a single one counted by mistake would shift the total visibly.
    for (int i = 0; i < 300; ++i) sized(dir + "/s" + std::to_string(i) + ".skip", 1000);
    std::vector<int64_t> calls;
    const int64_t total = SourceScanner::size(root, {"*.skip"}, [&](int64_t t) { calls.push_back(t); });
    EXPECT_EQ(total, 44999);
    // The 20000th and 40000th entries counted; the folder is the first of them.
    EXPECT_EQ(calls, (std::vector<int64_t>{19999, 39999}));

    calls.clear();
    // "f1*" matches f1, f10-f19, f100-f199, f1000-f1999 and f10000-f19999: 1 + 10 + 100 + 1000 +
    // 10000 = 11111 files, leaving 33888.
    EXPECT_EQ(SourceScanner::size(dir, {"f1*", "*.skip"}, [&](int64_t t) { calls.push_back(t); }), 44999 - 11111);
    // The source itself is not a counted entry, so here the 20000th entry is a file and the report
    // says 20000, not 19999. A second report would need 40000 entries.
    EXPECT_EQ(calls, (std::vector<int64_t>{20000}));
}

TEST(SourceScanner, DeepTreesAreWalkedWholeWithExclusionsAtEveryDepth) {
    // Side by side, so that more chains than threads are walked at once and some go far deeper than
    // the folders a thread keeps open.
    const std::string root = TestSupport::makeTempDir("deep");
    std::vector<std::string> excludes = {"node_modules"};
    const int chains = 24;
    for (int c = 0; c < chains; ++c) {
        std::string path = root + "/c" + std::to_string(c);
        for (int depth = 1; depth <= 300; ++depth) {
            path += "/d";
            // Every chain adds a full-path exclusion of its own, so the scan runs with 24 of them
            // beside the bare name.
            if (depth == 200) excludes.push_back(path + "/skip"), sized(path + "/skip/x", 1000);
            // Leaves files of 50, 100, ... 300 bytes along each chain, 1050 in all; one missing
            // from the total shows how deep the walk got.
            if (depth % 50 == 0) sized(path + "/f", depth);
        }
        sized(path + "/node_modules/y", 2000);
    }
    EXPECT_EQ(measure(root, excludes), chains * (50 + 100 + 150 + 200 + 250 + 300));
    EXPECT_EQ(measure(root, {}), chains * (1050 + 1000 + 2000));
}

TEST(SourceScanner, AFileWithSeveralNamesCountsOnce) {
    const std::string root = TestSupport::makeTempDir("links");
    sized(root + "/a/f", 1000);
    sized(root + "/single", 1);
    fs::create_directories(root + "/b/deeper");
    fs::create_hard_link(root + "/a/f", root + "/b/g");
    fs::create_hard_link(root + "/a/f", root + "/b/deeper/h");
    EXPECT_EQ(measure(root, {}), 1001);
    // Leaving out one name must not leave out the file: b/g and b/deeper/h still lead to the same
    // 1000 bytes.
    EXPECT_EQ(measure(root, {root + "/a"}), 1001) << "still counted under another name";
    EXPECT_EQ(measure(root, {"a", "b"}), 1);
    EXPECT_EQ(measure(root + "/b", {}), 1000);
}

// Sparse files may each claim nearly 2^63 bytes: their total stops at the largest int64.
TEST(SourceScanner, ATotalPastWhatAnInt64HoldsStopsThere) {
    TestSupport::PrivateMounts mounts;
    if (const auto refused = mounts.enter()) GTEST_SKIP() << *refused;
    const std::string root = TestSupport::makeTempDir("huge");
    // Must come before the files are made, so that they land on the tmpfs; common disk file
    // systems cap a file's length far below INT64_MAX.
    if (!mounts.add("tmpfs", root, "tmpfs", 0, "size=1m")) GTEST_SKIP() << "no tmpfs here: " << std::strerror(errno);
    sized(root + "/a", INT64_MAX);
    sized(root + "/b/c", INT64_MAX);
    sized(root + "/d", 1);
    EXPECT_EQ(measure(root, {}), INT64_MAX);
}

TEST(SourceScanner, UnreadableFoldersAndEntriesArePassedOver) {
    const std::string root = TestSupport::makeTempDir("unreadable");
    sized(root + "/open/a", 1);
    sized(root + "/noread/b", 2);    // may be passed through, not listed
    sized(root + "/nosearch/c", 4);  // may be listed, its entries not looked at
    sized(root + "/nosearch/sub/d", 8);
    sized(root + "/also/e", 16);
    fs::permissions(root, fs::perms(0755));
    // Modes are set only once the files exist, as they would get in the way of creating them.
    fs::permissions(root + "/noread", fs::perms(0311));
    fs::permissions(root + "/nosearch", fs::perms(0644));
    // Root is not held back by these modes, so the scan has to run as an ordinary user, with its
    // verdict handed back as a status.
    const int status = asOrdinaryUser(root, {}, [&] {
        std::vector<int64_t> calls;
        // Only open/a and also/e can be measured; 2, 4 and 8 are missing from the sum without
        // making the scan fail.
        const bool whole = SourceScanner::size(root, {}, [&](int64_t t) { calls.push_back(t); }) == 1 + 16;
        const bool none = SourceScanner::size(root + "/noread", {}, [&](int64_t t) { calls.push_back(t); }) == 0;
        return whole && none && calls.empty() ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
}

TEST(SourceScanner, AStopEndsTheWalkWithNoFurtherProgress) {
    const std::string root = TestSupport::makeTempDir("stop");
    // 60000 files and 10 folders, enough for three reports if nothing stopped the walk.
    for (int f = 0; f < 10; ++f)
        for (int i = 0; i < 6000; ++i) sized(root + "/d" + std::to_string(f) + "/f" + std::to_string(i), 1);

    std::stop_source stop;
    std::vector<int64_t> calls;
    const int64_t total = SourceScanner::size(
        root, {},
        [&](int64_t t) {
            calls.push_back(t);
            // Asked for from within the first report, so a second entry in `calls` would mean the
            // walk reported after the stop.
            stop.request_stop();
        },
        stop.get_token());
    EXPECT_EQ(calls.size(), 1u);
    // Only an upper bound: how much was summed when the stop took effect is not fixed.
    EXPECT_LE(total, 60000);

    // A stop source cannot be reset once used, so the case of a stop requested before the walk
    // begins takes a fresh one.
    std::stop_source stopped;
    stopped.request_stop();
    calls.clear();
    EXPECT_EQ(SourceScanner::size(
                  root, {}, [&](int64_t t) { calls.push_back(t); }, stopped.get_token()),
              0);
    EXPECT_TRUE(calls.empty());
}
