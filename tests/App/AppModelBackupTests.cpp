// A manual backup started through the model as the real program's own --backup process, followed
// by the poll, cancelled, and its cancelled record seen.
#include "AppModelHarness.h"

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include "Core/Keychain.h"
#include "Core/Paths.h"

using namespace std::chrono_literals;

namespace {

// Incompressible data, enough that the run is still going when the poll first sees it.
void writeRandom(const std::string& path, size_t bytes) {
    std::string block(1 << 20, '\0');
    const int in = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(in, 0);
    std::string all;
    while (all.size() < bytes) {
        const ssize_t n = ::read(in, block.data(), block.size());
        ASSERT_GT(n, 0);
        all.append(block.data(), static_cast<size_t>(n));
    }
    ::close(in);
    TestSupport::writeFile(path, all);
}

}  // namespace

TEST(AppModelBackup, AManualRunIsFollowedCancelledAndRecorded) {
    Harness::ensureApplication();
    const std::string disk = TestSupport::makeTempDir("disk");
    const std::string data = TestSupport::makeTempDir("data");
    for (int i = 0; i < 4; ++i) writeRandom(data + "/part" + std::to_string(i), 32u << 20);
    AppConfig config;
    config.keySaved = true;
    config.localEnabled = true;
    config.localFolder = disk;
    config.sources = {data};
    config.excludes = {};
    ConfigStore::save(config);
    // A key already stored, so start-up keeps the confirmed kit.
    Keychain::loadOrCreate(Keychain::repositoryKey);

    Harness::Desktop desktop;
    desktop.onLaunch = [](const Harness::Launch& launch) {
        return AppServices::real().startDetached(launch.program, launch.args);
    };
    AppServices services = desktop.services();
    // The backup process reads the key where the product keeps it.
    const AppServices real = AppServices::real();
    services.keychainRead = real.keychainRead;
    services.keychainLoadOrCreate = real.keychainLoadOrCreate;
    services.executable = TestSupport::executable();
    // This test binary is not the program, so the liveness check is told which one is.
    services.isAlive = [](const RunStatus& s) {
        return s.isAlive(TestSupport::executable(), Paths::supportFile("backup.lock"));
    };
    AppModel model(services);
    ASSERT_FALSE(model.password().isEmpty());

    model.startBackup();
    ASSERT_EQ(desktop.launches.size(), 1u);
    ASSERT_TRUE(model.launching());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            model.poll();
            return model.status().has_value();
        },
        60000));
    EXPECT_FALSE(model.launching());
    EXPECT_EQ(model.status()->destination, DestinationID::local);
    const pid_t pid = model.status()->pid;

    model.cancelBackup();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            model.poll();
            return !model.status().has_value();
        },
        60000));
    ASSERT_FALSE(model.history().empty());
    EXPECT_EQ(model.history().front().outcome, Outcome::cancelled);
    EXPECT_EQ(model.history().front().destination, DestinationID::local);
    EXPECT_TRUE(TestSupport::waitFor([&] { return ::kill(pid, 0) != 0; }, 10s));
    // The end of the run refreshed the destination.
    ASSERT_TRUE(model.repos().contains(DestinationID::local));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.repos().at(DestinationID::local).loading; }, 60000));
    EXPECT_FALSE(model.repos().at(DestinationID::local).error);
}
