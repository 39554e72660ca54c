/*
 * Drives runProcess, ProcessHandle, OneShotSecret and Tools with real programs such as sh, cat, ls
 * and rclone, and judges them by exit status, collected output and what is left on disk. Secrets
 * make a full round trip: a named pipe is created in the storage folder, then the built executable
 * is started in its "--secret" role to read the pipe back through runProcess. Several tests change
 * state of the whole process, such as environment variables, signal dispositions and the signal
 * mask, which children started afterwards inherit. Where a child has to be stopped or observed
 * while it runs, a second thread does so, because runProcess blocks its caller until the run is
 * over.
 */
#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <pthread.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include <cstring>
#include <sodium.h>
#include <sstream>

#include <gtest/gtest.h>

#include "Core/Paths.h"
#include "Core/Shell.h"
#include "TestSupport.h"

using namespace std::chrono_literals;

TEST(RunProcess, LinesAreSplitAndDecodedAsTheyArrive) {
    struct Case {
        const char* name;
        const char* printf;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"last line without feed", "a\\nb", {"a", "b"}},
        {"carriage return stays", "x\\r\\n", {"x\r"}},
        {"empty lines", "\\n\\n", {"", ""}},
        {"bad utf-8", "ok\\377\\n", {"ok\xEF\xBF\xBD"}},
        {"nothing", "", {}},
    };
    // The backslashes are doubled in the table so that printf, not the C++ compiler, expands them.
    // "ok\\377\\n" makes printf emit the lone byte 0xFF, which is not valid UTF-8 and arrives as
    // the three bytes EF BF BD, the replacement character U+FFFD.
    for (const auto& c : cases) {
        std::vector<std::string> got;
        auto r = runProcess(TestSupport::uncancelled(), "/usr/bin/printf", {c.printf}, {}, std::nullopt,
                            [&](const std::string& line) { got.push_back(line); });
        EXPECT_EQ(r.status, 0) << c.name;
        EXPECT_EQ(r.output, "") << c.name << ": nothing is collected with a line callback";
        EXPECT_EQ(got, c.lines) << c.name;
    }
    // Without a line callback the text is collected whole and decoded the same way: octal 303 251
    // is a valid two-byte é and stays, while the stray continuation byte 200 becomes U+FFFD.
    auto r = runProcess(TestSupport::uncancelled(), "/usr/bin/printf", {"caf\\303\\251 \\200!"});
    EXPECT_EQ(r.output, "caf\xC3\xA9 \xEF\xBF\xBD!");
}

TEST(RunProcess, BothPipesFullAtOnceDoNotDeadlock) {
    // 1 MiB on each stream, interleaved: a runner that drains one pipe after the other hangs here.
    auto r = runProcess(TestSupport::uncancelled(), "/bin/sh",
                        {"-c",
                         "for i in $(seq 1 16); do head -c 65536 /dev/zero | tr '\\0' o; "
                         "head -c 65536 /dev/zero | tr '\\0' e >&2; done"});
    EXPECT_EQ(r.status, 0);
    // 16 rounds of 65536 bytes are 1048576, which is 1 << 20. The tr calls turn the NUL bytes into
    // printable letters, so decoding cannot change the count.
    EXPECT_EQ(r.output.size(), 1u << 20);
    EXPECT_EQ(r.errorOutput.size(), 1u << 20);
}

TEST(RunProcess, ChildSeesOnlyItsThreeStandardDescriptors) {
    // Open pipes of a concurrent run and a parked secret must not leak into the child.
    auto secret = OneShotSecret::create("hidden");
    ASSERT_TRUE(secret);
    // The sleeping child keeps the pipes of a second run open for a second, and the pause below
    // gives that run time to open them before ls starts.
    std::thread other([] { runProcess(TestSupport::uncancelled(), "/bin/sleep", {"1"}); });
    std::this_thread::sleep_for(100ms);
    auto r = runProcess(TestSupport::uncancelled(), "/bin/ls", {"/proc/self/fd"});
    // Joined before the checks, since destroying a thread that is still joinable would terminate
    // the whole test program.
    other.join();
    EXPECT_EQ(r.status, 0);
    // ls itself opens one descriptor for the listing.
    std::vector<std::string> fds;
    std::istringstream in(r.output);
    for (std::string s; in >> s;) fds.push_back(s);
    EXPECT_LE(fds.size(), 4u) << r.output;
    for (const auto& fd : fds) EXPECT_TRUE(fd == "0" || fd == "1" || fd == "2" || fd == "3") << fd;
}

TEST(RunProcess, InputEnvironmentAndLaunchFailure) {
    // Input reaches the child with a line feed added, so an empty string still sends one line.
    // Only an absent input gives cat nothing to read.
    EXPECT_EQ(runProcess(TestSupport::uncancelled(), "/bin/cat", {}, {}, std::string("k")).output, "k\n");
    EXPECT_EQ(runProcess(TestSupport::uncancelled(), "/bin/cat", {}, {}, std::string("")).output, "\n");
    EXPECT_EQ(runProcess(TestSupport::uncancelled(), "/bin/cat", {}).output, "") << "no input is the null device";

    ::setenv("QM_PASSES", "through", 1);
    ::setenv("QM_OVERRIDDEN", "parent", 1);
    ::setenv("RESTIC_PASSWORD", "inherited", 1);
    ::setenv("RESTIC_PASSWORD_FILE", "/tmp/x", 1);
    ::setenv("RCLONE_CONFIG_PASS", "inherited", 1);
    ::setenv("RCLONE_CONFIG_QUILLMAR_TYPE", "local", 1);
    ::setenv("RCLONE_ASK_PASSWORD", "true", 1);
    // The child's environment is this process's own, with the listed pairs laid over it and the
    // inherited restic and rclone settings filtered. RESTIC_REPOSITORY shows that the filter
    // applies to what is inherited and not to what the caller passes.
    auto r = runProcess(TestSupport::uncancelled(), "/usr/bin/env", {},
                        {{"QM_OVERRIDDEN", "child"}, {"RESTIC_REPOSITORY", "/repo"}});
    EXPECT_NE(r.output.find("QM_PASSES=through\n"), std::string::npos);
    EXPECT_NE(r.output.find("QM_OVERRIDDEN=child\n"), std::string::npos);
    EXPECT_EQ(r.output.find("QM_OVERRIDDEN=parent"), std::string::npos);
    EXPECT_NE(r.output.find("RESTIC_REPOSITORY=/repo\n"), std::string::npos) << "the program's own value passes";
    EXPECT_NE(r.output.find("RCLONE_ASK_PASSWORD=false\n"), std::string::npos);
    // "inherited" is the value of both RESTIC_PASSWORD and RCLONE_CONFIG_PASS, so a single search
    // covers the two variables.
    for (const char* gone :
         {"inherited", "RESTIC_PASSWORD_FILE", "RCLONE_CONFIG_QUILLMAR_TYPE", "RCLONE_ASK_PASSWORD=true"})
        EXPECT_EQ(r.output.find(gone), std::string::npos) << gone;

    // A program that cannot be started is reported through the result, with status -1 and a text
    // in errorOutput, so callers need no separate error path.
    ProcessHandle handle;
    auto missing = runProcess(handle, "/no/such/program", {}, {}, std::nullopt);
    EXPECT_EQ(missing.status, -1);
    EXPECT_EQ(missing.output, "");
    EXPECT_FALSE(missing.errorOutput.empty());
}

TEST(RunProcess, OutputToADescriptorKeepsEveryByte) {
    const std::string file = TestSupport::makeTempDir("out") + "/bytes";
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ProcessHandle handle;
    // The probe thread writes this and the test reads it only after the join, so it needs no lock.
    std::optional<pid_t> whileRunning;
    std::thread probe(
        [&] { TestSupport::waitFor([&] { return (whileRunning = handle.runningChild()).has_value(); }, 5s); });
    // The child sleeps for 0.3 seconds first, so that the probe has time to see it running.
    // Standard output goes straight to fd and leaves r.output empty, while standard error is still
    // collected.
    const ProcessResult r =
        runProcess(handle, "/bin/sh", {"-c", "sleep 0.3; printf 'a\\000\\377\\r\\n'; echo note >&2"}, {}, std::nullopt,
                   nullptr, fd);
    probe.join();
    ::close(fd);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, "");
    EXPECT_EQ(r.errorOutput, "note\n");
    // The length 5 is given because the text holds a NUL byte, at which a plain C string would
    // end. The raw 0xFF shows that this route does no UTF-8 decoding.
    EXPECT_EQ(TestSupport::readFile(file), std::string("a\0\xff\r\n", 5));
    EXPECT_TRUE(whileRunning) << "the handle names its child while it runs";
    EXPECT_FALSE(handle.runningChild()) << "and no longer once it has been reaped";
}

TEST(RunProcess, SignalDeathAndALostStatusAreNeverAToolsExitCode) {
    // The shell sends SIGTERM to itself through $$. Death by a signal is reported as 128 plus its
    // number, here 128 + 15 = 143.
    auto r = runProcess(TestSupport::uncancelled(), "/bin/sh", {"-c", "kill -TERM $$"});
    EXPECT_EQ(r.status, 128 + SIGTERM);
    // With SIGCHLD ignored the kernel reaps children itself; a failing tool must not read as 0.
    std::signal(SIGCHLD, SIG_IGN);
    // With no status left to collect, the result is -1, the same value as for a failed launch, and
    // never a made-up success.
    EXPECT_EQ(runProcess(TestSupport::uncancelled(), "/bin/false", {}).status, -1);
    // Back to the default before the last check, which shows that the real exit code 1 of
    // /bin/false is seen again.
    std::signal(SIGCHLD, SIG_DFL);
    EXPECT_EQ(runProcess(TestSupport::uncancelled(), "/bin/false", {}).status, 1);
}

TEST(ProcessHandle, CancelReachesChildWhateverTheParentSignalSetup) {
    // The backup process blocks SIGINT and SIGTERM; its children must still obey SIGINT.
    // The set-up is this process's for the rest of its life: the tests after this one get theirs
    // back however this one ends.
    struct Restore {
        sigset_t mask;
        struct sigaction quit, interrupt;
        // A destructor does this because a failing ASSERT returns from the test at once and would
        // skip any clean-up written at the end.
        ~Restore() {
            ::sigaction(SIGQUIT, &quit, nullptr);
            ::sigaction(SIGINT, &interrupt, nullptr);
            pthread_sigmask(SIG_SETMASK, &mask, nullptr);
        }
    } restore{};
    sigset_t block;
    sigemptyset(&block);
    sigaddset(&block, SIGINT);
    sigaddset(&block, SIGTERM);
    // A blocked mask survives both fork and exec, so a child started without resetting it would
    // never have the interrupt delivered. The old mask is saved in the same call.
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &block, &restore.mask), 0);
    // Ignored signals also stay ignored across exec, unlike signals with a handler, so this is a
    // second way for a child to become deaf to SIGINT.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGQUIT, &ignore, &restore.quit);
    ::sigaction(SIGINT, &ignore, &restore.interrupt);

    {
        ProcessHandle handle;
        handle.cancel();
        auto start = std::chrono::steady_clock::now();
        auto r = runProcess(handle, "/bin/sleep", {"30"}, {}, std::nullopt);
        EXPECT_EQ(r.status, 128 + SIGINT) << "a handle cancelled before the start interrupts the child at once";
        // The limit lies far below the 30 seconds of the sleep, so a child that was not
        // interrupted cannot pass by ending on its own.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    }
    {
        ProcessHandle handle;
        std::thread canceller([&] {
            std::this_thread::sleep_for(200ms);
            handle.cancel();
        });
        auto r = runProcess(handle, "/bin/sleep", {"30"}, {}, std::nullopt);
        canceller.join();
        EXPECT_EQ(r.status, 128 + SIGINT);
        EXPECT_TRUE(handle.isCancelled());
    }
    {
        // Cancels racing short children: never a hang, never a signal to anything but our child.
        for (int i = 0; i < 100; ++i) {
            ProcessHandle handle;
            std::thread canceller([&] {
                // Spreads the cancels over about two milliseconds so that they fall before, during
                // and after the short child's life. For example, i = 54 waits 1998 microseconds,
                // and i = 55 wraps round to 35.
                std::this_thread::sleep_for(std::chrono::microseconds(i * 37 % 2000));
                handle.cancel();
            });
            auto r = runProcess(handle, "/bin/true", {}, {}, std::nullopt);
            canceller.join();
            // Both ends are right, depending on who wins the race: 0 if the child finished first,
            // 130 if the interrupt reached it.
            EXPECT_TRUE(r.status == 0 || r.status == 128 + SIGINT) << r.status;
        }
        // A cancel after the child has ended sends nothing.
        ProcessHandle handle;
        runProcess(handle, "/bin/true", {}, {}, std::nullopt);
        handle.cancel();
    }
}

TEST(ProcessHandle, AStopThatIsNotObeyedEndsInAKillOfEverythingTheChildStarted) {
    // A child that ignores the interrupt and has started one of its own, which ignores it too (as
    // the shell's background jobs do) and holds the child's pipes: what restic and its rclone are
    // to a stop while their server says nothing.
    struct Way {
        std::string name;
        bool byHandle;  // else by the watch of standard error
    };
    for (const Way& way : {Way{"the handle's cancel", true}, Way{"the watch of standard error", false}}) {
        ProcessHandle handle;
        // Set from the output callback and polled by the canceller thread, hence atomic. Zero
        // means that the shell has not printed the process id yet.
        std::atomic<pid_t> grandchild = 0;
        std::thread canceller([&] {
            // The shell prints the id after it has set its trap, so once the id is known an
            // interrupt can no longer end the shell early. For the watch case this thread only
            // waits and cancels nothing.
            if (!TestSupport::waitFor([&] { return grandchild.load() > 0; }, 20s)) return;
            if (way.byHandle) handle.cancel();
        });
        const auto start = std::chrono::steady_clock::now();
        // The first callback takes the background sleep's id from standard output, and -1 means no
        // output descriptor. The last callback sees each line of standard error and asks for a
        // stop by returning true, which it does here only in the case without a cancel.
        const ProcessResult r = runProcess(
            handle, "/bin/sh", {"-c", "trap '' INT; sleep 60 & echo $!; echo 'giving up' >&2; wait"}, {}, std::nullopt,
            [&](const std::string& line) { grandchild = static_cast<pid_t>(std::stol(line)); }, -1,
            [&](const std::string& line) { return !way.byHandle && line == "giving up"; });
        const auto took = std::chrono::steady_clock::now() - start;
        canceller.join();
        // 128 + 9 = 137: the interrupt was ignored, so it was the kill that ended the shell.
        EXPECT_EQ(r.status, 128 + SIGKILL) << way.name;
        EXPECT_GE(took, stopGrace) << way.name << ": the child had its grace";
        // Shorter than the 60 seconds of the background sleep, so the run cannot have ended just
        // because that sleep did.
        EXPECT_LT(took, 40s) << way.name;
        ASSERT_GT(grandchild.load(), 0) << way.name;
        // The background sleep is not a child of this process and cannot be waited for here, so
        // its disappearance is polled for a short time.
        EXPECT_TRUE(TestSupport::waitFor([&] { return !TestSupport::running(grandchild); }, 2s)) << way.name;
        EXPECT_EQ(handle.isCancelled(), way.byHandle) << way.name << ": a watch's stop is not the user's";
        EXPECT_EQ(r.errorOutput, "giving up\n") << way.name;
    }
}

TEST(ProcessHandle, AnInterruptedChildThatEndsItselfIsLeftToDoSo) {
    // restic removes its lock on a server that answers: a stop kills nothing that ends in its grace.
    ProcessHandle handle;
    // The stop comes once the shell has its trap: one sent before would end it unhandled.
    const std::string trapped = TestSupport::makeTempDir("trap") + "/set";
    // The file is made by the shell just after its trap is set, so its existence is the sign that
    // the interrupt will be handled.
    std::thread canceller([&] {
        if (TestSupport::waitFor([&] { return std::filesystem::exists(trapped); }, 20s)) handle.cancel();
    });
    // With sh -c, the first argument after the script becomes $0, which hands over the path
    // without quoting it into the script. The loop uses short sleeps because a shell runs a trap
    // only once its foreground command has ended.
    const ProcessResult r = runProcess(
        handle, "/bin/sh",
        {"-c", "trap 'sleep 1; echo cleaned; exit 130' INT; : > \"$0\"; while :; do sleep 0.1; done", trapped}, {},
        std::nullopt);
    canceller.join();
    // 130 is also what death by SIGINT would give (128 + 2), so the line "cleaned" in the next
    // check is what proves that the trap ran to its end.
    EXPECT_EQ(r.status, 130);
    EXPECT_EQ(r.output, "cleaned\n");
}

namespace {
// Runs the built executable in the "--secret" role.
ProcessResult deliver(const std::string& path) {
    // Status 0 comes with the bare secret on standard output. A refused path or a pipe already
    // emptied gives status 1.
    return runProcess(TestSupport::uncancelled(), TestSupport::executable(), {"--secret", path});
}
}  // namespace

TEST(OneShotSecret, DeliveredOnceThroughTheExecutable) {
    auto secret = OneShotSecret::create("pa\"ss word");
    ASSERT_TRUE(secret);
    const std::string name = std::filesystem::path(secret->path()).filename();
    EXPECT_TRUE(name.starts_with("k-")) << name;
    // The prefix "k-" and a UUID in its 36-character text form, 38 characters together.
    EXPECT_EQ(name.size(), 2u + 36u);
    EXPECT_EQ(name.find_first_of("abcdef"), std::string::npos) << "upper-case UUID";
    struct stat st {};
    // lstat does not follow links, so this proves that the path itself is the pipe, with access
    // for its owner only.
    ASSERT_EQ(::lstat(secret->path().c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    auto first = deliver(secret->path());
    EXPECT_EQ(first.status, 0);
    EXPECT_EQ(first.output, "pa\"ss word") << "no line feed added";
    EXPECT_EQ(deliver(secret->path()).status, 1) << "a pipe is read once";

    // Copied first, because reset destroys the object that holds the path. Its destruction also
    // removes the pipe from the folder.
    const std::string path = secret->path();
    secret.reset();
    EXPECT_FALSE(std::filesystem::exists(path));

    // Delivery stops at 1024 bytes: of the 1500 put in, the first 1024 come out and the rest is
    // dropped without an error from create.
    auto big = OneShotSecret::create(std::string(1500, 'x'));
    ASSERT_TRUE(big);
    EXPECT_EQ(deliver(big->path()).output, std::string(1024, 'x'));
}

TEST(OneShotSecret, RefusesAnythingButAPipeNamedInTheStorageFolder) {
    const std::string support = Paths::support();
    const std::string uuid = OneShotSecret::newUUID();
    const std::string outside = TestSupport::makeTempDir("outside");
    ASSERT_EQ(::mkfifo((outside + "/k-" + uuid).c_str(), 0600), 0);
    // Name and folder are right here and only the file type is wrong. The other cases likewise
    // differ from an acceptable path in few points, so that each check is tried by itself.
    TestSupport::writeFile(support + "/k-" + uuid, "regular");
    const std::string linkUUID = OneShotSecret::newUUID();
    std::filesystem::create_symlink(outside + "/k-" + uuid, support + "/k-" + linkUUID);
    // A real pipe in the storage folder reached through a detour.
    auto real = OneShotSecret::create("never");
    ASSERT_TRUE(real);
    const std::string realName = std::filesystem::path(real->path()).filename();

    // In "dot-dot back in" no k-x exists, so the path leads to the real pipe only if its text is
    // shortened before it is checked. That must be refused although the last part is a valid name.
    const std::vector<std::pair<std::string, std::string>> refused = {
        {"regular file", support + "/k-" + uuid},
        {"symlink to a pipe", support + "/k-" + linkUUID},
        {"pipe outside", outside + "/k-" + uuid},
        {"dot-dot out of the folder", support + "/k-" + uuid + "/../../../outside/k-" + uuid},
        {"dot-dot back in", support + "/k-x/../" + realName},
        {"not a uuid", support + "/k-anything"},
        {"missing", support + "/k-" + OneShotSecret::newUUID()},
        {"option-looking", "--backup"},
    };
    for (const auto& [name, path] : refused) {
        auto r = deliver(path);
        EXPECT_EQ(r.status, 1) << name;
        EXPECT_EQ(r.output, "") << name;
    }
    // Reading empties a pipe, so the secret would be gone by now if one of the refused paths had
    // led to it.
    EXPECT_EQ(deliver(real->path()).output, "never") << "the pipe itself was left untouched by the refusals";
}

namespace {
// rclone's encrypted-file format, made here only as a fixture for the hand-over.
std::string encryptedRcloneConfig(const std::string& password, const std::string& plain) {
    unsigned char key[crypto_hash_sha256_BYTES];
    // The key is the SHA-256 of the password in a fixed frame: "right key" is hashed as "[right
    // key][rclone-config]".
    const std::string material = "[" + password + "][rclone-config]";
    crypto_hash_sha256(key, reinterpret_cast<const unsigned char*>(material.data()), material.size());
    // Laid out as nonce, authentication tag, then ciphertext. The 22 characters of the test's
    // config give 24 + 16 + 22 = 62 bytes.
    std::string box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size(), '\0');
    auto* out = reinterpret_cast<unsigned char*>(box.data());
    // The nonce has to be filled in before the sealing call, which reads it from the front of this
    // same buffer and writes behind it.
    randombytes_buf(out, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(out + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(plain.data()),
                          plain.size(), out, key);
    std::string b64(sodium_base64_encoded_len(box.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(b64.data(), b64.size(), out, box.size(), sodium_base64_VARIANT_ORIGINAL);
    // The encoded length counts a closing NUL, which must not end up in the file: 62 bytes need 85
    // characters with it and 84 without.
    b64.resize(std::strlen(b64.c_str()));
    return "# Encrypted rclone configuration File\n\nRCLONE_ENCRYPT_V0:\n" + b64 + "\n";
}
}  // namespace

TEST(OneShotSecret, RcloneReadsItAsPasswordCommandFromAFolderWithASpace) {
    // This process's storage folder (first use happens here) and executable path both hold a space
    // and a double quote, which the command must carry through rclone's CSV-style parsing.
    const std::string data = TestSupport::home() + "/data \"home\"";
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    // Stops the test if the storage folder does not follow the variable just set, since the
    // quoting below would then not be put to the test.
    ASSERT_EQ(Paths::support(), data + "/Quillmar");
    // sodium_init gives 1 when the library was already set up and a negative number on failure, so
    // both 0 and 1 are accepted. It has to come before the encryption of the fixture.
    ASSERT_EQ(sodium_init() >= 0, true);
    const std::string exe = TestSupport::makeTempDir("bin dir") + "/quillmar \"copy\"";
    std::filesystem::copy_file(TestSupport::executable(), exe);
    ::chmod(exe.c_str(), 0755);

    const std::string conf = Paths::supportFile("rclone.conf");
    TestSupport::writeFile(conf, encryptedRcloneConfig("right key", "[probe]\ntype = local\n\n"), 0600);

    struct Case {
        const char* name;
        std::string secret;
        bool opens;
    };
    // The wrong key shows that rclone's success really depends on the delivered text. A new secret
    // is made for each case because a pipe serves one reading.
    for (const auto& c : {Case{"right key", "right key", true}, Case{"wrong key", "wrong", false}}) {
        auto secret = OneShotSecret::create(c.secret);
        ASSERT_TRUE(secret);
        auto command = OneShotSecret::command(exe, secret->path());
        ASSERT_TRUE(command);
        auto r = runProcess(TestSupport::uncancelled(), TestSupport::rclone(), {"--config", conf, "listremotes"},
                            {{"RCLONE_PASSWORD_COMMAND", *command}});
        EXPECT_EQ(r.status == 0, c.opens) << c.name << ": " << r.errorOutput;
        if (c.opens) {
            EXPECT_EQ(r.output, "probe:\n");
        }
        // Status 1 means that the pipe was already empty, which tells a wrong key that was
        // delivered from a command that rclone never managed to run.
        EXPECT_EQ(deliver(secret->path()).status, 1) << c.name << ": rclone took the secret";
    }
}

TEST(OneShotSecret, RemoveStaleByAge) {
    using namespace std::chrono;
    const std::string s = Paths::support();
    auto young = OneShotSecret::create("x");
    ASSERT_TRUE(young);
    // Named with a UUID, which makes it a candidate for removal. The notes file shares the
    // "rclone-" prefix but has none, and must survive at any age.
    const std::string conf = s + "/rclone-" + OneShotSecret::newUUID() + ".conf";
    const std::string other = s + "/rclone-notes.txt";
    TestSupport::writeFile(conf, "");
    TestSupport::writeFile(other, "");
    TestSupport::writeFile(s + "/config.json", "{}");

    // The argument stands in for the current time, so the files age without waiting. At about 30
    // seconds they are kept and at about 120 they are removed, so the limit lies between the two.
    OneShotSecret::removeStale(system_clock::now() + 30s);
    EXPECT_TRUE(std::filesystem::exists(young->path()));
    EXPECT_TRUE(std::filesystem::exists(conf));

    OneShotSecret::removeStale(system_clock::now() + 120s);
    EXPECT_FALSE(std::filesystem::exists(young->path()));
    EXPECT_FALSE(std::filesystem::exists(conf));
    EXPECT_TRUE(std::filesystem::exists(other));
    EXPECT_TRUE(std::filesystem::exists(s + "/config.json"));
}

TEST(Tools, FirstExecutableCandidateWins) {
    const std::string a = TestSupport::makeTempDir("a"), b = TestSupport::makeTempDir("b");
    TestSupport::writeFile(a + "/restic", "#!/bin/sh\n", 0644);  // not executable
    TestSupport::writeFile(b + "/restic", "#!/bin/sh\n", 0755);
    // Folders normally carry execute permission bits, so a test of permission alone would take
    // this one for a program.
    std::filesystem::create_directory(a + "/rclone");  // a folder is not a program
    EXPECT_EQ(Tools::find("restic", {a, b}), b + "/restic");
    EXPECT_EQ(Tools::find("rclone", {a}), std::nullopt);
    // Once the file in the first folder is executable it wins over the one in the second, so the
    // earlier result came from the permission and not from the order.
    TestSupport::writeFile(a + "/restic", "#!/bin/sh\n", 0755);
    EXPECT_EQ(Tools::find("restic", {a, b}), a + "/restic");

    auto c = Tools::candidates("restic");
    // The order matters, since the first usable one is taken: a copy in bin beside the executable
    // comes before those installed on the system.
    ASSERT_EQ(c.size(), 3u);
    EXPECT_EQ(c[0], std::filesystem::path(Paths::executable()).parent_path().string() + "/bin/restic");
    EXPECT_EQ(c[1], "/usr/local/bin/restic");
    EXPECT_EQ(c[2], "/usr/bin/restic");
    EXPECT_TRUE(Tools::find("restic").has_value()) << "Debian's restic in /usr/bin is found";
}
