// Listing, search and restore through the restic driver, against a real repository made from a
// fixture tree.
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <grp.h>
#include <pwd.h>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Core/Restic.h"
#include "SnapshotFixture.h"
#include "TestSupport.h"

using namespace ResticBrowse;
using TestSupport::named;
using TestSupport::names;
using TestSupport::readFile;
using TestSupport::sh;
using TestSupport::writeFile;
namespace fs = std::filesystem;

TEST_F(SnapshotFixture, ListsOneFolderInDisplayOrder) {
    backup();
    // Folders come first, then files, without regard to case: Zeta ends the list although a
    // capital sorts before small letters in byte order. An accented é counts as an e, which puts
    // école between alpha and file9. Digits compare as numbers, so file9 comes before file10.
    const std::vector<std::string> expected = {"dir [x]", "Reports 2024", "a*b.txt", "alpha",     "école ü.txt",
                                               "file9",   "file10",       "link",    "what?.txt", "Zeta"};
    // The path with and without a slash at the end must give the same listing.
    for (const std::string& path : {src, src + "/"}) {
        auto nodes = driver().list(TestSupport::uncancelled(), snapshot, path);
        ASSERT_TRUE(nodes) << nodes.error().message;
        EXPECT_EQ(names(*nodes), expected) << path;
        EXPECT_TRUE((*nodes)[0].isDir);
        // Index 5 is file9 in the order above, after two folders and three files. Its size of 4 is
        // the length of its content, "nine".
        EXPECT_EQ((*nodes)[5].path, src + "/file9");
        EXPECT_EQ((*nodes)[5].size, 4);
        EXPECT_TRUE((*nodes)[5].modified);
    }
    // The brackets belong to the folder's name and must not be taken as a pattern. Here too the
    // folder sub comes before the file in.txt, although i sorts before s.
    auto inner = driver().list(TestSupport::uncancelled(), snapshot, src + "/dir [x]");
    ASSERT_TRUE(inner) << inner.error().message;
    EXPECT_EQ(names(*inner), (std::vector<std::string>{"sub", "in.txt"}));

    auto unknown = driver().list(TestSupport::uncancelled(), "deadbeef", src);
    ASSERT_FALSE(unknown) << "restic's exit 0 for an unknown snapshot is not an empty folder";
    EXPECT_NE(unknown.error().message.find("no matching ID"), std::string::npos) << unknown.error().message;
}

TEST_F(SnapshotFixture, SearchFindsOwnNamesOnly) {
    backup();
    // A term matches as a plain part of an entry's own name, in any case, accented letters
    // included. Pattern characters stand for themselves: as a wildcard "?" would match nearly any
    // name, and "[x]" would match each name with an x in it, such as those ending in .txt.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"REPORT", {"annual report.txt", "Reports 2024"}},  // not the 40 pages inside the folder
        {"a*b", {"a*b.txt"}},
        {"?", {"what?.txt"}},
        {"[x]", {"dir [x]"}},
        {"ÉCOLE", {"école ü.txt"}},
        {"Home Anna", {"Home Anna"}},  // an ancestor of everything
        {"nothing here", {}},
    };
    for (const auto& [term, expected] : cases) {
        auto nodes = driver().find(TestSupport::uncancelled(), snapshot, term);
        ASSERT_TRUE(nodes) << term << ": " << nodes.error().message;
        // Compares the order as well as the names. A term without a match is a success with an
        // empty list, not an error.
        EXPECT_EQ(names(*nodes), expected) << term;
    }
    // "reports" occurs once as a name of its own. The paths of the pages inside the folder contain
    // it too, but they must not be returned.
    auto folder = driver().find(TestSupport::uncancelled(), snapshot, "reports");
    ASSERT_TRUE(folder && folder->size() == 1);
    EXPECT_TRUE(folder->front().isDir);
    EXPECT_EQ(folder->front().path, src + "/Reports 2024");

    // An unknown snapshot has to fail, in contrast to a term that is simply not found.
    EXPECT_FALSE(driver().find(TestSupport::uncancelled(), "deadbeef", "a"));
}

TEST_F(SnapshotFixture, RestoresIntoAChosenFolderKeepingOnlyTheName) {
    backup();
    const std::string target = TestSupport::makeTempDir("chosen");
    auto nodes = driver().list(TestSupport::uncancelled(), snapshot, src);
    ASSERT_TRUE(nodes);
    std::vector<ResticBrowse::RestoreStep> progress;
    // Collects the steps by reference, so the vector must be cleared between two restores for
    // front() and back() to describe a single one.
    auto record = [&](const ResticBrowse::RestoreStep& step) { progress.push_back(step); };
    // Only the item's name is recreated under the target, not the folders that led to it in the
    // snapshot.
    ASSERT_TRUE(driver().restore(TestSupport::uncancelled(), snapshot, named(*nodes, "a*b.txt"), target, record));
    EXPECT_EQ(readFile(target + "/a*b.txt"), "star");
    ASSERT_FALSE(progress.empty());
    EXPECT_FALSE(progress.front().placing);
    // 4 is the length of "star". Once the placing begins, the count changes from bytes to entries,
    // which is why the last step shows 1 of 1.
    EXPECT_EQ(progress.front().total, 4) << "restic's part counts the file's bytes";
    EXPECT_EQ(progress.back(), (ResticBrowse::RestoreStep{true, 1, 1})) << "then the one entry moved into place";

    progress.clear();
    // The slash at the end of the target must make no difference to where the folder ends up.
    ASSERT_TRUE(driver().restore(TestSupport::uncancelled(), snapshot, named(*nodes, "dir [x]"), target + "/", record));
    EXPECT_EQ(readFile(target + "/dir [x]/in.txt"), "inside");
    EXPECT_EQ(readFile(target + "/dir [x]/sub/deep"), "deep");
    ASSERT_FALSE(progress.empty());
    // The listing runs beside restic's restore: the total is there once it has answered.
    for (const auto& step : progress) {
        if (!step.placing) {
            // The total is 0 until the listing has answered and 10 afterwards: 6 bytes of "inside"
            // plus 4 of "deep".
            EXPECT_TRUE(step.total == 0 || step.total == 10) << "the folder's size from the recursive listing";
        }
    }
    // The 3 agrees with what lies below the folder: sub, sub/deep and in.txt.
    EXPECT_EQ(progress.back(), (ResticBrowse::RestoreStep{true, 3, 3})) << "and its entries";

    std::vector<std::string> entries;
    for (const auto& e : fs::directory_iterator(target)) entries.push_back(e.path().filename());
    // A directory iterator promises no order, so the names are sorted before they are compared.
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"a*b.txt", "dir [x]"})) << "no staging folder is left";

    // A copy of a real entry whose path is not in the snapshot. The restore goes by that path, and
    // the error must name it so that the user knows which item was meant.
    Node missing = named(*nodes, "alpha");
    missing.path = src + "/gone";
    missing.name = "gone";
    auto error = driver().restore(TestSupport::uncancelled(), snapshot, missing, target);
    ASSERT_FALSE(error);
    EXPECT_NE(error.error().message.find(src + "/gone"), std::string::npos) << error.error().message;

    // The ".." parts would lead out of the folder that the item claims to be in, so the path is
    // refused and not resolved.
    Node climbing = named(*nodes, "alpha");
    climbing.path = src + "/../../escape";
    climbing.name = "escape";
    EXPECT_FALSE(driver().restore(TestSupport::uncancelled(), snapshot, climbing, target));
    // A target folder has to exist already. The restore fails instead of creating it.
    EXPECT_FALSE(driver().restore(TestSupport::uncancelled(), snapshot, named(*nodes, "alpha"), target + "/not there"));
    // The three failures above must clean up after themselves just as a success does.
    EXPECT_TRUE(stagingLeftovers(target).empty());
}

TEST_F(SnapshotFixture, RestoresInPlace) {
    backup();
    auto nodes = driver().list(TestSupport::uncancelled(), snapshot, src);
    ASSERT_TRUE(nodes);
    ::chmod(src.c_str(), 0700);
    // These changes set up the different cases of a restore in place: a single file that was
    // edited, an edited file inside a folder, a file the snapshot does not know, and a subfolder
    // that is gone.
    writeFile(src + "/file9", "changed since");
    writeFile(src + "/dir [x]/in.txt", "changed too");
    writeFile(src + "/dir [x]/added later", "mine");
    fs::remove_all(src + "/dir [x]/sub");

    // nullopt as the target means the place the item was backed up from.
    ASSERT_TRUE(driver().restore(TestSupport::uncancelled(), snapshot, named(*nodes, "file9"), std::nullopt));
    EXPECT_EQ(readFile(src + "/file9"), "nine");
    ASSERT_TRUE(driver().restore(TestSupport::uncancelled(), snapshot, named(*nodes, "dir [x]"), std::nullopt));
    EXPECT_EQ(readFile(src + "/dir [x]/in.txt"), "inside");
    EXPECT_EQ(readFile(src + "/dir [x]/sub/deep"), "deep");
    EXPECT_EQ(readFile(src + "/dir [x]/added later"), "mine") << "a folder is merged, not replaced";
    // The mode of src was set to 0700 after the backup, so a restore that also applied the
    // snapshot's mode to the parent folders would show up here.
    EXPECT_EQ(fs::status(src).permissions() & fs::perms::all, fs::perms::owner_all)
        << "the folders above the item keep their own mode";

    // An item whose folders are gone brings them back.
    fs::remove_all(src + "/dir [x]");
    // Built by hand because the folder is gone from the disk but not from the snapshot: path,
    // name, not a folder, 4 bytes for "deep", no time.
    Node deep{src + "/dir [x]/sub/deep", "deep", false, 4, std::nullopt};
    // Two levels are missing, "dir [x]" and sub. Both must be created on the way without bringing
    // back their other contents.
    ASSERT_TRUE(driver().restore(TestSupport::uncancelled(), snapshot, deep, std::nullopt));
    EXPECT_EQ(readFile(src + "/dir [x]/sub/deep"), "deep");
    EXPECT_FALSE(fs::exists(src + "/dir [x]/in.txt")) << "only the chosen item";
    EXPECT_TRUE(stagingLeftovers(fs::path(src).parent_path()).empty());
}

TEST_F(SnapshotFixture, AnInterruptedRestoreLeavesTheOriginalAsItWas) {
    backup(true);
    const std::string original = src + "/big.bin";
    // The file on disk differs from the snapshot: a finished restore would change it.
    ASSERT_EQ(sh("printf 'edited since the backup' | dd of='" + original + "' conv=notrunc status=none").status, 0);
    ASSERT_EQ(sh("cp '" + original + "' '" + original + ".copy'").status, 0);
    // Kept outside the tree that gets restored into.
    fs::rename(original + ".copy", fs::path(src).parent_path() / "copy.bin");

    // The size can be read from the disk because dd with conv=notrunc overwrote only the beginning
    // and left the length as it was in the snapshot.
    Node big{original, "big.bin", false, static_cast<int64_t>(fs::file_size(original)), std::nullopt};
    // A handle of its own, so that the progress callback can cancel this very restore.
    ProcessHandle handle;
    // Atomic, and set through exchange, so the callback may come from another thread and still
    // cancels only once.
    std::atomic<bool> sawBytes = false;
    auto result = driver().restore(handle, snapshot, big, std::nullopt, [&](const ResticBrowse::RestoreStep& step) {
        // Waits until some bytes have been written. A cancel before that would not show that a
        // half-finished copy stays away from the original.
        if (step.done > 0 && !sawBytes.exchange(true)) handle.cancel();
    });
    // Has to be an ASSERT: a restore that failed before writing anything would also leave the
    // original untouched and pass the checks below.
    ASSERT_TRUE(sawBytes) << "restic wrote under the staging folder";
    ASSERT_FALSE(result);
    EXPECT_TRUE(handle.isCancelled());
    // cmp ends with 0 only when both files are the same byte for byte, and -s keeps it quiet.
    EXPECT_EQ(sh("cmp -s '" + original + "' '" + (fs::path(src).parent_path() / "copy.bin").string() + "'").status, 0)
        << "the original is byte-identical";
    EXPECT_TRUE(stagingLeftovers(src).empty());
}

TEST_F(SnapshotFixture, RestoresOutOfAFolderThatWasReadOnlyInTheSnapshot) {
    backup();
    // A read-only folder (a module cache, a mounted share) keeps its mode in the snapshot, and restic
    // gives that mode to the copy it makes under the staging folder.
    fs::create_directories(src + "/locked/inner");
    writeFile(src + "/locked/file", "kept");
    writeFile(src + "/locked/inner/deep", "deeper");
    ::chmod((src + "/locked").c_str(), 0555);
    // A second backup, made after the folder became read-only, because the mode must be in the
    // snapshot. The one from backup() does not contain the folder at all.
    ASSERT_EQ(TestSupport::restic(repo, "fixture key", {"backup", "-q", src}).status, 0);
    const auto snaps =
        nlohmann::json::parse(TestSupport::restic(repo, "fixture key", {"snapshots", "--json", "-q"}).output);
    // restic lists snapshots from the oldest to the newest, so the last one is the backup just
    // made.
    const std::string latest = snaps.back().at("id").get<std::string>();
    const std::string target = TestSupport::makeTempDir("chosen");

    // The two items cover a file directly in the read-only folder and a folder inside it. In both
    // cases the staged copy has the read-only folder above it, and moving something out of a
    // folder needs write permission on that folder.
    const Node file{src + "/locked/file", "file", false, 4, std::nullopt};
    const Node inner{src + "/locked/inner", "inner", true, 0, std::nullopt};
    // Mode bits do not hold root back, so the restores run as an ordinary user, or the test would
    // prove nothing when started as root. The function returns a number of failures and prints the
    // reasons, and the assertion on that number follows outside.
    const int failed = asOrdinaryUser(fs::path(repo).parent_path(), {repo, target}, [&] {
        int failures = 0;
        for (const Node& node : {file, inner}) {
            auto done = driver().restore(TestSupport::uncancelled(), latest, node, target);
            if (!done) {
                std::fprintf(stderr, "%s: %s\n", node.path.c_str(), done.error().message.c_str());
                ++failures;
            }
        }
        return failures;
    });
    ::chmod((src + "/locked").c_str(), 0755);
    // By now the folder is writable again, so that neither a failed check nor the cleanup has to
    // deal with a read-only tree.
    EXPECT_EQ(failed, 0) << "restores that failed";
    EXPECT_EQ(readFile(target + "/file"), "kept");
    EXPECT_EQ(readFile(target + "/inner/deep"), "deeper");
    EXPECT_TRUE(stagingLeftovers(target).empty());
}

TEST_F(SnapshotFixture, NamesThatAreNotUtf8AreListedFoundAndRestored) {
    const std::string root = TestSupport::makeTempDir("bytes");
    // Replaces the fixture's own repository and source, since this test needs names that its tree
    // does not have. The snapshot is replaced below for the same reason.
    repo = root + "/repo";
    src = root + "/src";
    // Latin-1 and stray bytes, two names that differ only in a byte that is not UTF-8, a cut-off
    // sequence, a real U+FFFD and a line break.
    const std::vector<std::pair<std::string, std::string>> files = {{"bad\xff dir/in.txt", "inside"},
                                                                    {"caf\xe9.txt", "latin"},
                                                                    {"x\xfe", "fe"},
                                                                    {"x\xff", "ff"},
                                                                    {"cut\xe2\x82.txt", "cut"},
                                                                    {"real\xef\xbf\xbd.txt", "real"},
                                                                    {"two\nlines\xff", "newline"},
                                                                    {"good.txt", "good"}};
    TestSupport::writeTree(src, files);
    snapshot = TestSupport::makeRepository(repo, "fixture key", src);
    ASSERT_FALSE(snapshot.empty());

    auto top = driver().list(TestSupport::uncancelled(), snapshot, src);
    ASSERT_TRUE(top) << top.error().message;
    const auto topNames = names(*top);
    const std::set<std::string> listed(topNames.begin(), topNames.end());
    // A set, since the order of such names is not the point. It also catches names that fall
    // together: if x\xfe and x\xff were both shown as x with U+FFFD, seven names would remain
    // instead of eight.
    EXPECT_EQ(listed, (std::set<std::string>{"bad\xff dir", "caf\xe9.txt", "x\xfe", "x\xff", "cut\xe2\x82.txt",
                                             "real\xef\xbf\xbd.txt", "two\nlines\xff", "good.txt"}));
    // Name and path must carry the same bytes, because the path is what a later listing or restore
    // is asked for.
    for (const Node& node : *top) EXPECT_EQ(node.path, src + "/" + node.name);
    EXPECT_TRUE(named(*top, "bad\xff dir").isDir);
    // 2 is the length of "ff". Its neighbour x\xfe has the same length, so only the restored
    // content further down can tell the two apart.
    EXPECT_EQ(named(*top, "x\xff").size, 2);

    auto inner = driver().list(TestSupport::uncancelled(), snapshot, src + "/bad\xff dir");
    ASSERT_TRUE(inner) << inner.error().message;
    EXPECT_EQ(names(*inner), (std::vector<std::string>{"in.txt"})) << "not an empty folder";
    EXPECT_EQ(inner->front().path, src + "/bad\xff dir/in.txt");
    // A path that is not in the version is not an empty folder either, the shown form of a name included.
    for (const std::string& absent : {src + "/nothing here", src + "/bad\xef\xbf\xbd dir"}) {
        // The second path has a real U+FFFD where the folder has the byte \xff. Both are different
        // names, so it has to be reported as absent.
        auto none = driver().list(TestSupport::uncancelled(), snapshot, absent);
        ASSERT_FALSE(none) << absent;
        EXPECT_NE(none.error().message.find("Cartella non presente nella versione"), std::string::npos)
            << none.error().message;
    }

    auto found = driver().find(TestSupport::uncancelled(), snapshot, "in.txt");
    ASSERT_TRUE(found && found->size() == 1) << (found ? "" : found.error().message);
    // The name that was found is plain ASCII, but the folder above it is not: its bytes must be
    // exact in the path too.
    EXPECT_EQ(found->front().path, src + "/bad\xff dir/in.txt");
    // The case is ignored for the readable letters even though an invalid byte follows them in the
    // name.
    auto lat = driver().find(TestSupport::uncancelled(), snapshot, "CAF");
    ASSERT_TRUE(lat && lat->size() == 1);
    EXPECT_EQ(lat->front().path, src + "/caf\xe9.txt");

    // Each comes back under its own bytes; the two look-alikes each with its own content.
    const std::string target = TestSupport::makeTempDir("chosen");
    for (const Node& node : *top) {
        auto done = driver().restore(TestSupport::uncancelled(), snapshot, node, target);
        EXPECT_TRUE(done) << node.path << ": " << (done ? "" : done.error().message);
    }
    // Goes through the files as they were written, the one inside the folder included. x\xfe must
    // hold "fe" and x\xff "ff", which would fail if either had been restored over the other.
    for (const auto& [path, content] : files) EXPECT_EQ(readFile(target + "/" + path), content) << path;
    // Removed first, so that its content afterwards can only come from the restore in place.
    fs::remove(src + "/bad\xff dir/in.txt");
    ASSERT_TRUE(driver().restore(TestSupport::uncancelled(), snapshot, found->front(), std::nullopt));
    EXPECT_EQ(readFile(src + "/bad\xff dir/in.txt"), "inside");

    // A name in the form restic's JSON shows it cannot be restored, and the error says why.
    const Node shown{src + "/caf\xef\xbf\xbd.txt", "caf\xef\xbf\xbd.txt", false, 5, std::nullopt};
    // This name is not in the snapshot: it has U+FFFD where the real one has the byte \xe9. The
    // driver must not quietly pick the file that looks the same.
    auto refused = driver().restore(TestSupport::uncancelled(), snapshot, shown, target);
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().message.find("restic non riporta esatti"), std::string::npos) << refused.error().message;
}

// restic goes on past each item it cannot write and ends with only a count of them ("There were 2
// errors"): the failure says what went wrong with the first.
TEST(ResticRestore, ARestoreOntoAFullDiskSaysWhy) {
    TestSupport::PrivateMounts mounts;
    // Where the system does not allow private mounts the test is skipped with the reason given,
    // since the full disk cannot be set up.
    if (const auto refused = mounts.enter()) GTEST_SKIP() << *refused;
    const std::string src = TestSupport::makeTempDir("src");
    // 4,194,304 bytes are 4 MiB, four times what the small disk below can hold. The source and the
    // repository lie outside that disk, so the backup itself has room.
    ASSERT_EQ(sh("head -c 4194304 /dev/urandom > '" + src + "/big.bin'").status, 0);
    const std::string repo = TestSupport::makeTempDir("repo") + "/repo";
    const std::string snapshot = TestSupport::makeRepository(repo, "fixture key", src);
    ASSERT_FALSE(snapshot.empty());
    // Set up by hand because this test does not use the fixture. The override points the local
    // destination at the repository just made.
    Restic r;
    r.dest = DestinationID::local;
    r.repositoryOverride = repo;
    r.password = "fixture key";
    auto nodes = r.list(TestSupport::uncancelled(), snapshot, src);
    ASSERT_TRUE(nodes) << nodes.error().message;

    const std::string disk = TestSupport::makeTempDir("small-disk");
    // A file system in memory limited to 1 MiB, mounted over the target folder only. A refused
    // mount skips the test, for then the disk would not fill up.
    if (!mounts.add("tmpfs", disk, "tmpfs", 0, "size=1m")) GTEST_SKIP() << "no tmpfs here: " << std::strerror(errno);
    const auto restored = r.restore(TestSupport::uncancelled(), snapshot, named(*nodes, "big.bin"), disk);
    ASSERT_FALSE(restored);
    const std::string& message = restored.error().message;
    // The message must begin with restic's line about the item it could not write, not with the
    // closing count of errors.
    EXPECT_TRUE(message.starts_with("ignoring error for ")) << message;
    EXPECT_NE(message.find("no space left on device"), std::string::npos) << message;
    // Neither a shortened file under the real name nor the staging folder may remain on the full
    // disk.
    EXPECT_FALSE(fs::exists(disk + "/big.bin"));
    EXPECT_TRUE(stagingLeftovers(disk).empty());
}
