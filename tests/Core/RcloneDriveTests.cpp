// The Google Drive sign-in against a stand-in for Google's OAuth endpoints (Google cannot be reached
// here), and the quota and folder queries on a local remote under the Drive remote's name.
#include <arpa/inet.h>
#include <filesystem>
#include <future>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Core/Paths.h"
#include "Core/Rclone.h"
#include "Core/RcloneRemotes.h"
#include "Servers.h"
#include "TestSupport.h"

using namespace TestSupport;
using namespace std::chrono_literals;

namespace {

const char* clientID = "1234-stand.apps.googleusercontent.com";
// Distinctive enough that a plain substring search finds it only where it was really passed on.
const char* clientSecret = "my-client-secret-42";

bool driveRemoteExists() { return Rclone::remotes().contains(Rclone::driveRemote); }

// Every file of the storage folder, as bytes on disk.
std::string storageFolderBytes() {
    // Files are read raw, so encrypted ones stay encrypted and a secret found in the result lies
    // in the clear. The line feed after each file prevents a match that spans two of them.
    std::string all;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(Paths::support()))
        if (entry.is_regular_file()) all += readFile(entry.path()) + "\n";
    return all;
}

}  // namespace

TEST(DriveSignIn, CompletesWithRclonesOwnClient) {
    OAuthStandIn oauth;
    ASSERT_TRUE(oauth.start());
    ProcessHandle handle;
    // An empty result means success; a failed sign-in returns the message for the user.
    EXPECT_EQ(Rclone::connect(handle, "", "", oauth.endpoints()), std::nullopt);
    EXPECT_TRUE(Rclone::isConfigured());
    const auto section = Rclone::remotes().at(Rclone::driveRemote);
    EXPECT_EQ(section.value("scope", ""), "drive.file");
    // An empty ID must leave the key out altogether, which is how rclone falls back to its own
    // client.
    EXPECT_FALSE(section.contains("client_id"));
    EXPECT_NE(oauth.tokenRequests().find("stand-in-code"), std::string::npos);
    EXPECT_TRUE(Rclone::ConfigFile::isEncrypted(readFile(Rclone::configPath())));

    Rclone::disconnect();
    EXPECT_FALSE(driveRemoteExists());
}

TEST(DriveSignIn, PersonalClientSecretOnlyInTheEncryptedConfiguration) {
    OAuthStandIn oauth;
    ASSERT_TRUE(oauth.start());
    ProcessHandle handle;
    ASSERT_EQ(Rclone::connect(handle, clientID, clientSecret, oauth.endpoints()), std::nullopt);

    // Google got the user's own client...
    const std::string requests = oauth.tokenRequests();
    EXPECT_NE(requests.find(clientSecret), std::string::npos) << requests;
    EXPECT_NE(requests.find(clientID), std::string::npos) << requests;
    // ... which the encrypted configuration keeps next to the token ...
    const auto section = Rclone::remotes().at(Rclone::driveRemote);
    EXPECT_EQ(section.value("client_id", ""), clientID);
    EXPECT_EQ(section.value("client_secret", ""), clientSecret);
    EXPECT_TRUE(section.contains("token"));
    // ... and nothing else saw it: not rclone's arguments or environment, no file in the clear.
    ASSERT_FALSE(oauth.callerCommandLine().empty());
    // Shows that the captured command line really is that of the configuring rclone; otherwise the
    // absence checks below would pass on the wrong process.
    EXPECT_NE(oauth.callerCommandLine().find("config"), std::string::npos);
    EXPECT_EQ(oauth.callerCommandLine().find(clientSecret), std::string::npos);
    EXPECT_EQ(oauth.callerEnvironment().find(clientSecret), std::string::npos);
    // The search includes the configuration file itself, which holds the secret only in encrypted
    // form.
    EXPECT_EQ(storageFolderBytes().find(clientSecret), std::string::npos);
}

TEST(DriveSignIn, CancelThroughTheHandleLeavesNoRemote) {
    OAuthStandIn oauth;
    ASSERT_TRUE(oauth.start(/*click=*/false));
    for (const std::string id : {"", clientID}) {
        ::unlink((oauth.folder + "/url").c_str());
        // The url file of the previous round is gone by now, so the wait below can only end on
        // this round's browser. The handle is new too, because the last one was cancelled.
        ProcessHandle handle;
        // connect blocks until the sign-in ends, so it needs a thread of its own. The future is
        // declared after the handle and its destructor waits for the thread, so the handle
        // outlives its use.
        auto signIn = std::async(std::launch::async,
                                 [&] { return Rclone::connect(handle, id, clientSecret, oauth.endpoints()); });
        // Cancelled while rclone waits for the browser.
        ASSERT_TRUE(waitFor([&] { return !oauth.openedURL().empty(); }, 30s)) << id;
        handle.cancel();
        // A bounded wait turns a cancel that does nothing into a failure, where get alone would
        // block.
        ASSERT_EQ(signIn.wait_for(30s), std::future_status::ready) << id;
        EXPECT_EQ(signIn.get(), "Collegamento annullato") << id;
        EXPECT_FALSE(driveRemoteExists()) << id;
    }
}

TEST(DriveSignIn, ANewSignInEndsTheOneStillWaiting) {
    OAuthStandIn oauth;
    ASSERT_TRUE(oauth.start(/*click=*/false));
    ProcessHandle first, second;
    auto firstSignIn =
        std::async(std::launch::async, [&] { return Rclone::connect(first, "", "", oauth.endpoints()); });
    // The first sign-in must already be waiting for its browser before the second starts, or
    // either of them could be the one that is ended.
    ASSERT_TRUE(waitFor([&] { return !oauth.openedURL().empty(); }, 30s));
    ::unlink((oauth.folder + "/url").c_str());

    auto secondSignIn =
        std::async(std::launch::async, [&] { return Rclone::connect(second, "", "", oauth.endpoints()); });
    // Nobody cancelled the first handle: starting the second sign-in ended it, with the same
    // message as a cancel by the user.
    ASSERT_EQ(firstSignIn.wait_for(30s), std::future_status::ready);
    EXPECT_EQ(firstSignIn.get(), "Collegamento annullato");
    // The second one got the port and waits for its own browser.
    ASSERT_TRUE(waitFor([&] { return !oauth.openedURL().empty(); }, 30s));
    // No click will ever come, so without this cancel the get below would not return.
    second.cancel();
    EXPECT_EQ(secondSignIn.get(), "Collegamento annullato");
}

TEST(DriveSignIn, BusyPortAndRefusedClientID) {
    OAuthStandIn oauth;
    ASSERT_TRUE(oauth.start());
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Earlier sign-ins can leave connections on this port in TIME_WAIT, and bind would then fail
    // without SO_REUSEADDR.
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(Rclone::signInPort);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(fd, 1), 0);
    ProcessHandle handle;
    EXPECT_EQ(Rclone::connect(handle, "", "", oauth.endpoints()),
              "Un'altra autorizzazione è già in corso. Chiudi la pagina di accesso nel browser e riprova.");
    EXPECT_FALSE(driveRemoteExists());
    ::close(fd);

    const std::string before = readFile(Rclone::configPath());
    // Written out as typed, the line feed would end the client_id line and open a section of its
    // own named evil. The ID is refused before the configuration changes by a single byte.
    auto refused = Rclone::connect(handle, std::string(clientID) + "\n[evil]\ntype = local", "", oauth.endpoints());
    ASSERT_TRUE(refused);
    EXPECT_NE(refused->find("«Client ID»"), std::string::npos) << *refused;
    EXPECT_EQ(readFile(Rclone::configPath()), before);
    EXPECT_TRUE(oauth.openedURL().empty()) << "no sign-in started";
}

TEST(DriveQueries, QuotaAndFoldersOfALocalRemote) {
    const std::string dir = makeTempDir("drive");
    // create_directory makes one level at a time, so alpha has to come before alpha/inner. The
    // inner folder and the file below must not show up in the listing.
    for (const char* d : {"/Zeta", "/alpha", "/alpha/inner"}) std::filesystem::create_directory(dir + d);
    writeFile(dir + "/file.txt", "x");
    ASSERT_TRUE(Rclone::store(Rclone::driveRemote, {{"type", "local"}, {"token", "x"}}));

    auto quota = Rclone::quota(TestSupport::uncancelled(), Rclone::driveRemote);
    ASSERT_TRUE(quota);
    EXPECT_GT(quota->total, 0);
    // The figures are those of the real disk, so only their relation can be checked.
    EXPECT_LE(quota->used, quota->total);
    auto names = Rclone::folders(TestSupport::uncancelled(), dir, Rclone::driveRemote);
    // The listing order is not part of the check; sorting by bytes puts the capital Z before the
    // small a.
    std::ranges::sort(names);
    EXPECT_EQ(names, (std::vector<std::string>{"Zeta", "alpha"}));

    // A failed listing looks the same as a folder without subfolders, while a failed quota query
    // gives no value at all.
    EXPECT_TRUE(Rclone::folders(TestSupport::uncancelled(), dir + "/missing", Rclone::driveRemote).empty());
    EXPECT_EQ(Rclone::quota(TestSupport::uncancelled(), "no-such-remote"), std::nullopt);
}
