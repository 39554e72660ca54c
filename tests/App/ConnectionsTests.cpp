#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "App/Connections.h"
#include "Core/Paths.h"
#include "Core/Rclone.h"
#include "Servers.h"
#include "TestSupport.h"

TEST(Connections, LocalFolderOnTheSystemDisk) {
    const std::string home = TestSupport::home();
    const std::string inside = TestSupport::makeTempDir("backups");
    std::string other = "/dev/shm/quillmar-disk-XXXXXX";  // tmpfs: a device of its own, like a USB disk
    ASSERT_TRUE(::mkdtemp(other.data()));
    EXPECT_FALSE(Connections::localOnSystemDisk("", home));
    EXPECT_TRUE(Connections::localOnSystemDisk(inside, home));
    EXPECT_FALSE(Connections::localOnSystemDisk(other, home));
    // The folder does not exist, though its parent is on the system disk. A disk that is not
    // plugged in must not be mistaken for a folder on this one.
    EXPECT_FALSE(Connections::localOnSystemDisk(home + "/unplugged-disk", home));
    const Connections::VolumeOf unknown = [](const std::string&) { return std::optional<Volume>(); };
    // When the volume cannot be determined the answer is no, even for a folder that gave yes
    // above.
    EXPECT_FALSE(Connections::localOnSystemDisk(inside, home, unknown));
    std::filesystem::remove_all(other);
}

TEST(Connections, BucketIsTheFirstPartOfTheServerPath) {
    // Empty parts are skipped, so "//b//x/" gives "b" just as "b" does, and a path of slashes
    // alone gives an empty name.
    const std::pair<const char*, const char*> cases[] = {
        {"/b/x", "b"}, {"b", "b"}, {"", ""}, {"/", ""}, {"//b//x/", "b"}, {"b/x/y", "b"},
    };
    for (const auto& [path, expected] : cases) EXPECT_EQ(Connections::bucket(path), expected) << path;
}

TEST(KeyTrial, TriesEnabledSetUpDestinationsInOrderAndStopsAtARefusal) {
    std::vector<DestinationID> tried;
    auto probe = [&](std::set<DestinationID> setUp, std::map<DestinationID, int> statuses) {
        return KeyTrial::Probe{
            [setUp](DestinationID d, const AppConfig&) { return setUp.contains(d); },
            [&tried, statuses](ProcessHandle&, DestinationID d, const AppConfig&, const std::string&) {
                tried.push_back(d);
                // at() throws for a destination without a listed status, so a probe that was not
                // expected fails the test instead of passing as a zero.
                return statuses.at(d);
            }};
    };
    using enum DestinationID;
    AppConfig config;
    config.localEnabled = config.driveEnabled = config.serverEnabled = true;

    // Status 12 counts as a refusal and ends the trial, so Drive and the server are not asked.
    EXPECT_EQ(KeyTrial::refusal(TestSupport::uncancelled(), config, "k",
                                probe({local, drive, server}, {{local, 12}, {drive, 0}, {server, 0}})),
              local);
    EXPECT_EQ(tried, std::vector<DestinationID>{local});

    tried.clear();
    // Only 12 refuses: 10 and -1 say nothing against the key, so the trial goes on to the server.
    EXPECT_EQ(KeyTrial::refusal(TestSupport::uncancelled(), config, "k",
                                probe({local, drive, server}, {{local, 10}, {drive, -1}, {server, 12}})),
              server);
    EXPECT_EQ(tried, (std::vector<DestinationID>{local, drive, server}));

    tried.clear();
    // All three are enabled but only Drive is set up, so the others are skipped. Its status 1 is
    // not a refusal either.
    EXPECT_EQ(KeyTrial::refusal(TestSupport::uncancelled(), config, "k", probe({drive}, {{drive, 1}})), std::nullopt);
    EXPECT_EQ(tried, std::vector<DestinationID>{drive});

    tried.clear();
    config.localEnabled = config.driveEnabled = config.serverEnabled = false;
    EXPECT_EQ(KeyTrial::refusal(TestSupport::uncancelled(), config, "k", probe({local, drive, server}, {})),
              std::nullopt);
    EXPECT_TRUE(tried.empty());

    // A trial cancelled (by the quit) asks no destination more, and refuses nothing.
    config.localEnabled = config.driveEnabled = config.serverEnabled = true;
    ProcessHandle cancelled;
    cancelled.cancel();
    // Local would answer 12 if asked, so no refusal here means that the cancelled handle was
    // checked before the first probe.
    EXPECT_EQ(KeyTrial::refusal(cancelled, config, "k", probe({local, drive, server}, {{local, 12}})), std::nullopt);
    EXPECT_TRUE(tried.empty());

    EXPECT_EQ(KeyTrial::refusalMessage(local),
              "Questa chiave non apre il backup su Disco esterno. La chiave in uso non è stata cambiata.");
}

TEST(Connections, SignInGetsTheClientFieldsWithoutBlanks) {
    TestSupport::OAuthStandIn oauth;
    ASSERT_TRUE(oauth.start());
    ProcessHandle handle;
    ASSERT_EQ(Connections::signIn(handle, " my-id.apps.googleusercontent.com\t", "\t secret-42 ", oauth.endpoints()),
              std::nullopt);
    // Read back from the rclone configuration, where blanks pasted along with the fields would
    // otherwise have ended up.
    const auto section = Rclone::remotes().at(Rclone::driveRemote);
    EXPECT_EQ(section.value("client_id", ""), "my-id.apps.googleusercontent.com");
    EXPECT_EQ(section.value("client_secret", ""), "secret-42");
}

TEST(Connections, QuotasOfTheConnectedRemotesOnly) {
    const std::string folder = TestSupport::makeTempDir("remote");
    ASSERT_TRUE(
        Rclone::ConfigFile::write("[quillmar]\ntype = local\ntoken = {}\n\n[quillmar-server]\ntype = local\n\n"));
    AppConfig config;
    config.serverKind = ServerKind::sftp;
    const auto both = Connections::readQuotas(TestSupport::uncancelled(), true, true, config);
    ASSERT_TRUE(both.drive);
    ASSERT_TRUE(both.server);
    EXPECT_GT(both.server->total, 0);
    EXPECT_EQ(both.versioning, std::nullopt);

    // Both remotes are still in the configuration file, so it is the two flags, not the file, that
    // decide what is read.
    const auto none = Connections::readQuotas(TestSupport::uncancelled(), false, false, config);
    EXPECT_FALSE(none.drive || none.server || none.versioning);
    const auto serverOnly = Connections::readQuotas(TestSupport::uncancelled(), false, true, config);
    EXPECT_FALSE(serverOnly.drive);
    EXPECT_TRUE(serverOnly.server);
}
