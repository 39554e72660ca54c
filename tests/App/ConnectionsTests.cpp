#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "App/Connections.h"
#include "TestSupport.h"

TEST(Connections, LocalFolderOnTheSystemDisk) {
    const std::string home = TestSupport::home();
    const std::string inside = TestSupport::makeTempDir("backups");
    std::string other = "/dev/shm/quillmar-disk-XXXXXX";  // tmpfs: a device of its own, like a USB disk
    ASSERT_TRUE(::mkdtemp(other.data()));
    EXPECT_FALSE(Connections::localOnSystemDisk("", home));
    EXPECT_TRUE(Connections::localOnSystemDisk(inside, home));
    EXPECT_FALSE(Connections::localOnSystemDisk(other, home));
    EXPECT_FALSE(Connections::localOnSystemDisk(home + "/unplugged-disk", home));
    const Connections::VolumeOf unknown = [](const std::string&) { return std::optional<Volume>(); };
    EXPECT_FALSE(Connections::localOnSystemDisk(inside, home, unknown));
    std::filesystem::remove_all(other);
}

TEST(Connections, BucketIsTheFirstPartOfTheServerPath) {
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
            [&tried, statuses](DestinationID d, const AppConfig&, const std::string&) {
                tried.push_back(d);
                return statuses.at(d);
            }};
    };
    using enum DestinationID;
    AppConfig config;
    config.localEnabled = config.driveEnabled = config.serverEnabled = true;

    EXPECT_EQ(KeyTrial::refusal(config, "k", probe({local, drive, server}, {{local, 12}, {drive, 0}, {server, 0}})), local);
    EXPECT_EQ(tried, std::vector<DestinationID>{local});

    tried.clear();
    EXPECT_EQ(KeyTrial::refusal(config, "k", probe({local, drive, server}, {{local, 10}, {drive, -1}, {server, 12}})),
              server);
    EXPECT_EQ(tried, (std::vector<DestinationID>{local, drive, server}));

    tried.clear();
    EXPECT_EQ(KeyTrial::refusal(config, "k", probe({drive}, {{drive, 1}})), std::nullopt);
    EXPECT_EQ(tried, std::vector<DestinationID>{drive});

    tried.clear();
    config.localEnabled = config.driveEnabled = config.serverEnabled = false;
    EXPECT_EQ(KeyTrial::refusal(config, "k", probe({local, drive, server}, {})), std::nullopt);
    EXPECT_TRUE(tried.empty());

    EXPECT_EQ(KeyTrial::refusalMessage(local),
              "Questa chiave non apre il backup su Disco esterno. La chiave in uso non è stata cambiata.");
}
