/*
 * Checks how run status, run records and engine state turn into JSON and back, how StatusStore
 * keeps them in files in the support folder, and how RunStatus decides that the run it names is
 * still going. The helpers at the top build fixed sample values, so that the encoding tests can
 * compare whole strings. The store tests then work on real files, planting cut-off JSON, links and
 * named pipes where the store expects its own files. The last test starts real processes that hold
 * file locks, with Child ending each one even when an assertion leaves the test early.
 */
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <future>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Core/JSONFile.h"
#include "Core/Paths.h"
#include "Core/Status.h"
#include "TestSupport.h"

using nlohmann::json;
using namespace std::chrono;

namespace {

// The value is built on sys_days, so it is UTC whatever the machine's time zone, and the expected
// strings ending in Z hold everywhere. With the defaults, at(2025, 3, 1) is midnight.
JSONFile::Date at(int y, unsigned m, unsigned d, int h = 0, int min = 0, int s = 0) {
    return sys_days{year{y} / m / d} + hours{h} + minutes{min} + seconds{s};
}

// Each call draws a new id, so two records made with the same arguments still differ in it. `n`
// moves the date on in seconds from midnight of 1 March 2025: 1 gives 00:00:01 and 300 gives
// 00:05:00.
RunRecord record(DestinationID dest, Outcome outcome, const std::string& message, int n = 0) {
    RunRecord r;
    r.id = OneShotSecret::newUUID();
    r.date = at(2025, 3, 1) + seconds{n};
    r.destination = dest;
    r.outcome = outcome;
    r.message = message;
    return r;
}

// Fills the optional fields too, so that encoding shows every key. The total of 1LL << 34 is
// 17179869184, which does not fit in 32 bits and would show a byte count being narrowed on the
// way; the LL is needed because shifting a plain int that far is undefined.
RunStatus fullStatus() {
    RunStatus s;
    s.pid = 4242;
    s.startedAt = at(2025, 3, 1, 9, 30, 12);
    s.destination = DestinationID::drive;
    s.phase = "Copia dei file";
    s.percent = 0.25;
    s.filesDone = 10;
    s.totalFiles = 40;
    s.bytesDone = 1 << 20;
    s.totalBytes = 1LL << 34;
    s.secondsRemaining = 90;
    s.currentFile = "/home/a/b.txt";
    return s;
}

std::string file(const char* name) { return Paths::supportFile(name); }

}  // namespace

TEST(StatusRecords, EncodeExactlyAndRoundTrip) {
    const RunStatus s = fullStatus();
    // The whole text can be compared because nlohmann::json keeps object keys in alphabetical
    // order, not in the order they were set, and dump() without an argument adds no spaces.
    EXPECT_EQ(StatusStore::encode(s).dump(),
              R"({"bytesDone":1048576,"currentFile":"/home/a/b.txt","destination":"drive","filesDone":10,)"
              R"("percent":0.25,"phase":"Copia dei file","pid":4242,"secondsRemaining":90,)"
              R"("startedAt":"2025-03-01T09:30:12Z","totalBytes":17179869184,"totalFiles":40})");
    EXPECT_EQ(StatusStore::decodeStatus(StatusStore::encode(s)), s);

    RunRecord r = record(DestinationID::server, Outcome::warning, "Completato con avvisi.");
    r.filesNew = 3;
    r.filesChanged = 2;
    // A negative amount has to come through the round trip unchanged.
    r.dataAdded = -1;
    r.duration = 12.5;
    r.kind = "check";
    const json rj = StatusStore::encode(r);
    EXPECT_EQ(rj["date"], "2025-03-01T00:00:00Z");
    EXPECT_EQ(rj["outcome"], "warning");
    EXPECT_EQ(rj["kind"], "check");
    EXPECT_EQ(StatusStore::decodeRecord(rj), r);
    // An unset kind must leave its key out altogether, not write it as null, and a record without
    // the key must decode to an unset kind again.
    r.kind.reset();
    EXPECT_FALSE(StatusStore::encode(r).contains("kind"));
    EXPECT_EQ(StatusStore::decodeRecord(StatusStore::encode(r)), r);

    // Every part of the state may be absent: an empty object decodes to the default state.
    // Encoding is not symmetrical, as the two maps are written even when empty while an unset
    // lastAlert is left out.
    const EngineState empty = StatusStore::decodeState(json::object()).value();
    EXPECT_EQ(empty, EngineState{});
    EXPECT_EQ(StatusStore::encode(empty).dump(), R"({"lastCheck":{},"lastPrune":{}})");
    EngineState st;
    st.lastPrune["local"] = at(2025, 1, 2, 3, 4, 5);
    st.lastCheck["drive"] = at(2025, 2, 3);
    st.lastAlert = at(2025, 3, 4);
    EXPECT_EQ(StatusStore::encode(st).dump(),
              R"({"lastAlert":"2025-03-04T00:00:00Z","lastCheck":{"drive":"2025-02-03T00:00:00Z"},)"
              R"("lastPrune":{"local":"2025-01-02T03:04:05Z"}})");
    EXPECT_EQ(StatusStore::decodeState(StatusStore::encode(st)), st);
}

TEST(StatusRecords, DecodeRequiresEveryFieldWithItsType) {
    const json good = StatusStore::encode(fullStatus());
    // `change` edits a copy of a JSON value that decodes, and `decodes` says whether the result
    // must still be accepted, so a rejection can only come from that one edit.
    struct Case {
        const char* name;
        std::function<void(json&)> change;
        bool decodes;
    };
    // The number rules follow the value, not its JSON spelling: 10.0 passes as a count and 1 as a
    // percentage, but 1.5 is no count. A pid of 1LL << 40 is a whole number yet must be refused,
    // because cutting it to 32 bits would leave 0. Optional fields may be missing or null, but a
    // value of the wrong type in one of them still rejects the whole status.
    const std::vector<Case> statusCases = {
        {"no optionals",
         [](json& j) {
             j.erase("secondsRemaining");
             j.erase("currentFile");
         },
         true},
        {"null optional", [](json& j) { j["currentFile"] = nullptr; }, true},
        {"whole float count", [](json& j) { j["filesDone"] = 10.0; }, true},
        {"integer percent", [](json& j) { j["percent"] = 1; }, true},
        {"unknown key", [](json& j) { j["colour"] = "blue"; }, true},
        {"no percent", [](json& j) { j.erase("percent"); }, false},
        {"no pid", [](json& j) { j.erase("pid"); }, false},
        {"pid beyond 32 bits", [](json& j) { j["pid"] = 1LL << 40; }, false},
        {"fractional count", [](json& j) { j["totalFiles"] = 1.5; }, false},
        {"text count", [](json& j) { j["bytesDone"] = "5"; }, false},
        {"unknown destination", [](json& j) { j["destination"] = "nas"; }, false},
        {"bad date", [](json& j) { j["startedAt"] = "yesterday"; }, false},
        {"optional of wrong type", [](json& j) { j["secondsRemaining"] = "soon"; }, false},
    };
    for (const auto& c : statusCases) {
        // A fresh copy for each case keeps one edit from leaking into the next.
        json j = good;
        c.change(j);
        EXPECT_EQ(StatusStore::decodeStatus(j).has_value(), c.decodes) << c.name;
    }

    const json rec = StatusStore::encode(record(DestinationID::local, Outcome::ok, "Completato."));
    const std::vector<Case> recordCases = {
        {"as written", [](json&) {}, true},
        {"unknown outcome", [](json& j) { j["outcome"] = "partial"; }, false},
        {"id not a UUID", [](json& j) { j["id"] = "42"; }, false},
        {"no message", [](json& j) { j.erase("message"); }, false},
        {"kind of wrong type", [](json& j) { j["kind"] = 1; }, false},
    };
    for (const auto& c : recordCases) {
        json j = rec;
        c.change(j);
        EXPECT_EQ(StatusStore::decodeRecord(j).has_value(), c.decodes) << c.name;
    }
    // A missing map is fine, as the empty object showed, but one that is present must be an object
    // with readable dates.
    EXPECT_FALSE(StatusStore::decodeState(json{{"lastPrune", {{"local", "not a date"}}}}));
    EXPECT_FALSE(StatusStore::decodeState(json{{"lastCheck", json::array()}}));
    EXPECT_FALSE(StatusStore::decodeHistory(json::object()));
    // The first entry is good, so this shows that a single bad entry rejects the whole list
    // instead of being skipped.
    EXPECT_FALSE(StatusStore::decodeHistory(json::array({rec, json{{"id", "x"}}})));
}

TEST(StatusStore, RepeatedSkipsFoldIntoOneEntry) {
    using D = DestinationID;
    using O = Outcome;
    const std::string m = "Disco non collegato.";
    struct Case {
        const char* name;
        std::vector<RunRecord> before;  // newest first
        RunRecord added;
        size_t removedAt;  // index of the entry that goes, or npos
    };
    // npos is the largest size_t, so it cannot be mistaken for a real index.
    constexpr size_t none = std::string::npos;
    // An entry goes only if it is the newest one of the same destination, is a skip, and has the
    // same message as the skip being added. In the first case the newest local entry is at index
    // 2, behind two drive entries, and is the one removed; the identical skip at index 3 stays, so
    // one append takes out one entry at most. In the second case an ok run came after the old
    // skip, so that skip is kept.
    const std::vector<Case> cases = {
        {"same skip behind newer drive entries",
         {record(D::drive, O::ok, "x"), record(D::drive, O::failed, "y"), record(D::local, O::skipped, m),
          record(D::local, O::skipped, m)},
         record(D::local, O::skipped, m),
         2},
        {"newest of the destination is ok",
         {record(D::local, O::ok, "Completato."), record(D::local, O::skipped, m)},
         record(D::local, O::skipped, m),
         none},
        {"another message", {record(D::local, O::skipped, "Altro.")}, record(D::local, O::skipped, m), none},
        {"other destination's skip", {record(D::server, O::skipped, m)}, record(D::local, O::skipped, m), none},
        {"failed never removes", {record(D::local, O::failed, m)}, record(D::local, O::failed, m), none},
        {"ok never removes", {record(D::local, O::ok, m)}, record(D::local, O::ok, m), none},
        {"warning never removes", {record(D::local, O::warning, m)}, record(D::local, O::warning, m), none},
        {"cancelled never removes", {record(D::local, O::cancelled, m)}, record(D::local, O::cancelled, m), none},
        {"empty history", {}, record(D::local, O::skipped, m), none},
    };
    for (const auto& c : cases) {
        std::vector<RunRecord> expected = c.before;
        // The removal comes before the insertion because removedAt counts positions in the old
        // list; putting the new record in front first would shift them all by one.
        if (c.removedAt != none) expected.erase(expected.begin() + static_cast<long>(c.removedAt));
        expected.insert(expected.begin(), c.added);
        EXPECT_EQ(StatusStore::appending(c.before, c.added), expected) << c.name;
    }
}

TEST(StatusStore, AppendWritesHistoryAndLogAndKeepsThreeHundred) {
    RunRecord first = record(DestinationID::drive, Outcome::warning, "Completato con avvisi:\n2 file illeggibili.");
    first.date = at(2025, 3, 1, 9, 30, 12);
    StatusStore::append(first);
    EXPECT_EQ(StatusStore::readHistory(), std::vector<RunRecord>{first});
    // The message's own line break goes into the log as it is, so this one record takes up two
    // lines.
    EXPECT_EQ(TestSupport::readFile(file("backup.log")),
              "2025-03-01T09:30:12Z [drive] warning: Completato con avvisi:\n2 file illeggibili.\n");
    struct stat st {};
    ASSERT_EQ(::stat(file("backup.log").c_str(), &st), 0);
    // The mask leaves out the file type bits of st_mode; what remains must be read and write for
    // the owner and nothing for anyone else.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(file("history.json").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // The scheduler appends the run's standard error to the same log through its own descriptor.
    const int other = ::open(file("backup.log").c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::write(other, "restic: stderr line\n", 20), 20);
    std::vector<RunRecord> all{first};
    // With `first` this makes 301 records, one more than the history keeps. `all` is built newest
    // first, the order in which readHistory gives them.
    for (int i = 1; i <= 300; ++i) {
        RunRecord r = record(DestinationID::local, Outcome::ok, "Completato.", i);
        StatusStore::append(r);
        all.insert(all.begin(), r);
    }
    // This descriptor was opened before the 300 appends. Had one of them replaced the log with a
    // new file, the line would land in the old one and be missing from the log read below.
    ASSERT_EQ(::write(other, "tail\n", 5), 5);
    ::close(other);
    const auto history = StatusStore::readHistory();
    ASSERT_EQ(history.size(), 300u);
    EXPECT_EQ(history, std::vector<RunRecord>(all.begin(), all.begin() + 300));  // the first one fell away
    const std::string log = TestSupport::readFile(file("backup.log"));
    EXPECT_TRUE(
        log.starts_with("2025-03-01T09:30:12Z [drive] warning: Completato con avvisi:\n2 file illeggibili.\n"
                        "restic: stderr line\n2025-03-01T00:00:01Z [local] ok: Completato.\n"));
    EXPECT_TRUE(log.ends_with("2025-03-01T00:05:00Z [local] ok: Completato.\ntail\n"));
    // Each of the 301 records ends in a line break, the two lines written through the other
    // descriptor add 2, and the break inside the first message adds 1. The log thus keeps all
    // records, while the history drops the oldest.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 301 + 2 + 1);
}

TEST(StatusStore, DamagedFilesReadAsDefaultsAndReadingLeavesThem) {
    const std::string status = StatusStore::encode(fullStatus()).dump(2);
    const std::string history =
        json::array({StatusStore::encode(record(DestinationID::local, Outcome::ok, "Completato."))}).dump(2);
    // The first two files are cut short and no longer parse; the third is well-formed JSON with a
    // number where a date belongs. Both kinds of damage must lead to the defaults.
    const std::vector<std::pair<const char*, std::string>> damaged = {
        {"status.json", status.substr(0, status.size() / 2)},
        {"history.json", history.substr(0, history.size() - 3)},
        {"state.json", R"({"lastPrune": {"local": 5}})"},
    };
    for (const auto& [name, content] : damaged) TestSupport::writeFile(file(name), content, 0600);
    EXPECT_EQ(StatusStore::readStatus(), std::nullopt);
    EXPECT_TRUE(StatusStore::readHistory().empty());
    EXPECT_EQ(StatusStore::readState(), EngineState{});
    // The content must be the same byte for byte: a reader that repaired or reset a damaged file
    // would fail here.
    for (const auto& [name, content] : damaged) EXPECT_EQ(TestSupport::readFile(file(name)), content) << name;

    // Missing files are defaults too, and reading creates nothing.
    for (const auto& [name, content] : damaged) ::unlink(file(name).c_str());
    EXPECT_EQ(StatusStore::readStatus(), std::nullopt);
    EXPECT_TRUE(StatusStore::readHistory().empty());
    EXPECT_EQ(StatusStore::readState(), EngineState{});
    for (const auto& [name, content] : damaged) EXPECT_FALSE(std::filesystem::exists(file(name))) << name;

    // A foreign history (one object, not a list) gives way to the new record alone; the log is kept.
    TestSupport::writeFile(file("history.json"),
                           StatusStore::encode(record(DestinationID::drive, Outcome::ok, "x")).dump(), 0600);
    TestSupport::writeFile(file("backup.log"), "earlier line\n", 0600);
    const RunRecord r = record(DestinationID::local, Outcome::failed, "Errore.");
    StatusStore::append(r);
    EXPECT_EQ(StatusStore::readHistory(), std::vector<RunRecord>{r});
    EXPECT_EQ(TestSupport::readFile(file("backup.log")), "earlier line\n" + StatusStore::logLine(r));
}

TEST(StatusStore, HostileFilesReadAsMissingAndTheLogIsNeverWrittenThroughALink) {
    const RunRecord r = record(DestinationID::local, Outcome::ok, "Completato");
    // The brackets balance, so this is well-formed JSON, but nested 100000 levels deep; code that
    // calls itself once per level could run out of stack.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    const std::string elsewhere = TestSupport::makeTempDir("elsewhere");
    // The loop starts with none of the files present and each turn removes what it planted. Two of
    // the three reads in a turn therefore meet a missing file, and only the one for `name` is put
    // to the test.
    for (const char* name : {"status.json", "history.json", "state.json", "backup.log"}) ::unlink(file(name).c_str());
    for (const char* name : {"status.json", "history.json", "state.json"}) {
        SCOPED_TRACE(name);
        TestSupport::writeFile(file(name), deep, 0600);
        EXPECT_EQ(StatusStore::readStatus(), std::nullopt);
        EXPECT_TRUE(StatusStore::readHistory().empty());
        EXPECT_EQ(StatusStore::readState(), EngineState{});

        // A link to a good file is not followed either.
        ::unlink(file(name).c_str());
        const std::string target = elsewhere + "/" + name;
        // The targets hold content that decodes to something other than the default, so a reader
        // that followed the link would be noticed.
        if (std::string(name) == "status.json")
            TestSupport::writeFile(target, StatusStore::encode(fullStatus()).dump());
        if (std::string(name) == "history.json")
            TestSupport::writeFile(target, json::array({StatusStore::encode(r)}).dump());
        if (std::string(name) == "state.json")
            TestSupport::writeFile(target, R"({"lastAlert": "2025-03-01T00:00:00Z"})");
        ASSERT_EQ(::symlink(target.c_str(), file(name).c_str()), 0);
        EXPECT_EQ(StatusStore::readStatus(), std::nullopt);
        EXPECT_TRUE(StatusStore::readHistory().empty());
        EXPECT_EQ(StatusStore::readState(), EngineState{});
        ::unlink(file(name).c_str());

        // A named pipe nobody writes: read at once as missing, not waited on.
        ASSERT_EQ(::mkfifo(file(name).c_str(), 0600), 0);
        // Opening a pipe for reading normally blocks until someone opens it for writing, so the
        // reads run on a thread of their own and the test can give up waiting after five seconds.
        auto read = std::async(std::launch::async, [] {
            return StatusStore::readStatus().has_value() || !StatusStore::readHistory().empty() ||
                   StatusStore::readState() != EngineState{};
        });
        const bool atOnce = read.wait_for(seconds(5)) == std::future_status::ready;
        // Without this release a stuck reader would hang the test, since get() waits for it.
        // O_NONBLOCK keeps the writer's own open from blocking if no reader is there.
        if (!atOnce)  // a writer that closes at once lets a waiting reader go
            if (const int fd = ::open(file(name).c_str(), O_WRONLY | O_NONBLOCK); fd >= 0) ::close(fd);
        EXPECT_TRUE(atOnce);
        EXPECT_FALSE(read.get());
        ::unlink(file(name).c_str());
    }

    // The log: a link planted in its place leaves its target as it was, and so does a pipe.
    const std::string target = elsewhere + "/bashrc";
    TestSupport::writeFile(target, "untouched\n", 0600);
    ASSERT_EQ(::symlink(target.c_str(), file("backup.log").c_str()), 0);
    // Both ways of writing to the log are tried against the link, append() and log().
    StatusStore::append(r);
    StatusStore::log(r);
    EXPECT_EQ(TestSupport::readFile(target), "untouched\n");
    EXPECT_EQ(StatusStore::readHistory(), std::vector<RunRecord>{r}) << "the history is written all the same";
    ::unlink(file("backup.log").c_str());
    ASSERT_EQ(::mkfifo(file("backup.log").c_str(), 0600), 0);
    // The reader is opened first, so that even a writer using O_NONBLOCK would find the pipe open
    // to it and could write. O_NONBLOCK here lets the open succeed with no writer present.
    const int reader = ::open(file("backup.log").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    StatusStore::append(r);
    char buf[256];
    // With no writer the read gives 0, and with one that has sent nothing it gives -1; either way
    // no bytes arrived.
    EXPECT_LE(::read(reader, buf, sizeof buf), 0) << "nothing goes into the pipe";
    ::close(reader);
}

TEST(StatusStore, ARemarkGoesToTheLogAlone) {
    RunRecord remark = record(DestinationID::server, Outcome::warning, "Esclusione ignorata");
    remark.date = at(2025, 3, 1, 9, 30, 12);
    // The history is removed beforehand so that its absence at the end shows log() did not create
    // it.
    for (const char* name : {"backup.log", "history.json"}) ::unlink(file(name).c_str());
    StatusStore::log(remark);
    EXPECT_EQ(TestSupport::readFile(file("backup.log")),
              "2025-03-01T09:30:12Z [server] warning: Esclusione ignorata\n");
    EXPECT_FALSE(std::filesystem::exists(file("history.json")));
}

TEST(StatusStore, WriteClearAndSave) {
    const RunStatus s = fullStatus();
    StatusStore::write(s);
    EXPECT_EQ(StatusStore::readStatus(), s);
    StatusStore::clear();
    EXPECT_FALSE(std::filesystem::exists(file("status.json")));
    StatusStore::clear();  // nothing to delete is fine
    EngineState st;
    st.lastCheck["server"] = at(2025, 5, 6, 7, 8, 9);
    StatusStore::save(st);
    EXPECT_EQ(StatusStore::readState(), st);
    // The space after the colon comes from the indented form in which the file is written; the
    // compact dump() has none. An empty map is still stored.
    EXPECT_TRUE(TestSupport::readFile(file("state.json")).find("\"lastPrune\": {}") != std::string::npos);
}

namespace {

// Owns a process started by spawn(). The destructor also runs when a failed ASSERT returns from
// the test, so no command sleeping for 600 seconds is left behind. A pid of -1 means there is
// nothing to end.
struct Child {
    pid_t pid = -1;
    ~Child() { stop(); }
    void stop() {
        // The check matters because of the minus sign below: with 0, kill() would signal this
        // test's own process group.
        if (pid > 0) {
            ::kill(-pid, SIGKILL);  // flock(1) and its command
            ::waitpid(pid, nullptr, 0);
            // Forgetting the pid makes a second stop(), such as the destructor's, do nothing; once
            // reaped, the number may belong to another process.
            pid = -1;
        }
    }
};

// Starts `program` with `args` in a process group of its own, so that stop() ends its children too.
pid_t spawn(const std::string& program, const std::vector<std::string>& args) {
    pid_t pid = ::fork();
    // Only the child enters this block, and it never returns from it: either execv replaces it or
    // _exit ends it at once, without running the test program's exit handlers. A failed fork gives
    // -1, which Child treats as nothing to stop.
    if (pid == 0) {
        ::setpgid(0, 0);
        // The pointers borrow from `program` and `args`, which stay alive in the child until execv
        // takes over. The const_casts are there because execv takes pointers to non-const
        // characters, and the closing null pointer marks the end of the list.
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    return pid;
}

bool heldByAnother(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    // Tries the lock without waiting, on a descriptor of its own. Only EWOULDBLOCK means that
    // someone else has it; other errors count as not held. If the attempt succeeds, closing the
    // descriptor gives the lock back, so the probe holds it only for a moment.
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

}  // namespace

TEST(RunStatusAlive, OnlyAnotherInstanceHoldingTheRunLock) {
    // flock(1) -o holds the lock in its own process, not in its command, while the command runs; a copy of it in
    // another folder stands for another instance of this program, with "flock" as our executable's name.
    const std::string dir = TestSupport::makeTempDir("instance");
    const std::string copy = dir + "/flock";
    std::filesystem::copy_file("/usr/bin/flock", copy);
    ::chmod(copy.c_str(), 0755);
    // Nothing is ever run from this path; it shares just its last part, "flock", with the copy
    // started below.
    const std::string ownExecutable = "/opt/elsewhere/flock";
    const std::string runLock = dir + "/backup.lock";
    const std::string otherLock = dir + "/other.lock";
    TestSupport::writeFile(runLock, "", 0600);
    TestSupport::writeFile(otherLock, "", 0600);
    auto alive = [&](pid_t pid) {
        RunStatus s;
        s.pid = pid;
        return s.isAlive(ownExecutable, runLock);
    };

    // The process asking is never its own other instance. The call without arguments below checks
    // the same with the defaults.
    EXPECT_FALSE(alive(::getpid()));
    RunStatus own;
    own.pid = ::getpid();
    EXPECT_FALSE(own.isAlive());
    // 0 and -1 are not process ids, and 1 is a real process but not an instance of this program.
    EXPECT_FALSE(alive(0));
    EXPECT_FALSE(alive(-1));
    EXPECT_FALSE(alive(1));

    Child exited;
    exited.pid = spawn("/bin/true", {});
    ::waitpid(exited.pid, nullptr, 0);
    EXPECT_FALSE(alive(exited.pid));
    // The process was already reaped above, so its pid is cleared to keep the destructor from
    // signalling whoever has that number next.
    exited.pid = -1;

    // Another instance that does not hold the run lock (the application, a reused pid).
    Child idle;
    idle.pid = spawn(copy, {"-o", otherLock, "/bin/sleep", "600"});
    // Waiting for the lock shows that the copy is really up and running. Otherwise the "not alive"
    // below could pass merely because the program had not started yet.
    ASSERT_TRUE(TestSupport::waitFor([&] { return heldByAnother(otherLock); }, seconds(30)));
    EXPECT_FALSE(alive(idle.pid));
    idle.stop();

    // A program of another name holding the run lock.
    const std::string foreignTool = dir + "/other-tool";
    std::filesystem::copy_file("/usr/bin/flock", foreignTool);
    ::chmod(foreignTool.c_str(), 0755);
    Child foreign;
    foreign.pid = spawn(foreignTool, {"-o", runLock, "/bin/sleep", "600"});
    ASSERT_TRUE(TestSupport::waitFor([&] { return heldByAnother(runLock); }, seconds(30)));
    EXPECT_FALSE(alive(foreign.pid));
    // This has to end before the next case: flock(1) waits for a lock that is taken, so the next
    // process would never get the run lock.
    foreign.stop();

    // Another instance holding the run lock: alive, also once its file is replaced by an upgrade.
    Child running;
    running.pid = spawn(copy, {"-o", runLock, "/bin/sleep", "600"});
    ASSERT_TRUE(TestSupport::waitFor([&] { return alive(running.pid); }, seconds(30)));
    // On Linux a running program survives the removal of its file, but its exe link in /proc then
    // reads with " (deleted)" at the end, so comparing that name as it stands would no longer
    // match.
    ASSERT_EQ(::unlink(copy.c_str()), 0);
    EXPECT_TRUE(alive(running.pid));
    RunStatus unknownSelf;
    unknownSelf.pid = running.pid;
    // The same process counted as alive just above; with no known path for our own executable
    // there is nothing to compare it with, and the answer must be no.
    EXPECT_FALSE(unknownSelf.isAlive("", runLock));
    // stop() sets running.pid to -1, which is refused anyway, so the real number is kept to ask
    // about the ended process itself.
    const pid_t ended = running.pid;
    running.stop();
    EXPECT_FALSE(alive(ended));
}
