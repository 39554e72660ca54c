// The private-server remote against real loopback servers of every kind: connect, the refusals and
// their messages, and that a failed connect leaves nothing behind.
#include <filesystem>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "Core/Config.h"
#include "Core/Paths.h"
#include "Core/Rclone.h"
#include "Core/RcloneRemotes.h"
#include "Servers.h"
#include "TestSupport.h"

using namespace TestSupport;

namespace {

// Both texts are compared in full with what connectServer and serverError return, so a change of
// wording or punctuation in the program has to be repeated here.
const std::string denied = "Accesso rifiutato: controlla utente e password.";
const std::string unreachable = "Server non raggiungibile: controlla indirizzo e porta.";

// A port of 0 leaves the field blank, while 2022 becomes "2022". The password is no part of the
// result: callers hand it to connectServer separately. The folder is fixed to "backups", which the
// SFTP test later looks for on the server's disk.
AppConfig serverConfig(ServerKind kind, const std::string& host, int port, const std::string& user) {
    AppConfig c;
    c.serverKind = kind;
    c.serverHost = host;
    c.serverPort = port ? std::to_string(port) : "";
    c.serverUser = user;
    c.serverPath = "backups";
    return c;
}

bool knownHostsExists() { return std::filesystem::exists(Rclone::knownHostsPath()); }

// Checks the two places a connect can leave traces in: the server section and the known hosts
// file. A section from an earlier successful connect would fail it too, so the tests call it
// before their first success or after a disconnect. The text in `why` tells which attempt failed,
// because the checks do not stop the test.
void expectNothingLeft(const std::string& why) {
    EXPECT_FALSE(Rclone::remotes().contains(Rclone::serverRemote)) << why;
    EXPECT_FALSE(knownHostsExists()) << why;
}

// The server section as it stands in the decrypted configuration.
std::string sectionText() {
    auto plain = Rclone::ConfigFile::read();
    // A marker instead of an empty string, so that a file that cannot be decrypted shows up in the
    // assertion output differently from a section that is missing.
    if (!plain) return "<unreadable>";
    auto at = plain->find("[quillmar-server]\n");
    if (at == std::string::npos) return {};
    // Runs to the end of the file, so a section stored after this one would be part of the text as
    // well.
    return plain->substr(at);
}

using TestSupport::closedPort;

}  // namespace

// The two refused attempts come first because expectNothingLeft needs a configuration without a
// server section. Only then does the connect succeed, and the rest of the test inspects what it
// wrote: section text, known hosts file, encryption, and finally a restic repository made through
// it.
TEST(ConnectServer, SftpWithPasswordPinsTheHostAndCarriesRestic) {
    SftpServer server;
    ASSERT_TRUE(server.start());
    AppConfig config = serverConfig(ServerKind::sftp, " 127.0.0.1\t", server.port, server.user);

    EXPECT_EQ(Rclone::connectServer(TestSupport::uncancelled(), config, "wrong-password"), denied);
    expectNothingLeft("wrong password");
    // Right user and password on a port where nobody listens: the connection itself is the only
    // thing that can fail, so the message must differ from the refused login.
    EXPECT_EQ(
        Rclone::connectServer(TestSupport::uncancelled(),
                              serverConfig(ServerKind::sftp, "127.0.0.1", closedPort(), server.user), server.pass),
        unreachable);
    expectNothingLeft("closed port");

    // connectServer returns an optional message, so nullopt means success. It is an ASSERT because
    // the checks that follow read what this call stored.
    ASSERT_EQ(Rclone::connectServer(TestSupport::uncancelled(), config, server.pass), std::nullopt);
    const std::string section = sectionText();
    // The order of the keys is part of the check. The text stops after "pass = " because rclone's
    // obscured form differs each time it is made and cannot be written down here.
    const std::string expectedStart = "[quillmar-server]\ntype = sftp\nhost = 127.0.0.1\nuser = " + server.user +
                                      "\nport = " + std::to_string(server.port) + "\npass = ";
    EXPECT_TRUE(section.starts_with(expectedStart)) << section;
    // rclone may add keys of its own (shell_type) after ours.
    EXPECT_NE(section.find("\nknown_hosts_file = " + Rclone::knownHostsPath() + "\n"), std::string::npos) << section;
    EXPECT_EQ(section.find(server.pass), std::string::npos) << "the password is stored obscured";

    struct stat st {};
    ASSERT_EQ(::stat(Rclone::knownHostsPath().c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also carries, leaving only the permissions:
    // read and write for the owner, nothing for others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // An entry for a port other than 22 is written as [host]:port. The blank at the end closes the
    // number, so an entry for port 20221 would not pass for port 2022.
    EXPECT_TRUE(readFile(Rclone::knownHostsPath()).starts_with("[127.0.0.1]:" + std::to_string(server.port) + " "));
    const std::string onDisk = readFile(Rclone::configPath());
    EXPECT_TRUE(Rclone::ConfigFile::isEncrypted(onDisk));
    // Not even the name of the remote may be legible in the file.
    EXPECT_EQ(onDisk.find("quillmar-server"), std::string::npos);

    // restic reaches the repository through the remote with the configuration password only.
    auto ce = Rclone::configEnvironment();
    Environment env = ce.env;
    // Gives "rclone:quillmar-server:backups". restic splits it into the remote's name and the path
    // on that remote, so the address and the login come from the rclone configuration alone.
    env["RESTIC_REPOSITORY"] = "rclone:quillmar-server:" + config.serverPath;
    // The rclone.program option makes restic start the same rclone as the tests instead of the
    // first one on the PATH.
    auto init = runProcess(TestSupport::uncancelled(), restic(), {"-o", "rclone.program=" + rclone(), "init"}, env,
                           std::string("repo-key"));
    EXPECT_EQ(init.status, 0) << init.errorOutput;
    // restic's init puts a file named config at the root of a repository. Finding it in the
    // server's own folder shows that the data went through the remote and landed under serverPath.
    EXPECT_TRUE(std::filesystem::exists(server.root + "/backups/config"));
}

// The first connect records the host key. A second server then takes over the same port with the
// same user, password and files, so that the key is the one thing that differs when the stored
// remote is used again.
TEST(ConnectServer, SftpHostKeyChangeGivesTheHostKeyMessage) {
    SftpServer server;
    ASSERT_TRUE(server.start());
    ASSERT_EQ(Rclone::connectServer(TestSupport::uncancelled(),
                                    serverConfig(ServerKind::sftp, "127.0.0.1", server.port, server.user), server.pass),
              std::nullopt);
    const int port = server.port;
    // The first server has to let go of the port before another can listen on it. The number was
    // copied beforehand for the second server's address.
    server.stop();

    // The same address, new host keys (a new cache folder).
    const std::string folder = makeTempDir("impostor");
    ::mkdir((folder + "/cache").c_str(), 0700);
    // The second server gets an empty configuration of its own through RCLONE_CONFIG, so it does
    // not touch the encrypted one that belongs to the test.
    writeFile(folder + "/empty.conf", "", 0600);
    BackgroundProcess impostor;
    bool restarted = false;
    // The port may not be free at once, so the start is tried up to 20 times, and each round first
    // stops the process of the round before.
    for (int i = 0; i < 20 && !restarted; ++i) {
        impostor.stop();
        // The wait ends when the port opens or when the process dies, at the latest after ten
        // seconds. It can thus end well without a server, which is why portOpen is asked once more
        // before the round counts as a success.
        restarted = impostor.start(rclone(),
                                   {"serve", "sftp", server.root, "--addr", "127.0.0.1:" + std::to_string(port),
                                    "--user", server.user, "--pass", server.pass, "--cache-dir", folder + "/cache",
                                    "--authorized-keys", "/dev/null"},
                                   {{"RCLONE_CONFIG", folder + "/empty.conf"}}, folder + "/serve.log") &&
                    waitFor([&] { return portOpen(port) || !impostor.isRunning(); }, std::chrono::seconds(10)) &&
                    portOpen(port);
    }
    ASSERT_TRUE(restarted);
    // Goes through the remote stored by the first connect, whose known hosts file still holds the
    // old key. With one try and one low-level try the refusal comes back without being repeated.
    auto r = Rclone::run(TestSupport::uncancelled(), {"lsd", "quillmar-server:", "--contimeout", "10s", "--timeout",
                                                      "20s", "--retries", "1", "--low-level-retries", "1"});
    EXPECT_NE(r.status, 0);
    // serverError gets rclone's raw error output and has to recognise the key mismatch in it.
    // Neither the unreachable nor the denied text would do, since the server answers and the
    // password is right.
    EXPECT_EQ(Rclone::serverError(r.errorOutput),
              "Il server si presenta con una chiave diversa da quella registrata. Se non l'hai cambiato tu, non "
              "collegarti da questa rete; altrimenti scollega e ricollega il server.")
        << r.errorOutput;
}

// Two ways to the same pinned state: connectServer with a key file, and a section stored by hand
// without known_hosts_file that pinServerIfNeeded completes.
TEST(ConnectServer, SftpKeyFileLoginAndLatePinning) {
    SshdServer server;
    ASSERT_TRUE(server.start());
    // The key is copied into the test's home because the configuration below names it with a
    // tilde, which only leads somewhere if the file is there.
    writeFile(home() + "/.ssh/id_ed25519", readFile(server.clientKey), 0600);
    AppConfig config = serverConfig(ServerKind::sftp, "127.0.0.1", server.port, server.user);
    config.serverKeyFile = "~/.ssh/id_ed25519";

    // An empty password means that the key file alone logs in. The section must then have no pass
    // key at all, not one with an empty value.
    ASSERT_EQ(Rclone::connectServer(TestSupport::uncancelled(), config, ""), std::nullopt);
    const auto section = Rclone::remotes().at(Rclone::serverRemote);
    // The tilde has to be replaced before the path is stored: "~/.ssh/id_ed25519" becomes the home
    // folder followed by "/.ssh/id_ed25519".
    EXPECT_EQ(section.value("key_file", ""), home() + "/.ssh/id_ed25519");
    EXPECT_FALSE(section.contains("pass"));

    // A remote written before host keys were pinned gets them at the next start.
    Rclone::disconnectServer();
    // Five keys and no known_hosts_file, the state that pinServerIfNeeded looks for. The
    // disconnect before it removed the file of the first half, so the one read further down can
    // only come from the late pinning.
    ASSERT_TRUE(Rclone::store(Rclone::serverRemote, {{"type", "sftp"},
                                                     {"host", "127.0.0.1"},
                                                     {"user", server.user},
                                                     {"port", std::to_string(server.port)},
                                                     {"key_file", home() + "/.ssh/id_ed25519"}}));
    Rclone::pinServerIfNeeded(TestSupport::uncancelled());
    EXPECT_EQ(Rclone::remotes().at(Rclone::serverRemote).value("known_hosts_file", ""), Rclone::knownHostsPath());
    EXPECT_NE(readFile(Rclone::knownHostsPath()).find("ssh-ed25519"), std::string::npos);
    // A listing that works shows that the recorded key is the one the server presents, not merely
    // that some key was written.
    auto r = Rclone::run(TestSupport::uncancelled(), {"lsd", "quillmar-server:"});
    EXPECT_EQ(r.status, 0) << r.errorOutput;

    Rclone::disconnectServer();
    expectNothingLeft("disconnect");
}

TEST(ConnectServer, WebdavRefusesAWrongPassword) {
    WebdavServer server;
    ASSERT_TRUE(server.start());
    // For WebDAV the host field takes the whole URL, port included, which is why the port argument
    // is 0.
    AppConfig config = serverConfig(ServerKind::webdav, server.url(), 0, server.user);
    config.serverPort = "8080";  // no port key for WebDAV, whatever the field holds

    EXPECT_EQ(Rclone::connectServer(TestSupport::uncancelled(), config, "wrong"), denied);
    expectNothingLeft("wrong password");
    EXPECT_EQ(Rclone::connectServer(
                  TestSupport::uncancelled(),
                  serverConfig(ServerKind::webdav, "http://127.0.0.1:" + std::to_string(closedPort()), 0, server.user),
                  server.pass),
              unreachable);
    expectNothingLeft("closed port");

    ASSERT_EQ(Rclone::connectServer(TestSupport::uncancelled(), config, server.pass), std::nullopt);
    // at() throws when the remote is missing, while value() falls back to "" for a missing key and
    // lets the comparison report it.
    const auto section = Rclone::remotes().at(Rclone::serverRemote);
    EXPECT_EQ(section.value("url", ""), server.url());
    EXPECT_FALSE(section.contains("port"));
}

TEST(ConnectServer, AnAddressThatHoldsTheDigitsOfAStatusCodeIsStillUnreachable) {
    // rclone repeats the address in its error: a port or folder with "401" in it is no refused login.
    const std::string url = "http://127.0.0.1:" + std::to_string(closedPort()) + "/backups-2401";
    // The digits 401 stand in the folder name "backups-2401", and nothing listens on the port. A
    // plain search for "401" in the error text would call this a refused login.
    EXPECT_EQ(
        Rclone::connectServer(TestSupport::uncancelled(), serverConfig(ServerKind::webdav, url, 0, "quser"), "pw"),
        unreachable);
    expectNothingLeft("closed port");
    // The port 14030 contains the digits 403, yet the text reports a refused connection. In the
    // two lines after it the codes 401 and 403 stand alone as numbers, and there they do mean a
    // refused login.
    EXPECT_EQ(Rclone::serverError("dial tcp 127.0.0.1:14030: connect: connection refused"), unreachable);
    EXPECT_EQ(Rclone::serverError("Propfind \"http://nas/dav/\": 401 Unauthorized"), denied);
    EXPECT_EQ(Rclone::serverError("AccessDenied: status code: 403, request id: 17"), denied);
}

// Covers a secret that cannot be written, a closed port, and then a good connect whose section and
// versioning answers are checked.
TEST(ConnectServer, S3KeepsTheSecretAsTypedAndAnswersVersioning) {
    S3Server server;
    ASSERT_TRUE(server.start()) << "s3rver missing? run scripts/install-deps";
    AppConfig config = serverConfig(ServerKind::s3, server.endpoint(), 0, S3Server::accessKey);

    // A value in the configuration is one line, so a secret with a line feed cannot be stored. The
    // general message comes back here, not one that names a field as for the user name further
    // down.
    EXPECT_EQ(Rclone::connectServer(TestSupport::uncancelled(), config, "S3\nRVER"), "Configurazione non riuscita");
    expectNothingLeft("secret with a line feed");
    EXPECT_EQ(Rclone::connectServer(TestSupport::uncancelled(),
                                    serverConfig(ServerKind::s3, "http://127.0.0.1:" + std::to_string(closedPort()), 0,
                                                 S3Server::accessKey),
                                    S3Server::secretKey),
              unreachable);
    expectNothingLeft("closed port");

    ASSERT_EQ(Rclone::connectServer(TestSupport::uncancelled(), config, S3Server::secretKey), std::nullopt);
    const auto section = Rclone::remotes().at(Rclone::serverRemote);
    // Unlike the SFTP password, the S3 secret is kept as typed, because rclone expects
    // secret_access_key unobscured. Only the encryption of the whole file hides it.
    EXPECT_EQ(section.value("secret_access_key", ""), S3Server::secretKey);
    // "Other" is rclone's provider value for S3-compatible services that it does not know by name.
    EXPECT_EQ(section.value("provider", ""), "Other");
    // A bucket that never had versioning answers "Unversioned", whereas an empty or unknown bucket
    // name gives nullopt. Callers can therefore tell "no versioning" from "no answer".
    EXPECT_EQ(Rclone::versioning(TestSupport::uncancelled(), server.bucket), "Unversioned");
    EXPECT_EQ(Rclone::versioning(TestSupport::uncancelled(), ""), std::nullopt);
    EXPECT_EQ(Rclone::versioning(TestSupport::uncancelled(), "no-such-bucket"), std::nullopt);
}

TEST(ConnectServer, SmbRefusesAWrongPassword) {
    SmbServer server;
    ASSERT_TRUE(server.start());
    // The port is passed on because the test server listens on one of its own choosing, not on the
    // SMB default.
    AppConfig config = serverConfig(ServerKind::smb, "127.0.0.1", server.port, server.user);

    EXPECT_EQ(Rclone::connectServer(TestSupport::uncancelled(), config, "wrong"), denied);
    expectNothingLeft("wrong password");
    EXPECT_EQ(Rclone::connectServer(TestSupport::uncancelled(),
                                    serverConfig(ServerKind::smb, "127.0.0.1", closedPort(), server.user), server.pass),
              unreachable);
    expectNothingLeft("closed port");

    ASSERT_EQ(Rclone::connectServer(TestSupport::uncancelled(), config, server.pass), std::nullopt);
    // The top level of an SMB remote lists its shares. The whole vector is compared, so any entry
    // besides "share" would fail the test.
    EXPECT_EQ(Rclone::folders(TestSupport::uncancelled(), "", Rclone::serverRemote), std::vector<std::string>{"share"});
}

TEST(ConnectServer, TypedControlCharactersLeaveTheWorkingRemoteAlone) {
    WebdavServer server;
    ASSERT_TRUE(server.start());
    ASSERT_EQ(Rclone::connectServer(TestSupport::uncancelled(),
                                    serverConfig(ServerKind::webdav, server.url(), 0, server.user), server.pass),
              std::nullopt);
    // The encrypted bytes are compared, not the decrypted text. rclone's format takes a new random
    // nonce for each encryption, so equal bytes mean that the file was not written again, not even
    // with the same content.
    const std::string before = readFile(Rclone::configPath());

    // Written as typed, this user name would end its own line and begin a section called [evil].
    // It has to be refused before anything is stored or removed.
    auto message = Rclone::connectServer(TestSupport::uncancelled(),
                                         serverConfig(ServerKind::webdav, server.url(), 0, "u\n[evil]"), server.pass);
    ASSERT_TRUE(message);
    // Only the label of the field is looked for, so the rest of the sentence may change without
    // breaking the test.
    EXPECT_NE(message->find("«Utente»"), std::string::npos) << *message;
    EXPECT_EQ(readFile(Rclone::configPath()), before);
    EXPECT_TRUE(Rclone::remotes().contains(Rclone::serverRemote));
}

TEST(StoreSection, RefusesLineBreaksAndReplacesAnOlderSection) {
    // This section supplies the key_file that must be gone once the same remote is stored with
    // another type.
    ASSERT_TRUE(Rclone::store(Rclone::serverRemote, {{"type", "sftp"}, {"host", "h"}, {"key_file", "/old/key"}}));
    EXPECT_FALSE(Rclone::store(Rclone::serverRemote, {{"type", "local"}, {"x", "a\nb"}}));
    // U+2028 is Unicode's line separator. Looking for "\n" alone would let it through.
    EXPECT_FALSE(Rclone::store(Rclone::serverRemote, {{"type", "local"}, {"x", "a\u2028b"}}));

    // Written again without a delete first: the old keys must not survive in a merged section.
    ASSERT_TRUE(Rclone::store(Rclone::serverRemote, {{"type", "webdav"}, {"url", "http://127.0.0.1:1/"}}));
    const auto section = Rclone::remotes().at(Rclone::serverRemote);
    EXPECT_EQ(section.value("type", ""), "webdav");
    EXPECT_FALSE(section.contains("key_file"));
    // The key x appears only in the two refused calls, so its absence shows that a refusal writes
    // nothing.
    EXPECT_FALSE(section.contains("x"));
    EXPECT_TRUE(Rclone::ConfigFile::isEncrypted(readFile(Rclone::configPath())));
    // Nothing in the clear was left in the storage folder on the way.
    for (const auto& entry : std::filesystem::directory_iterator(Paths::support()))
        EXPECT_EQ(readFile(entry.path()).find("webdav"), std::string::npos) << entry.path();
}

TEST(StoreSection, RefusesValuesThatRcloneCannotKeepAndKeepsTheFileReadable) {
    // rclone's reader takes a value that starts (after blanks) with a backtick or three double quotes
    // as quoted: unclosed, it makes the whole file unreadable, every remote with it.
    ASSERT_TRUE(Rclone::store(Rclone::driveRemote, {{"type", "local"}}));
    // A backtick at the start, three double quotes, ordinary blanks before a backtick, a no-break
    // space before one, and a closed pair. The last would leave the file readable, but a reader
    // that takes backticks as quotes would give back a b without them.
    for (const std::string value : {"`S3RVER", "\"\"\"x", " \t`x", "\u00a0`x", "`a b`"})
        EXPECT_FALSE(Rclone::store(Rclone::serverRemote, {{"type", "s3"}, {"secret_access_key", value}})) << value;
    // The list comes from reading the whole file, so finding the other remote in it shows that the
    // five refusals did no damage.
    EXPECT_TRUE(Rclone::remotes().contains(Rclone::driveRemote));

    // rclone rewrites the whole file on every change of its own (a sign-in, a token refresh, a delete)
    // and then wraps a value holding a backtick but no double quote in double quotes: such a value
    // would hold only until then. A value that is accepted must survive that rewrite as it is.
    for (const std::string value : {"a`b", "ab`", "a\"b`c", "\"abc\"", "x\"\"\"y", "a'b"}) {
        // Stored anew in each round because disconnect() takes it away again in the rounds whose
        // value is kept.
        ASSERT_TRUE(Rclone::store(Rclone::driveRemote, {{"type", "local"}}));
        // In this list the backtick alone decides: "a`b" is refused, and so is "a\"b`c" although
        // it also holds a double quote, while "\"abc\"" and "a'b" are kept.
        const bool kept = value.find('`') == std::string::npos;
        EXPECT_EQ(Rclone::store(Rclone::serverRemote, {{"type", "s3"}, {"secret_access_key", value}}), kept) << value;
        if (!kept) continue;
        Rclone::disconnect();  // rclone rewrites the file
        // Proves that the delete went through. Without it, the comparison below could be reading
        // the file as store() wrote it, before any rewrite.
        ASSERT_FALSE(Rclone::remotes().contains(Rclone::driveRemote));
        EXPECT_EQ(Rclone::remotes().at(Rclone::serverRemote).value("secret_access_key", ""), value);
    }

    // The S3 secret as the user typed it, through the connection that writes it.
    ASSERT_TRUE(Rclone::store(Rclone::driveRemote, {{"type", "local"}}));
    S3Server server;
    ASSERT_TRUE(server.start()) << "s3rver missing? run scripts/install-deps";
    // The backtick comes after "S3", not first, so this secret falls under the rule about the
    // rewrite and not under the one about quoted values.
    const std::string secret = "S3`" + std::string(S3Server::secretKey);
    // The section of the last kept value, a'b, is still in the file at this point. The check after
    // this call therefore also shows that a secret refused while being stored takes the older
    // server section with it, unlike the refused user name above, which leaves it in place.
    EXPECT_EQ(Rclone::connectServer(TestSupport::uncancelled(),
                                    serverConfig(ServerKind::s3, server.endpoint(), 0, S3Server::accessKey), secret),
              "Configurazione non riuscita");
    expectNothingLeft("secret with a backtick");
    EXPECT_TRUE(Rclone::remotes().contains(Rclone::driveRemote)) << "the other remote stays readable";
}
