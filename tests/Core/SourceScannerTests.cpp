#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Core/Paths.h"
#include "Core/SourceScanner.h"
#include "TestSupport.h"

namespace fs = std::filesystem;

namespace {

// A file of `bytes` logical length (sparse: only the length matters).
void sized(const std::string& path, off_t bytes) {
    fs::create_directories(fs::path(path).parent_path());
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(::ftruncate(fd, bytes), 0);
    ::close(fd);
}

int64_t measure(const std::string& path, const std::vector<std::string>& excludes) {
    return SourceScanner::size(path, excludes, [](int64_t) {});
}

}  // namespace

TEST(SourceScanner, ExclusionsLeaveOutWhatTheyName) {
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
    fs::create_symlink(tree + "/other", tree + "/link-to-folder");
    fs::create_symlink(tree + "/docs/sub/c.txt", tree + "/link-to-file");
    const int64_t all = 1023;

    struct Case {
        const char* name;
        std::vector<std::string> excludes;
        int64_t expected;
    };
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
    EXPECT_EQ(measure(tree + "/link-to-folder", {}), 128) << "the source itself may be a link";
}

TEST(SourceScanner, ProgressEveryTwentyThousandCountedEntries) {
    const std::string root = TestSupport::makeTempDir("progress");
    // One folder entry, 44 999 one-byte files and 300 excluded files that must not count.
    const std::string dir = root + "/many";
    fs::create_directories(dir);
    for (int i = 0; i < 44999; ++i) sized(dir + "/f" + std::to_string(i), 1);
    for (int i = 0; i < 300; ++i) sized(dir + "/s" + std::to_string(i) + ".skip", 1000);
    std::vector<int64_t> calls;
    const int64_t total = SourceScanner::size(root, {"*.skip"}, [&](int64_t t) { calls.push_back(t); });
    EXPECT_EQ(total, 44999);
    // The 20000th and 40000th entries counted; the folder is the first of them.
    EXPECT_EQ(calls, (std::vector<int64_t>{19999, 39999}));

    calls.clear();
    EXPECT_EQ(SourceScanner::size(dir, {"f1*", "*.skip"}, [&](int64_t t) { calls.push_back(t); }), 44999 - 11111);
    EXPECT_EQ(calls, (std::vector<int64_t>{20000}));
}

TEST(SourceScanner, DeepTreesAreWalkedWholeWithExclusionsAtEveryDepth) {
    const std::string root = TestSupport::makeTempDir("deep");
    std::string path = root;
    std::string excluded;
    for (int depth = 1; depth <= 300; ++depth) {
        path += "/d";
        if (depth == 200) excluded = path + "/skip";
        if (depth % 50 == 0) sized(path + "/f", depth);
    }
    sized(excluded + "/x", 1000);
    sized(path + "/node_modules/y", 2000);
    EXPECT_EQ(measure(root, {excluded, "node_modules"}), 50 + 100 + 150 + 200 + 250 + 300);
    EXPECT_EQ(measure(root, {}), 1050 + 1000 + 2000);
}
