// The rclone configuration: our encrypted file against the real rclone, the one-time encryption, the
// cached remote list and the error-line reader.
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <utime.h>

#include <gtest/gtest.h>

#include "Core/Keychain.h"
#include "Core/Rclone.h"
#include "Servers.h"
#include "TestSupport.h"

using namespace TestSupport;

namespace {

std::string fileText() { return readFile(Rclone::configPath()); }

// Counts line feeds, so a last line without one is not counted. The log is expected to get one
// full line per fetch.
int countLines(const std::string& path) {
    const std::string s = readFile(path);
    return static_cast<int>(std::count(s.begin(), s.end(), '\n'));
}

// Counts the password fetches of the rclone children from here on.
std::string countFetches() {
    // The log lives in the test's home, and its path travels in an environment variable that
    // children started later inherit. Call this after the setup, or the fetches of the setup are
    // counted too.
    const std::string log = home() + "/secret-fetches.log";
    ::setenv("QUILLMAR_TEST_SECRET_LOG", log.c_str(), 1);
    return log;
}

}  // namespace

// Checks the format from both sides. rclone must read what ConfigFile::write produced, and both
// rclone and ConfigFile::decrypt must refuse a wrong key without giving away any content.
TEST(RcloneConfig, OurEncryptedFileIsReadByRcloneAndWrongKeyFailsCleanly) {
    const std::string plain = "[vault]\ntype = local\n\n[other]\ntype = alias\nremote = /tmp\n";
    ASSERT_TRUE(Rclone::ConfigFile::write(plain));
    const std::string onDisk = fileText();
    // The header line is how an encrypted configuration is recognised. The section names must be
    // found nowhere in the file.
    EXPECT_TRUE(onDisk.starts_with(Rclone::ConfigFile::header));
    EXPECT_EQ(onDisk.find("vault"), std::string::npos);
    struct stat st {};
    ASSERT_EQ(::stat(Rclone::configPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // The real rclone decrypts and parses the file here, so a mistake in the format cannot hide
    // behind a reader that makes the same mistake.
    const ProcessResult dump = Rclone::run(TestSupport::uncancelled(), {"config", "dump"});
    ASSERT_EQ(dump.status, 0) << dump.errorOutput;
    const auto json = nlohmann::json::parse(dump.output);
    EXPECT_EQ(json["vault"]["type"], "local");
    EXPECT_EQ(json["other"]["remote"], "/tmp");

    // rclone given another password: a clean failure, no prompt, and we cannot open it either.
    auto wrong = OneShotSecret::create("not-the-key");
    ASSERT_TRUE(wrong);
    // Started directly instead of through Rclone::run, which would supply the real key. rclone
    // runs the command in RCLONE_PASSWORD_COMMAND and takes its output as the password.
    const ProcessResult refused =
        runProcess(TestSupport::uncancelled(), rclone(), {"config", "dump"},
                   {{"RCLONE_CONFIG", Rclone::configPath()}, {"RCLONE_PASSWORD_COMMAND", *wrong->command()}});
    EXPECT_NE(refused.status, 0);
    EXPECT_EQ(refused.output.find("vault"), std::string::npos);
    EXPECT_FALSE(Rclone::ConfigFile::decrypt(onDisk, "not-the-key"));
    // The round trip has to be exact, including the blank line between the sections and the line
    // feed at the end.
    EXPECT_EQ(Rclone::ConfigFile::decrypt(onDisk, *Rclone::configKey()), plain);
    // Text that is not encrypted gives nothing, even with the right key. It is not handed back as
    // if it had been decrypted.
    EXPECT_FALSE(Rclone::ConfigFile::decrypt("[vault]\ntype = local\n", *Rclone::configKey()));
}

TEST(RcloneConfig, RemoteAddedByRcloneKeepsFileEncryptedAndReadableByUs) {
    ASSERT_TRUE(Rclone::ConfigFile::write("[first]\ntype = local\n"));
    // This time rclone does the writing. It has to decrypt the file, add the section and encrypt
    // the result with the same key, or our own reader could not open it below.
    const ProcessResult created =
        Rclone::run(TestSupport::uncancelled(), {"config", "create", "second", "alias", "remote=/srv/x"});
    ASSERT_EQ(created.status, 0) << created.errorOutput;
    const std::string onDisk = fileText();
    EXPECT_TRUE(Rclone::ConfigFile::isEncrypted(onDisk));
    EXPECT_EQ(onDisk.find("second"), std::string::npos);
    const auto plain = Rclone::ConfigFile::read();
    ASSERT_TRUE(plain);
    EXPECT_NE(plain->find("[first]"), std::string::npos);
    EXPECT_NE(plain->find("[second]"), std::string::npos);
    EXPECT_NE(plain->find("/srv/x"), std::string::npos);
    const auto all = Rclone::remotes();
    EXPECT_TRUE(all.contains("first"));
    EXPECT_TRUE(all.contains("second"));
}

// `encrypted` runs once per process (each test starts afresh), so each starting state is a test of its own.
TEST(RcloneConfig, FirstUseEncryptsAPlainConfigurationAndKeepsItsRemotes) {
    // Has to be in place before the first call that uses the configuration: once the encryption
    // has run for this process, a plain file would stay plain.
    writeFile(Rclone::configPath(), "[plainremote]\ntype = local\n", 0600);
    // Asking for the list is what sets off the encryption. The remote must be in that first answer
    // already, not only in a later one.
    const auto all = Rclone::remotes();
    EXPECT_TRUE(all.contains("plainremote"));
    EXPECT_TRUE(Rclone::ConfigFile::isEncrypted(fileText()));
    EXPECT_EQ(fileText().find("plainremote"), std::string::npos);
}

TEST(RcloneConfig, FirstUseWithoutAFileLeavesAnEncryptedEmptyOne) {
    // access() returns 0 when the file exists, so this makes sure that the test really starts
    // without one.
    ASSERT_NE(::access(Rclone::configPath().c_str(), F_OK), 0);
    EXPECT_TRUE(Rclone::remotes().empty());
    EXPECT_TRUE(Rclone::ConfigFile::isEncrypted(fileText()));
    // An empty configuration is a value holding "", distinct from the nullopt that stands for a
    // file that cannot be read.
    EXPECT_EQ(Rclone::ConfigFile::read(), std::string());
}

TEST(RcloneConfig, ReadRefusesAConfigurationThatIsNotEncrypted) {
    Rclone::encrypted();  // done for this process: a later plain file is not encrypted again
    EXPECT_TRUE(Rclone::ConfigFile::isEncryptedOnDisk());
    writeFile(Rclone::configPath(), "[plain]\ntype = local\n", 0600);
    // The plain file is valid for rclone, yet read() returns nothing instead of passing its text
    // on.
    EXPECT_FALSE(Rclone::ConfigFile::read());
    EXPECT_FALSE(Rclone::ConfigFile::isEncryptedOnDisk());
}

TEST(RcloneConfig, WithoutTheKeyNothingIsReadWrittenOrAsked) {
    // No Secret Service for this process, before it first connected: the key stays absent.
    if (!TestSupport::aloneInProcess()) return;
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    // The section has a token, so isConfigured() answering false below is due to the unreadable
    // file and not to a missing sign-in. Encrypted under another key, the file also serves to show
    // that a failed write leaves the old bytes alone.
    writeFile(Rclone::configPath(), Rclone::ConfigFile::encrypt("[quillmar]\ntype = local\ntoken = x\n", "other"),
              0600);
    EXPECT_FALSE(Rclone::configKey());
    const auto before = fileText();
    EXPECT_TRUE(Rclone::remotes().empty());  // rclone fails at once instead of prompting
    EXPECT_FALSE(Rclone::isConfigured());
    // Without a key the write must fail. Saving the text unencrypted would be the wrong way out,
    // and the comparison with `before` rules it out.
    EXPECT_FALSE(Rclone::ConfigFile::write("[new]\ntype = local\n"));
    EXPECT_FALSE(Rclone::ConfigFile::read());
    EXPECT_EQ(fileText(), before);
    // The variable has to be absent, not empty, when there is no key to hand over.
    EXPECT_FALSE(Rclone::configEnvironment().env.contains("RCLONE_PASSWORD_COMMAND"));
}

// Each run of rclone's dump fetches the password once, so the number of lines in the log tells how
// often the list was really read and how often it came from the cache.
TEST(RcloneRemotes, DumpRunsOnceUntilTheFileChanges) {
    ASSERT_TRUE(Rclone::ConfigFile::write("[a]\ntype = local\n"));
    // Comes after the write, so that the count starts with the first listing.
    const std::string log = countFetches();
    EXPECT_TRUE(Rclone::remotes().contains("a"));
    EXPECT_TRUE(Rclone::remotes().contains("a"));
    // Two calls, one fetch: the second answer came from memory.
    EXPECT_EQ(countLines(log), 1);

    // Only the time changes: asked again, same answer.
    struct timespec times[2] = {{0, UTIME_NOW}, {1'000'000, 0}};
    // The first entry sets the access time to now, the second sets the modification time to
    // 1,000,000 seconds after the epoch, in January 1970. The time thus moves backwards, so the
    // cache has to look for a different time, not a later one.
    ASSERT_EQ(::utimensat(AT_FDCWD, Rclone::configPath().c_str(), times, 0), 0);
    EXPECT_TRUE(Rclone::remotes().contains("a"));
    EXPECT_EQ(countLines(log), 2);

    // Rewritten at once (within one clock tick): the new content is seen.
    ASSERT_TRUE(Rclone::ConfigFile::write("[b]\ntype = local\n"));
    // Both contents have the same length, so the size of the file gives no hint that "[a]" became
    // "[b]".
    const auto all = Rclone::remotes();
    EXPECT_TRUE(all.contains("b"));
    EXPECT_FALSE(all.contains("a"));
    EXPECT_EQ(countLines(log), 3);
}

// Walks through three states: the section without a token is not set up, with one it is, and a
// server remote alone does not count as Google Drive.
TEST(RcloneRemotes, GoogleDriveCountsAsSetUpOnlyWithAToken) {
    ASSERT_TRUE(Rclone::ConfigFile::write("[quillmar]\ntype = drive\nscope = drive.file\n"));
    EXPECT_FALSE(Rclone::isConfigured());
    ASSERT_TRUE(
        Rclone::ConfigFile::write("[quillmar]\ntype = drive\nscope = drive.file\ntoken = {\"access_token\":\"x\"}\n"));
    EXPECT_TRUE(Rclone::isConfigured());
    ASSERT_TRUE(Rclone::ConfigFile::write("[quillmar-server]\ntype = local\n"));
    EXPECT_FALSE(Rclone::isConfigured());
}

TEST(RcloneErrors, LastErrorStripsTheLogPrefix) {
    // Each case gives rclone's whole error output and the one line expected from it. The last line
    // with text wins: in the case with NOTICE and ERROR the second line is returned. Date, time,
    // level word and "Fatal error: " are cut off, also when they come together, so "ERROR : Fatal
    // error: x" ends as "x". Output without any text gives nullopt.
    const struct {
        std::string text;
        std::optional<std::string> expected;
    } cases[] = {
        {"", std::nullopt},
        {"\n\n", std::nullopt},
        // rclone 1.60's own lines: fatal ones carry no level word.
        {"2026/12/18 21:41:58 Fatal error: config failed to refresh token: failed to start auth webserver\n",
         "config failed to refresh token: failed to start auth webserver"},
        {"2026/12/18 21:40:43 Failed to create file system for \"quillmar-server:\": couldn't connect SSH: "
         "connection refused\n",
         "Failed to create file system for \"quillmar-server:\": couldn't connect SSH: connection refused"},
        {"2026/12/18 21:40:43 NOTICE: Config file not found\n2026/12/18 21:40:44 ERROR : webdav: 401 Unauthorized\n\n",
         "webdav: 401 Unauthorized"},
        {"2026/12/18 21:40:44 ERROR : Fatal error: x\n", "x"},
        {"plain line\n", "plain line"},
    };
    for (const auto& c : cases) EXPECT_EQ(Rclone::lastError(c.text), c.expected) << c.text;
}

TEST(RcloneErrors, RealFailureLinesOfThisRclone) {
    // The password goes in obscured because rclone expects that form in its file. With clear text
    // it could fail on the password before it ever tried the port, and the line would not be about
    // the connection.
    ASSERT_TRUE(Rclone::ConfigFile::write("[gone]\ntype = sftp\nhost = 127.0.0.1\nport = " +
                                          std::to_string(freePort()) + "\nuser = u\npass = " + obscure("p") + "\n"));
    // A short timeout and single tries keep rclone from repeating an attempt that is bound to
    // fail.
    const ProcessResult r = Rclone::run(TestSupport::uncancelled(), {"lsd", "gone:", "--contimeout", "5s", "--retries",
                                                                     "1", "--low-level-retries", "1"});
    ASSERT_NE(r.status, 0);
    const auto line = Rclone::lastError(r.errorOutput);
    ASSERT_TRUE(line);
    // rclone's log lines begin with the date, so a line that still starts with "20" would mean
    // that the prefix was not cut off.
    EXPECT_FALSE(line->starts_with("20")) << *line;
    EXPECT_NE(line->find("connection refused"), std::string::npos) << *line;
}
