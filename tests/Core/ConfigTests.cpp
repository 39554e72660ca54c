/*
 * Exercises loading and saving of settings, default labels and repository names, path rules and
 * date parsing against real files on disk. The settings tests share one config.json, so each puts
 * its own content there before it loads. Loading is expected to be all or nothing: a usable object
 * is laid over the defaults, and a file with one bad value yields plain defaults. Saving is
 * checked from both sides, through the raw text and through a fresh load.
 */
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Core/Config.h"
#include "Core/JSONFile.h"
#include "Core/Paths.h"
#include "TestSupport.h"

using nlohmann::json;

namespace {
std::string configPath() { return Paths::supportFile("config.json"); }
}  // namespace

TEST(ConfigStore, LoadMergesOverDefaultsOrFallsBackWhole) {
    AppConfig defaults;
    AppConfig keep30 = defaults;
    keep30.keepDays = 30;
    AppConfig foreignKey = defaults;
    foreignKey.localEnabled = true;
    // `name` is printed when a row fails, since every row runs through the same two assertions.
    struct Case {
        const char* name;
        std::optional<std::string> file;  // nothing: no file at all
        AppConfig expected;
    };
    // Several bad rows also carry a valid `localEnabled: true`. Their expected value is still the
    // plain defaults, so a loader that kept the good key and skipped only the bad one would fail
    // here.
    const std::vector<Case> cases = {
        {"no file", std::nullopt, defaults},
        {"empty object", "{}", defaults},
        {"one key", R"({"keepDays": 30})", keep30},
        {"whole float is an integer", R"({"keepDays": 30.0})", keep30},
        {"string for integer", R"({"keepDays": "30", "localEnabled": true})", defaults},
        {"null", R"({"autoBackup": null, "localEnabled": true})", defaults},
        {"unknown kind", R"({"serverKind": "ftp", "localEnabled": true})", defaults},
        {"fraction", R"({"keepDays": 30.5})", defaults},
        {"array of numbers", R"({"sources": [1, 2]})", defaults},
        {"top-level array", "[1, 2]", defaults},
        {"cut off", R"({"keepDays": 30, "localEn)", defaults},
        {"not json", "hello", defaults},
        {"foreign key kept out", R"({"localEnabled": true, "colour": "blue"})", foreignKey},
        {"old client secret dropped", R"({"driveClientSecret": "s3cr3t", "localEnabled": true})", foreignKey},
    };
    for (const auto& c : cases) {
        // Clears what the previous row left, otherwise a row without a file would read its
        // predecessor's. Removing a path that does not exist is no error.
        std::filesystem::remove(configPath());
        if (c.file) TestSupport::writeFile(configPath(), *c.file);
        EXPECT_EQ(ConfigStore::load(), c.expected) << c.name;
        EXPECT_EQ(std::filesystem::exists(configPath()), c.file.has_value()) << c.name << ": load never writes";
    }
}

TEST(ConfigStore, SaveWritesSortedKeysWithoutSecretAndRoundTrips) {
    // The unknown key is there to show that saving writes the settings afresh: `colour` must be
    // gone afterwards, not carried over from the old file.
    TestSupport::writeFile(configPath(), R"({"colour": "blue", "keepDays": 7})");
    AppConfig c = ConfigStore::load();
    c.sources = {"/srv/a b", "/home/ü"};
    c.serverKind = ServerKind::smb;
    c.intervalHours = 6;
    c.alertAfterHours = -1;
    c.driveClientSecret = "s3cr3t";
    ConfigStore::save(c);

    const std::string text = TestSupport::readFile(configPath());
    EXPECT_EQ(text.find("s3cr3t"), std::string::npos);
    EXPECT_EQ(text.find("driveClientSecret"), std::string::npos);
    EXPECT_EQ(text.find("colour"), std::string::npos);
    json j = json::parse(text);
    // Counts the top-level keys, so adding or dropping a saved setting means changing this number
    // too.
    EXPECT_EQ(j.size(), 21u);
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    // The parsed object keeps its keys in an ordered map and iterates sorted whatever the file
    // looks like. Only positions in the raw text show the order that was written.
    EXPECT_LT(text.find("\"alertAfterHours\""), text.find("\"autoBackup\"")) << "keys sorted in the file itself";

    struct stat st {};
    ASSERT_EQ(::stat(configPath().c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    AppConfig expected = c;
    // The secret never reaches the file, so a reload cannot bring it back; every other field must
    // match.
    expected.driveClientSecret.clear();
    EXPECT_EQ(ConfigStore::load(), expected);
}

TEST(AppConfig, DefaultsLabelsAndRepositories) {
    AppConfig c;
    EXPECT_EQ(c.sources, std::vector<std::string>{Paths::home()});
    EXPECT_EQ(c.excludes.front(), "~/.local/share/Trash");
    EXPECT_EQ(c.excludes.size(), 7u);
    EXPECT_EQ(c.driveFolder, "Quillmar/" + Paths::hostname());
    EXPECT_EQ(c.serverPath, "Quillmar/" + Paths::hostname());
    EXPECT_EQ(c.keepDays, 730);

    // Only -1 and 0 have wording of their own among these values. 730 is 2 times 365 and reads as
    // years, 45 stays in days, and -5 falls through to the plain day count.
    const std::vector<std::pair<int64_t, std::string>> labels = {
        {730, "2 anni"}, {-1, "Solo l'ultima"}, {0, "Sempre"}, {45, "45 giorni"}, {-5, "-5 giorni"}};
    for (auto [days, label] : labels) {
        c.keepDays = days;
        EXPECT_EQ(c.retentionLabel(), label) << days;
    }

    // The trailing slash stays: the folder is joined as it stands, which gives the double slash
    // expected below.
    c.localFolder = "/media/al/Disk/";
    c.serverPath = "bucket/x";
    EXPECT_EQ(c.repository(DestinationID::local), "/media/al/Disk//Quillmar.backup");
    EXPECT_EQ(c.repository(DestinationID::drive), "rclone:quillmar:Quillmar/" + Paths::hostname());
    EXPECT_EQ(c.repository(DestinationID::server), "rclone:quillmar-server:bucket/x");
}

TEST(Paths, HostnameRuleSupportFolderAndVolume) {
    // The match is on the text `.local`, not on a whole name part: it goes from the middle of a
    // name, and `x.localdomain` loses it too. Case matters, so `A.LOCAL` is untouched.
    for (auto [in, out] : std::vector<std::pair<std::string, std::string>>{{"mac.local", "mac"},
                                                                           {"a.local.b", "a.b"},
                                                                           {"x.localdomain", "xdomain"},
                                                                           {"plain", "plain"},
                                                                           {"A.LOCAL", "A.LOCAL"}}) {
        EXPECT_EQ(Paths::stripLocal(in), out) << in;
    }
    // A folder left open by something else is closed again on first use.
    const std::string expected = TestSupport::home() + "/.local/share/Quillmar";
    std::filesystem::create_directories(expected);
    ::chmod(expected.c_str(), 0755);
    EXPECT_EQ(Paths::support(), expected);
    struct stat st {};
    ASSERT_EQ(::stat(Paths::support().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    auto tmp = Paths::volume(TestSupport::home());
    auto missing = Paths::volume(TestSupport::home() + "/not/there/at/all");
    // Both results are dereferenced next, so an empty one has to end the test here.
    ASSERT_TRUE(tmp && missing);
    EXPECT_EQ(*tmp, *missing) << "a missing folder lies on the volume of its nearest existing ancestor";
    auto proc = Paths::volume("/proc/self");
    ASSERT_TRUE(proc);
    EXPECT_EQ(proc->mountPoint, "/proc");
    // /proc is a mount of its own, so its device number differs from that of the home folder.
    EXPECT_NE(proc->device, tmp->device);
}

TEST(JSONFile, DatesAreUtcWholeSecondsWithZ) {
    using namespace std::chrono;
    const JSONFile::Date d = sys_days{2025y / March / 1} + 9h + 30min;
    EXPECT_EQ(JSONFile::formatDate(d), "2025-03-01T09:30:00Z");
    EXPECT_EQ(JSONFile::parseDate("2025-03-01T09:30:00Z"), d);
    // The offset is taken off to reach UTC: 10:30 at +01:00 is 09:30Z.
    EXPECT_EQ(JSONFile::parseDate("2025-03-01T10:30:00+01:00"), d);
    EXPECT_EQ(JSONFile::parseDate("2025-03-01T09:30:00.123Z"), d);
    EXPECT_FALSE(JSONFile::parseDate("2025-03-01 09:30"));
    // A day the month does not have is refused, not rolled over into March.
    EXPECT_FALSE(JSONFile::parseDate("2025-02-30T09:30:00Z"));
    // Every field is its digits: a sign, a space or letters where digits go are no date, not one
    // moved by the minus or read as zero.
    for (const char* text : {"2025-03-01T-1:30:00Z", "2025-03-01T09:-5:00Z", "2025-03-01T09:30:-1Z",
                             " 2025-03-01T09:30:00Z", "+2025-03-01T09:30:00Z", "2025-03-01T09:30:00+ab:cd",
                             "2025-03-01T09:30:00+-1:00", "2025-03-01T09:30:00+01:60", "2025-03-01T09:30:00+0100"})
        EXPECT_FALSE(JSONFile::parseDate(text)) << text;
}

namespace {

// `read()` run while `path` is a named pipe that nobody writes. A reader that waits on it would wait
// for ever: after a bound the pipe gets a writer that closes at once, so the test ends either way.
template <typename Read>
bool returnsAtOnceFromAPipe(const std::string& path, Read read) {
    std::filesystem::remove(path);
    if (::mkfifo(path.c_str(), 0600) != 0) return false;
    // The async policy forces a separate thread. A deferred task would not start until `get()`,
    // and `wait_for` would never report it ready.
    auto done = std::async(std::launch::async, read);
    const bool atOnce = done.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    if (!atOnce) {
        // Without O_NONBLOCK this open would itself wait if the reader had gone in the meantime;
        // with it, the open fails at once. Closing the descriptor gives a waiting reader end of
        // file.
        const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
    }
    // Joins the reader before the pipe is removed, and rethrows what it threw.
    done.get();
    std::filesystem::remove(path);
    return atOnce;
}

// An object holding one array nested `depth` levels deep.
std::string nested(int depth) {
    // The enclosing object is a level too, so the text is `depth` + 1 levels deep. With `maxDepth`
    // - 1 arrays it sits exactly at the limit, and with `maxDepth` it is one over.
    return R"({"localEnabled": true, "x": )" + std::string(depth, '[') + std::string(depth, ']') + "}";
}

}  // namespace

TEST(ConfigStore, AHostileFileIsUnreadableLikeAnyBadOne) {
    AppConfig local;
    local.localEnabled = true;
    // Nesting as deep as any file of ours goes is read; far deeper is refused before the parser,
    // which would overflow the stack on it.
    TestSupport::writeFile(configPath(), nested(JSONFile::maxDepth - 1));
    EXPECT_EQ(ConfigStore::load(), local);
    for (int depth : {JSONFile::maxDepth, 100000}) {
        TestSupport::writeFile(configPath(), nested(depth));
        EXPECT_EQ(ConfigStore::load(), AppConfig{}) << depth;
    }
    // Brackets inside strings are text, not nesting.
    TestSupport::writeFile(configPath(), R"({"localEnabled": true, "x": ")" + std::string(100000, '[') + R"(\"["})");
    EXPECT_EQ(ConfigStore::load(), local);

    // A link in the file's place is not followed, even to good settings.
    const std::string elsewhere = TestSupport::makeTempDir("elsewhere") + "/config.json";
    TestSupport::writeFile(elsewhere, R"({"localEnabled": true})");
    // `create_symlink` fails on an existing path, so the file from the step above has to go first.
    std::filesystem::remove(configPath());
    std::filesystem::create_symlink(elsewhere, configPath());
    EXPECT_EQ(ConfigStore::load(), AppConfig{});

    // Starts out different from the defaults, so the last check holds only if `load()` really
    // returned and assigned them.
    AppConfig loaded = local;
    EXPECT_TRUE(returnsAtOnceFromAPipe(configPath(), [&] { loaded = ConfigStore::load(); }));
    EXPECT_EQ(loaded, AppConfig{});
}
