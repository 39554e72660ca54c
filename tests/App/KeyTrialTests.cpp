// The replacement key tried on real repositories: a local one and one behind an rclone remote.
#include <gtest/gtest.h>

#include "App/Connections.h"
#include "Core/Rclone.h"
#include "Core/Restic.h"
#include "TestSupport.h"

using enum DestinationID;

namespace {

const std::string keyA = "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa";
const std::string keyB = "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb";

}  // namespace

TEST(KeyTrial, RealRepositoriesAcceptTheirKeyAndRefuseAnother) {
    AppConfig config;
    config.localEnabled = true;
    config.localFolder = TestSupport::makeTempDir("disk");
    config.serverEnabled = true;
    config.serverPath = TestSupport::makeTempDir("server") + "/repo";
    // A server remote that needs no network: restic reaches it through our rclone all the same.
    ASSERT_TRUE(Rclone::ConfigFile::write("[quillmar-server]\ntype = local\n\n"));
    for (DestinationID d : {local, server}) {
        const auto made = Restic{d, config, keyA, std::nullopt}.prepare(TestSupport::uncancelled());
        ASSERT_TRUE(made) << made.error().message;
    }
    const KeyTrial::Probe probe = KeyTrial::real();
    EXPECT_EQ(probe.status(TestSupport::uncancelled(), local, config, keyB), ResticStatus::wrongPassword);

    EXPECT_EQ(KeyTrial::refusal(TestSupport::uncancelled(), config, keyA, probe), std::nullopt);
    EXPECT_EQ(KeyTrial::refusal(TestSupport::uncancelled(), config, keyB, probe), local);
    config.localEnabled = false;
    EXPECT_EQ(KeyTrial::refusal(TestSupport::uncancelled(), config, keyB, probe), server);
}

TEST(KeyTrial, DestinationsNotSetUpOrWithoutARepositoryDoNotRefuse) {
    AppConfig config;
    config.localEnabled = true;
    config.localFolder = TestSupport::home() + "/unplugged";  // the disk is not there
    config.driveEnabled = true;                               // no remote
    config.serverEnabled = true;
    config.serverPath = TestSupport::makeTempDir("server") + "/repo";  // no repository yet
    ASSERT_TRUE(Rclone::ConfigFile::write("[quillmar-server]\ntype = local\n\n"));

    EXPECT_FALSE(KeyTrial::isSetUp(local, config));
    EXPECT_FALSE(KeyTrial::isSetUp(drive, config));
    EXPECT_TRUE(KeyTrial::isSetUp(server, config));
    const KeyTrial::Probe probe = KeyTrial::real();
    EXPECT_EQ(probe.status(TestSupport::uncancelled(), server, config, keyB), ResticStatus::noRepository);
    EXPECT_EQ(KeyTrial::refusal(TestSupport::uncancelled(), config, keyB, probe), std::nullopt);

    ASSERT_TRUE(Rclone::ConfigFile::write("[quillmar-server]\ntype = local\n\n[quillmar]\ntype = local\n\n"));
    EXPECT_FALSE(KeyTrial::isSetUp(drive, config));  // a Drive remote without a token is not set up
}
