// The headless backup run as a user meets it: the real executable with "--backup", real restic and
// rclone, loopback servers and the keyring of the private test session.
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <spawn.h>
#include <sstream>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "Core/BackupEngine.h"
#include "Core/BackupRules.h"
#include "Core/Keychain.h"
#include "Core/Notifications.h"
#include "Core/Paths.h"
#include "Core/Rclone.h"
#include "Core/Restic.h"
#include "Core/Status.h"
#include "Servers.h"
#include "TestSupport.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using TestSupport::makeTempDir;
using TestSupport::readFile;
using TestSupport::running;
using TestSupport::writeFile;

namespace {

const std::string repositoryKey = "test-repository-key-4b7c9d2e6f8a1c3e";

extern "C" char** environ;

// A backup process started in the background, its output in a file.
struct Spawned {
    pid_t pid = -1;
    std::string logPath;
    int status = -1;

    int wait() {
        int raw = 0;
        while (::waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
        }
        status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
        return status;
    }
    std::string log() const { return readFile(logPath); }
};

Spawned spawn(const std::vector<std::string>& argv, const Environment& env = {}) {
    Spawned s;
    s.logPath = makeTempDir("log") + "/out.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, s.logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    std::vector<std::string> store = argv;
    std::vector<char*> args;
    for (auto& a : store) args.push_back(a.data());
    args.push_back(nullptr);
    std::vector<std::string> envStore;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        if (!env.contains(entry.substr(0, entry.find('=')))) envStore.push_back(entry);
    }
    for (const auto& [k, v] : env) envStore.push_back(k + "=" + v);
    std::vector<char*> envp;
    for (auto& e : envStore) envp.push_back(e.data());
    envp.push_back(nullptr);
    EXPECT_EQ(::posix_spawn(&s.pid, store[0].c_str(), &actions, nullptr, args.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    return s;
}

std::vector<std::string> backupArgs(const std::string& exe = TestSupport::executable()) {
    return {exe, "--backup", "--manual"};
}

int runBackup(const std::string& exe = TestSupport::executable(), std::string* log = nullptr) {
    Spawned s = spawn(backupArgs(exe));
    const int status = s.wait();
    if (log) *log = s.log();
    return status;
}

std::string phase() {
    auto s = StatusStore::readStatus();
    return s ? s->phase : std::string();
}

std::vector<RunRecord> backups(const std::vector<RunRecord>& history) {
    std::vector<RunRecord> out;
    for (const auto& r : history)
        if (!r.kind) out.push_back(r);
    return out;
}

Restic driver(DestinationID dest, const AppConfig& config) { return Restic{dest, config, repositoryKey, std::nullopt}; }

// The children of a process, as the kernel lists them.
std::vector<pid_t> children(pid_t pid) {
    std::vector<pid_t> out;
    std::error_code ec;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        std::ifstream f(task.path() / "children");
        pid_t c;
        while (f >> c) out.push_back(c);
    }
    return out;
}

bool alive(pid_t pid) { return ::kill(pid, 0) == 0 && !readFile("/proc/" + std::to_string(pid) + "/stat").empty(); }

// The subcommand of each restic that `pid` runs now ("init", "backup", ...).
std::vector<std::string> resticCommands(pid_t pid) {
    std::vector<std::string> out;
    for (pid_t kid : children(pid)) {
        const std::string cmdline = readFile("/proc/" + std::to_string(kid) + "/cmdline");
        std::vector<std::string> argv;
        for (size_t pos = 0; pos < cmdline.size();) {
            const size_t end = cmdline.find('\0', pos);
            argv.push_back(cmdline.substr(pos, end - pos));
            pos = end == std::string::npos ? cmdline.size() : end + 1;
        }
        if (argv.empty() || !argv[0].ends_with("restic")) continue;
        for (const auto& a : argv)
            if (a == "init" || a == "backup" || a == "forget" || a == "check") out.push_back(a);
    }
    return out;
}

// The locks a repository holds (restic's ids, not a lock file still being written).
size_t locksIn(const std::string& repository) {
    size_t n = 0;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(repository + "/locks", ec))
        if (e.path().filename().string().size() == 64) ++n;
    return n;
}

// The executable copied beside a "bin" folder of its own, so that the tool lookup finds a restic of
// the test's making first.
std::string executableWithRestic(const std::string& script) {
    const std::string dir = makeTempDir("app");
    TestSupport::copyExecutable(dir + "/quillmar");
    writeFile(dir + "/bin/restic", "#!/bin/sh\n" + script, 0755);
    return dir + "/quillmar";
}

// A restic that stops before running the subcommand `word` and waits to be interrupted, leaving a
// mark when it gets there.
std::string stallingExecutable(const std::string& word, const std::string& mark) {
    return executableWithRestic("for a in \"$@\"; do\n  if [ \"$a\" = " + word + " ]; then : > '" + mark +
                                "'; exec sleep 120; fi\ndone\nexec " + TestSupport::restic() + " \"$@\"\n");
}

class BackupRun : public ::testing::Test {
  protected:
    void SetUp() override {
        Keychain::write(repositoryKey, Keychain::repositoryKey);
        source = makeTempDir("src");
        writeFile(source + "/a.txt", "alpha");
        writeFile(source + "/docs/b.txt", "bravo");
        config.sources = {source};
        config.excludes = {};
        config.alertAfterHours = -1;
    }

    // Local disk plus a second destination: the server, here an rclone remote of type local.
    void useLocal() {
        disk = makeTempDir("disk");
        config.localEnabled = true;
        config.localFolder = disk;
    }
    void useServerFolder() {
        serverFolder = makeTempDir("server");
        ASSERT_TRUE(Rclone::ConfigFile::write("[quillmar-server]\ntype = local\n"));
        config.serverEnabled = true;
        config.serverPath = serverFolder + "/repo";
    }
    void save() { ConfigStore::save(config); }

    // Enough data that restic is still copying when the test acts: zeros cost no disk and dedupe.
    void addSlowFile() {
        const std::string path = source + "/big.img";
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, 8LL << 30), 0);
        ::close(fd);
    }
    void removeSlowFile() { fs::remove(source + "/big.img"); }

    void expectRepositorySound(DestinationID dest) {
        const ProcessResult r = driver(dest, config).run(TestSupport::uncancelled(), {"check"});
        EXPECT_EQ(r.status, 0) << r.errorOutput;
    }

    AppConfig config;
    std::string source, disk, serverFolder;
};

}  // namespace

TEST_F(BackupRun, FirstBackupIntoAnEmptyFolder) {
    useLocal();
    // The disk sits inside the saved folder: its repository must not be saved into itself.
    config.localFolder = source + "/disk";
    fs::create_directories(config.localFolder);
    writeFile(source + "/docs/c.bin", std::string(70000, 'x') + "unique-bytes-7f3a");
    writeFile(source + "/node_modules/pkg/index.js", "module.exports = 1");
    writeFile(source + "/private/diary.txt", "secret");
    writeFile(source + "/thumbs/CACHEDIR.TAG", "Signature: 8a477f597d28d172789f06886806bc55\n");
    writeFile(source + "/thumbs/t1.png", "png");
    const std::string relative = fs::relative(source, TestSupport::home()).string();
    config.excludes = {"node_modules", "~/" + relative + "/private"};
    config.excludeCaches = true;
    save();

    std::string log;
    ASSERT_EQ(runBackup(TestSupport::executable(), &log), 0) << log;

    const auto history = StatusStore::readHistory();
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0].kind, "check");
    EXPECT_EQ(history[0].outcome, Outcome::ok);
    EXPECT_EQ(history[0].message, "Nessun errore trovato");
    const RunRecord& backup = history[1];
    EXPECT_EQ(backup.destination, DestinationID::local);
    EXPECT_EQ(backup.outcome, Outcome::ok) << backup.message;
    EXPECT_EQ(backup.message, "Completato");
    EXPECT_EQ(backup.filesNew, 4) << "a.txt, docs/b.txt, docs/c.bin and the cache folder's tag";
    EXPECT_EQ(backup.filesChanged, 0);
    EXPECT_GT(backup.dataAdded, 0);
    EXPECT_FALSE(backup.kind);

    // The snapshot: our tag, this machine's name, none of the excluded paths.
    const Restic restic = driver(DestinationID::local, config);
    const ProcessResult snaps = restic.run(TestSupport::uncancelled(), {"snapshots", "--json", "-q"});
    ASSERT_EQ(snaps.status, 0) << snaps.errorOutput;
    const auto list = nlohmann::json::parse(snaps.output);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]["tags"], nlohmann::json::array({"quillmar"}));
    EXPECT_EQ(list[0]["hostname"], Paths::hostname());
    const ProcessResult ls = restic.run(TestSupport::uncancelled(), {"ls", "latest", "-q"});
    ASSERT_EQ(ls.status, 0) << ls.errorOutput;
    EXPECT_NE(ls.output.find(source + "/docs/c.bin\n"), std::string::npos) << ls.output;
    for (const char* gone : {"/node_modules", "/private", "/disk/Quillmar.backup", "/thumbs/t1.png"})
        EXPECT_EQ(ls.output.find(source + gone), std::string::npos) << gone << " was saved:\n" << ls.output;

    EXPECT_FALSE(fs::exists(Paths::supportFile("status.json")));
    EXPECT_FALSE(fs::exists(Paths::supportFile("status.json.tmp")));
    const EngineState state = StatusStore::readState();
    EXPECT_TRUE(state.lastPrune.contains("local"));
    EXPECT_TRUE(state.lastCheck.contains("local"));
    const std::string logText = readFile(Paths::supportFile("backup.log"));
    EXPECT_TRUE(
        std::regex_search(logText, std::regex(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ \[local\] ok: Completato\n)")))
        << logText;

    // A second run finds the repository and adds nothing new.
    ASSERT_EQ(runBackup(), 0);
    const auto second = backups(StatusStore::readHistory());
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[0].outcome, Outcome::ok) << second[0].message;
    EXPECT_EQ(second[0].filesNew, 0);
}

// A later run opens each repository through its own backup: restic starts for the backup and the
// retention alone, and what the user is told when the repository does not open stays what opening
// it says.
TEST_F(BackupRun, ALaterRunOpensTheRepositoryThroughItsBackup) {
    useLocal();
    useServerFolder();
    save();
    std::string log;
    ASSERT_EQ(runBackup(TestSupport::executable(), &log), 0) << log;
    const std::string calls = makeTempDir("calls") + "/commands";
    const std::string exe =
        executableWithRestic("printf '%s\\n' \"$*\" >> '" + calls + "'\nexec " + TestSupport::restic() + " \"$@\"\n");
    ASSERT_EQ(runBackup(exe, &log), 0) << log;
    std::vector<std::string> commands;
    for (std::istringstream lines(readFile(calls)); std::getline(lines, log);) {
        std::smatch m;
        if (std::regex_search(log, m, std::regex("(^| )(cat|unlock|init|backup|forget|check)( |$)")))
            commands.push_back(m[2]);
    }
    EXPECT_EQ(commands, (std::vector<std::string>{"backup", "forget", "backup", "forget"}));

    struct Case {
        std::string name;
        std::function<void()> make, undo;
        std::function<std::string()> expected;  // the local destination's message
    };
    const std::string config = disk + "/Quillmar.backup/config";
    const std::string saved = readFile(config);
    const Case cases[] = {
        {"another key", [] { Keychain::write("not-the-repository-key", Keychain::repositoryKey); },
         [] { Keychain::write(repositoryKey, Keychain::repositoryKey); },
         [] { return std::string("Chiave di cifratura errata per questa destinazione"); }},
        {"a config that is not restic's", [&] { writeFile(config, "not a config"); }, [&] { writeFile(config, saved); },
         [&]() -> std::string {
             const auto opened = driver(DestinationID::local, this->config).prepare(TestSupport::uncancelled());
             return opened ? "(opens)" : opened.error().message;
         }},
    };
    for (const auto& c : cases) {
        c.make();
        const std::string expected = c.expected();
        EXPECT_EQ(runBackup(TestSupport::executable(), &log), 1) << c.name << "\n" << log;
        const auto records = backups(StatusStore::readHistory());
        ASSERT_GE(records.size(), 2u) << c.name;
        EXPECT_EQ(records[1].destination, DestinationID::local);
        EXPECT_EQ(records[1].outcome, Outcome::failed) << c.name;
        EXPECT_EQ(records[1].message, expected) << c.name;
        EXPECT_EQ(expected.find("\tgithub.com/"), std::string::npos) << "a line of restic's stack: " << expected;
        EXPECT_EQ(records[0].destination, DestinationID::server);
        if (c.name == "another key")
            EXPECT_EQ(records[0].message, expected) << c.name;
        else
            EXPECT_EQ(records[0].outcome, Outcome::ok) << c.name << ": " << records[0].message;
        c.undo();
    }
    ASSERT_EQ(runBackup(TestSupport::executable(), &log), 0) << log;
    expectRepositorySound(DestinationID::local);
}

TEST_F(BackupRun, TheStagingCopyOfARestoreRunningBesideItIsNeverSaved) {
    useLocal();
    // What a restore into the saved folder holds while the backup runs; a name of the user's own
    // that merely begins the same way is saved as usual.
    writeFile(source + "/docs/.quillmar-restore-Xy12Ab/" + source + "/docs/b.txt", "the staged copy");
    writeFile(source + "/docs/.quillmar-restore-Xy12Ab/.quillmar-staging", OneShotSecret::newUUID());
    writeFile(source + "/.quillmar-restore-notes.txt", "mine");
    save();
    ASSERT_EQ(runBackup(), 0);
    const ProcessResult ls =
        driver(DestinationID::local, config).run(TestSupport::uncancelled(), {"ls", "latest", "-q"});
    ASSERT_EQ(ls.status, 0) << ls.errorOutput;
    EXPECT_EQ(ls.output.find(".quillmar-restore-Xy12Ab"), std::string::npos) << ls.output;
    EXPECT_NE(ls.output.find(source + "/.quillmar-restore-notes.txt\n"), std::string::npos) << ls.output;
    EXPECT_NE(ls.output.find(source + "/docs/b.txt\n"), std::string::npos) << ls.output;
}

TEST_F(BackupRun, FirstBackupThroughThePrivateServer) {
    TestSupport::SftpServer server;
    ASSERT_TRUE(server.start());
    ASSERT_TRUE(Rclone::ConfigFile::write(server.section("quillmar-server")));
    config.serverEnabled = true;
    config.serverKind = ServerKind::sftp;
    config.serverHost = "127.0.0.1";
    config.serverPort = std::to_string(server.port);
    config.serverUser = server.user;
    config.serverPath = "Quillmar/host";
    save();

    std::string log;
    ASSERT_EQ(runBackup(TestSupport::executable(), &log), 0) << log;
    const auto records = backups(StatusStore::readHistory());
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].destination, DestinationID::server);
    EXPECT_EQ(records[0].outcome, Outcome::ok) << records[0].message;
    EXPECT_EQ(records[0].filesNew, 2);
    EXPECT_GT(records[0].dataAdded, 0);
    EXPECT_TRUE(fs::exists(server.root + "/Quillmar/host/config"));

    const ProcessResult snaps =
        driver(DestinationID::server, config).run(TestSupport::uncancelled(), {"snapshots", "--json", "-q"});
    ASSERT_EQ(snaps.status, 0) << snaps.errorOutput;
    const auto list = nlohmann::json::parse(snaps.output);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]["tags"], nlohmann::json::array({"quillmar"}));
    EXPECT_EQ(list[0]["hostname"], Paths::hostname());
    EXPECT_FALSE(fs::exists(Paths::supportFile("status.json")));
    // rclone's configuration stays encrypted through restic's use of it.
    EXPECT_TRUE(Rclone::ConfigFile::isEncrypted(readFile(Paths::supportFile("rclone.conf"))));
}

TEST_F(BackupRun, AHostileSettingsFileNeitherCrashesNorHoldsTheRun) {
    const std::string path = Paths::supportFile("config.json");
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"nested a hundred thousand levels deep",
         [&] {
             writeFile(path,
                       R"({"localEnabled": true, "x": )" + std::string(100000, '[') + std::string(100000, ']') + "}",
                       0600);
         }},
        {"a named pipe nobody writes", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
    };
    for (const auto& [name, make] : cases) {
        SCOPED_TRACE(name);
        for (const char* name : {"config.json", "history.json"}) fs::remove(Paths::supportFile(name));
        make();
        Spawned run = spawn(backupArgs());
        int raw = 0;
        const bool ended = TestSupport::waitFor([&] { return ::waitpid(run.pid, &raw, WNOHANG) == run.pid; }, 30s);
        if (!ended) {
            ::kill(run.pid, SIGKILL);
            run.wait();
        }
        ASSERT_TRUE(ended) << "the run is still waiting";
        // Unreadable settings are the defaults, with no destination on: nothing to do.
        EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << "status " << raw << ": " << run.log();
        EXPECT_FALSE(fs::exists(Paths::supportFile("history.json")));
    }
}

TEST_F(BackupRun, SecondProcessExitsAtOnceAndWritesNothing) {
    useLocal();
    save();
    const std::string lockPath = Paths::supportFile("backup.lock");
    int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    writeFile(Paths::supportFile("status.json"), "{\"sentinel\":true}");

    std::string log;
    EXPECT_EQ(runBackup(TestSupport::executable(), &log), 0);
    EXPECT_EQ(log, "");
    EXPECT_EQ(readFile(Paths::supportFile("status.json")), "{\"sentinel\":true}");
    EXPECT_FALSE(fs::exists(Paths::supportFile("history.json")));
    EXPECT_FALSE(fs::exists(disk + "/Quillmar.backup"));
    ::close(fd);
}

TEST_F(BackupRun, ARunKeptOutByAStuckRunSaysSoInTheLogOnly) {
    useLocal();
    save();
    const std::string mark = makeTempDir("mark") + "/reached";
    Spawned stuck = spawn(backupArgs(stallingExecutable("init", mark)));
    ASSERT_TRUE(TestSupport::waitFor([&] { return fs::exists(mark); }, 60s)) << stuck.log();
    const std::string logPath = Paths::supportFile("backup.log");

    // A run in good health keeps the next one out without a word.
    EXPECT_EQ(runBackup(), 0);
    EXPECT_EQ(readFile(logPath), "");

    // One whose status has not moved for two hours: the run it keeps out leaves a line.
    const std::string statusPath = Paths::supportFile("status.json");
    const timespec twoHoursAgo{::time(nullptr) - 2 * 3600 - 60, 0};
    const timespec times[2] = {twoHoursAgo, twoHoursAgo};
    ASSERT_EQ(::utimensat(AT_FDCWD, statusPath.c_str(), times, 0), 0);
    const std::string status = readFile(statusPath);
    EXPECT_EQ(runBackup(), 0);
    EXPECT_TRUE(std::regex_match(readFile(logPath),
                                 std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ \[local\] skipped: Backup non avviato: )"
                                            R"(un altro backup è fermo su "Connessione" da 2 ore\n)")))
        << readFile(logPath);
    // The history and the live status stay the stuck run's own.
    EXPECT_FALSE(fs::exists(Paths::supportFile("history.json")));
    EXPECT_EQ(readFile(statusPath), status);

    ASSERT_EQ(::kill(stuck.pid, SIGTERM), 0);
    EXPECT_EQ(stuck.wait(), 0) << stuck.log();
}

TEST_F(BackupRun, LockFileThatCannotBeOpenedIsAFailure) {
    useLocal();
    save();
    fs::create_directories(Paths::supportFile("backup.lock"));
    std::string log;
    EXPECT_EQ(runBackup(TestSupport::executable(), &log), 1);
    EXPECT_NE(log.find("backup.lock"), std::string::npos) << log;
    EXPECT_FALSE(fs::exists(Paths::supportFile("history.json")));
}

TEST_F(BackupRun, CancelDuringTheBackup) {
    useLocal();
    useServerFolder();
    save();
    addSlowFile();

    Spawned run = spawn(backupArgs());
    ASSERT_TRUE(TestSupport::waitFor([] { return phase() == "Copia dei file"; }, 120s)) << run.log();

    // restic must not hold our run lock: orphaned, it would keep every later run out.
    const auto kids = children(run.pid);
    ASSERT_FALSE(kids.empty());
    for (pid_t kid : kids) {
        std::error_code ec;
        for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(kid) + "/fd", ec))
            EXPECT_NE(fs::read_symlink(fd.path(), ec).filename(), "backup.lock");
    }
    // A second backup meanwhile leaves at once.
    EXPECT_EQ(runBackup(), 0);

    ASSERT_EQ(::kill(run.pid, SIGTERM), 0);
    EXPECT_EQ(run.wait(), 0) << run.log();
    const auto history = StatusStore::readHistory();
    ASSERT_EQ(history.size(), 1u) << "the server gets no record";
    EXPECT_EQ(history[0].destination, DestinationID::local);
    EXPECT_EQ(history[0].outcome, Outcome::cancelled);
    EXPECT_EQ(history[0].message, "Interrotto");
    EXPECT_FALSE(fs::exists(Paths::supportFile("status.json")));
    expectRepositorySound(DestinationID::local);

    removeSlowFile();
    ASSERT_EQ(runBackup(), 0);
    const auto after = backups(StatusStore::readHistory());
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after[0].destination, DestinationID::server);
    EXPECT_EQ(after[0].outcome, Outcome::ok) << after[0].message;
    EXPECT_EQ(after[1].destination, DestinationID::local);
    EXPECT_EQ(after[1].outcome, Outcome::ok) << after[1].message;
}

TEST_F(BackupRun, CancelWhileTheRepositoryIsBeingCreated) {
    useLocal();
    useServerFolder();
    save();
    const std::string mark = makeTempDir("mark") + "/reached";
    Spawned run = spawn(backupArgs(stallingExecutable("init", mark)));
    ASSERT_TRUE(TestSupport::waitFor([&] { return fs::exists(mark); }, 60s)) << run.log();
    ASSERT_EQ(::kill(run.pid, SIGTERM), 0);
    EXPECT_EQ(run.wait(), 0) << run.log();

    const auto history = StatusStore::readHistory();
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].outcome, Outcome::cancelled) << history[0].message;
    EXPECT_EQ(history[0].message, "Interrotto");

    ASSERT_EQ(runBackup(), 0);
    const auto after = backups(StatusStore::readHistory());
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after[1].outcome, Outcome::ok) << after[1].message;
    EXPECT_EQ(after[0].outcome, Outcome::ok) << after[0].message;
    expectRepositorySound(DestinationID::local);
}

TEST_F(BackupRun, CancelDuringRetention) {
    useLocal();
    useServerFolder();
    save();
    const std::string mark = makeTempDir("mark") + "/reached";
    Spawned run = spawn(backupArgs(stallingExecutable("forget", mark)));
    ASSERT_TRUE(TestSupport::waitFor([&] { return fs::exists(mark); }, 60s)) << run.log();
    EXPECT_EQ(phase(), "Pulizia delle versioni vecchie");
    ASSERT_EQ(::kill(run.pid, SIGTERM), 0);
    EXPECT_EQ(run.wait(), 0) << run.log();

    // The snapshot was made: the backup stands; the interrupted forget is not remembered, the
    // check that would follow is not started and the server is left for the next run.
    const auto history = StatusStore::readHistory();
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].destination, DestinationID::local);
    EXPECT_EQ(history[0].outcome, Outcome::ok);
    EXPECT_FALSE(StatusStore::readState().lastPrune.contains("local"));
    EXPECT_FALSE(StatusStore::readState().lastCheck.contains("local"));
    expectRepositorySound(DestinationID::local);

    ASSERT_EQ(runBackup(), 0);
    EXPECT_TRUE(StatusStore::readState().lastPrune.contains("local"));
    EXPECT_TRUE(StatusStore::readState().lastPrune.contains("server"));
    const auto after = backups(StatusStore::readHistory());
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after[0].outcome, Outcome::ok) << after[0].message;
}

TEST_F(BackupRun, KilledRunDoesNotStopTheNext) {
    useLocal();
    save();
    addSlowFile();
    Spawned run = spawn(backupArgs());
    ASSERT_TRUE(TestSupport::waitFor([] { return phase() == "Copia dei file"; }, 120s)) << run.log();
    const auto kids = children(run.pid);
    ASSERT_EQ(::kill(run.pid, SIGKILL), 0);
    run.wait();
    // restic loses its reader and ends on its next write, leaving its lock in the repository.
    for (pid_t kid : kids) EXPECT_TRUE(TestSupport::waitFor([&] { return !alive(kid); }, 60s));
    EXPECT_TRUE(fs::exists(Paths::supportFile("status.json")));

    removeSlowFile();
    std::string log;
    ASSERT_EQ(runBackup(TestSupport::executable(), &log), 0) << log;
    const auto after = backups(StatusStore::readHistory());
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].outcome, Outcome::ok) << after[0].message;
    EXPECT_FALSE(fs::exists(Paths::supportFile("status.json")));
    const ProcessResult locks =
        driver(DestinationID::local, config).run(TestSupport::uncancelled(), {"list", "locks", "-q", "--no-lock"});
    EXPECT_EQ(locks.status, 0) << locks.errorOutput;
    EXPECT_EQ(locks.output, "");
    expectRepositorySound(DestinationID::local);
}

// A server that stops answering in the middle of a backup: paused, it keeps its connections open and
// says nothing; killed, it refuses them.
class ServerStopsAnswering : public BackupRun, public ::testing::WithParamInterface<std::string> {
  protected:
    void SetUp() override {
        BackupRun::SetUp();
        ASSERT_TRUE(server.start());
        config.serverEnabled = true;
        config.serverKind = ServerKind::sftp;
        config.serverHost = "127.0.0.1";
        config.serverUser = server.user;
        config.serverPath = "Quillmar/host";
        useServer();
        // Several packs of data that does not compress or repeat: restic is still uploading when the
        // first pack reaches the server.
        ASSERT_EQ(TestSupport::sh("head -c 200000000 /dev/urandom > '" + source + "/random.bin'").status, 0);
    }
    void TearDown() override {
        if (server.pid() > 0) ::kill(server.pid(), SIGCONT);
    }
    void useServer() {
        ASSERT_TRUE(Rclone::ConfigFile::write(server.section("quillmar-server")));
        config.serverPort = std::to_string(server.port);
        save();
    }

    // Once the first pack is on its way: notes the run's tools, then the server goes silent.
    void stopAnsweringWhileCopying(const Spawned& run) {
        const auto uploading = [&] {
            std::error_code ec;
            for (fs::recursive_directory_iterator it(server.root + "/" + config.serverPath + "/data", ec), end;
                 !ec && it != end; it.increment(ec))
                if (it->is_regular_file(ec)) return true;
            return false;
        };
        ASSERT_TRUE(TestSupport::waitFor(uploading, 120s)) << run.log();
        EXPECT_EQ(phase(), "Copia dei file");
        for (pid_t tool : children(run.pid)) {
            tools.push_back(tool);
            for (pid_t grandchild : children(tool)) tools.push_back(grandchild);
        }
        ASSERT_GE(tools.size(), 2u) << "restic and its rclone";
        ASSERT_EQ(::kill(server.pid(), GetParam() == "paused" ? SIGSTOP : SIGKILL), 0);
    }
    void answerAgain() {
        if (GetParam() == "paused") {
            ASSERT_EQ(::kill(server.pid(), SIGCONT), 0);
            return;
        }
        server.stop();
        ASSERT_TRUE(server.start(server.root, server.cacheDir));
        useServer();
    }

    // Whether the run ended within `limit`; one that did not is killed, so that the test can go on.
    static bool endsWithin(Spawned& run, std::chrono::seconds limit) {
        if (TestSupport::waitFor([&] { return !running(run.pid); }, limit)) return true;
        ::kill(run.pid, SIGKILL);
        return false;
    }
    void expectNoToolLeft() {
        for (pid_t tool : tools) EXPECT_TRUE(TestSupport::waitFor([&] { return !running(tool); }, 5s)) << tool;
    }

    TestSupport::SftpServer server;
    std::vector<pid_t> tools;
};

TEST_P(ServerStopsAnswering, TheDestinationFailsSayingSoAndTheNextRunGoesThrough) {
    // rclone's timeouts and the patience with a failing server, scaled from 20 s down to 2 s.
    Spawned run = spawn(backupArgs(), {{"QUILLMAR_REMOTE_TIMEOUT", "2"}});
    ASSERT_NO_FATAL_FAILURE(stopAnsweringWhileCopying(run));
    ASSERT_TRUE(endsWithin(run, 180s)) << "still running\n" << run.log();
    EXPECT_EQ(run.wait(), 1) << run.log();
    expectNoToolLeft();

    const auto records = backups(StatusStore::readHistory());
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].destination, DestinationID::server);
    EXPECT_EQ(records[0].outcome, Outcome::failed);
    EXPECT_TRUE(records[0].message.starts_with("Il server non risponde più")) << records[0].message;
    EXPECT_FALSE(fs::exists(Paths::supportFile("status.json")));
    EXPECT_NE(readFile(Paths::supportFile("backup.log")).find("[server] failed: Il server non risponde più"),
              std::string::npos);

    // The lock restic could not take away is cleared once the server answers again.
    answerAgain();
    std::string log;
    ASSERT_EQ(runBackup(TestSupport::executable(), &log), 0) << log;
    const auto after = backups(StatusStore::readHistory());
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0].outcome, Outcome::ok) << after[0].message;
}

TEST_P(ServerStopsAnswering, InterruptEndsTheRunWithinSeconds) {
    // rclone's own timeouts: only the interrupt ends the run this soon.
    Spawned run = spawn(backupArgs());
    ASSERT_NO_FATAL_FAILURE(stopAnsweringWhileCopying(run));
    // restic is waiting on the server by now.
    std::this_thread::sleep_for(3s);
    ASSERT_EQ(::kill(run.pid, SIGTERM), 0);
    ASSERT_TRUE(endsWithin(run, 30s)) << "still running\n" << run.log();
    EXPECT_EQ(run.wait(), 0) << run.log();
    expectNoToolLeft();

    const auto records = backups(StatusStore::readHistory());
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].outcome, Outcome::cancelled) << records[0].message;
    EXPECT_EQ(records[0].message, "Interrotto");
    EXPECT_FALSE(fs::exists(Paths::supportFile("status.json")));
}

INSTANTIATE_TEST_SUITE_P(Ways, ServerStopsAnswering, ::testing::Values("paused", "killed"));

// The backup process killed outright (SIGKILL, the OOM killer, the end of the session) at a moment of
// its first run; the next run starts at once, as a timer or the user would start it.
class KilledRun : public BackupRun, public ::testing::WithParamInterface<std::string> {
  protected:
    void SetUp() override {
        BackupRun::SetUp();
        // Orphans come to this process, which reaps them at once, as the session's manager does on a
        // desktop: a killed restic that nobody reaps still counts as running for restic's own unlock.
        ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    }
    // The orphaned child has ended and has been reaped.
    static bool reaped(pid_t pid) {
        int status = 0;
        return ::waitpid(pid, &status, WNOHANG) == pid || !fs::exists("/proc/" + std::to_string(pid));
    }
};

TEST_P(KilledRun, TheNextRunStartedAtOnceSucceeds) {
    const std::string moment = GetParam();
    useLocal();
    save();
    const std::string repo = disk + "/Quillmar.backup";
    if (moment == "backup") addSlowFile();
    auto doing = [&](pid_t pid, const std::string& command) {
        const auto commands = resticCommands(pid);
        return std::find(commands.begin(), commands.end(), command) != commands.end();
    };

    // A check killed with its run leaves its temporary cache in the temporary folder: the test's own.
    Spawned run = spawn(backupArgs(), {{"TMPDIR", makeTempDir("tmp")}});
    const std::function<bool()> reached = [&]() -> bool {
        // init: while it derives the key, before any key or config exists.
        if (moment == "init") return doing(run.pid, "init") && fs::exists(repo);
        if (moment == "backup") return phase() == "Copia dei file";
        // forget --prune and check: while they hold their exclusive lock.
        return doing(run.pid, moment) && locksIn(repo) > 0;
    };
    ASSERT_TRUE(TestSupport::waitFor(reached, 120s)) << run.log();
    const auto kids = children(run.pid);
    ASSERT_FALSE(kids.empty());
    ASSERT_EQ(::kill(run.pid, SIGKILL), 0);
    EXPECT_EQ(run.wait(), 128 + SIGKILL);
    // Its restic ends with it: nothing of the dead run is left to race the next one.
    for (pid_t kid : kids) EXPECT_TRUE(TestSupport::waitFor([&] { return reaped(kid); }, 500ms)) << moment;

    if (moment == "backup") removeSlowFile();
    std::string log;
    EXPECT_EQ(runBackup(TestSupport::executable(), &log), 0) << log;
    const auto records = backups(StatusStore::readHistory());
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records[0].outcome, Outcome::ok) << moment << ": " << records[0].message;
    expectRepositorySound(DestinationID::local);
    EXPECT_EQ(locksIn(repo), 0u) << "the lock the killed restic left is gone";
    EXPECT_FALSE(fs::exists(Paths::supportFile("status.json")));
}

INSTANTIATE_TEST_SUITE_P(Moments, KilledRun, ::testing::Values("init", "backup", "forget", "check"));

TEST_F(BackupRun, HangUpAndQuitCancelTheRunLikeTerminate) {
    useLocal();
    save();
    const std::string mark = makeTempDir("mark") + "/reached";
    const std::string exe = stallingExecutable("init", mark);
    for (int sig : {SIGHUP, SIGQUIT}) {
        fs::remove(mark);
        Spawned run = spawn(backupArgs(exe));
        ASSERT_TRUE(TestSupport::waitFor([&] { return fs::exists(mark); }, 60s)) << run.log();
        const auto kids = children(run.pid);
        ASSERT_EQ(::kill(run.pid, sig), 0);
        EXPECT_EQ(run.wait(), 0) << strsignal(sig) << "\n" << run.log();
        const auto history = StatusStore::readHistory();
        ASSERT_FALSE(history.empty());
        EXPECT_EQ(history[0].outcome, Outcome::cancelled) << strsignal(sig);
        EXPECT_EQ(history[0].message, "Interrotto");
        for (pid_t kid : kids) EXPECT_FALSE(running(kid)) << strsignal(sig);
        EXPECT_FALSE(fs::exists(Paths::supportFile("status.json")));
    }
}

TEST_F(BackupRun, TheLocalRepositoryIsNeverInItsOwnSnapshot) {
    // The user's own patterns stay patterns.
    for (const char* name : {"a.log", "b.log", "c.log"}) writeFile(source + "/" + name, name);
    config.excludes = {"[ab].log"};
    config.localEnabled = true;
    struct Layout {
        std::string name;
        std::string folder;      // the folder the user chose
        std::string repository;  // where the repository really is, inside the saved folder
    };
    const std::string linked = source + "/mnt/disk/Backups";
    fs::create_directories(linked);
    fs::create_directory_symlink(linked, TestSupport::home() + "/Backups");
    const std::vector<Layout> layouts = {
        {"a name that reads as a pattern", source + "/disk [1] *?\\ $HOME",
         source + "/disk [1] *?\\ $HOME/Quillmar.backup"},
        {"a link into the saved disk", TestSupport::home() + "/Backups", linked + "/Quillmar.backup"},
    };
    for (const auto& layout : layouts) {
        fs::create_directories(layout.folder);
        config.localFolder = layout.folder;
        save();
        std::string log;
        ASSERT_EQ(runBackup(TestSupport::executable(), &log), 0) << layout.name << "\n" << log;
        ASSERT_TRUE(fs::exists(layout.repository + "/config")) << layout.name;

        const ProcessResult ls =
            driver(DestinationID::local, config).run(TestSupport::uncancelled(), {"ls", "latest", "-q"});
        ASSERT_EQ(ls.status, 0) << ls.errorOutput;
        std::istringstream lines(ls.output);
        for (std::string line; std::getline(lines, line);) {
            // At most the folder itself and its tag, reached by a route no exclusion line can name.
            if (line == layout.repository || line == layout.repository + "/" + BackupRules::RepositoryTag::fileName)
                continue;
            EXPECT_FALSE(line.starts_with(layout.repository + "/")) << layout.name << ": " << line;
        }
        EXPECT_NE(ls.output.find(source + "/c.log\n"), std::string::npos) << ls.output;
        EXPECT_EQ(ls.output.find(source + "/a.log"), std::string::npos) << ls.output;
        EXPECT_EQ(ls.output.find(source + "/b.log"), std::string::npos) << ls.output;
        if (layout.repository.starts_with(layout.folder)) {
            EXPECT_EQ(ls.output.find(layout.repository), std::string::npos) << layout.name << ": left out whole";
        }
        fs::remove_all(layout.repository);
    }
}

TEST_F(BackupRun, LineBreaksInAHandEditedSettingsFileNeverBecomeASecondPatternOrFolder) {
    useLocal();
    useServerFolder();
    writeFile(source + "/Scaricati/film.mkv", "film");
    writeFile(source + "/node_modules/pkg/index.js", "module.exports = 1");
    // Pasted as one pattern: read as two lines, its "*" would leave out everything.
    config.excludes = {"Scaricati\n*", "node_modules"};
    config.serverPath = serverFolder + "/repo\ncopy";
    save();

    std::string log;
    EXPECT_EQ(runBackup(TestSupport::executable(), &log), 1) << log;
    const auto records = backups(StatusStore::readHistory());
    ASSERT_EQ(records.size(), 2u);
    const RunRecord& local = records[1];
    EXPECT_EQ(local.destination, DestinationID::local);
    EXPECT_EQ(local.outcome, Outcome::ok) << local.message;
    EXPECT_EQ(local.filesNew, 3) << "a.txt, docs/b.txt and what the broken pattern would have hidden";
    const ProcessResult ls =
        driver(DestinationID::local, config).run(TestSupport::uncancelled(), {"ls", "latest", "-q"});
    ASSERT_EQ(ls.status, 0) << ls.errorOutput;
    for (const char* saved : {"/a.txt\n", "/docs/b.txt\n", "/Scaricati/film.mkv\n"})
        EXPECT_NE(ls.output.find(source + saved), std::string::npos) << saved << " is missing:\n" << ls.output;
    EXPECT_EQ(ls.output.find("node_modules"), std::string::npos) << ls.output;

    // The server's folder is refused rather than made with a line break in its name.
    const RunRecord& server = records[0];
    EXPECT_EQ(server.destination, DestinationID::server);
    EXPECT_EQ(server.outcome, Outcome::failed);
    EXPECT_EQ(server.message, "Il campo «Cartella» contiene un a capo o un carattere di controllo: toglilo e riprova.");
    EXPECT_TRUE(fs::is_empty(serverFolder));

    // The log says what was left out, on one line of its own.
    const std::string logText = readFile(Paths::supportFile("backup.log"));
    EXPECT_TRUE(std::regex_search(logText, std::regex(R"((^|\n)\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ \[local\] warning: )"
                                                      R"(Esclusione ignorata perché contiene un a capo o un carattere )"
                                                      R"(di controllo: Scaricati\\n\*\n)")))
        << logText;
    std::istringstream lines(logText);
    for (std::string line; std::getline(lines, line);)
        EXPECT_TRUE(std::regex_search(line, std::regex(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ \[)"))) << line;
}

TEST_F(BackupRun, KeyOnStandardInputOnlyAndAFailedDestinationDoesNotStopTheNext) {
    useServerFolder();
    // A "disk" that is a plain file: its repository cannot be made.
    config.localEnabled = true;
    config.localFolder = makeTempDir("notadisk") + "/file";
    writeFile(config.localFolder, "x");
    save();
    const std::string calls = makeTempDir("calls");
    const std::string exe = executableWithRestic("d=$(mktemp -d '" + calls +
                                                 "/call-XXXXXX')\n"
                                                 "printf '%s\\n' \"$@\" > \"$d/argv\"\n"
                                                 "env > \"$d/env\"\n"
                                                 "cat > \"$d/stdin\"\n"
                                                 "exec " +
                                                 TestSupport::restic() + " \"$@\" < \"$d/stdin\"\n");
    std::string log;
    EXPECT_EQ(runBackup(exe, &log), 1) << log;

    const auto records = backups(StatusStore::readHistory());
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].destination, DestinationID::local);
    EXPECT_EQ(records[1].outcome, Outcome::failed);
    EXPECT_FALSE(records[1].message.empty());
    EXPECT_EQ(records[0].destination, DestinationID::server);
    EXPECT_EQ(records[0].outcome, Outcome::ok) << records[0].message;

    int seen = 0;
    for (const auto& call : fs::directory_iterator(calls)) {
        ++seen;
        EXPECT_EQ(readFile(call.path() / "stdin"), repositoryKey + "\n");
        EXPECT_EQ(readFile(call.path() / "argv").find(repositoryKey), std::string::npos);
        EXPECT_EQ(readFile(call.path() / "env").find(repositoryKey), std::string::npos);
    }
    EXPECT_GE(seen, 4);
}

TEST_F(BackupRun, UnreadableSourceGivesAWarning) {
    useLocal();
    writeFile(source + "/locked.txt", "no entry", 0000);
    config.sources = {source, source + "/missing-folder"};
    save();
    // Without the capabilities that let root read any file.
    Spawned run = spawn({"/usr/bin/setpriv", "--bounding-set", "-dac_override,-dac_read_search", "--",
                         TestSupport::executable(), "--backup", "--manual"});
    EXPECT_EQ(run.wait(), 0) << run.log();
    const auto records = backups(StatusStore::readHistory());
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].outcome, Outcome::warning);
    EXPECT_EQ(records[0].message, "Completato, ma 1 elementi non erano leggibili");
    EXPECT_EQ(records[0].filesNew, 2);
}

TEST_F(BackupRun, AnUnreadableRcloneConfigurationIsNeverWrittenOver) {
    useLocal();
    config.serverEnabled = true;
    config.serverPath = makeTempDir("server") + "/repo";
    save();
    // A configuration from before encryption, holding a remote, that this run cannot read.
    const std::string conf = Paths::supportFile("rclone.conf");
    const std::string plain = "[quillmar-server]\ntype = local\n";
    writeFile(conf, plain, 0000);
    Spawned run = spawn({"/usr/bin/setpriv", "--bounding-set", "-dac_override,-dac_read_search", "--",
                         TestSupport::executable(), "--backup", "--manual"});
    run.wait();
    EXPECT_EQ(readFile(conf), plain) << run.log();
    // The other destination is not held up by it.
    const auto records = backups(StatusStore::readHistory());
    auto local = std::find_if(records.begin(), records.end(),
                              [](const RunRecord& r) { return r.destination == DestinationID::local; });
    ASSERT_NE(local, records.end());
    EXPECT_TRUE(Outcomes::isSuccess(local->outcome)) << local->message;
}

// The run's forget, as the engine builds it, on versions made at chosen times by the real restic.
TEST(Retention, NothingOfTheLastDayIsRemovedButOnlyTheLatestKeepsOne) {
    using namespace std::chrono;
    struct Case {
        const char* name;
        int64_t keepDays, intervalHours;
        std::vector<const char*> made;  // local times, oldest first
        std::vector<const char*> kept;  // newest first
    };
    const Case cases[] = {
        // A version made on purpose at 15:43, before an edit, and the next run's at 15:44.
        {"default plan, a minute apart",
         730,
         1,
         {"2025-03-10 15:43:00", "2025-03-10 15:44:00"},
         {"2025-03-10 15:44:00", "2025-03-10 15:43:00"}},
        {"a daily plan, the same day",
         730,
         24,
         {"2025-03-10 09:00:00", "2025-03-10 15:44:00"},
         {"2025-03-10 15:44:00", "2025-03-10 09:00:00"}},
        // Older than a day, the daily rule applies as before: the day's newest alone stays.
        {"a daily plan, days apart",
         730,
         24,
         {"2025-03-06 10:00:00", "2025-03-06 10:30:00", "2025-03-10 15:43:00", "2025-03-10 15:44:00"},
         {"2025-03-10 15:44:00", "2025-03-10 15:43:00", "2025-03-06 10:30:00"}},
        {"only the latest version", -1, 1, {"2025-03-10 15:43:00", "2025-03-10 15:44:00"}, {"2025-03-10 15:44:00"}},
    };
    const std::string source = makeTempDir("src");
    writeFile(source + "/a.txt", "alpha");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppConfig config;
        config.keepDays = c.keepDays;
        config.intervalHours = c.intervalHours;
        const Restic restic{DestinationID::local, config, repositoryKey, makeTempDir("repo") + "/repo"};
        ASSERT_EQ(restic.run(TestSupport::uncancelled(), {"init"}).status, 0);
        for (const char* time : c.made) {
            const ProcessResult made =
                restic.run(TestSupport::uncancelled(),
                           {"backup", "-q", "--tag", "quillmar", "--host", "mac", "--time", time, source});
            ASSERT_EQ(made.status, 0) << made.errorOutput;
        }
        const BackupRules::Forget forget =
            BackupRules::forget(config, std::nullopt, floor<seconds>(system_clock::now()));
        const ProcessResult forgot = restic.run(TestSupport::uncancelled(), forget.arguments);
        ASSERT_EQ(forgot.status, 0) << forgot.errorOutput;

        const auto snaps = restic.snapshots(TestSupport::uncancelled());
        ASSERT_TRUE(snaps) << snaps.error().message;
        std::vector<std::string> kept;
        for (const Snap& snap : *snaps) {
            const std::time_t t = system_clock::to_time_t(snap.date);
            std::tm local{};
            ::localtime_r(&t, &local);
            char text[32];
            std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
            kept.push_back(text);
        }
        EXPECT_EQ(kept, std::vector<std::string>(c.kept.begin(), c.kept.end()));
    }
}

// In this process, with a stand-in for the desktop's notifications and for the power supply.
class EngineRun : public BackupRun {
  protected:
    void SetUp() override {
        BackupRun::SetUp();
        Notifications::setStandIn(Notifications::StandIn{[] { return true; },
                                                         [this](const Notifications::Request& r) {
                                                             sent.push_back(r);
                                                             return true;
                                                         }});
    }
    void TearDown() override { Notifications::setStandIn(std::nullopt); }
    int32_t run(bool manual, const std::string& powerRoot = "/nonexistent") {
        BackupEngine engine(manual, config);
        engine.powerRoot = powerRoot;
        return engine.runAll();
    }
    std::vector<Notifications::Request> sent;
};

TEST_F(EngineRun, GatesBeforeAnyDestination) {
    useLocal();
    config.keySaved = false;
    writeFile(Paths::supportFile("status.json"), "{}");
    EXPECT_EQ(run(false), 0);
    EXPECT_FALSE(fs::exists(Paths::supportFile("history.json")));
    EXPECT_FALSE(fs::exists(Paths::supportFile("status.json"))) << "a leftover status goes";
    EXPECT_FALSE(fs::exists(disk + "/Quillmar.backup"));

    // On battery, twice: one skipped record, nothing backed up, no alert.
    config.keySaved = true;
    config.skipOnBattery = true;
    config.alertAfterHours = 0;
    const std::string power = makeTempDir("power");
    writeFile(power + "/BAT0/type", "Battery\n");
    writeFile(power + "/BAT0/status", "Discharging\n");
    EXPECT_EQ(run(false, power), 0);
    EXPECT_EQ(run(false, power), 0);
    auto history = StatusStore::readHistory();
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].outcome, Outcome::skipped);
    EXPECT_EQ(history[0].message, "Rimandato: il Mac è alimentato a batteria");
    EXPECT_FALSE(fs::exists(disk + "/Quillmar.backup"));
    EXPECT_TRUE(sent.empty());

    // No key in the keyring: one failed record, exit 1, no alert.
    Keychain::remove(Keychain::repositoryKey);
    EXPECT_EQ(run(true, power), 1);
    history = StatusStore::readHistory();
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0].outcome, Outcome::failed);
    EXPECT_EQ(history[0].message, "Chiave di cifratura non trovata nel Portachiavi: apri Quillmar");
    EXPECT_TRUE(sent.empty());
}

TEST_F(EngineRun, AtMostOneAlertADay) {
    config.localEnabled = true;
    config.localFolder = makeTempDir("notadisk") + "/file";
    writeFile(config.localFolder, "x");
    config.alertAfterHours = 24;
    EXPECT_EQ(run(true), 1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].title, "Backup non riuscito");
    EXPECT_TRUE(sent[0].body.starts_with("Disco esterno: ")) << sent[0].body;
    EXPECT_TRUE(StatusStore::readState().lastAlert.has_value());

    EXPECT_EQ(run(true), 1);
    EXPECT_EQ(sent.size(), 1u) << "a second failure within a day sends none";
}

TEST_F(EngineRun, DamagedRepositoryFailsTheCheckAndIsNotifiedAtOnce) {
    useLocal();
    ASSERT_EQ(run(true), 0);
    ASSERT_TRUE(StatusStore::readState().lastCheck.contains("local"));

    // Damage the start of every pack, where its first blob lies, keeping the sizes.
    int damaged = 0;
    for (const auto& f : fs::recursive_directory_iterator(disk + "/Quillmar.backup/data")) {
        if (!f.is_regular_file()) continue;
        fs::permissions(f.path(), fs::perms::owner_write, fs::perm_options::add);
        std::fstream pack(f.path(), std::ios::in | std::ios::out | std::ios::binary);
        pack.write(std::string(32, '\xff').data(), 32);
        ++damaged;
    }
    ASSERT_GT(damaged, 0);
    EngineState state = StatusStore::readState();
    state.lastCheck.clear();
    StatusStore::save(state);

    // A new set of folders: the backup needs none of the damaged blobs, the check reads them all.
    const std::string other = makeTempDir("other");
    writeFile(other + "/new.txt", "new");
    config.sources = {source, other};
    config.alertAfterHours = -1;  // end-of-run alerts off: a failed check is notified all the same
    EXPECT_EQ(run(true), 0) << "a failed check does not change the exit status";

    const auto history = StatusStore::readHistory();
    ASSERT_GE(history.size(), 2u);
    EXPECT_EQ(history[1].outcome, Outcome::ok) << history[1].message;
    EXPECT_EQ(history[0].kind, "check");
    EXPECT_EQ(history[0].outcome, Outcome::failed);
    EXPECT_EQ(history[0].message, "Il backup contiene dati danneggiati");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].title, "Verifica del backup non riuscita");
    EXPECT_EQ(sent[0].body, "Disco esterno: Il backup contiene dati danneggiati");
    EXPECT_FALSE(StatusStore::readState().lastCheck.contains("local")) << "the check stays due";
}
