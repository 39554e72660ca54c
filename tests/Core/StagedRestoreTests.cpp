// The staged restore's file-system work (the merge into place, the removal of a staging tree) and,
// against real restic, where it stages, what an interrupted process leaves and how the next start
// clears it.
#include <csignal>
#include <fstream>
#include <map>
#include <set>
#include <filesystem>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Core/StagedRestore.h"
#include "SnapshotFixture.h"
#include "TestSupport.h"

using namespace StagedRestore;
using TestSupport::makeTempDir;
using TestSupport::readFile;
using TestSupport::sh;
using TestSupport::writeFile;
namespace fs = std::filesystem;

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

    ASSERT_EQ(moveIntoPlace(staged, dest), std::nullopt);
    EXPECT_EQ(readFile(dest + "/top.txt"), "new top");
    EXPECT_EQ(readFile(dest + "/keep/mine.txt"), "mine") << "entries not in the snapshot stay";
    EXPECT_EQ(readFile(dest + "/sub/deep.txt"), "new deep");
    EXPECT_FALSE(fs::is_symlink(dest + "/linked")) << "the symlink itself is replaced";
    EXPECT_EQ(readFile(dest + "/linked/in.txt"), "restored");
    EXPECT_TRUE(fs::is_empty(outside)) << "nothing was written through the symlink";

    // A missing destination takes a plain rename.
    fs::create_directories(root + "/s2/f");
    writeFile(root + "/s2/f/x", "x");
    ASSERT_EQ(moveIntoPlace(root + "/s2/f", root + "/dest/fresh"), std::nullopt);
    EXPECT_EQ(readFile(root + "/dest/fresh/x"), "x");
}

TEST(StagedRestore, MoveIntoPlaceRefusesToReplaceAFolderBeforeMovingAnything) {
    const std::string root = makeTempDir("conflict");
    fs::create_directories(root + "/staged/a");
    fs::create_directories(root + "/dest/b/inner");
    writeFile(root + "/staged/a/new.txt", "new");
    writeFile(root + "/staged/b", "a file where a folder is");
    writeFile(root + "/dest/b/inner/mine.txt", "mine");

    const auto error = moveIntoPlace(root + "/staged", root + "/dest");
    ASSERT_TRUE(error);
    EXPECT_NE(error->find(root + "/dest/b"), std::string::npos) << *error;
    EXPECT_FALSE(fs::exists(root + "/dest/a")) << "nothing moved";
    EXPECT_EQ(readFile(root + "/dest/b/inner/mine.txt"), "mine");

    writeFile(root + "/single", "file");
    EXPECT_TRUE(moveIntoPlace(root + "/single", root + "/dest/b"));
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
        {base + "/locked/home", true, true},       // stages inside the folder itself
        {base + "/locked/file.txt", false, false},  // a new file cannot be put into a folder the user cannot write
        {base + "/locked/gone", true, false},      // nor a folder that is not there
        {base + "/open/home", true, true},
        {base + "/open/file.txt", false, true},
        {base + "/open/gone", true, true},         // staged in the parent, as there is no folder yet
    };
    int errors[2];
    ASSERT_EQ(::pipe(errors), 0);
    ::chmod((base + "/locked").c_str(), 0555);
    const int restored = asOrdinaryUser(base, owned, [&] {
        ::close(errors[0]);
        int bits = 0;
        for (size_t i = 0; i < cases.size(); ++i) {
            const Node node{cases[i].path, fs::path(cases[i].path).filename(), cases[i].isDir, 0, std::nullopt};
            auto done = driver().restore(snapshot, node, std::nullopt, nullptr);
            if (done) bits |= 1 << i;
            const std::string line = (done ? std::string() : done.error().message) + "\n";
            if (::write(errors[1], line.data(), line.size()) < 0) return 101;
        }
        return bits;
    });
    ::close(errors[1]);
    std::string messages;
    char buffer[4096];
    for (ssize_t n; (n = ::read(errors[0], buffer, sizeof buffer)) > 0;) messages.append(buffer, static_cast<size_t>(n));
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
pid_t stuckRestore(const Node& node, const std::string& target) {
    const pid_t child = ::fork();
    if (child == 0) {
        auto wait = [](const std::vector<std::string>&, ProcessHandle*) {
            for (;;) ::pause();
            return ProcessResult{};
        };
        (void)restore(wait, [](const ProcessResult&) { return std::string(); }, "deadbeef", node, target, nullptr);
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
    if (child == 0) ::_exit(driver().restore(snapshot, big, std::nullopt, nullptr) ? 0 : 1);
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
    for (pid_t pid : {linked, other, unmarked, empty, plain, blank, crowded}) kill(pid);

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

    auto interrupted = removeLeftovers();
    std::map<std::string, bool> removed;
    for (const auto& i : interrupted) removed[i.item] = i.removed;
    EXPECT_EQ(removed, (std::map<std::string, bool>{{"/snap/linked", false},
                                                   {"/snap/other marker", false},
                                                   {"/snap/unmarked", false},
                                                   {"/snap/empty", true},
                                                   {"/snap/plain", true},
                                                   {"/snap/blank marker", true},
                                                   {"/snap/blank marker beside a file", false}}))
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
    EXPECT_TRUE(fs::exists(liveStaging / fs::path(markerName))) << "a restore still running keeps its folder";

    kill(live);
    interrupted = removeLeftovers();
    ASSERT_EQ(interrupted.size(), 1u);
    EXPECT_EQ(interrupted[0].item, "/snap/live");
    EXPECT_FALSE(fs::exists(liveStaging));
    EXPECT_TRUE(interruptedText(interrupted).value_or("").starts_with("Il ripristino di live non è stato completato"));
    interrupted.push_back(interrupted.front());
    EXPECT_EQ(interruptedText(interrupted), "2 ripristini non sono stati completati: l'app si è chiusa prima della "
                                            "fine. Ripetili dalla pagina Ripristina.");
    EXPECT_EQ(interruptedText({}), std::nullopt);
}
