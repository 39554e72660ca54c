// The staged restore's file-system work (the merge into place, the removal of a staging tree) and,
// against real restic, where it stages, what an interrupted process leaves and how the next start
// clears it.
#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Core/Restic.h"
#include "Core/StagedRestore.h"
#include "Core/TreeMerge.h"
#include "SnapshotFixture.h"
#include "TestSupport.h"

using namespace StagedRestore;
using TestSupport::makeTempDir;
using TestSupport::readFile;
using TestSupport::sh;
using TestSupport::writeFile;
namespace fs = std::filesystem;

namespace {

// `count` files "<stem>NNNN" in `folder`, each holding "<content> NNNN".
void fill(const std::string& folder, int count, const std::string& stem, const std::string& content) {
    fs::create_directories(folder);
    for (int i = 0; i < count; ++i) {
        char number[16];
        std::snprintf(number, sizeof number, "%04d", i);
        writeFile(folder + "/" + stem + number, content + " " + number);
    }
}

bool sameTree(const std::string& a, const std::string& b) {
    return sh("diff -r --no-dereference '" + a + "' '" + b + "' >/dev/null").status == 0;
}

// Every file below `root` whose content begins with `word`, links not followed.
size_t filesHolding(const std::string& root, const std::string& word) {
    size_t found = 0;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it)
        if (it->is_regular_file() && !it->is_symlink() && readFile(it->path()).starts_with(word)) ++found;
    return found;
}

// A child process's exit code, or -1 when it did not exit (it was killed).
int exitOf(pid_t pid) {
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// Runs `restore` in a child process that dies as a killed one does once the move into place has
// reached `entries`; whether it died there.
bool killedWhileMoving(const std::function<void(const ResticBrowse::Progress&)>& restore, int64_t entries) {
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        restore([entries](const ResticBrowse::RestoreStep& step) {
            if (step.placing && step.done >= entries) ::kill(::getpid(), SIGKILL);
        });
        ::_exit(0);
    }
    return exitOf(child) == -1;
}

}  // namespace

namespace {

// Moves the entry `name` of `from` into `to` as a restore does, keeping the undo in `staging`.
TreeMerge::Outcome moveInto(const std::string& from, const std::string& to, const std::string& name,
                            const std::string& staging, std::function<bool()> stop = nullptr) {
    fs::create_directories(staging);
    const TreeMerge::Fd undo(::open(staging.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const TreeMerge::Fd source(::open(from.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const TreeMerge::Fd into(::open(to.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    TreeMerge::Move move;
    move.staging = undo.get();
    move.from = source.get();
    move.to = into.get();
    move.name = name;
    move.toPath = to;
    move.stop = std::move(stop);
    return TreeMerge::move(move);
}

}  // namespace

TEST(StagedRestore, MoveIntoPlaceMergesWithoutFollowingSymlinks) {
    const std::string root = makeTempDir("move");
    const std::string staged = root + "/staged/item", dest = root + "/dest/item", outside = root + "/outside";
    fs::create_directories(staged + "/sub");
    fs::create_directories(staged + "/linked");
    fs::create_directories(dest + "/keep");
    fs::create_directories(outside);
    writeFile(staged + "/top.txt", "new top");
    writeFile(staged + "/sub/deep.txt", "new deep");
    writeFile(staged + "/linked/in.txt", "restored");
    writeFile(dest + "/top.txt", "old top");
    writeFile(dest + "/keep/mine.txt", "mine");
    writeFile(dest + "/sub", "a file where the folder goes");
    fs::create_directory_symlink(outside, dest + "/linked");
    ::chmod((staged + "/sub").c_str(), 0555);  // as restored from a read-only folder
    // A folder the snapshot replaces entry for entry, and one that holds a file of the user's own.
    TestSupport::writeTree(staged + "/whole", {{"1", "new 1"}, {"2", "new 2"}});
    TestSupport::writeTree(dest + "/whole", {{"1", "old 1"}});
    TestSupport::writeTree(staged + "/mixed", {{"1", "new 1"}});
    TestSupport::writeTree(dest + "/mixed", {{"1", "old 1"}, {"own", "mine"}});

    const auto moved = moveInto(root + "/staged", root + "/dest", "item", root + "/undo");
    ASSERT_EQ(moved.kind, TreeMerge::Outcome::Kind::moved) << moved.error;
    EXPECT_EQ(readFile(dest + "/top.txt"), "new top");
    EXPECT_EQ(readFile(dest + "/keep/mine.txt"), "mine") << "entries not in the snapshot stay";
    EXPECT_EQ(readFile(dest + "/sub/deep.txt"), "new deep");
    EXPECT_EQ(fs::status(dest + "/sub").permissions() & fs::perms::all, fs::perms(0555)) << "the snapshot's mode";
    EXPECT_FALSE(fs::is_symlink(dest + "/linked")) << "the symlink itself is replaced";
    EXPECT_EQ(readFile(dest + "/linked/in.txt"), "restored");
    EXPECT_TRUE(fs::is_empty(outside)) << "nothing was written through the symlink";
    EXPECT_EQ(readFile(root + "/undo/" + TreeMerge::asideName + "/item/top.txt"), "old top")
        << "the replaced original waits in the staging folder until it is removed";
    EXPECT_TRUE(fs::exists(root + "/undo/" + TreeMerge::doneName)) << "the move is marked complete";
    EXPECT_EQ(readFile(dest + "/whole/2"), "new 2");
    EXPECT_EQ(readFile(staged + "/whole/1"), "old 1") << "exchanged whole: the original waits where the copy was";
    EXPECT_EQ(readFile(dest + "/mixed/1"), "new 1");
    EXPECT_EQ(readFile(dest + "/mixed/own"), "mine") << "merged entry by entry";

    // A missing destination takes a plain rename.
    fs::create_directories(root + "/s2/fresh");
    writeFile(root + "/s2/fresh/x", "x");
    ASSERT_EQ(moveInto(root + "/s2", root + "/dest", "fresh", root + "/undo2").kind, TreeMerge::Outcome::Kind::moved);
    EXPECT_EQ(readFile(root + "/dest/fresh/x"), "x");
}

TEST(StagedRestore, MoveIntoPlaceRefusesToReplaceAFolderAndPutsEverythingBack) {
    const std::string root = makeTempDir("conflict");
    fs::create_directories(root + "/staged/item/a");
    fs::create_directories(root + "/dest/item/b/inner");
    writeFile(root + "/staged/item/a/new.txt", "new");
    writeFile(root + "/staged/item/a-leaf/f", "restored");  // exchanged whole, before the failure
    writeFile(root + "/dest/item/a-leaf/f", "mine");
    struct stat before {};
    ::stat((root + "/dest/item/a-leaf").c_str(), &before);
    writeFile(root + "/staged/item/aa.txt", "restored");
    writeFile(root + "/staged/item/b", "a file where a folder is");
    writeFile(root + "/dest/item/aa.txt", "mine");
    writeFile(root + "/dest/item/b/inner/mine.txt", "mine");

    const auto moved = moveInto(root + "/staged", root + "/dest", "item", root + "/undo");
    ASSERT_EQ(moved.kind, TreeMerge::Outcome::Kind::failed);
    EXPECT_NE(moved.error.find(root + "/dest/item/b"), std::string::npos) << moved.error;
    EXPECT_TRUE(moved.undone.complete());
    EXPECT_FALSE(fs::exists(root + "/dest/item/a")) << "what was moved in went back";
    EXPECT_EQ(readFile(root + "/dest/item/aa.txt"), "mine") << "the original is back";
    struct stat after {};
    ::stat((root + "/dest/item/a-leaf").c_str(), &after);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the folder exchanged whole traded places back";
    EXPECT_EQ(readFile(root + "/dest/item/a-leaf/f"), "mine");
    EXPECT_EQ(readFile(root + "/dest/item/b/inner/mine.txt"), "mine");
    EXPECT_EQ(readFile(root + "/staged/item/a/new.txt"), "new");
}

// A folder the snapshot fills (no folder inside on either side) is exchanged whole even when it holds
// files of the user's own, as long as they are fewer than what comes back: they go over into the
// restored folder, and a failure later in the move brings each back into its own folder.
TEST(StagedRestore, FilesOfTheUsersOwnAreCarriedIntoAFolderExchangedWhole) {
    auto inode = [](const std::string& path) {
        struct stat st {};
        return ::lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
    };
    struct Case {
        std::string name;
        std::map<std::string, std::string> restored, original;
        bool exchanged;
    };
    const std::vector<Case> cases = {
        {"two files of the user's own",
         {{"1", "new 1"}, {"2", "new 2"}, {"3", "new 3"}},
         {{"1", "old 1"}, {"own", "mine"}, {"zz own", "mine too"}},
         true},
        {"as many of the user's own as come back", {{"1", "new 1"}}, {{"1", "old 1"}, {"own", "mine"}}, false},
        {"a folder of the user's own", {{"1", "new 1"}, {"2", "new 2"}}, {{"1", "old 1"}, {"sub/own", "mine"}}, false},
    };
    for (const auto& c : cases) {
        const std::string root = makeTempDir("carry");
        const std::string folder = root + "/dest/item/folder";
        using Tree = std::vector<std::pair<std::string, std::string>>;
        TestSupport::writeTree(root + "/staged/item/folder", Tree(c.restored.begin(), c.restored.end()));
        TestSupport::writeTree(folder, Tree(c.original.begin(), c.original.end()));
        const ino_t before = inode(folder);
        ::chmod((root + "/staged/item/folder").c_str(), 0555);  // as restored from a read-only folder

        const auto moved = moveInto(root + "/staged", root + "/dest", "item", root + "/undo");
        ASSERT_EQ(moved.kind, TreeMerge::Outcome::Kind::moved) << c.name << ": " << moved.error;
        EXPECT_EQ(inode(folder) != before, c.exchanged) << c.name;
        for (const auto& [name, content] : c.restored) EXPECT_EQ(readFile(folder + "/" + name), content) << c.name;
        for (const auto& [name, content] : c.original) {
            if (c.restored.contains(name)) continue;
            EXPECT_EQ(readFile(folder + "/" + name), content) << c.name;
        }
        if (c.exchanged) {
            EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms(0555))
                << c.name << ": the snapshot's";
        }
    }

    // Carried over, then undone by a failure further on: every file of the user's own is back in its
    // own folder, which is back in its place.
    const std::string root = makeTempDir("carry-undo");
    const std::string dest = root + "/dest/item";
    TestSupport::writeTree(root + "/staged/item", {{"a/1", "new 1"}, {"a/2", "new 2"}, {"z", "a file"}});
    TestSupport::writeTree(dest, {{"a/1", "old 1"}, {"a/own", "mine"}, {"z/inner", "a folder where a file goes"}});
    ASSERT_EQ(sh("cp -a '" + dest + "' '" + root + "/copy'").status, 0);
    const ino_t folder = inode(dest + "/a"), own = inode(dest + "/a/own");
    const auto failed = moveInto(root + "/staged", root + "/dest", "item", root + "/undo");
    ASSERT_EQ(failed.kind, TreeMerge::Outcome::Kind::failed);
    EXPECT_TRUE(failed.undone.complete());
    EXPECT_TRUE(sameTree(dest, root + "/copy"));
    EXPECT_EQ(inode(dest + "/a"), folder);
    EXPECT_EQ(inode(dest + "/a/own"), own);
    EXPECT_EQ(readFile(root + "/staged/item/a/2"), "new 2");
    EXPECT_FALSE(fs::exists(root + "/staged/item/a/own"));

    // A file of the user's own that cannot be moved (immutable, where this machine allows it): the
    // folder is merged entry by entry instead, as it was before.
    const std::string fixed = makeTempDir("carry-fixed");
    TestSupport::writeTree(fixed + "/staged/item/folder", {{"1", "new 1"}, {"2", "new 2"}});
    TestSupport::writeTree(fixed + "/dest/item/folder", {{"1", "old 1"}, {"own", "mine"}});
    const ino_t merged = inode(fixed + "/dest/item/folder");
    if (sh("chattr +i '" + fixed + "/dest/item/folder/own' 2>/dev/null").status != 0)
        GTEST_SKIP() << "not supported here: an immutable file";
    const auto done = moveInto(fixed + "/staged", fixed + "/dest", "item", fixed + "/undo");
    sh("chattr -i '" + fixed + "/dest/item/folder/own' '" + fixed + "/staged/item/folder/own' 2>/dev/null");
    ASSERT_EQ(done.kind, TreeMerge::Outcome::Kind::moved) << done.error;
    EXPECT_EQ(inode(fixed + "/dest/item/folder"), merged);
    EXPECT_EQ(readFile(fixed + "/dest/item/folder/own"), "mine");
    EXPECT_EQ(readFile(fixed + "/dest/item/folder/2"), "new 2");
}

TEST(StagedRestore, ATreeDeeperThanTheDescriptorsAtHandIsMovedUndoneAndRemoved) {
    // 100 levels, a file at each; the process may hold 128 descriptors: one per level and tree
    // would need over 400.
    const std::string root = makeTempDir("deep");
    std::string staged = root + "/staged/item", dest = root + "/dest/item";
    for (int level = 0; level < 100; ++level) {
        fs::create_directories(staged);
        fs::create_directories(dest);
        writeFile(staged + "/f", "restored " + std::to_string(level));
        writeFile(dest + "/f", "original " + std::to_string(level));
        staged += "/d";
        dest += "/d";
    }
    // The deepest level holds a folder where the snapshot has a file: the move fails there, last.
    writeFile(staged, "a file where a folder is");
    fs::create_directories(dest);
    ASSERT_EQ(sh("cp -a '" + root + "/dest' '" + root + "/copy'").status, 0);

    // Each step in a process of its own, under the limit.
    auto underTheLimit = [](const std::function<bool()>& step) {
        const pid_t child = ::fork();
        if (child == 0) {
            const rlimit few{128, 128};
            ::_exit(::setrlimit(RLIMIT_NOFILE, &few) == 0 && step() ? 0 : 1);
        }
        return exitOf(child) == 0;
    };
    EXPECT_TRUE(underTheLimit([&] {
        const auto failed = moveInto(root + "/staged", root + "/dest", "item", root + "/undo");
        return failed.kind == TreeMerge::Outcome::Kind::failed && failed.undone.complete();
    }));
    EXPECT_TRUE(sameTree(root + "/dest", root + "/copy")) << "every original back, down to the bottom";

    fs::remove(staged);  // now the move can go all the way down
    EXPECT_TRUE(underTheLimit([&] {
        return moveInto(root + "/staged", root + "/dest", "item", root + "/undo2").kind ==
                   TreeMerge::Outcome::Kind::moved &&
               StagedRestore::removeTree(root + "/undo2") && StagedRestore::removeTree(root + "/staged");
    }));
    std::string level = root + "/dest/item";
    for (int i = 0; i < 100; ++i, level += "/d") EXPECT_EQ(readFile(level + "/f"), "restored " + std::to_string(i));
    EXPECT_FALSE(fs::exists(root + "/undo2"));
    EXPECT_FALSE(fs::exists(root + "/staged"));
}

// What a restore has written so far, with sparse files that each claim nearly 2^63 bytes: the figure
// stops at the largest int64 rather than turning negative.
TEST(StagedRestore, StagedBytesPastWhatAnInt64HoldsStopThere) {
    TestSupport::PrivateMounts mounts;
    if (const auto refused = mounts.enter()) GTEST_SKIP() << *refused;
    const std::string root = makeTempDir("huge");
    if (!mounts.add("tmpfs", root, "tmpfs", 0, "size=1m")) GTEST_SKIP() << "no tmpfs here: " << std::strerror(errno);
    for (const std::string name : {"/a", "/b", "/c"}) {
        writeFile(root + name, "");
        ASSERT_EQ(::truncate((root + name).c_str(), INT64_MAX), 0) << std::strerror(errno);
    }
    EXPECT_EQ(stagedBytes(root), INT64_MAX);
}

TEST(StagedRestore, RemoveTreeClearsReadOnlyFoldersAndLeavesLinkTargets) {
    const std::string root = makeTempDir("remove");
    fs::create_directories(root + "/t/ro/deeper");
    fs::create_directories(root + "/keep");
    writeFile(root + "/keep/k", "k");
    writeFile(root + "/t/ro/deeper/f", "f");
    fs::create_directory_symlink(root + "/keep", root + "/t/ro/link");
    ::chmod((root + "/t/ro/deeper").c_str(), 0500);
    ::chmod((root + "/t/ro").c_str(), 0500);
    EXPECT_EQ(stagedBytes(root + "/t"), 1);
    EXPECT_TRUE(removeTree(root + "/t"));
    EXPECT_FALSE(fs::exists(root + "/t"));
    EXPECT_EQ(readFile(root + "/keep/k"), "k");
}

TEST_F(SnapshotFixture, AFolderIsRestoredInPlaceWhereOnlyTheFolderItselfIsWritable) {
    // Two parents: one the user may write into, one only the system may (as /home holds a home
    // folder and / holds /data). Each holds a folder that is still there, a file and a folder
    // that has since gone.
    const std::string base = makeTempDir("parents");
    repo = base + "/repo";
    for (const char* parent : {"locked", "open"})
        TestSupport::writeTree(base + "/" + parent, {{"home/docs/a.txt", "from the backup"},
                                                     {"home/notes.txt", "notes"},
                                                     {"file.txt", "file from the backup"},
                                                     {"gone/inner.txt", "came back"}});
    snapshot = TestSupport::makeRepository(repo, "fixture key", base);
    ASSERT_FALSE(snapshot.empty());
    for (const char* parent : {"locked", "open"}) {
        const std::string p = base + "/" + parent;
        writeFile(p + "/home/docs/a.txt", "changed since");
        writeFile(p + "/home/added later.txt", "mine");
        writeFile(p + "/file.txt", "changed since");
        fs::remove_all(p + "/gone");
    }
    const std::vector<std::string> owned = {repo, base + "/locked/home", base + "/locked/file.txt", base + "/open"};

    struct Case {
        std::string path;
        bool isDir;
        bool restores;
    };
    const std::vector<Case> cases = {
        {base + "/locked/home", true, true},        // stages inside the folder itself
        {base + "/locked/file.txt", false, false},  // a new file cannot be put into a folder the user cannot write
        {base + "/locked/gone", true, false},       // nor a folder that is not there
        {base + "/open/home", true, true},         {base + "/open/file.txt", false, true},
        {base + "/open/gone", true, true},  // staged in the parent, as there is no folder yet
    };
    int errors[2];
    ASSERT_EQ(::pipe(errors), 0);
    ::chmod((base + "/locked").c_str(), 0555);
    const int restored = asOrdinaryUser(base, owned, [&] {
        ::close(errors[0]);
        int bits = 0;
        for (size_t i = 0; i < cases.size(); ++i) {
            const Node node{cases[i].path, fs::path(cases[i].path).filename(), cases[i].isDir, 0, std::nullopt};
            auto done = driver().restore(TestSupport::uncancelled(), snapshot, node, std::nullopt);
            if (done) bits |= 1 << i;
            const std::string line = (done ? std::string() : done.error().message) + "\n";
            if (::write(errors[1], line.data(), line.size()) < 0) return 101;
        }
        return bits;
    });
    ::close(errors[1]);
    std::string messages;
    char buffer[4096];
    for (ssize_t n; (n = ::read(errors[0], buffer, sizeof buffer)) > 0;)
        messages.append(buffer, static_cast<size_t>(n));
    ::close(errors[0]);
    ::chmod((base + "/locked").c_str(), 0755);
    ASSERT_GE(restored, 0);
    std::istringstream lines(messages);
    for (size_t i = 0; i < cases.size(); ++i) {
        std::string message;
        std::getline(lines, message);
        EXPECT_EQ((restored >> i) & 1, cases[i].restores ? 1 : 0) << cases[i].path << ": " << message;
        // A refusal names the folder that cannot be written.
        if (!cases[i].restores) {
            EXPECT_NE(message.find("Impossibile preparare il ripristino in " + base + "/locked"), std::string::npos)
                << message;
        }
    }
    for (const char* parent : {"locked", "open"}) {
        const std::string p = base + "/" + parent;
        EXPECT_EQ(readFile(p + "/home/docs/a.txt"), "from the backup") << parent;
        EXPECT_EQ(readFile(p + "/home/notes.txt"), "notes") << parent;
        EXPECT_EQ(readFile(p + "/home/added later.txt"), "mine") << "a folder is merged, not replaced";
        EXPECT_TRUE(stagingLeftovers(p).empty()) << parent;
    }
    EXPECT_EQ(readFile(base + "/locked/file.txt"), "changed since") << "a refused restore changes nothing";
    EXPECT_FALSE(fs::exists(base + "/locked/gone"));
    EXPECT_EQ(readFile(base + "/open/file.txt"), "file from the backup");
    EXPECT_EQ(readFile(base + "/open/gone/inner.txt"), "came back");
}

namespace {

// Children of `pid` (its restic), read before it is killed.
std::vector<pid_t> childrenOf(pid_t pid) {
    std::vector<pid_t> out;
    std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    for (pid_t child; in >> child;) out.push_back(child);
    return out;
}

bool gone(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string skip, state;
    return !(stat >> skip >> skip >> state) || state == "Z";
}

// A process that has begun restoring `node` into `target` and stays inside its restic run until it
// is killed: what an application closed mid-restore leaves behind.
pid_t stuckRestore(const Node& node, const std::optional<std::string>& target) {
    const pid_t child = ::fork();
    if (child == 0) {
        auto wait = [](ProcessHandle&, const std::vector<std::string>&) {
            for (;;) ::pause();
            return ProcessResult{};
        };
        (void)restore(
            TestSupport::uncancelled(), wait, [](const ProcessResult&) { return std::string(); }, "deadbeef", node,
            target);
        ::_exit(0);
    }
    return child;
}

void kill(pid_t pid) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

}  // namespace

TEST_F(SnapshotFixture, AKilledRestoreLeavesNoCopyAfterTheNextStart) {
    backup(true);
    const std::string original = src + "/big.bin";
    ASSERT_EQ(sh("printf 'edited since the backup' | dd of='" + original + "' conv=notrunc status=none").status, 0);
    const std::string copy = fs::path(src).parent_path() / "copy.bin";
    ASSERT_EQ(sh("cp '" + original + "' '" + copy + "'").status, 0);
    const Node big{original, "big.bin", false, static_cast<int64_t>(fs::file_size(original)), std::nullopt};

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) ::_exit(driver().restore(TestSupport::uncancelled(), snapshot, big, std::nullopt) ? 0 : 1);
    // Killed once restic is writing the copy.
    ASSERT_TRUE(TestSupport::waitFor(
        [&] {
            const auto found = stagingLeftovers(src);
            return !found.empty() && stagedBytes(found.front()) > 0;
        },
        std::chrono::seconds(60)));
    const std::vector<pid_t> restic = childrenOf(child);
    ASSERT_EQ(restic.size(), 1u);
    kill(child);
    // The runner's children die with it; an orphan would go on writing into the staging folder.
    ::kill(restic.front(), SIGKILL);
    ASSERT_TRUE(TestSupport::waitFor([&] { return gone(restic.front()); }, std::chrono::seconds(10)));
    ASSERT_EQ(stagingLeftovers(src).size(), 1u) << "what the killed process left";

    const auto interrupted = removeLeftovers();
    ASSERT_EQ(interrupted.size(), 1u);
    EXPECT_EQ(interrupted[0].item, original);
    EXPECT_TRUE(interrupted[0].removed);
    EXPECT_TRUE(stagingLeftovers(src).empty());
    EXPECT_EQ(sh("cmp -s '" + original + "' '" + copy + "'").status, 0) << "the original is as it was";
    EXPECT_TRUE(fs::is_empty(recordsFolder()));
    EXPECT_TRUE(removeLeftovers().empty()) << "told once";
    EXPECT_EQ(interruptedText(interrupted),
              "Il ripristino di big.bin non è stato completato: l'app si è chiusa prima della fine. Ripetilo dalla "
              "pagina Ripristina.");
}

TEST(StagedRestore, RemovesOnlyStagingFoldersThatAreProvablyOursAndNoLongerInUse) {
    const std::string target = makeTempDir("target");
    const std::string victim = makeTempDir("victim");
    writeFile(victim + "/precious", "keep");
    std::set<std::string> known;
    // Starts a restore that stays in its restic run; its pid and its (marked) staging folder.
    auto begin = [&](const std::string& name) -> std::pair<pid_t, std::string> {
        const pid_t pid = stuckRestore(Node{"/snap/" + name, name, false, 0, std::nullopt}, target);
        std::string staging;
        EXPECT_TRUE(TestSupport::waitFor(
            [&] {
                for (const auto& e : fs::directory_iterator(target))
                    if (!known.contains(e.path()) && fs::exists(e.path() / markerName)) staging = e.path();
                return !staging.empty();
            },
            std::chrono::seconds(10)));
        known.insert(staging);
        return {pid, staging};
    };
    const auto [live, liveStaging] = begin("live");
    const auto [linked, linkedStaging] = begin("linked");
    const auto [other, otherStaging] = begin("other marker");
    const auto [unmarked, unmarkedStaging] = begin("unmarked");
    const auto [empty, emptyStaging] = begin("empty");
    const auto [plain, plainStaging] = begin("plain");
    const auto [blank, blankStaging] = begin("blank marker");
    const auto [crowded, crowdedStaging] = begin("blank marker beside a file");
    const auto [foreign, foreignStaging] = begin("another user's");
    for (pid_t pid : {linked, other, unmarked, empty, plain, blank, crowded, foreign}) kill(pid);

    // The staging folder swapped for a symlink to a folder that even holds the right marker.
    fs::copy_file(linkedStaging + "/" + markerName, victim + "/" + markerName);
    fs::rename(linkedStaging, target + "/moved aside");
    fs::create_directory_symlink(victim, linkedStaging);
    writeFile(otherStaging + "/" + markerName, OneShotSecret::newUUID());
    fs::remove(unmarkedStaging + "/" + markerName);
    writeFile(unmarkedStaging + "/somebody's file", "x");
    fs::remove(emptyStaging + "/" + markerName);
    // Killed after making its marker but before writing the token into it.
    writeFile(blankStaging + "/" + markerName, "");
    writeFile(crowdedStaging + "/" + markerName, "");
    writeFile(crowdedStaging + "/somebody's file", "x");
    // Right name, right marker, but no longer this user's folder.
    ASSERT_EQ(::chown(foreignStaging.c_str(), 65534, 65534), 0);

    auto interrupted = removeLeftovers();
    std::map<std::string, bool> removed;
    for (const auto& i : interrupted) removed[i.item] = i.removed;
    EXPECT_EQ(removed, (std::map<std::string, bool>{{"/snap/linked", false},
                                                    {"/snap/other marker", false},
                                                    {"/snap/unmarked", false},
                                                    {"/snap/empty", true},
                                                    {"/snap/plain", true},
                                                    {"/snap/blank marker", true},
                                                    {"/snap/blank marker beside a file", false},
                                                    {"/snap/another user's", false}}))
        << "the live restore is not among them";
    EXPECT_EQ(readFile(victim + "/precious"), "keep") << "nothing is removed through a symlink";
    EXPECT_TRUE(fs::is_symlink(linkedStaging));
    EXPECT_TRUE(fs::exists(target + "/moved aside"));
    EXPECT_TRUE(fs::exists(otherStaging));
    EXPECT_TRUE(fs::exists(unmarkedStaging + "/somebody's file"));
    EXPECT_FALSE(fs::exists(emptyStaging));
    EXPECT_FALSE(fs::exists(plainStaging));
    EXPECT_FALSE(fs::exists(blankStaging));
    EXPECT_TRUE(fs::exists(crowdedStaging + "/somebody's file"));
    EXPECT_TRUE(fs::exists(foreignStaging / fs::path(markerName)));
    EXPECT_TRUE(fs::exists(liveStaging / fs::path(markerName))) << "a restore still running keeps its folder";

    kill(live);
    interrupted = removeLeftovers();
    ASSERT_EQ(interrupted.size(), 1u);
    EXPECT_EQ(interrupted[0].item, "/snap/live");
    EXPECT_FALSE(fs::exists(liveStaging));
    EXPECT_TRUE(interruptedText(interrupted).value_or("").starts_with("Il ripristino di live non è stato completato"));
    interrupted.push_back(interrupted.front());
    EXPECT_EQ(interruptedText(interrupted),
              "2 ripristini non sono stati completati: l'app si è chiusa prima della "
              "fine. Ripetili dalla pagina Ripristina.");
    EXPECT_EQ(interruptedText({}), std::nullopt);
}

TEST_F(SnapshotFixture, TheMoveNeverFollowsALinkSwappedInWhileItRuns) {
    const std::string base = makeTempDir("race");
    const std::string item = base + "/shared/item", outside = base + "/outside";
    repo = base + "/repo";
    fill(item + "/sub", 3000, "f", "restored");
    writeFile(item + "/top.txt", "restored top");
    snapshot = TestSupport::makeRepository(repo, "fixture key", base + "/shared");
    ASSERT_FALSE(snapshot.empty());
    fill(outside, 3000, "f", "outside");
    const Node node{item, "item", true, 0, std::nullopt};

    for (int round = 0; round < 4; ++round) {
        fs::remove_all(item);
        fill(item + "/sub", 3000, "f", "original");
        writeFile(item + "/top.txt", "original top");
        // Another program of the same user, at work in the same folder: it keeps swapping the
        // subfolder for a link to a folder that the restore must never write into.
        const int outcome = asOrdinaryUser(item, {repo, base + "/shared", outside}, [&] {
            const pid_t racer = ::fork();
            if (racer == 0) {
                // Mostly the real folder, so that the move goes into it, and now and then the link.
                for (;;) {
                    ::usleep(300);
                    ::rename((item + "/sub").c_str(), (item + "/.hidden").c_str());
                    ::symlink(outside.c_str(), (item + "/sub").c_str());
                    ::usleep(50);
                    ::unlink((item + "/sub").c_str());
                    ::rename((item + "/.hidden").c_str(), (item + "/sub").c_str());
                }
            }
            const auto done = driver().restore(TestSupport::uncancelled(), snapshot, node, std::nullopt);
            ::kill(racer, SIGKILL);
            ::waitpid(racer, nullptr, 0);
            return done ? 0 : 1;
        });
        ASSERT_GE(outcome, 0) << "round " << round;
        // The racer may have been stopped half way: its link goes, its folder comes back.
        if (fs::is_symlink(item + "/sub")) fs::remove(item + "/sub");
        if (!fs::exists(item + "/sub") && fs::exists(item + "/.hidden")) fs::rename(item + "/.hidden", item + "/sub");

        EXPECT_EQ(filesHolding(outside, "outside"), 3000u) << "round " << round << ": nothing written outside";
        EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 3000) << "round " << round;
        if (outcome == 0) {
            EXPECT_EQ(filesHolding(item, "restored"), 3001u) << "round " << round << ": the whole item, inside";
        } else {
            EXPECT_EQ(filesHolding(item, "restored"), 0u) << "round " << round << ": a failure puts everything back";
            EXPECT_EQ(filesHolding(item, "original"), 3001u) << "round " << round;
        }
        EXPECT_TRUE(stagingLeftovers(item).empty()) << "round " << round;
    }
}

TEST_F(SnapshotFixture, AFileWhoseFolderWasSwappedForALinkReplacesTheLinkAsTheFolderDoes) {
    const std::string base = makeTempDir("swapped");
    const std::string src = base + "/src", outside = base + "/outside";
    repo = base + "/repo";
    TestSupport::writeTree(src, {{"sub/f.txt", "restored f"}, {"sub/g.txt", "restored g"}});
    snapshot = TestSupport::makeRepository(repo, "fixture key", src);
    ASSERT_FALSE(snapshot.empty());
    const std::vector<Node> items = {{src + "/sub", "sub", true, 0, std::nullopt},
                                     {src + "/sub/f.txt", "f.txt", false, 10, std::nullopt}};
    for (const auto& node : items) {
        fs::remove_all(src + "/sub");
        fs::remove_all(outside);
        writeFile(outside + "/f.txt", "outside");
        fs::create_directory_symlink(outside, src + "/sub");

        const auto done = driver().restore(TestSupport::uncancelled(), snapshot, node, std::nullopt);
        ASSERT_TRUE(done) << node.path << ": " << done.error().message;
        EXPECT_FALSE(fs::is_symlink(src + "/sub")) << node.path << ": the link is replaced by a folder";
        EXPECT_EQ(readFile(src + "/sub/f.txt"), "restored f") << node.path;
        EXPECT_EQ(readFile(outside + "/f.txt"), "outside") << node.path << ": never written through";
        EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 1) << node.path;
        EXPECT_TRUE(stagingLeftovers(src).empty()) << node.path;
    }
}

TEST_F(SnapshotFixture, AFailedMoveInPlaceLeavesEveryOriginalAsItWas) {
    const std::string base = makeTempDir("blocked");
    const std::string item = base + "/item", copy = base + "/copy";
    repo = base + "/repo";
    for (int i = 0; i < 8; ++i) fill(item + "/s" + std::to_string(i), 20, "f", "snapshot");
    fill(item, 5, "top", "snapshot");
    fill(item + "/zz", 10, "f", "snapshot");
    snapshot = TestSupport::makeRepository(repo, "fixture key", item);
    ASSERT_FALSE(snapshot.empty());
    const Node node{item, "item", true, 0, std::nullopt};

    struct Blocker {
        std::string name;
        std::function<bool()> set, clear;
        bool ordinaryUser;
    };
    const std::string zz = item + "/zz";
    const std::vector<Blocker> blockers = {
        {"a read-only folder, as an ordinary user", [&] { return ::chmod(zz.c_str(), 0555) == 0; },
         [&] { return ::chmod(zz.c_str(), 0755) == 0; }, true},
        {"an immutable folder", [&] { return sh("chattr +i '" + zz + "' 2>/dev/null").status == 0; },
         [&] { return sh("chattr -i '" + zz + "'").status == 0; }, false},
    };
    std::string refused;
    for (const auto& blocker : blockers) {
        // Local edits everywhere, the blocked folder last in the move's order.
        for (const auto& entry : fs::recursive_directory_iterator(item))
            if (entry.is_regular_file()) writeFile(entry.path(), "edited " + readFile(entry.path()));
        fs::remove_all(copy);
        ASSERT_EQ(sh("cp -a '" + item + "' '" + copy + "'").status, 0);
        if (!blocker.set()) {
            refused += (refused.empty() ? "" : ", ") + blocker.name;
            continue;
        }
        std::string message;
        int restored = 0;
        if (blocker.ordinaryUser) {
            int errors[2];
            ASSERT_EQ(::pipe(errors), 0);
            restored = asOrdinaryUser(item, {repo, item}, [&] {
                ::close(errors[0]);
                const auto done = driver().restore(TestSupport::uncancelled(), snapshot, node, std::nullopt);
                const std::string text = done ? std::string() : done.error().message;
                if (::write(errors[1], text.data(), text.size()) < 0) return 101;
                return done ? 1 : 0;
            });
            ::close(errors[1]);
            char buffer[4096];
            for (ssize_t n; (n = ::read(errors[0], buffer, sizeof buffer)) > 0;)
                message.append(buffer, static_cast<size_t>(n));
            ::close(errors[0]);
        } else {
            const auto done = driver().restore(TestSupport::uncancelled(), snapshot, node, std::nullopt);
            restored = done ? 1 : 0;
            if (!done) message = done.error().message;
        }
        ASSERT_TRUE(blocker.clear());
        EXPECT_EQ(restored, 0) << blocker.name;
        EXPECT_NE(message.find(zz + "/"), std::string::npos) << blocker.name << ": " << message;
        EXPECT_TRUE(sameTree(item, copy)) << blocker.name << ": every original as it was";
        EXPECT_TRUE(stagingLeftovers(item).empty()) << blocker.name;
        fs::remove_all(copy);
        sh("chown -R 0:0 '" + item + "'");
    }
    EXPECT_TRUE(!fs::exists(recordsFolder()) || fs::is_empty(recordsFolder()));
    // The blockers this machine allows are checked above; the report says which it refused.
    if (!refused.empty()) GTEST_SKIP() << "not supported here: " << refused;
}

TEST_F(SnapshotFixture, AStopWhileMovingIntoPlacePutsEveryOriginalBack) {
    const std::string base = makeTempDir("stop");
    const std::string item = base + "/item", copy = base + "/copy";
    repo = base + "/repo";
    fill(item + "/a", 1500, "f", "snapshot");
    fill(item + "/b", 1500, "f", "snapshot");
    snapshot = TestSupport::makeRepository(repo, "fixture key", item);
    ASSERT_FALSE(snapshot.empty());
    const Node node{item, "item", true, 0, std::nullopt};
    auto edit = [&] {
        fill(item + "/a", 1500, "f", "edited");
        fill(item + "/b", 1500, "f", "edited");
        fs::remove_all(copy);
        ASSERT_EQ(sh("cp -a '" + item + "' '" + copy + "'").status, 0);
    };

    // The move reports as it goes, and the stop it is given there halts it.
    edit();
    ProcessHandle handle;
    std::vector<ResticBrowse::RestoreStep> moving;
    const auto stopped = staged(handle, node, std::nullopt, [&](const ResticBrowse::RestoreStep& step) {
        if (!step.placing) return;
        moving.push_back(step);
        if (step.done >= 1024) handle.cancel();
    });
    ASSERT_FALSE(stopped);
    EXPECT_TRUE(stopped.error().interrupted);
    EXPECT_EQ(stopped.error().message, "Ripristino interrotto");
    ASSERT_FALSE(moving.empty());
    EXPECT_EQ(moving.front(), (ResticBrowse::RestoreStep{true, 0, 3002}));
    EXPECT_GE(moving.back().done, 1024);
    EXPECT_TRUE(sameTree(item, copy)) << "nothing was replaced";
    EXPECT_TRUE(stagingLeftovers(item).empty());

    // Without a stop it goes to its end, step by step.
    moving.clear();
    ASSERT_TRUE(staged(TestSupport::uncancelled(), node, std::nullopt, [&](const ResticBrowse::RestoreStep& step) {
        if (step.placing) moving.push_back(step);
    }));
    EXPECT_EQ(filesHolding(item, "snapshot"), 3000u);
    ASSERT_GE(moving.size(), 4u);
    EXPECT_TRUE(
        std::is_sorted(moving.begin(), moving.end(), [](const auto& a, const auto& b) { return a.done < b.done; }));
    EXPECT_EQ(moving.back(), (ResticBrowse::RestoreStep{true, 3002, 3002}));
}

// A folder's total in bytes comes from restic's listing of it, run beside the restore and read as
// it comes; the restore waits for it nowhere: a listing that never answers is stopped once restic has
// written, and the restore ends as it would without it.
TEST_F(SnapshotFixture, TheBarsTotalComesFromAListingTheRestoreNeverWaitsFor) {
    backup();
    const Node folder{src + "/Reports 2024", "Reports 2024", true, 0, std::nullopt};
    const int64_t bytes = 6 + 40;  // "annual" and forty pages of one byte
    const Restic r = driver();
    std::atomic<bool> listed = false;
    const RunLines listing = [&](ProcessHandle& h, const std::vector<std::string>& args,
                                 const std::function<void(const std::string&)>& onLine) {
        const ProcessResult result = r.run(h, args, onLine);
        listed = true;
        return result;
    };
    std::vector<ResticBrowse::RestoreStep> steps;
    std::mutex mutex;
    // restic's restore starts once the listing is done and the bar has shown its total.
    const ResticBrowse::Run slowRestore = [&](ProcessHandle& h, const std::vector<std::string>& args) {
        TestSupport::waitFor(
            [&] {
                std::lock_guard lock(mutex);
                return listed.load() &&
                       std::any_of(steps.begin(), steps.end(), [](const auto& s) { return !s.placing && s.total > 0; });
            },
            std::chrono::seconds(60));
        return r.run(h, args);
    };
    const ResticBrowse::Progress record = [&](const ResticBrowse::RestoreStep& step) {
        std::lock_guard lock(mutex);
        steps.push_back(step);
    };
    const auto restored = StagedRestore::restore(
        TestSupport::uncancelled(), slowRestore, [](const ProcessResult& res) { return Restic::describe(res).message; },
        snapshot, folder, makeTempDir("chosen"), record, nullptr, listing);
    ASSERT_TRUE(restored) << restored.error().message;
    const auto writing =
        std::find_if(steps.begin(), steps.end(), [&](const auto& s) { return !s.placing && s.total > 0; });
    ASSERT_NE(writing, steps.end()) << "the total reached the bar while restic wrote";
    EXPECT_EQ(writing->total, bytes);
    EXPECT_EQ(steps.back(), (ResticBrowse::RestoreStep{true, 41, 41})) << "the move counts what restic wrote";

    // A listing that never answers, as a stalled server's would.
    std::atomic<bool> stopped = false;
    const RunLines stalled = [&](ProcessHandle& h, const std::vector<std::string>&,
                                 const std::function<void(const std::string&)>& onLine) {
        const ProcessResult result = runProcess(h, "/bin/sh", {"-c", "sleep 120"}, {}, std::nullopt, onLine);
        stopped = h.isCancelled();
        return result;
    };
    steps.clear();
    const auto started = std::chrono::steady_clock::now();
    const auto done = staged(TestSupport::uncancelled(), folder, std::nullopt, record, stalled);
    ASSERT_TRUE(done) << done.error().message;
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60));
    EXPECT_TRUE(stopped);
    EXPECT_TRUE(std::none_of(steps.begin(), steps.end(), [](const auto& s) { return !s.placing && s.total > 0; }));
    EXPECT_EQ(readFile(src + "/Reports 2024/annual report.txt"), "annual");
}

TEST_F(SnapshotFixture, AnItemWithALongPathIsRestoredInPlace) {
    // Components of 200 bytes up to a little over 2,100 bytes: the staging folder beside the item
    // and the item's whole path below it together pass the system's limit of 4,096.
    const std::string base = makeTempDir("long");
    repo = base + "/repo";
    std::string deep = base + "/src";
    while (deep.size() < 2100) deep += "/" + std::string(200, 'd');
    TestSupport::writeTree(deep, {{"folder/a.txt", "snapshot a"}, {"b.txt", "snapshot b"}});
    // And one at the very end of what restic could save: 4,085 bytes.
    std::string deepest = base + "/src";
    while (deepest.size() < 4085 - 250) deepest += "/" + std::string(200, 'e');
    deepest += "/" + std::string(4085 - deepest.size() - 1, 'f');
    writeFile(deepest, "snapshot c");
    snapshot = TestSupport::makeRepository(repo, "fixture key", base + "/src");
    ASSERT_FALSE(snapshot.empty());

    struct Case {
        std::string name;
        Node node;
        std::string file;
        bool dumpable;
        bool restores;
    };
    const std::vector<Case> cases = {
        {"a folder", {deep + "/folder", "folder", true, 0, std::nullopt}, deep + "/folder/a.txt", true, true},
        {"a file", {deep + "/b.txt", "b.txt", false, 10, std::nullopt}, deep + "/b.txt", true, true},
        // A process that others of its user may not look into names the staging folder by its path.
        {"a file, undumpable", {deep + "/b.txt", "b.txt", false, 10, std::nullopt}, deep + "/b.txt", false, false},
        {"a file no restore can write",
         {deepest, ResticBrowse::lastComponent(deepest), false, 10, std::nullopt},
         deepest,
         true,
         false},
    };
    for (const auto& c : cases) {
        writeFile(c.file, "edited");
        int errors[2];
        ASSERT_EQ(::pipe(errors), 0);
        const int restored = asOrdinaryUser(base + "/src", {repo, base + "/src"}, [&] {
            ::close(errors[0]);
            if (!c.dumpable) ::prctl(PR_SET_DUMPABLE, 0);
            const auto done = driver().restore(TestSupport::uncancelled(), snapshot, c.node, std::nullopt);
            const std::string text = done ? std::string() : done.error().message;
            if (::write(errors[1], text.data(), text.size()) < 0) return 101;
            return done ? 1 : 0;
        });
        ::close(errors[1]);
        std::string message;
        char buffer[4096];
        for (ssize_t n; (n = ::read(errors[0], buffer, sizeof buffer)) > 0;)
            message.append(buffer, static_cast<size_t>(n));
        ::close(errors[0]);
        EXPECT_EQ(restored, c.restores ? 1 : 0) << c.name << ": " << message;
        if (c.restores) {
            EXPECT_EQ(readFile(c.file).substr(0, 8), "snapshot") << c.name;
        } else {
            EXPECT_EQ(readFile(c.file), "edited") << c.name;
            EXPECT_NE(message.find("il percorso è più lungo di quanto il sistema consenta"), std::string::npos)
                << c.name << ": " << message;
        }
        EXPECT_TRUE(stagingLeftovers(base + "/src").empty()) << c.name;
    }
}

TEST_F(SnapshotFixture, OneRestoreAtATimePerPlace) {
    backup();
    const std::string reports = src + "/Reports 2024";
    const Node folder{reports, "Reports 2024", true, 0, std::nullopt};
    // A restore of the folder that stays inside its restic run until it is killed.
    const pid_t holder = stuckRestore(folder, std::nullopt);
    ASSERT_TRUE(TestSupport::waitFor([&] { return !stagingLeftovers(reports).empty(); }, std::chrono::seconds(10)));

    const std::string chosen = makeTempDir("chosen");
    struct Case {
        std::string name;
        Node node;
        std::optional<std::string> target;
        bool refused;
    };
    const std::vector<Case> cases = {
        {"the same folder", folder, std::nullopt, true},
        {"a file inside it",
         {reports + "/annual report.txt", "annual report.txt", false, 6, std::nullopt},
         std::nullopt,
         true},
        {"the folder that holds it", {src, fs::path(src).filename(), true, 0, std::nullopt}, std::nullopt, true},
        {"a file beside it", {src + "/file9", "file9", false, 4, std::nullopt}, std::nullopt, false},
        {"the same folder elsewhere", folder, chosen, false},
    };
    for (const auto& c : cases) {
        const auto done = driver().restore(TestSupport::uncancelled(), snapshot, c.node, c.target);
        EXPECT_EQ(!done, c.refused) << c.name << ": " << (done ? std::string() : done.error().message);
        if (c.refused && !done) {
            EXPECT_EQ(done.error().message, "Un altro ripristino è in corso nella stessa posizione di " + c.node.name +
                                                ": riprova quando sarà terminato")
                << c.name;
        }
    }

    // A restore that was killed holds nothing.
    kill(holder);
    const auto after = driver().restore(TestSupport::uncancelled(), snapshot, folder, std::nullopt);
    EXPECT_TRUE(after) << after.error().message;
    removeLeftovers();
}

TEST_F(SnapshotFixture, AMoveCutShortIsUndoneOnTheNextStart) {
    const std::string base = makeTempDir("cut");
    const std::string item = base + "/item", copy = base + "/copy";
    repo = base + "/repo";
    // a, b/1, b/2 and c are each replaced whole; b, holding folders, is merged into.
    const std::vector<std::pair<std::string, int>> folders = {{"a", 1000}, {"b/1", 500}, {"b/2", 500}, {"c", 1000}};
    for (const auto& [sub, count] : folders) fill(item + "/" + sub, count, "f", "snapshot");
    snapshot = TestSupport::makeRepository(repo, "fixture key", item);
    ASSERT_FALSE(snapshot.empty());
    const Node node{item, "item", true, 0, std::nullopt};
    auto editAndCut = [&] {
        for (const auto& [sub, count] : folders) fill(item + "/" + sub, count, "f", "edited");
        writeFile(item + "/mine.txt", "not in the snapshot");
        fs::remove_all(copy);
        ASSERT_EQ(sh("cp -a '" + item + "' '" + copy + "'").status, 0);
        // The process dies in the middle of the move, as one that is killed.
        ASSERT_TRUE(killedWhileMoving(
            [&](const auto& progress) { (void)staged(TestSupport::uncancelled(), node, std::nullopt, progress); },
            1536));
        ASSERT_FALSE(sameTree(item, copy)) << "the move had begun";
        ASSERT_EQ(stagingLeftovers(item).size(), 1u);
    };

    editAndCut();
    auto interrupted = removeLeftovers();
    ASSERT_EQ(interrupted.size(), 1u);
    EXPECT_TRUE(interrupted[0].removed);
    EXPECT_EQ(interrupted[0].kept, 0u);
    EXPECT_TRUE(sameTree(item, copy)) << "every original back, everything moved in gone";
    EXPECT_TRUE(stagingLeftovers(item).empty());
    EXPECT_TRUE(fs::is_empty(recordsFolder()));

    // A folder that the undo cannot enter (swapped for a link since) keeps the originals below it
    // (here folders exchanged whole) in the staging folder, and the next start, once it can,
    // finishes the undo.
    editAndCut();
    fs::rename(item + "/b", base + "/b moved");
    fs::create_directory_symlink(base + "/b moved", item + "/b");
    interrupted = removeLeftovers();
    ASSERT_EQ(interrupted.size(), 1u);
    EXPECT_FALSE(interrupted[0].removed);
    EXPECT_GT(interrupted[0].kept, 0u);
    ASSERT_EQ(stagingLeftovers(item).size(), 1u) << "the originals are never removed as leftovers";
    EXPECT_EQ(interrupted[0].staging, stagingLeftovers(item).front());
    EXPECT_EQ(interruptedText(interrupted),
              "Il ripristino di item non è stato completato: l'app si è chiusa prima della fine. Ripetilo dalla pagina "
              "Ripristina. Alcuni file originali non sono potuti tornare al loro posto e sono conservati in " +
                  interrupted[0].staging + ".");
    EXPECT_TRUE(sameTree(item + "/a", copy + "/a")) << "what could go back went back";

    fs::remove(item + "/b");
    fs::rename(base + "/b moved", item + "/b");
    interrupted = removeLeftovers();
    ASSERT_EQ(interrupted.size(), 1u) << "told again until it is done";
    EXPECT_TRUE(interrupted[0].removed);
    EXPECT_TRUE(sameTree(item, copy));
    EXPECT_TRUE(stagingLeftovers(item).empty());
    EXPECT_TRUE(fs::is_empty(recordsFolder()));

    // After a restart nothing remembers the folders the move went into: one that is no longer this
    // user's own (another's in its place, say) is not entered, and what waits below it stays.
    editAndCut();
    ASSERT_EQ(::chown((item + "/b").c_str(), 65534, 65534), 0);
    interrupted = removeLeftovers();
    ASSERT_EQ(interrupted.size(), 1u);
    EXPECT_FALSE(interrupted[0].removed);
    EXPECT_GT(interrupted[0].kept, 0u);
    ASSERT_EQ(::chown((item + "/b").c_str(), 0, 0), 0);
    interrupted = removeLeftovers();
    ASSERT_EQ(interrupted.size(), 1u);
    EXPECT_TRUE(interrupted[0].removed);
    EXPECT_TRUE(sameTree(item, copy));
}

// Killed while folders holding files of the user's own are exchanged whole: one with its files carried
// over, the next exchanged but not yet carried. The next start puts every folder and every file of the
// user's own back as it was.
TEST_F(SnapshotFixture, AMoveCutWhileFilesOfTheUsersOwnAreCarriedOverIsUndoneOnTheNextStart) {
    const std::string base = makeTempDir("cut-carry");
    const std::string item = base + "/item", copy = base + "/copy";
    repo = base + "/repo";
    const std::vector<std::string> folders = {"d1", "d2", "d3"};
    for (const auto& sub : folders) fill(item + "/" + sub, 300, "f", "snapshot");
    snapshot = TestSupport::makeRepository(repo, "fixture key", item);
    ASSERT_FALSE(snapshot.empty());
    const Node node{item, "item", true, 0, std::nullopt};
    std::map<std::string, ino_t> inodes;
    auto edit = [&] {
        for (const auto& sub : folders) {
            fill(item + "/" + sub, 300, "f", "edited");
            writeFile(item + "/" + sub + "/own", "mine in " + sub);
        }
        fs::remove_all(copy);
        ASSERT_EQ(sh("cp -a '" + item + "' '" + copy + "'").status, 0);
        for (const auto& sub : folders)
            for (const std::string& path : {item + "/" + sub, item + "/" + sub + "/own"}) {
                struct stat st {};
                ASSERT_EQ(::lstat(path.c_str(), &st), 0);
                inodes[path] = st.st_ino;
            }
    };

    edit();
    ASSERT_TRUE(killedWhileMoving(
        [&](const auto& progress) { (void)staged(TestSupport::uncancelled(), node, std::nullopt, progress); }, 600));
    ASSERT_EQ(readFile(item + "/d1/f0000"), "snapshot 0000") << "the first folder had been exchanged";
    ASSERT_EQ(stagingLeftovers(item).size(), 1u);
    const auto interrupted = removeLeftovers();
    ASSERT_EQ(interrupted.size(), 1u);
    EXPECT_TRUE(interrupted[0].removed);
    EXPECT_TRUE(sameTree(item, copy)) << "every folder and file of the user's own as it was";
    for (const auto& [path, ino] : inodes) {
        struct stat st {};
        EXPECT_TRUE(::lstat(path.c_str(), &st) == 0 && st.st_ino == ino) << path;
    }
    EXPECT_TRUE(stagingLeftovers(item).empty());

    // Uncut, the restore brings the snapshot back and keeps the user's own files.
    edit();
    ASSERT_TRUE(staged(TestSupport::uncancelled(), node, std::nullopt));
    EXPECT_EQ(filesHolding(item, "snapshot"), 900u);
    for (const auto& sub : folders) EXPECT_EQ(readFile(item + "/" + sub + "/own"), "mine in " + sub);
    EXPECT_TRUE(stagingLeftovers(item).empty());

    // Cut again, and before the next start the user saves a file carried over the way editors do,
    // writing a new one over it: the next start puts that one back, not the one it carried.
    edit();
    ASSERT_TRUE(killedWhileMoving(
        [&](const auto& progress) { (void)staged(TestSupport::uncancelled(), node, std::nullopt, progress); }, 600));
    ASSERT_EQ(readFile(item + "/d1/f0000"), "snapshot 0000") << "the first folder had been exchanged";
    writeFile(item + "/d1/own.new", "saved after the cut");
    ASSERT_EQ(::rename((item + "/d1/own.new").c_str(), (item + "/d1/own").c_str()), 0);
    ASSERT_EQ(removeLeftovers().size(), 1u);
    EXPECT_EQ(readFile(item + "/d1/own"), "saved after the cut");
}
