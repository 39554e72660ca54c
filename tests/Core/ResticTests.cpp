// The restic driver against the real restic and rclone: the status classifier from real runs, the
// repository operations on a local folder and behind loopback SFTP and WebDAV servers, what children
// can see of the secrets, and the parsers and rules on their own.
#include <atomic>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <grp.h>
#include <pwd.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Core/Paths.h"
#include "Core/Rclone.h"
#include "Core/Restic.h"
#include "Core/StagedRestore.h"
#include "Servers.h"
#include "TestSupport.h"

using namespace TestSupport;
using namespace std::chrono_literals;

namespace {

// Used as the default by the helpers below. The secrets test searches the arguments and
// environments of child processes for this very text, so it has to be one that would not turn up
// there by chance.
const std::string repoKey = "Repo-Key-7fHq2Lm9Wx4Tz8Kp3Rs6Vn5Yb";

// The driver keeps its repository in Quillmar.backup below this folder. Tests that look at the
// repository's files directly, or hand its path to restic themselves, add that name on their own.
Restic localRestic(const std::string& folder, const std::string& password = repoKey) {
    Restic r;
    r.dest = DestinationID::local;
    r.config.localFolder = folder;
    r.password = password;
    return r;
}

// The path is one inside the remote called quillmar-server. The driver counts as unavailable until
// a section of that name is in the rclone configuration, so a test writes the section before it
// uses this.
Restic serverRestic(const std::string& path, const std::string& password = repoKey) {
    Restic r;
    r.dest = DestinationID::server;
    r.config.serverPath = path;
    r.password = password;
    return r;
}

// A small folder to back up.
std::string sourceFolder() {
    const std::string src = makeTempDir("src");
    writeFile(src + "/a.txt", "alpha\n");
    writeFile(src + "/sub/b.txt", std::string(5000, 'b'));
    return src;
}

// restic run directly, so that its raw status and text can be classified by the test.
ProcessResult rawRestic(const std::vector<std::string>& args, const std::string& repository,
                        const std::string& password, const Environment& extra = {}) {
    // Restic::run would already return the classified status, 12 for a wrong key, where this
    // restic itself ends with 1. Here the driver supplies just the environment, and the status
    // comes back untouched.
    Environment env = Restic::environment(restic(), repository);
    // The extra variables are laid over the driver's own, so on an equal name the caller's value
    // wins.
    for (const auto& [k, v] : extra) env[k] = v;
    return runProcess(TestSupport::uncancelled(), restic(), args, env, password);
}

// Holds an exclusive lock on a repository: "key passwd" takes it, then waits for the new password
// on a standard input that stays open.
struct ExclusiveLock {
    BackgroundProcess process;
    // Returns true once the lock can be seen by others, and false when restic could not be started
    // or no lock appeared within 20 seconds. Callers must check it: without the lock the "busy"
    // results they expect would not come.
    bool hold(const std::string& repository) {
        Environment env = Restic::environment(restic(), repository);
        if (!process.start(restic(), {"key", "passwd"}, env, makeTempDir("lock") + "/log", true)) return false;
        process.writeStdin(repoKey + "\n");
        return waitFor(
            [&] {
                // restic creates the lock file before it writes it, and a reader that finds it still
                // empty skips it: wait for its content.
                std::error_code ec;
                // The error code keeps a locks folder that cannot be opened from throwing: the
                // loop is then empty and the next poll tries again. A file that vanishes between
                // the two questions about it is likewise just not counted.
                for (const auto& entry : std::filesystem::directory_iterator(repository + "/locks", ec))
                    if (entry.is_regular_file(ec) && entry.file_size(ec) > 0 && !ec) return true;
                return false;
            },
            20s);
    }
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// The classifier, from real runs of this restic

TEST(ResticStatus, ClassifierTableFromRealRuns) {
    SftpServer sftp;
    ASSERT_TRUE(sftp.start());
    ASSERT_TRUE(Rclone::ConfigFile::write(sftp.section("quillmar-server")));
    // Tells restic which rclone to start, so that the test does not depend on the one found
    // through PATH.
    const std::string rcloneProgram = "rclone.program=" + rclone();
    Rclone::ConfigEnvironment ce = Rclone::configEnvironment();

    const std::string repo = makeTempDir("repo") + "/Quillmar.backup";
    // prepare creates the repository. It gets the parent folder because the driver adds
    // Quillmar.backup itself, which gives exactly the path in repo.
    ASSERT_TRUE(localRestic(std::filesystem::path(repo).parent_path()).prepare(TestSupport::uncancelled()));

    struct Row {
        std::string name;
        ProcessResult raw;
        int expected;
    };
    std::vector<Row> rows;
    // The folder exists but no repository was ever made in it, so restic gets as far as looking
    // for the config and finds none.
    rows.push_back({"missing repository, local",
                    rawRestic({"cat", "config", "-q"}, makeTempDir("empty") + "/Quillmar.backup", repoKey), 10});
    rows.push_back({"missing repository, over rclone",
                    rawRestic({"-o", rcloneProgram, "cat", "config", "-q"}, "rclone:quillmar-server:Quillmar/none",
                              repoKey, ce.env),
                    10});
    ce = Rclone::configEnvironment();  // one fetch per pipe
    rows.push_back({"success", rawRestic({"cat", "config", "-q"}, repo, repoKey), 0});
    rows.push_back({"wrong password", rawRestic({"snapshots", "--json", "-q"}, repo, "wrong-key"), 12});
    {
        // An exclusive lock shuts out readers too, which is why a plain listing is enough to meet
        // it.
        ExclusiveLock lock;
        ASSERT_TRUE(lock.hold(repo));
        rows.push_back({"locked repository", rawRestic({"snapshots", "--json", "-q"}, repo, repoKey), 11});
    }
    // Stopped only now, because the earlier rclone row needs a server that answers that there is
    // no repository. The same command must now give 1 and not 10: a server that is down may not
    // pass for a place where a new repository could be made.
    sftp.stop();
    rows.push_back({"unreachable server",
                    rawRestic({"-o", rcloneProgram, "cat", "config", "-q"}, "rclone:quillmar-server:Quillmar/none",
                              repoKey, ce.env),
                    1});

    for (const auto& row : rows) {
        if (row.expected != 0) {
            // The table is worth something only if restic itself reports 1 for these failures, so
            // that the text alone tells them apart. With a restic that gives separate codes the
            // classifier would have nothing to do, and this check says so.
            EXPECT_EQ(row.raw.status, 1) << row.name << ": this restic reports " << row.raw.status;
        }
        EXPECT_EQ(ResticStatus::classify(row.raw.status, row.raw.errorOutput), row.expected) << row.name << "\n"
                                                                                             << row.raw.errorOutput;
    }
    // A newer restic's own statuses, and every other one, pass unchanged.
    for (int status : {-1, 0, 3, 10, 11, 12, 130})
        EXPECT_EQ(ResticStatus::classify(status, "Fatal: wrong password or no key found"), status);
}

// ---------------------------------------------------------------------------------------------
// Repository operations

TEST(ResticLocal, PrepareCreatesThenOpensAndListsSnapshotsAndSize) {
    const std::string folder = makeTempDir("disk");
    const Restic r = localRestic(folder);
    ASSERT_TRUE(r.isAvailable());

    // A connected folder without a repository lists as empty and is not an error. A restic run
    // there ends with the status for a missing repository, which the listing turns into no
    // snapshots.
    auto none = r.snapshots(TestSupport::uncancelled());
    ASSERT_TRUE(none) << none.error().message;
    EXPECT_TRUE(none->empty());

    auto created = r.prepare(TestSupport::uncancelled());
    ASSERT_TRUE(created) << created.error().message;
    EXPECT_TRUE(std::filesystem::exists(folder + "/Quillmar.backup/config"));
    // The second call finds the repository made by the first and opens it. Callers may therefore
    // call prepare before each operation without knowing whether a repository exists.
    auto opened = r.prepare(TestSupport::uncancelled());
    ASSERT_TRUE(opened) << opened.error().message;

    const std::string src = sourceFolder();
    ASSERT_EQ(r.run(TestSupport::uncancelled(), {"backup", src, "--tag", "quillmar", "--host", "thismac"}).status, 0);
    // A second host name on the same source: the listing must return both entries, so it is not
    // narrowed to one machine.
    ASSERT_EQ(r.run(TestSupport::uncancelled(), {"backup", src, "--tag", "quillmar", "--host", "othermac"}).status, 0);
    auto snaps = r.snapshots(TestSupport::uncancelled());
    ASSERT_TRUE(snaps) << snaps.error().message;
    ASSERT_EQ(snaps->size(), 2u);
    // Equal dates are accepted because date holds whole seconds and the two short backups may fall
    // in the same one. For the same reason the host check further down takes either name.
    EXPECT_GE((*snaps)[0].date, (*snaps)[1].date);
    EXPECT_EQ((*snaps)[0].paths, std::vector<std::string>{src});
    EXPECT_EQ((*snaps)[0].shortID, (*snaps)[0].id.substr(0, 8));
    EXPECT_TRUE((*snaps)[0].host == "thismac" || (*snaps)[0].host == "othermac");
    const auto size = r.repositorySize(TestSupport::uncancelled());
    ASSERT_TRUE(size);
    EXPECT_GT(*size, 0);

    // The same repository with a different key. Both calls must name the key as the cause; the
    // wrong-key status is neither an empty list nor a reason for prepare to create something new.
    const Restic wrong = localRestic(folder, "another-key");
    EXPECT_EQ(wrong.prepare(TestSupport::uncancelled()).error().message,
              "Chiave di cifratura errata per questa destinazione");
    EXPECT_EQ(wrong.snapshots(TestSupport::uncancelled()).error().message,
              "Chiave di cifratura errata per questa destinazione");
    // The driver's run gives the classified status, although this restic ends with 1 here.
    EXPECT_EQ(wrong.run(TestSupport::uncancelled(), {"cat", "config", "-q"}).status, 12);
    // The size has no message to carry: on failure there is simply no value, so a caller must not
    // read it as 0.
    EXPECT_FALSE(wrong.repositorySize(TestSupport::uncancelled()));

    // Taken last because it is held to the end of the test, and any further use of the repository
    // would find it busy. The key is right this time, so busy has to be told apart from a wrong
    // key.
    ExclusiveLock lock;
    ASSERT_TRUE(lock.hold(folder + "/Quillmar.backup"));
    EXPECT_EQ(r.snapshots(TestSupport::uncancelled()).error().message, "Destinazione occupata da un'altra operazione");
    EXPECT_EQ(r.prepare(TestSupport::uncancelled()).error().message, "Destinazione occupata da un'altra operazione");
}

TEST(ResticLocal, AvailabilityOfTheFolderOrTheOverride) {
    const std::string folder = makeTempDir("disk");
    EXPECT_TRUE(localRestic(folder).isAvailable());
    // A folder that is not there is taken as a disk that is not connected, and so is an empty
    // path. The driver does not create the folder.
    EXPECT_FALSE(localRestic(folder + "/missing").isAvailable());
    EXPECT_FALSE(localRestic("").isAvailable());
    EXPECT_EQ(localRestic("").unavailableMessage(), "Disco non collegato");

    Restic other = localRestic(folder + "/missing");
    // The override alone decides, both for the path and for the availability. It is used as given,
    // without Quillmar.backup added, and a missing configured folder no longer matters; further
    // down, an existing configured folder does not help a missing override.
    other.repositoryOverride = folder;
    EXPECT_TRUE(other.isAvailable());
    EXPECT_EQ(other.repository(), folder);
    other = localRestic(folder);
    other.repositoryOverride = folder + "/missing";
    EXPECT_FALSE(other.isAvailable());

    Restic drive;
    drive.dest = DestinationID::drive;
    drive.config.driveFolder = "Quillmar/thismac";
    // For a remote the override is the complete repository name, remote included. Without it the
    // configured folder is put behind "rclone:quillmar:", as the last check shows after the reset.
    drive.repositoryOverride = "rclone:quillmar:Quillmar/othermac";
    EXPECT_EQ(drive.repository(), "rclone:quillmar:Quillmar/othermac");
    drive.repositoryOverride.reset();
    EXPECT_EQ(drive.repository(), "rclone:quillmar:Quillmar/thismac");
}

TEST(ResticLocal, MountFolderWithoutItsDiskCountsAsNotConnected) {
    struct Case {
        // The second value is the mount point of the file system that the folder lies on. "/" for
        // a folder below /media means that no disk is mounted there, and a backup would fill the
        // system disk instead.
        std::string folder, mountPoint;
        bool detached;
    };
    // A mount counts only when it lies at or below the place where disks are attached. /run is
    // often a file system of its own, so for /run/media/al/Disk it proves nothing. /mnt may itself
    // be the disk. /mediathek merely starts with the same letters as /media and is an ordinary
    // folder.
    const Case cases[] = {
        {"/media/al/Disk", "/", true},
        {"/media/al/Disk/Backups", "/", true},
        {"/run/media/al/Disk", "/run", true},
        {"/mnt", "/", true},
        {"/mnt/backup", "/", true},
        {"/media/al/Disk", "/media/al/Disk", false},
        {"/media/al/Disk/Backups", "/media/al/Disk", false},
        {"/run/media/al/Disk", "/run/media/al/Disk", false},
        {"/mnt", "/mnt", false},
        {"/mnt/backup", "/mnt", false},
        {"/home/al/Backups", "/", false},
        {"/mediathek/x", "/", false},
        {"/srv/backups", "/srv", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isDetachedMountFolder(c.folder, c.mountPoint), c.detached) << c.folder;
}

namespace {

// Starts a real restic on the driver's repository and kills it (SIGKILL) once `reached` holds, as a
// crash or a power loss would. False when restic ended before that.
bool killWhen(const std::vector<std::string>& args, const Restic& r, const std::function<bool()>& reached) {
    Environment env = Restic::environment(restic(), r.repository());
    // Where a killed check leaves its temporary cache: inside the test's home.
    env["TMPDIR"] = makeTempDir("tmp");
    // Declared outside the block so that it lives as long as the process that uses it, and not
    // just until the variables have been copied.
    Rclone::ConfigEnvironment ce;
    if (r.isRemote()) {
        ce = Rclone::configEnvironment();
        for (const auto& [k, v] : ce.env) env[k] = v;
    }
    BackgroundProcess process;
    if (!process.start(restic(), args, env, makeTempDir("killed") + "/log", true)) return false;
    process.writeStdin(repoKey + "\n");
    // Polls without a pause, because the states to be caught are short: a lock that is present, or
    // a key whose config is not written yet. A sleep here could step over them.
    while (!reached())
        if (!process.isRunning()) return false;
    ::kill(process.pid(), SIGKILL);
    // Comes after the SIGKILL, which restic cannot catch: it gets no chance to remove its lock or
    // finish its files, and what it leaves behind is what the tests go on to examine.
    process.stop();
    return true;
}

// The names in a folder that are restic ids (not the temporary names of a write in progress).
size_t idsIn(const std::string& folder) {
    size_t n = 0;
    // An id is 64 hexadecimal characters, the length of a SHA-256 in text, so the length alone
    // sorts out names with a "-tmp-" ending. A folder that does not exist gives 0, because the
    // error code makes the loop empty.
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec))
        if (e.path().filename().string().size() == 64) ++n;
    return n;
}

}  // namespace

TEST(ResticLocal, AStaleLockIsClearedButALiveOneIsBusy) {
    const std::string folder = makeTempDir("disk");
    const std::string repo = folder + "/Quillmar.backup";
    const Restic r = localRestic(folder);
    ASSERT_TRUE(r.prepare(TestSupport::uncancelled()));
    // Gives the check something to read, as --read-data goes through the stored packs while the
    // lock is held.
    ASSERT_EQ(r.run(TestSupport::uncancelled(), {"backup", "-q", sourceFolder()}).status, 0);

    // A check killed while it holds its exclusive lock: every later run must still get through.
    ASSERT_TRUE(killWhen({"check", "--read-data"}, r, [&] { return idsIn(repo + "/locks") > 0; }));
    ASSERT_EQ(idsIn(repo + "/locks"), 1u) << "the killed check left its lock";
    // The lock count goes from 1 to 0 within this one call: prepare itself removes the lock whose
    // process is dead, and the user has nothing to do.
    const auto prepared = r.prepare(TestSupport::uncancelled());
    ASSERT_TRUE(prepared) << prepared.error().message;
    EXPECT_EQ(idsIn(repo + "/locks"), 0u);
    // Pruning needs an exclusive lock, which any lock left over would deny, so its success shows
    // that the repository is free again.
    EXPECT_EQ(r.run(TestSupport::uncancelled(), {"forget", "--keep-last", "1", "--prune"}).status, 0);

    // A restic that really holds the repository keeps it.
    ExclusiveLock live;
    ASSERT_TRUE(live.hold(repo));
    const auto busy = r.prepare(TestSupport::uncancelled());
    ASSERT_FALSE(busy);
    EXPECT_EQ(busy.error().message, "Destinazione occupata da un'altra operazione");
    // Still exactly one: the refused prepare has neither removed the lock of the living process
    // nor left one of its own beside it.
    EXPECT_EQ(idsIn(repo + "/locks"), 1u);
}

namespace {

// A file system mounted by the test for as long as it runs; unmounted however the test ends.
struct Mount {
    // Set only once the mount has succeeded, so that the destructor unmounts nothing that this
    // object did not mount.
    std::string path;
    bool mount(const std::string& command, const std::string& at) {
        if (sh(command).status != 0) return false;
        path = at;
        return true;
    }
    ~Mount() {
        // The lazy form detaches the file system at once even if some process still has a file
        // open on it; a plain unmount would fail as busy and leave the mount behind.
        if (!path.empty()) ::umount2(path.c_str(), MNT_DETACH);
    }
};

}  // namespace

TEST(ResticLocal, ALockThatCannotBeWrittenShowsItsCauseNotBusy) {
    // restic says "unable to create lock in backend" for each of these, and retries the first two
    // for about 44 seconds before it does: the three run side by side.
    struct Case {
        // cause is the piece of the system's own error text that must appear in the message shown
        // to the user.
        std::string name, cause;
        std::string folder;  // empty: the machine does not allow the setup
    };
    Case readOnly{"read-only file system", "read-only file system"};
    Case unwritable{"a folder the user cannot write", "permission denied"};
    Case full{"a full disk", "no space left on device"};
    const std::string src = sourceFolder();

    // Declared at this level and not in the blocks below: the file systems have to stay mounted
    // until the messages have been collected, and an assertion that leaves the test early still
    // unmounts them.
    Mount readOnlyMount, fullMount;
    {
        const std::string disk = makeTempDir("rw");
        // The repository is made through the writable folder first and then looked at through a
        // second, read-only path. It has to exist already, so that writing the lock is what fails
        // and not the creation.
        ASSERT_TRUE(localRestic(disk).prepare(TestSupport::uncancelled()));
        const std::string view = makeTempDir("ro");
        // A bind mount takes over the settings of the original, so read-only is set by a second
        // command, the remount. If either is refused, the case keeps its empty folder and is
        // reported as skipped.
        if (readOnlyMount.mount("mount --bind '" + disk + "' '" + view + "' 2>&1", view) &&
            sh("mount -o remount,bind,ro '" + view + "' 2>&1").status == 0)
            readOnly.folder = view;
    }
    {
        const std::string disk = makeTempDir("tmpfs");
        if (fullMount.mount("mount -t tmpfs -o size=2m tmpfs '" + disk + "' 2>&1", disk)) {
            ASSERT_TRUE(localRestic(disk).prepare(TestSupport::uncancelled()));
            // cat stops with an error once the 2 MB are used up. That is the purpose here, so its
            // status is not looked at.
            sh("cat /dev/zero > '" + disk + "/filler' 2>/dev/null");
            full.folder = disk;
        }
    }
    const std::string unwritableDisk = makeTempDir("theirs");
    ASSERT_TRUE(localRestic(unwritableDisk).prepare(TestSupport::uncancelled()));

    // Root may write anywhere: the unwritable folder is tried as an ordinary user, in a process of
    // its own (made before any thread of this test) that reports the message on a pipe.
    int report[2];
    // Close-on-exec keeps the pipe's ends out of the restic processes started from here on. One
    // that held the write end would keep the reading loop below from seeing the end of the data.
    ASSERT_EQ(::pipe2(report, O_CLOEXEC), 0);
    const bool asRoot = ::geteuid() == 0;
    uid_t uid = ::geteuid();
    gid_t gid = ::getegid();
    const std::string cache = makeTempDir("cache");
    if (asRoot) {
        const passwd* nobody = ::getpwnam("nobody");
        ASSERT_NE(nobody, nullptr);
        uid = nobody->pw_uid;
        gid = nobody->pw_gid;
        // The other user must be able to pass through each folder above the repository, so the
        // search permission is added from the repository up to the test's home. It is the execute
        // bit alone and does not make those folders listable.
        for (std::filesystem::path p = unwritableDisk;; p = p.parent_path()) {
            std::filesystem::permissions(p, std::filesystem::perms::others_exec, std::filesystem::perm_options::add);
            if (p == std::filesystem::path(home()) || p == p.root_path()) break;
        }
        // The capital X gives search permission to folders without making plain files executable:
        // everything can be read and nothing written. The cache is the one place handed over to
        // the other user, since restic wants to write there.
        ASSERT_EQ(
            sh("chmod -R a+rX '" + unwritableDisk + "' && chown -R " + std::to_string(uid) + " '" + cache + "'").status,
            0);
    } else {
        // The owner without the write bit is refused like anyone else. Only the locks folder is
        // closed, so restic can read the repository and fails exactly when it writes its lock.
        ASSERT_EQ(sh("chmod -R a-w '" + unwritableDisk + "/Quillmar.backup/locks'").status, 0);
    }
    const pid_t user = ::fork();
    ASSERT_GE(user, 0);
    // The child leaves with _exit on both ways out, so the copies of the Mount objects that the
    // fork gave it are not destroyed there and the parent's file systems stay mounted.
    if (user == 0) {
        ::close(report[0]);
        ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
        // The order matters: the groups and the group id go first, because after setuid the
        // process no longer has the right to change them. On failure the child ends without a
        // message, and the search for the cause in the parent's results then fails.
        if (asRoot && (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)) ::_exit(10);
        const auto prepared = localRestic(unwritableDisk).prepare(TestSupport::uncancelled());
        const std::string message = prepared ? "(prepared)" : prepared.error().message;
        (void)!::write(report[1], message.data(), message.size());
        ::_exit(0);
    }
    ::close(report[1]);

    // An empty folder means that the setup was refused and gives an empty message at once. An
    // unexpected success gives "(prepared)", which contains none of the causes and so fails the
    // checks below.
    auto prepareIn = [](const std::string& folder) {
        if (folder.empty()) return std::string();
        const auto prepared = localRestic(folder).prepare(TestSupport::uncancelled());
        return prepared ? std::string("(prepared)") : prepared.error().message;
    };
    auto readOnlyMessage = std::async(std::launch::async, prepareIn, readOnly.folder);
    auto fullMessage = std::async(std::launch::async, prepareIn, full.folder);
    std::string unwritableMessage;
    char buf[4096];
    // Reads until the end of the data, which comes only when no process holds the write end any
    // more. That is why the parent closed its own copy before this.
    for (ssize_t n; (n = ::read(report[0], buf, sizeof buf)) > 0;)
        unwritableMessage.append(buf, static_cast<size_t>(n));
    ::close(report[0]);
    int status = 0;
    ::waitpid(user, &status, 0);

    const std::vector<std::pair<Case, std::string>> results = {
        {readOnly, readOnlyMessage.get()}, {unwritable, unwritableMessage}, {full, fullMessage.get()}};
    std::string refused;
    for (const auto& [c, message] : results) {
        // The unwritable case needs no mount and never fills in its folder, so it is exempted by
        // name; without that it would be counted among the refused ones.
        if (c.name != unwritable.name && c.folder.empty()) {
            refused += (refused.empty() ? "" : ", ") + c.name;
            continue;
        }
        EXPECT_NE(message, "Destinazione occupata da un'altra operazione") << c.name;
        EXPECT_NE(message.find(c.cause), std::string::npos) << c.name << ": " << message;
        EXPECT_EQ(message.find('\n'), std::string::npos) << c.name << ": one line, restic's own";
    }
    // The cases that could be set up are checked above; the report says which were not.
    if (!refused.empty()) GTEST_SKIP() << "this machine does not allow the mount for: " << refused;
}

namespace {

// The three half-made states a location can be left in, each made by killing a real restic
// (creation cut short) or by losing a file of a real repository.
void expectNeverCreatedOver(const Restic& r, const std::string& repoFolder) {
    // Killed while it derives the key: at most restic's empty folders exist. A new repository goes there.
    ASSERT_TRUE(killWhen({"init"}, r, [&] { return std::filesystem::exists(repoFolder); }));
    // Confirms that the kill came early enough: with neither key nor config there is nothing of
    // value here, and prepare may create a repository in the folders left over.
    ASSERT_EQ(idsIn(repoFolder + "/keys"), 0u);
    ASSERT_FALSE(std::filesystem::exists(repoFolder + "/config"));
    auto created = r.prepare(TestSupport::uncancelled());
    ASSERT_TRUE(created) << created.error().message;
    // A full check shows that the repository made over the leftover folders is sound, and not just
    // that its creation reported success.
    EXPECT_EQ(r.run(TestSupport::uncancelled(), {"check"}).status, 0);
    std::filesystem::remove_all(repoFolder);

    // Killed between its key and its config: refused, and the folder is left as it was.
    bool keyWithoutConfig = false;
    // The kill races with restic, which writes its config soon after the key. Up to five attempts
    // are made, each from a cleared location, until one is caught with the key but without the
    // config.
    for (int attempt = 0; attempt < 5 && !keyWithoutConfig; ++attempt) {
        std::filesystem::remove_all(repoFolder);
        ASSERT_TRUE(killWhen({"init"}, r, [&] { return idsIn(repoFolder + "/keys") > 0; }));
        keyWithoutConfig = !std::filesystem::exists(repoFolder + "/config");
    }
    ASSERT_TRUE(keyWithoutConfig) << "restic wrote its config before it could be killed";
    auto refused = r.prepare(TestSupport::uncancelled());
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().message.find("si è interrotta a metà"), std::string::npos) << refused.error().message;
    // The key is still there and no config has appeared: the refusal changed nothing, not even by
    // trying a creation that would then have failed.
    EXPECT_EQ(idsIn(repoFolder + "/keys"), 1u);
    EXPECT_FALSE(std::filesystem::exists(repoFolder + "/config"));
    std::filesystem::remove_all(repoFolder);

    // A real repository that lost its config, or its keys.
    ASSERT_TRUE(r.prepare(TestSupport::uncancelled()));
    // With a backup stored, the loss of a file is no longer an interrupted creation. The messages
    // differ accordingly: "incompleto o danneggiato" from here on, where the case above had "si è
    // interrotta a metà".
    ASSERT_EQ(r.run(TestSupport::uncancelled(), {"backup", "-q", sourceFolder()}).status, 0);
    const std::string keys = makeTempDir("keys");
    // The keys are moved aside and an empty folder takes their place, which leaves a config with
    // no key. The config alone must be enough to keep prepare from creating anything.
    std::filesystem::rename(repoFolder + "/keys", keys + "/keys");
    std::filesystem::create_directory(repoFolder + "/keys");
    auto noKey = r.prepare(TestSupport::uncancelled());
    ASSERT_FALSE(noKey);
    EXPECT_NE(noKey.error().message.find("incompleto o danneggiato"), std::string::npos) << noKey.error().message;
    // The real keys go back before the config is removed, so that the next check meets one loss
    // and not two: a key and stored backups, but no config.
    std::filesystem::remove(repoFolder + "/keys");
    std::filesystem::rename(keys + "/keys", repoFolder + "/keys");
    std::filesystem::remove(repoFolder + "/config");
    auto noConfig = r.prepare(TestSupport::uncancelled());
    ASSERT_FALSE(noConfig);
    EXPECT_NE(noConfig.error().message.find("incompleto o danneggiato"), std::string::npos) << noConfig.error().message;
    EXPECT_FALSE(std::filesystem::exists(repoFolder + "/config"));
    EXPECT_EQ(idsIn(repoFolder + "/keys"), 1u);
}

}  // namespace

TEST(ResticLocal, NeverCreatesARepositoryOverAHalfMadeOne) {
    const std::string folder = makeTempDir("disk");
    expectNeverCreatedOver(localRestic(folder), folder + "/Quillmar.backup");
}

TEST(ResticRemote, NeverCreatesARepositoryOverAHalfMadeOne) {
    // A remote of rclone's own "local" kind: the same rclone backend of restic as any server.
    const std::string served = makeTempDir("server");
    ASSERT_TRUE(Rclone::ConfigFile::write("[quillmar-server]\ntype = local\n"));
    // The same path serves twice. As the server path it goes through rclone; as a folder it lets
    // the checks look at, move and delete the files directly.
    expectNeverCreatedOver(serverRestic(served + "/repo"), served + "/repo");
}

// The parameter is the kind of server. The tests made from it run under the name
// Servers/ResticRemote, apart from the plain tests that use the bare suite name.
class ResticRemote : public ::testing::TestWithParam<std::string> {};

TEST_P(ResticRemote, PrepareCreatesThenOpensAndListsSnapshotsAndSize) {
    // Both objects exist in either run, but just the one named by the parameter is started and
    // gives its section.
    SftpServer sftp;
    WebdavServer webdav;
    std::string section;
    if (GetParam() == "sftp") {
        ASSERT_TRUE(sftp.start());
        section = sftp.section("quillmar-server");
    } else {
        ASSERT_TRUE(webdav.start());
        section = webdav.section("quillmar-server");
    }
    const Restic r = serverRestic("Quillmar/thismac");
    // Asked before the section is written: without it in the configuration the server counts as
    // not connected. The same object becomes available afterwards, so the state is looked up at
    // each call and not kept from its construction.
    EXPECT_FALSE(r.isAvailable());
    EXPECT_EQ(r.unavailableMessage(), "Server non collegato");
    ASSERT_TRUE(Rclone::ConfigFile::write(section));
    ASSERT_TRUE(r.isAvailable());

    // Over rclone too, a server that answers but has no repository gives an empty list. The test
    // further down makes sure that a server that does not answer gives an error.
    auto none = r.snapshots(TestSupport::uncancelled());
    ASSERT_TRUE(none) << none.error().message;
    EXPECT_TRUE(none->empty());
    auto created = r.prepare(TestSupport::uncancelled());
    ASSERT_TRUE(created) << created.error().message;
    auto opened = r.prepare(TestSupport::uncancelled());
    ASSERT_TRUE(opened) << opened.error().message;

    const std::string src = sourceFolder();
    const ProcessResult backup =
        r.run(TestSupport::uncancelled(), {"backup", src, "--tag", "quillmar", "--host", "thismac"});
    ASSERT_EQ(backup.status, 0) << backup.errorOutput;
    auto snaps = r.snapshots(TestSupport::uncancelled());
    ASSERT_TRUE(snaps) << snaps.error().message;
    ASSERT_EQ(snaps->size(), 1u);
    EXPECT_EQ((*snaps)[0].host, "thismac");
    const auto size = r.repositorySize(TestSupport::uncancelled());
    ASSERT_TRUE(size);
    EXPECT_GT(*size, 0);

    EXPECT_EQ(serverRestic("Quillmar/thismac", "another-key").snapshots(TestSupport::uncancelled()).error().message,
              "Chiave di cifratura errata per questa destinazione");
}

INSTANTIATE_TEST_SUITE_P(Servers, ResticRemote, ::testing::Values("sftp", "webdav"));

TEST(ResticRemote, UnreachableServerIsAnErrorNotAnEmptyDestination) {
    SftpServer sftp;
    ASSERT_TRUE(sftp.start());
    ASSERT_TRUE(Rclone::ConfigFile::write(sftp.section("quillmar-server")));
    // The section stays in the configuration and now leads to a closed port, so the failure comes
    // from the run itself and not from a missing setting.
    sftp.stop();
    const Restic r = serverRestic("Quillmar/thismac");
    const auto snaps = r.snapshots(TestSupport::uncancelled());
    // An empty list would tell the user that there are no backups, when in truth nothing could be
    // looked at.
    ASSERT_FALSE(snaps);
    EXPECT_NE(snaps.error().message, "Nessun backup presente in questa destinazione");
}

// A server that stopped answering after the repository was made on it: restic words it as having
// lost its rclone, which says nothing; the message says the server cannot be reached, and why.
TEST(ResticRemote, AnUnreachableServerIsSaidWithRclonesCause) {
    for (const std::string kind : {"sftp", "webdav"}) {
        SftpServer sftp;
        WebdavServer webdav;
        ASSERT_TRUE(kind == "sftp" ? sftp.start() : webdav.start()) << kind;
        ASSERT_TRUE(Rclone::ConfigFile::write(kind == "sftp" ? sftp.section("quillmar-server")
                                                             : webdav.section("quillmar-server")));
        const Restic r = serverRestic("Quillmar/thismac");
        // The repository is made while the server still runs, so the listing after the stop cannot
        // fail merely because there is none.
        ASSERT_TRUE(r.prepare(TestSupport::uncancelled())) << kind;
        sftp.stop();
        webdav.stop();
        const auto snaps = r.snapshots(TestSupport::uncancelled());
        ASSERT_FALSE(snaps) << kind;
        const std::string& message = snaps.error().message;
        EXPECT_TRUE(message.starts_with("Server non raggiungibile: ")) << kind << ": " << message;
        // rclone's line reaches restic's output through a copy that restic may not finish before it
        // ends; then all that is left to say is restic's own "context canceled" (see the table of
        // describe for both forms). When rclone's line came, its cause is what is said.
        if (message != "Server non raggiungibile: context canceled")
            EXPECT_NE(message.find("connection refused"), std::string::npos) << kind << ": " << message;
        EXPECT_EQ(message.find("talking HTTP to rclone"), std::string::npos) << kind << ": " << message;
        EXPECT_EQ(message.find('\n'), std::string::npos) << kind << ": " << message;
    }
}

// A server that answers and refuses the login is reachable: the message sends the user to the
// login, with rclone's cause.
TEST(ResticRemote, ARefusedLoginIsSaidAsSuchNotAsAnUnreachableServer) {
    SftpServer sftp;
    ASSERT_TRUE(sftp.start());
    ASSERT_TRUE(Rclone::ConfigFile::write(sftp.section("quillmar-server")));
    const Restic r = serverRestic("Quillmar/thismac");
    ASSERT_TRUE(r.prepare(TestSupport::uncancelled()));
    std::string section = sftp.section("quillmar-server");
    // Keeps the section up to its password and replaces the rest, so it counts on the password
    // being the last entry. The new one is obscured because rclone expects that form; as plain
    // text it would be a configuration rclone cannot read and not a login the server refuses.
    section = section.substr(0, section.find("pass = ")) + "pass = " + obscure("not-the-password") + "\n";
    ASSERT_TRUE(Rclone::ConfigFile::write(section));
    const auto snaps = r.snapshots(TestSupport::uncancelled());
    ASSERT_FALSE(snaps);
    const std::string& message = snaps.error().message;
    EXPECT_TRUE(message.starts_with("Accesso rifiutato dal server: ")) << message;
    EXPECT_NE(message.find("unable to authenticate"), std::string::npos) << message;
}

// A restore from a server that stops answering once restic has begun to write: the user's stop
// ends it within seconds, and left alone it fails naming the server; nothing reaches the folder.
TEST(ResticRemote, RestoreFromAServerThatStopsAnswering) {
    SftpServer sftp;
    ASSERT_TRUE(sftp.start());
    ASSERT_TRUE(Rclone::ConfigFile::write(sftp.section("quillmar-server")));
    const Restic r = serverRestic("Quillmar/thismac");
    ASSERT_TRUE(r.prepare(TestSupport::uncancelled()));
    const std::string src = makeTempDir("src");
    // Many small packs, so that much of the file is still on the server when it goes silent.
    ASSERT_EQ(sh("head -c 48000000 /dev/urandom > '" + src + "/big.bin'").status, 0);
    // Random bytes neither compress nor repeat, so 48,000,000 of them at 4 MiB a pack make about a
    // dozen packs to be fetched.
    const ProcessResult backup = r.run(TestSupport::uncancelled(), {"backup", "--pack-size", "4", src});
    ASSERT_EQ(backup.status, 0) << backup.errorOutput;
    const auto snaps = r.snapshots(TestSupport::uncancelled());
    ASSERT_TRUE(snaps && snaps->size() == 1u);
    const auto nodes = r.list(TestSupport::uncancelled(), (*snaps)[0].id, src);
    ASSERT_TRUE(nodes) << nodes.error().message;
    const Node big = named(*nodes, "big.bin");

    struct Way {
        std::string name;
        std::optional<std::string> timeout;  // QUILLMAR_REMOTE_TIMEOUT
        bool cancel;
    };
    // The first way keeps the usual timeout and relies on the cancel alone; the second sets the
    // timeout to 2 and never cancels. Each way thus has one cause that can end the restore, and
    // its message can be checked.
    for (const Way& way : {Way{"stopped by the user", std::nullopt, true}, Way{"left alone", "2", false}}) {
        const std::string target = makeTempDir("target");
        if (way.timeout) ::setenv("QUILLMAR_REMOTE_TIMEOUT", way.timeout->c_str(), 1);
        ProcessHandle handle;
        // Atomic because the progress callback sets it on the restore's thread while this thread
        // polls it.
        std::atomic<bool> paused = false;
        auto restore = std::async(std::launch::async, [&] {
            // Once restic has written part of the file, holding its lock on the repository.
            return r.restore(handle, (*snaps)[0].id, big, target, [&](const ResticBrowse::RestoreStep&) {
                // Acts once, and only after 4,000,000 of the 48,000,000 bytes have been staged: by
                // then restic is certainly writing, and most of the file still has to come from
                // the server.
                if (paused || StagedRestore::stagedBytes(target) < 4'000'000) return;
                // The SIGSTOP that follows freezes the server without ending it: its connections
                // stay open and simply carry nothing. A kill would close them, and restic would
                // meet an error at once instead of silence.
                paused = true;
                ::kill(sftp.pid(), SIGSTOP);
            });
        });
        if (way.cancel) {
            ASSERT_TRUE(waitFor([&] { return paused.load(); }, 60s)) << way.name;
            // Gives the restore time to run into the silence, so that the cancel reaches one that
            // is really waiting for the server.
            std::this_thread::sleep_for(2s);
            handle.cancel();
        }
        // The result is only noted here, and the server is woken before it is asserted. The
        // future's destructor waits for the restore, so leaving the test with the server still
        // frozen could hang it, and the second way needs a server that answers.
        const bool ended = restore.wait_for(way.cancel ? 30s : 180s) == std::future_status::ready;
        ::kill(sftp.pid(), SIGCONT);
        ::unsetenv("QUILLMAR_REMOTE_TIMEOUT");
        ASSERT_TRUE(ended) << way.name << ": still restoring";
        const auto result = restore.get();
        EXPECT_TRUE(paused) << way.name << ": restored before the server went silent";
        ASSERT_FALSE(result) << way.name;
        if (way.cancel)
            EXPECT_EQ(result.error().message, "Ripristino interrotto");
        else
            EXPECT_TRUE(result.error().message.starts_with("Il server non risponde più")) << result.error().message;
        // Holds for both ways: the part already staged below the target is cleared away too, so a
        // failed restore leaves no half file for the user to find.
        EXPECT_TRUE(std::filesystem::is_empty(target)) << way.name;
    }
}

// ---------------------------------------------------------------------------------------------
// Secrets stay out of every child's arguments and environment

namespace {

std::string procFile(pid_t pid, const char* name) {
    // Opened as binary because cmdline and environ separate their entries with zero bytes. For a
    // process that has ended meanwhile the file does not open and the result is empty, which
    // callers treat as nothing to see.
    std::ifstream f("/proc/" + std::to_string(pid) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// Every living descendant of this process.
std::vector<pid_t> descendants() {
    std::map<pid_t, pid_t> parent;
    DIR* d = ::opendir("/proc");
    while (dirent* e = d ? ::readdir(d) : nullptr) {
        const pid_t pid = static_cast<pid_t>(std::atoi(e->d_name));
        // atoi gives 0 for names that are not numbers, such as "self" or "meminfo", so those
        // entries of /proc are passed over here.
        if (pid <= 0) continue;
        const std::string stat = procFile(pid, "stat");
        // The process name stands in parentheses and may itself contain spaces or parentheses.
        // Counting from the last closing one is what makes the fields after it, the state and the
        // parent's id, reliable.
        const auto close = stat.rfind(')');
        if (close == std::string::npos) continue;
        int ppid = 0;
        char state = 0;
        if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &ppid) == 2) parent[pid] = ppid;
    }
    if (d) ::closedir(d);
    std::vector<pid_t> out;
    for (const auto& [pid, _] : parent) {
        // Follows the parents upwards until it meets this process, or ends at 1 or at one that has
        // gone. A rclone started by restic is found this way though it is a grandchild. Asking
        // contains first keeps the lookup from adding entries to the map being walked.
        for (pid_t p = parent[pid]; p > 1; p = parent.contains(p) ? parent[p] : 0) {
            if (p == ::getpid()) {
                out.push_back(pid);
                break;
            }
        }
    }
    return out;
}

// argv[0] of each descendant, with the whole argument list and environment of each, taken while the
// password fetch of the rclone run is held at its gate.
struct Seen {
    // The split lists serve exact comparisons of program and arguments; the joined text below is
    // for searching, so that a secret is found wherever it stands, be it in an argument or in a
    // variable.
    std::vector<std::vector<std::string>> argvs;
    std::string everything;
};

// Runs the work on a second thread with two variables set that the password fetch inherits. The
// fetch writes to the log and then waits for the gate file. While it waits, the whole chain of
// processes stands still and can be read from /proc; creating the gate lets it go on.
Seen whileHeld(const std::function<void()>& work) {
    const std::string gate = home() + "/gate-" + OneShotSecret::newUUID();
    const std::string log = home() + "/fetches-" + OneShotSecret::newUUID();
    ::setenv("QUILLMAR_TEST_SECRET_GATE", gate.c_str(), 1);
    ::setenv("QUILLMAR_TEST_SECRET_LOG", log.c_str(), 1);
    std::thread worker(work);
    Seen seen;
    const bool fetching = waitFor([&] { return !readFile(log).empty(); }, 60s);
    // A child that has been forked but has not yet started its program still shows its parent's
    // arguments; the pause lets such a moment pass.
    std::this_thread::sleep_for(200ms);
    if (fetching) {
        for (pid_t pid : descendants()) {
            const std::string cmdline = procFile(pid, "cmdline");
            std::vector<std::string> argv;
            for (size_t pos = 0; pos < cmdline.size();) {
                // Entries end with a zero byte, so "a", 0, "b", 0 gives two arguments. If the last
                // one has no zero byte, the search finds none and the rest of the text is taken as
                // it is.
                const size_t end = cmdline.find('\0', pos);
                argv.push_back(cmdline.substr(pos, end - pos));
                pos = end == std::string::npos ? cmdline.size() : end + 1;
            }
            seen.argvs.push_back(argv);
            seen.everything += cmdline + "\n" + procFile(pid, "environ") + "\n";
        }
    }
    // Done even if no fetch was seen: otherwise the worker might wait for good, and a thread that
    // is not joined would end the whole program when it is destroyed. This is also why the missing
    // fetch is reported only after the join.
    writeFile(gate, "");
    worker.join();
    ::unsetenv("QUILLMAR_TEST_SECRET_GATE");
    EXPECT_TRUE(fetching) << "no password fetch seen";
    return seen;
}

bool ran(const Seen& seen, const std::string& program, const std::vector<std::string>& firstArgs = {}) {
    for (const auto& argv : seen.argvs) {
        if (argv.empty() || argv[0] != program) continue;
        // Must come before the comparison, which reads as many arguments as firstArgs has and
        // would otherwise run past the end of a shorter list. Further arguments after the given
        // ones are allowed.
        if (argv.size() < firstArgs.size() + 1) continue;
        if (std::equal(firstArgs.begin(), firstArgs.end(), argv.begin() + 1)) return true;
    }
    return false;
}

}  // namespace

TEST(ResticSecrets, NoSecretInAnyChildsArgumentsOrEnvironment) {
    SftpServer sftp;
    ASSERT_TRUE(sftp.start());
    ASSERT_TRUE(Rclone::ConfigFile::write(sftp.section("quillmar-server")));
    const Restic r = serverRestic("Quillmar/thismac");
    ASSERT_TRUE(r.prepare(TestSupport::uncancelled()));
    // Read in advance because both secrets have to be known in order to search for them: the
    // repository's key and the one that opens the rclone configuration.
    const std::string configKey = *Rclone::configKey();

    // restic over rclone: restic, its rclone and the password fetch are all alive at the gate.
    std::expected<std::vector<Snap>, ResticError> snaps;
    Seen seen = whileHeld([&] { snaps = r.snapshots(TestSupport::uncancelled()); });
    ASSERT_TRUE(snaps) << snaps.error().message;
    EXPECT_TRUE(ran(seen, restic(),
                    {"-o", "rclone.program=" + rclone(), "-o",
                     "rclone.args=serve restic --stdio --b2-hard-delete --contimeout 10s --timeout 20s "
                     "--low-level-retries 1",
                     "snapshots", "--json", "-q"}));
    EXPECT_TRUE(ran(seen, rclone()));
    // The fetch is this program's own executable, started with --secret, so it is a child whose
    // arguments and environment have to be free of the secrets as well.
    EXPECT_TRUE(ran(seen, Paths::executable(), {"--secret"}));
    EXPECT_EQ(seen.everything.find(repoKey), std::string::npos);
    EXPECT_EQ(seen.everything.find(configKey), std::string::npos);
    // Shows that the environments were really read: the command that fetches the password is
    // there, while the password is not. With an empty text the two searches above would pass
    // without proving anything.
    EXPECT_NE(seen.everything.find("RCLONE_PASSWORD_COMMAND="), std::string::npos);

    // rclone on the configuration itself.
    ASSERT_TRUE(Rclone::ConfigFile::write(sftp.section("quillmar-server") + "[extra]\ntype = local\n"));
    Rclone::Remotes remotes;
    // Here the driver starts rclone directly, with no restic in between, so this path has to keep
    // the secrets out on its own.
    seen = whileHeld([&] { remotes = Rclone::remotes(); });
    EXPECT_TRUE(remotes.contains("extra"));
    EXPECT_TRUE(ran(seen, rclone(), {"config", "dump"}));
    EXPECT_EQ(seen.everything.find(configKey), std::string::npos);
    EXPECT_EQ(seen.everything.find(repoKey), std::string::npos);
}

TEST(ResticSecrets, RcloneSettingsOnlyForRemoteDestinations) {
    const Environment env = Restic::environment("/usr/bin/restic", "/media/al/Disk/Quillmar.backup");
    // The comparison is exact: a local repository gets two variables and nothing of rclone or of a
    // password. The folder of the restic in use leads the search path, which is why /usr/bin
    // appears twice.
    EXPECT_EQ(env, (Environment{{"PATH", "/usr/bin:/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin"},
                                {"RESTIC_REPOSITORY", "/media/al/Disk/Quillmar.backup"}}));
    // Without an rclone the arguments pass through unchanged; with one its options are put in
    // front of the command.
    EXPECT_EQ(Restic::arguments({"snapshots"}, std::nullopt), std::vector<std::string>{"snapshots"});
    // rclone gives up on a silent server in the given time, once: restic does the retrying.
    EXPECT_EQ(Restic::arguments({"snapshots", "--json"}, "/opt/x/rclone", std::chrono::seconds(20)),
              (std::vector<std::string>{"-o", "rclone.program=/opt/x/rclone", "-o",
                                        "rclone.args=serve restic --stdio --b2-hard-delete --contimeout 10s "
                                        "--timeout 20s --low-level-retries 1",
                                        "snapshots", "--json"}));
}

// ---------------------------------------------------------------------------------------------
// Parsers and rules

TEST(ResticParse, SnapshotsFromResticJson) {
    const std::string json = R"([
      {"id":"1111111111aaaa","short_id":"11111111","time":"2024-03-05T14:07:09.123456+01:00","paths":["/home/al"],"hostname":"mac"},
      {"id":"2222222222bbbb","time":"2024-03-06T10:00:00.5Z","paths":["/x","/y"],"hostname":"mac"},
      {"id":"3333333333cccc","time":"2024-03-06T10:00:00Z"},
      {"id":"4444444444dddd","time":"not a time"},
      {"time":"2024-03-07T10:00:00Z"},
      {"id":"5555555555eeee","time":"2024-03-01T00:00:00Z","paths":["/a", 3],"hostname":7}
    ])";
    // Two entries are dropped, the one whose time cannot be read and the one without an id, as
    // neither could be ordered or opened. Wrong paths or a wrong host cost just that field: ["/a",
    // 3] gives no paths at all, not a shortened list.
    const auto snaps = parseSnapshots(json);
    ASSERT_TRUE(snaps);
    std::vector<std::string> ids;
    for (const auto& s : *snaps) ids.push_back(s.id);
    // Newest first, by the full time: the half second puts the second one before the third.
    EXPECT_EQ(ids, (std::vector<std::string>{"2222222222bbbb", "3333333333cccc", "1111111111aaaa", "5555555555eeee"}));
    // This entry has no short_id of its own, so the first eight characters of the id are used.
    EXPECT_EQ((*snaps)[0].shortID, "22222222");
    EXPECT_EQ((*snaps)[0].paths, (std::vector<std::string>{"/x", "/y"}));
    EXPECT_TRUE((*snaps)[1].paths.empty());
    EXPECT_EQ((*snaps)[1].host, "");
    EXPECT_EQ((*snaps)[2].shortID, "11111111");
    EXPECT_TRUE((*snaps)[3].paths.empty());
    EXPECT_EQ((*snaps)[3].host, "");

    EXPECT_TRUE(parseSnapshots("[]")->empty());
    // Another shape is an error and not an empty list. The same goes for text in front of the
    // JSON: the "[]" after it is not picked out.
    EXPECT_FALSE(parseSnapshots("{}"));
    EXPECT_FALSE(parseSnapshots("[1]"));
    EXPECT_FALSE(parseSnapshots("reading repository password from stdin\n[]"));
}

TEST(ResticParse, VersionsOfOneSecondAreOrderedByTheirFraction) {
    // restic lists the oldest first; within one second, as across seconds, the newest must lead.
    const std::string json = R"([
      {"id":"aaaa1111","time":"2024-03-06T10:00:00.25Z"},
      {"id":"bbbb2222","time":"2024-03-06T11:00:00.5+01:00"},
      {"id":"cccc3333","time":"2024-03-06T10:00:00.75Z"},
      {"id":"dddd4444","time":"2024-03-06T10:00:00.7500000001Z"},
      {"id":"eeee5555","time":"2024-03-06T10:00:00Z"}
    ])";
    // With its offset applied, 11:00:00.5+01:00 is 10:00:00.5 in UTC, so bbbb2222 belongs between
    // the fractions .75 and .25, although its written hour is the latest.
    const auto snaps = parseSnapshots(json);
    ASSERT_TRUE(snaps);
    std::vector<std::string> ids;
    for (const auto& s : *snaps) ids.push_back(s.id);
    // Past the ninth digit the times are equal and restic's order stands.
    EXPECT_EQ(ids, (std::vector<std::string>{"cccc3333", "dddd4444", "bbbb2222", "aaaa1111", "eeee5555"}));
    // The fraction serves the order alone; date is the whole second and is the same for all five.
    for (const auto& s : *snaps)
        EXPECT_EQ(s.date, std::chrono::sys_days{std::chrono::March / 6 / 2024} + std::chrono::hours(10)) << s.id;

    using namespace std::chrono;
    // 14:07:09 at +01:00 is 13:07:09 in UTC, the instant that the three readings below share apart
    // from their fractions.
    const auto at = sys_days{2024y / March / 5} + 13h + 7min + 9s;
    EXPECT_EQ(parseResticTime("2024-03-05T14:07:09.123456789+01:00"), at + 123456789ns);
    EXPECT_EQ(parseResticTime("2024-03-05T13:07:09.5Z"), at + 500ms);
    EXPECT_EQ(parseResticTime("2024-03-05T13:07:09Z"), at);
    EXPECT_FALSE(parseResticTime("2024-03-05 13:07:09.5"));
}

TEST(ResticLocal, TwoVersionsOfOneSecondListTheNewestFirst) {
    const std::string folder = makeTempDir("disk");
    const Restic r = localRestic(folder);
    ASSERT_TRUE(r.prepare(TestSupport::uncancelled()));
    const std::string src = sourceFolder();
    // restic reads a fraction of a second in --time too.
    std::vector<std::string> made;
    for (const char* time : {"2024-03-06 10:00:00.250", "2024-03-06 10:00:00.750"}) {
        ASSERT_EQ(r.run(TestSupport::uncancelled(),
                        {"backup", "-q", "--tag", "quillmar", "--host", "mac", "--time", time, src})
                      .status,
                  0);
        // Asks restic for the newest entry right after each backup. Its time is later than that of
        // the one before, so made ends up with the ids in the order of their making.
        const ProcessResult last = r.run(TestSupport::uncancelled(), {"snapshots", "--json", "-q", "latest"});
        // Parsed without exceptions: unreadable output gives a value that is no array, and the
        // assertion below then prints what restic wrote.
        const auto list = nlohmann::json::parse(last.output, nullptr, false);
        ASSERT_TRUE(list.is_array() && list.size() == 1) << last.output << last.errorOutput;
        made.push_back(list[0]["id"].get<std::string>());
    }
    const auto snaps = r.snapshots(TestSupport::uncancelled());
    ASSERT_TRUE(snaps) << snaps.error().message;
    ASSERT_EQ(snaps->size(), 2u);
    EXPECT_EQ((*snaps)[0].id, made[1]) << "the later of the two opens as the newest";
    EXPECT_EQ((*snaps)[1].id, made[0]);
    EXPECT_EQ((*snaps)[0].date, (*snaps)[1].date) << "the shown time stays whole seconds";
}

TEST(ResticParse, DatesDropTheFractionAndKeepTheOffset) {
    using namespace std::chrono;
    const auto expected = sys_days{2024y / March / 5} + 13h + 7min + 9s;
    EXPECT_EQ(parseResticDate("2024-03-05T14:07:09.123456+01:00"), expected);
    EXPECT_EQ(parseResticDate("2024-03-05T13:07:09Z"), expected);
    EXPECT_EQ(parseResticDate("2024-03-05T13:07:09.261434367Z"), expected);
    // A space in place of the T is refused, as is an empty text; the caller gets no date rather
    // than a wrong one.
    EXPECT_FALSE(parseResticDate("2024-03-05 13:07:09"));
    EXPECT_FALSE(parseResticDate(""));
}

TEST(ResticDescribe, Rules) {
    // The known statuses come first and ignore the text, as 12 with "anything at all" shows. For
    // the others the text is searched for what tells the user most, and the number is shown only
    // when nothing usable is left, as in the last case.
    const struct {
        int status;
        // In the plain cases the last line that says something wins. A JSON object counts through
        // its message and is skipped without one, which is how "plain earlier" is reached; "[1,2]"
        // is no object and stays ordinary text.
        std::string errorOutput;
        std::string expected;
    } cases[] = {
        {12, "anything at all", "Chiave di cifratura errata per questa destinazione"},
        {11, "", "Destinazione occupata da un'altra operazione"},
        {10, "", "Nessun backup presente in questa destinazione"},
        {1, "rclone: Fatal error: ssh: handshake failed: knownhosts: key mismatch\nFatal: x\n",
         "Il server si presenta con una chiave diversa da quella registrata: collegamento rifiutato"},
        {1, "first\nFatal: plain last line  \n", "Fatal: plain last line  "},
        {1, "first\n{\"message_type\":\"error\",\"message\":\"from json\"}\n", "from json"},
        {1, "plain earlier\n{\"message_type\":\"error\"}\n\n", "plain earlier"},
        {1, "[1,2]\n", "[1,2]"},
        // An unexpected error: its cause, the Go stack of the cause, then the context.
        {1,
         "Save(<lock/81e0d451fe>) returned error, retrying after 552ms: open /d/locks/81e0-tmp-1: read-only file "
         "system\n"
         "open /d/locks/81e0-tmp-2: read-only file system\n"
         "github.com/restic/restic/internal/backend/local.(*Local).Save\n"
         "\tgithub.com/restic/restic/internal/backend/local/local.go:153\n"
         "runtime.goexit\n"
         "\truntime/asm_amd64.s:1594\n"
         "unable to create lock in backend\n",
         "open /d/locks/81e0-tmp-2: read-only file system"},
        // restic 0.14 panics on a config too short to be its own: the panic says what went wrong, not
        // the frames below it (some of which are written without an offset).
        {2,
         "panic: runtime error: slice bounds out of range [16:12]\n\n"
         "goroutine 1 [running]:\n"
         "github.com/restic/restic/internal/repository.(*Repository).LoadUnpacked(0xc000592000, {0x104abd0, "
         "0xc00022c380}, ...)\n"
         "\tgithub.com/restic/restic/internal/repository/repository.go:206 +0x674\n"
         "github.com/spf13/cobra.(*Command).ExecuteC(0x15962e0)\n"
         "\tgithub.com/spf13/cobra/command.go:1044 +0x3bd\n"
         "github.com/spf13/cobra.(*Command).Execute(...)\n"
         "\tgithub.com/spf13/cobra/command.go:968\n"
         "main.main()\n"
         "\tgithub.com/restic/restic/cmd/restic/main.go:98 +0x151\n",
         "panic: runtime error: slice bounds out of range [16:12]"},
        // A server that does not answer: restic only says that it lost its rclone, rclone says why.
        {1,
         "rclone: 2026/12/19 17:41:40 Failed to create file system for \"quillmar-server:Q\": dial tcp: connection "
         "refused\n"
         "Fatal: unable to open repository at rclone:quillmar-server:Q: error talking HTTP to rclone: Get "
         "\"http://localhost/file-55\": unexpected EOF\n",
         "Server non raggiungibile: Failed to create file system for \"quillmar-server:Q\": dial tcp: connection "
         "refused"},
        {1, "Fatal: unable to open repository at rclone:x:Q: error talking HTTP to rclone: context canceled\n",
         "Server non raggiungibile: context canceled"},
        // One that answers and turns the login away is reachable.
        {1,
         "rclone: 2026/12/19 17:41:40 Failed to create file system for \"quillmar-server:Q\": NewFs: couldn't connect "
         "SSH: ssh: handshake failed: ssh: unable to authenticate, attempted methods [none password], no supported "
         "methods remain\n"
         "Fatal: unable to open repository at rclone:quillmar-server:Q: error talking HTTP to rclone: Get "
         "\"http://localhost/config\": unexpected EOF\n",
         "Accesso rifiutato dal server: Failed to create file system for \"quillmar-server:Q\": NewFs: couldn't "
         "connect "
         "SSH: ssh: handshake failed: ssh: unable to authenticate, attempted methods [none password], no supported "
         "methods remain"},
        // restore counts the items it could not write; the first says why.
        {1,
         "ignoring error for /d/a.bin: write /t/a.bin: no space left on device\n"
         "ignoring error for /d/a.bin: UtimesNano: no such file or directory\nFatal: There were 2 errors\n",
         "ignoring error for /d/a.bin: write /t/a.bin: no space left on device"},
        {1, "", "Errore sconosciuto (codice 1)"},
        {-1, "restic non trovato", "restic non trovato"},
        {-2, "{\"no\":1}\n", "Errore sconosciuto (codice -2)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Restic::describe({c.status, "", c.errorOutput}).message, c.expected) << c.errorOutput;
}

// Lines as restic 0.14 and rclone 1.60 wrote them while their SFTP server was paused or killed.
namespace stderrLines {
// The name between the angle brackets identifies the call. This line and the next differ in it, so
// the tests can have two separate calls failing by turns.
const std::string saveFailed =
    "Save(<data/8ef9492cde>) returned error, retrying after 720.254544ms: server response unexpected: 500 Internal "
    "Server Error (500)";
const std::string otherSaveFailed =
    "Save(<data/a4c4aaa7fb>) returned error, retrying after 582.280027ms: server response unexpected: 500 Internal "
    "Server Error (500)";
// Starts with the terminal sequence that clears a line, so the words to be recognised do not stand
// at the very beginning.
const std::string lockRemoveFailed =
    "\x1b[2KRemove(<lock/c61ebc435e>) returned error, retrying after 1.2s: server response unexpected: 500 Internal "
    "Server Error (500)";
// The actual cause is the very end of this long chain, "i/o timeout"; the other rclone line ends
// with "connection refused" in the same way.
const std::string rcloneTimeout =
    "rclone: 2026/12/19 17:40:48 ERROR : data/8e/8ef9492cdebaf776ff5cfb554b0edd11bfad01867c5d2c381a0bca092462c428: "
    "Post request put error: Put mkParentDir failed: mkdir dirExists failed: dirExists: couldn't connect SSH: ssh: "
    "handshake failed: read tcp 127.0.0.1:57352->127.0.0.1:34567: i/o timeout";
const std::string rcloneRefused =
    "rclone: 2026/12/19 17:56:56 ERROR : data/a4/a4ec3f1c0dd5: Post request put error: Put mkParentDir failed: mkdir "
    "dirExists failed: dirExists: couldn't connect SSH: dial tcp 127.0.0.1:34568: connect: connection refused";
const std::string status = "{\"message_type\":\"status\",\"percent_done\":1}";
}  // namespace stderrLines

TEST(ResticBackendWatch, GivesUpOnACallThatKeepsFailingNotOnAServerThatRecovers) {
    using namespace stderrLines;
    struct Line {
        int second;
        std::string text;
    };
    // In the first case the call fails at 40, 81 and 122; 41 seconds are within the patience of 60
    // and 82 are not, and the progress line at 122 does not reset the count. A gap of exactly 60
    // is enough. In the third, 0 and 59 stay just below it.
    const struct {
        std::string name;
        std::vector<Line> lines;
        std::optional<int> stopsAt;  // the second of the line that stops the run
    } cases[] = {
        {"one call failing for the whole patience",
         {{40, rcloneTimeout}, {40, saveFailed}, {81, saveFailed}, {122, status}, {122, saveFailed}},
         122},
        {"exactly the patience", {{0, saveFailed}, {60, saveFailed}}, 60},
        {"calls that fail now and then and go through",
         {{0, saveFailed}, {30, otherSaveFailed}, {59, saveFailed}, {400, otherSaveFailed}, {400, lockRemoveFailed}},
         std::nullopt},
        {"tries far apart, as when many calls wait on the same silent server",
         {{0, saveFailed}, {160, saveFailed}},
         160},
        {"restic gave up and cannot remove its lock",
         {{0, saveFailed}, {10, "Fatal: unable to save snapshot: server response unexpected"}, {11, lockRemoveFailed}},
         11},
        {"restic gave up on a server that answers",
         {{0, "Fatal: wrong password or no key found"}, {1, status}},
         std::nullopt},
        {"rclone's own words and progress alone",
         {{0, rcloneTimeout}, {100, rcloneRefused}, {300, status}},
         std::nullopt},
    };
    // The instants are made up and handed to the watch, so the 400 seconds in the table take no
    // real time. The start lies away from the clock's zero, which keeps second 0 of a case
    // different from a default time value.
    const auto start = BackendWatch::Clock::time_point{} + std::chrono::hours(1);
    for (const auto& c : cases) {
        // A new watch for each case, since it remembers the failures it has seen.
        BackendWatch watch(60s);
        // Holds the first line at which the watch asks for a stop; later ones do not overwrite it,
        // so a stop that comes too early is noticed.
        std::optional<int> stoppedAt;
        for (const auto& line : c.lines)
            if (watch.observe(line.text, start + std::chrono::seconds(line.second)) && !stoppedAt)
                stoppedAt = line.second;
        EXPECT_EQ(stoppedAt, c.stopsAt) << c.name;
        EXPECT_EQ(watch.gaveUp(), c.stopsAt.has_value()) << c.name;
    }
}

TEST(ResticBackendWatch, TheServerThatStoppedAnsweringIsNamedWithItsCause) {
    using namespace stderrLines;
    const struct {
        std::string errorOutput;
        // The newest rclone cause wins: after a timeout and then a refusal it is "connection
        // refused". Without a line from rclone, restic's own reason is used, and without any text
        // just the plain sentence. "context canceled" is passed over, as it follows from the stop
        // and would hide the cause.
        std::string expected;
    } cases[] = {
        {rcloneTimeout + "\n" + saveFailed + "\n" + status + "\n", "Il server non risponde più: i/o timeout"},
        {rcloneTimeout + "\n" + rcloneRefused + "\n" + saveFailed + "\n",
         "Il server non risponde più: connection refused"},
        {lockRemoveFailed + "\n", "Il server non risponde più: 500 Internal Server Error (500)"},
        // What restic and rclone say of the calls that the stop itself broke off.
        {rcloneTimeout + "\n" + saveFailed + "\n" +
             "rclone: 2026/12/19 18:38:13 ERROR : data/a2/a278f4: Post request put error: context canceled\n" +
             "Save(<data/a278f4f6cc>) returned error, retrying after 1.2s: Post \"http://localhost/data/a278\": "
             "context canceled\n",
         "Il server non risponde più: i/o timeout"},
        {"", "Il server non risponde più"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Restic::describe({ResticStatus::serverSilent, "", c.errorOutput}).message, c.expected)
            << c.errorOutput;
}

TEST(ResticParse, RepositoryFilesCountOnlyResticsOwn) {
    const std::string id(64, 'a'), other(64, 'b');
    EXPECT_EQ(repositoryFiles({}), RepositoryFiles{});
    // A name must be a full id in its proper folder: "keys/KEY" is too short, and the snapshot
    // name has 63 characters where 64 are needed. None of them counts as a config, a key or a
    // stored backup.
    EXPECT_EQ(repositoryFiles({"keys/" + id + "-tmp-123", "locks/" + id, "notes.txt", "data/aa/" + id + "-tmp-9",
                               "keys/KEY", "snapshots/" + id.substr(1)}),
              (RepositoryFiles{false, 0, 0, 1}))
        << "temporary files, locks and foreign files are not a repository";
    // A repository may have several keys, and they are counted one by one; without a config and
    // with nothing stored they still show that something was begun here.
    EXPECT_EQ(repositoryFiles({"keys/" + id, "keys/" + other}), (RepositoryFiles{false, 2, 0}));
    // The 2 is the one snapshot plus the one index file. The two files below data add nothing to
    // it.
    EXPECT_EQ(repositoryFiles(
                  {"config", "keys/" + id, "snapshots/" + id, "index/" + other, "data/aa/" + id, "data/aa/sub/" + id}),
              (RepositoryFiles{true, 1, 2}))
        << "packs are not listed";
}
