// Notifications and the power source, on stand-ins for the desktop and the kernel's supply folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "Core/Notifications.h"
#include "Core/Notifier.h"
#include "Core/Power.h"
#include "TestSupport.h"

namespace {

// Builds one device of the fake supply folder: a subfolder with a type file and one more attribute
// file, each value ending in a line feed as the kernel writes it. Calls with different names under
// one root add up to a machine with several supplies.
void supply(const std::string& root, const std::string& name, const std::string& type, const std::string& key,
            const std::string& value) {
    TestSupport::writeFile(root + "/" + name + "/type", type + "\n");
    TestSupport::writeFile(root + "/" + name + "/" + key, value + "\n");
}

}  // namespace

TEST(Power, BatteryOnlyWhenDischargingWithoutMains) {
    const std::string base = TestSupport::makeTempDir("power");
    struct Case {
        std::string name;
        // Fills the case's own root, whose path is only known inside the loop below.
        std::function<void(const std::string&)> make;
        bool onBattery;
    } cases[] = {
        {"no supplies (a desktop or a virtual machine)", [](const std::string&) {}, false},
        {"battery discharging", [](const std::string& r) { supply(r, "BAT0", "Battery", "status", "Discharging"); },
         true},
        {"battery charging",
         [](const std::string& r) {
             supply(r, "BAT0", "Battery", "status", "Charging");
             supply(r, "AC", "Mains", "online", "1");
         },
         false},
        {"mains online beside a discharging battery",
         [](const std::string& r) {
             supply(r, "AC", "Mains", "online", "1");
             supply(r, "BAT0", "Battery", "status", "Discharging");
         },
         false},
        {"mains unplugged",
         [](const std::string& r) {
             // The mains entry exists but its online file says 0, so the presence of a mains
             // supply is not enough to rule out the battery.
             supply(r, "ADP1", "Mains", "online", "0");
             supply(r, "BAT1", "Battery", "status", "Discharging");
         },
         true},
        {"a discharging mouse battery is a battery too, but mains wins",
         [](const std::string& r) {
             supply(r, "hidpp_battery_0", "Battery", "status", "Discharging");
             supply(r, "AC0", "Mains", "online", "1");
         },
         false},
        {"full battery on mains", [](const std::string& r) { supply(r, "BAT0", "Battery", "status", "Full"); }, false},
    };
    int i = 0;
    for (const auto& c : cases) {
        // A numbered root for each case (base/0, base/1 and so on) keeps the supplies of one case
        // out of the next.
        const std::string root = base + "/" + std::to_string(i++);
        // The first case writes nothing, so without this line it would test a missing folder
        // instead of an empty one.
        std::filesystem::create_directories(root);
        c.make(root);
        EXPECT_EQ(Power::onBattery(root), c.onBattery) << c.name;
    }
    // A folder that cannot be listed counts as mains power, just like an empty one.
    EXPECT_FALSE(Power::onBattery(base + "/missing"));
}

TEST(Notifier, SendsTitleAndBodyThroughThePlatform) {
    std::vector<Notifications::Request> posted;
    Notifications::setStandIn(Notifications::StandIn{[] { return true; },
                                                     [&](const Notifications::Request& r) {
                                                         posted.push_back(r);
                                                         return true;
                                                     }});
    Notifier::send("Backup non riuscito", "Disco esterno: <b>x</b> & y");
    Notifier::send("Backup non riuscito", "again");
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0].title, "Backup non riuscito");
    // Markup characters arrive here unescaped: send leaves the body as it is, and bodyText does
    // the escaping.
    EXPECT_EQ(posted[0].body, "Disco esterno: <b>x</b> & y");
    EXPECT_EQ(posted[0].identifier.size(), 36u);
    // The same title sent twice still gets two identifiers, so the requests stay distinct.
    EXPECT_NE(posted[0].identifier, posted[1].identifier);

    posted.clear();
    // This post function would still record a request, so an empty vector proves that it was never
    // called.
    Notifications::setStandIn(Notifications::StandIn{[] { return false; },
                                                     [&](const Notifications::Request& r) {
                                                         posted.push_back(r);
                                                         return true;
                                                     }});
    Notifier::send("t", "b");
    EXPECT_TRUE(posted.empty()) << "nothing is posted without a session bus";
    Notifications::setStandIn(std::nullopt);
}

TEST(Notifier, ResticTextIsNotReadAsMarkup) {
    // The flag alone decides: with true the three characters <, > and & become entities, with
    // false the text passes unchanged.
    EXPECT_EQ(Notifications::bodyText("a <b> & c", true), "a &lt;b&gt; &amp; c");
    EXPECT_EQ(Notifications::bodyText("a <b> & c", false), "a <b> & c");
}

TEST(Notifier, RealPlatformWithoutServerFailsQuietly) {
    // The private test bus has no notification server: the request fails and the send must still
    // return rather than hang the run.
    Notifications::setStandIn(std::nullopt);
    if (!Notifications::available()) GTEST_SKIP() << "no session bus";
    EXPECT_FALSE(Notifications::post({"id", "t", "b"}, std::chrono::milliseconds(3000)));
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    ::setenv("XDG_RUNTIME_DIR", TestSupport::makeTempDir("runtime").c_str(), 1);
    // Both variables had to change: with no address set, a bus is still looked for in the runtime
    // folder, which is now a new one without a socket.
    EXPECT_FALSE(Notifications::available());
}
