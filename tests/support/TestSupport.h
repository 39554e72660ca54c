#pragma once
// Shared test fixtures. Every test gets its own HOME and XDG folders (made as it starts, however many
// tests the process runs), so the storage folder of each test is private and empty at the start.
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <sys/types.h>

#include "Core/Shell.h"

namespace TestSupport {

// The private home of this test.
const std::string& home();
void setHome(const std::string& home);
// Runs `step` as every test starts, once its home is made: for a library with state of its own
// that must follow the new home (Qt's settings paths).
void atEveryTestStart(std::function<void()> step);
// The entry point's call, once the new home is in place.
void startedAfresh();
// For a test of what a process does on its first use of something (a library's first connection, a
// value worked out once): true in a process that runs this test alone, where the test goes on;
// elsewhere the test runs again in a new process of this program's, its outcome becomes this
// test's, and the answer is false.
bool aloneInProcess();
// A new empty folder under the test's home.
std::string makeTempDir(const std::string& hint = "tmp");
void writeFile(const std::string& path, const std::string& content, int mode = 0644);
std::string readFile(const std::string& path);
// The built executable.
std::string executable();
// A copy of the built executable at `path`, with the libraries of its roles beside it.
void copyExecutable(const std::string& path);
std::string sourceDir();
// A free TCP port on 127.0.0.1.
int freePort();
// A port on 127.0.0.1 that refuses connections for the rest of the test: bound by this process and
// never listened on, so a server of a test running beside this one cannot take it meanwhile.
int closedPort();
// Polls `condition` until it holds or `timeout` passes.
bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout);
// A cancel handle for a test's own runs, which nothing cancels: one per thread, so that runs on
// several threads never share one.
ProcessHandle& uncancelled();
// Runs a shell snippet through /bin/sh, for fixtures.
ProcessResult sh(const std::string& script, const Environment& env = {});
// The running processes whose parent is `parent` (zombies left out), with their command names. With
// this process made a subreaper, what a program under test starts and leaves behind comes here.
std::map<pid_t, std::string> childrenOf(pid_t parent);
// Every process of the machine, as /proc lists them: its parent, its process group, its state letter
// and its command name.
struct ProcessEntry {
    pid_t pid = 0;
    pid_t parent = 0;
    pid_t group = 0;
    char state = '?';
    std::string name;
};
std::vector<ProcessEntry> processes();
// Alive and not merely a zombie waiting for its new parent to reap it.
bool running(pid_t pid);
// Full path of restic / rclone, failing the test when absent.
std::string restic();
std::string rclone();

// Writes each file of `tree` (path under `root`, content), making the folders on the way.
void writeTree(const std::string& root, const std::vector<std::pair<std::string, std::string>>& tree);

// Fixture repositories. The fixture puts the key in restic's own environment; the product hands it
// over on standard input, so a fixture never stands in for the code under test.
Environment resticEnvironment(const std::string& repo, const std::string& key);
ProcessResult restic(const std::string& repo, const std::string& key, const std::vector<std::string>& args);
// A real repository, written by restic itself as the product's backups are: made on its first
// backup, each backup of a folder under a host name and tag at a date of the test's choosing.
struct Repository {
    std::string path, key;

    struct As {
        std::string host;  // none: restic's own, this machine's
        std::string tag = "quillmar";
        std::string time;  // "2025-03-01 21:15:00", local time; none: now
    };
    ProcessResult restic(const std::vector<std::string>& args) const;
    // The repository made when it is not there yet, then one more snapshot of `source`: its id, or
    // empty with the test failed when restic refused.
    std::string backup(const std::string& source, const As& as);
    std::string backup(const std::string& source) { return backup(source, As{}); }
    // Its snapshots' ids, oldest first (restic's order); the test fails when they cannot be read.
    std::vector<std::string> snapshots() const;
};

// A new repository at `repo` holding one snapshot of `source`: the snapshot's id, or empty with the
// test failed when restic refused.
std::string makeRepository(const std::string& repo, const std::string& key, const std::string& source);

// Mounts made in a mount namespace of this process's own (the tests run as root), so nobody else
// sees them; undone however the test ends. The namespace is the calling thread's and that of the
// threads and children it starts afterwards.
class PrivateMounts {
  public:
    // Why this machine allows no namespace of our own, or nothing once inside one.
    std::optional<std::string> enter();
    // mount(2) of `source` at `at`; false with errno set when refused.
    bool add(const std::string& source, const std::string& at, const char* type, unsigned long flags,
             const char* data = nullptr);
    bool bind(const std::string& source, const std::string& at);
    void remove(const std::string& at);
    ~PrivateMounts();

  private:
    std::vector<std::string> made_;
};

// The `name` of each item, in order.
template <class Item>
std::vector<std::string> names(const std::vector<Item>& items) {
    std::vector<std::string> out;
    for (const auto& item : items) out.push_back(item.name);
    return out;
}

// The item called `name`; with none, the test fails and a default item stands in.
template <class Item>
Item named(const std::vector<Item>& items, const std::string& name) {
    for (const auto& item : items)
        if (item.name == name) return item;
    ADD_FAILURE() << name << " not listed";
    return {};
}

}  // namespace TestSupport
