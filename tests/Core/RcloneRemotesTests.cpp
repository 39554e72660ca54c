// The server section per kind, the typed-value checks, the host-key text, section replacement and the
// message tables of the server remote and the Drive sign-in: pure functions, no child runs.
#include <gtest/gtest.h>

#include "Core/Config.h"
#include "Core/Paths.h"
#include "Core/RcloneRemotes.h"
#include "TestSupport.h"

using Rclone::Entries;

namespace {
// Takes the typed values unchecked and untrimmed, as the form would hand them over. Passwords and
// secret keys are not among them; serverSection gets those as separate arguments.
AppConfig server(ServerKind kind, std::string host, std::string port, std::string user, std::string keyFile = {}) {
    AppConfig c;
    c.serverKind = kind;
    c.serverHost = std::move(host);
    c.serverPort = std::move(port);
    c.serverUser = std::move(user);
    c.serverKeyFile = std::move(keyFile);
    // Set for every case yet absent from all the expected sections: the path is not part of the
    // remote's section.
    c.serverPath = "backups";
    return c;
}
}  // namespace

TEST(ServerSection, KeysPerKindInOrder) {
    const std::string kh = Rclone::knownHostsPath();
    const std::string home = Paths::home();
    struct Case {
        const char* name;
        AppConfig config;
        // No value and a given one differ: sftp without a value has no pass line, webdav writes an
        // empty one. A given value goes into the section unchanged.
        std::optional<std::string> pass;
        std::string secretKey;
        Entries expected;
    };
    // Blanks are trimmed from host, port, user and access key, and a port of blanks only counts as
    // empty. The S3 secret keeps its blanks, since they could belong to it. Only a leading ~/
    // becomes the home folder; in ~bob/key the tilde stays. A port typed earlier for another kind
    // must not leak into webdav or s3, which carry theirs in the URL.
    const std::vector<Case> cases = {
        {"sftp, all fields, blanks trimmed, ~ expanded",
         server(ServerKind::sftp, " nas.example.org\t", " 2222 ", " al ", "~/.ssh/id_ed25519"),
         "OBSC",
         "",
         {{"type", "sftp"},
          {"host", "nas.example.org"},
          {"user", "al"},
          {"port", "2222"},
          {"pass", "OBSC"},
          {"key_file", home + "/.ssh/id_ed25519"},
          {"known_hosts_file", kh}}},
        {"sftp, key file only: no pass, ~user not expanded",
         server(ServerKind::sftp, "h", "", "u", "~bob/key"),
         std::nullopt,
         "",
         {{"type", "sftp"}, {"host", "h"}, {"user", "u"}, {"key_file", "~bob/key"}, {"known_hosts_file", kh}}},
        {"webdav without secret keeps an empty pass and never a port",
         server(ServerKind::webdav, "https://dav.example.org/x", "8443", "u"),
         std::nullopt,
         "",
         {{"type", "webdav"}, {"url", "https://dav.example.org/x"}, {"vendor", "other"}, {"user", "u"}, {"pass", ""}}},
        {"s3 secret as typed, no port",
         server(ServerKind::s3, " https://s3.example.org ", "9000", " AK "),
         std::nullopt,
         " s3cr=t ",
         {{"type", "s3"},
          {"provider", "Other"},
          {"endpoint", "https://s3.example.org"},
          {"access_key_id", "AK"},
          {"secret_access_key", " s3cr=t "}}},
        {"smb with an empty port field",
         server(ServerKind::smb, "nas", "  ", "u"),
         "OBSC",
         "",
         {{"type", "smb"}, {"host", "nas"}, {"user", "u"}, {"pass", "OBSC"}}},
    };
    for (const auto& c : cases) EXPECT_EQ(Rclone::serverSection(c.config, c.pass, c.secretKey), c.expected) << c.name;
}

TEST(ServerSection, TypedValuesWithControlCharactersAreRefusedByField) {
    struct Case {
        const char* name;
        AppConfig config;
        std::optional<std::string> field;  // label named in the message, nothing when accepted
    };
    // Position matters: the tab in "\t22" is trimmed away and accepted, the one in "2\t2" is
    // refused. The NUL case passes its length of 3, because a plain literal would end at the NUL
    // and test just "k". U+0085 and U+2028 take two and three bytes in UTF-8, so looking for
    // single bytes below 0x20 would miss them. The S3 port is not checked because it is never
    // written.
    const std::vector<Case> cases = {
        {"clean, blanks at the ends", server(ServerKind::sftp, " h ", "\t22", " u ", "~/k"), std::nullopt},
        {"line feed in host", server(ServerKind::sftp, "h\n[evil]", "", "u"), "Indirizzo"},
        {"carriage return in user", server(ServerKind::smb, "h", "", "u\rx"), "Utente"},
        {"tab inside port", server(ServerKind::sftp, "h", "2\t2", "u"), "Porta"},
        {"NUL in key file", server(ServerKind::sftp, "h", "", "u", std::string("k\0x", 3)),
         "Chiave SSH, al posto della password"},
        {"U+2028 in the url", server(ServerKind::webdav, "https://a\u2028b", "", "u"), "URL"},
        {"C1 NEL in the access key", server(ServerKind::s3, "https://s3", "", "a\u0085b"), "Access key"},
        {"port of a kind without port is ignored", server(ServerKind::s3, "https://s3", "1\n2", "a"), std::nullopt},
        {"accented letters are fine", server(ServerKind::sftp, "h", "", "nicolò"), std::nullopt},
    };
    for (const auto& c : cases) {
        auto message = Rclone::checkServerFields(c.config);
        if (!c.field) {
            EXPECT_FALSE(message) << c.name;
            continue;
        }
        ASSERT_TRUE(message) << c.name;
        // The guillemets are part of the search, so the label must be quoted whole and a word that
        // merely occurs in the sentence does not count.
        EXPECT_NE(message->find("«" + *c.field + "»"), std::string::npos) << c.name << ": " << *message;
    }
    // The path is checked as well, though it never reaches the section. server() gives each
    // configuration a good path, so the bad one is set afterwards.
    AppConfig path = server(ServerKind::sftp, "h", "", "u");
    path.serverPath = "a\nb";
    EXPECT_TRUE(Rclone::checkServerFields(path));
}

TEST(ServerSection, LineBreaksAsTheConfigurationReadsThem) {
    // Besides LF and CR, five more characters end a line: vertical tab, form feed, U+0085, U+2028
    // and U+2029. A value containing one of them could be read back as two lines.
    for (const char* s : {"a\nb", "a\vb", "a\fb", "a\rb", "a\u0085b", "a\u2028b", "a\u2029b"})
        EXPECT_TRUE(Rclone::hasLineBreak(s)) << s;
    // The last string is a near miss in UTF-8: è ends in A8 and U+2027 is E2 80 A7, while U+2028
    // is E2 80 A8. A test on single bytes or on the first two would wrongly report a break.
    for (const char* s : {"", "a\tb", "plain", "\u00e8\u2027"}) EXPECT_FALSE(Rclone::hasLineBreak(s)) << s;
}

TEST(ServerSection, KeyscanArgumentsAndKeptLines) {
    // -T 10 limits the wait for the server to ten seconds. The port option appears only when a
    // port was typed.
    EXPECT_EQ(Rclone::keyscanArguments("nas", "2222"),
              (std::vector<std::string>{"-T", "10", "-p", "2222", "--", "nas"}));
    // After -- nothing is read as an option, so a host that begins with a dash stays a host name.
    EXPECT_EQ(Rclone::keyscanArguments("-oProxyCommand=x", ""),
              (std::vector<std::string>{"-T", "10", "--", "-oProxyCommand=x"}));
    // Comment lines, blank lines and the carriage return go, the order of the keys stays, and the
    // last line gains its missing line feed.
    EXPECT_EQ(Rclone::knownHostsText("# 127.0.0.1:22 SSH-2.0\n\n[h]:2 ssh-ed25519 AAA\r\n[h]:2 ssh-rsa BBB"),
              "[h]:2 ssh-ed25519 AAA\n[h]:2 ssh-rsa BBB\n");
    // An empty result tells the caller that the scan brought no key, even though it printed
    // something.
    EXPECT_EQ(Rclone::knownHostsText("# only a comment\n#another\n\n"), "");
}

TEST(ServerSection, ReplacingDropsEverySectionOfThatNameOnly) {
    // The name to replace occurs twice, the second time with blanks around and inside the
    // brackets. The first section's name is a prefix of it, so comparing only the beginning would
    // drop the Drive remote too.
    const std::string plain =
        "[quillmar]\ntype = drive\ntoken = T\n\n"
        "[quillmar-server]\ntype = sftp\nkey_file = /old\n"
        "[other]\ntype = local\n"
        " [ quillmar-server ] \nhost = again\n";
    // Both old sections go with all their lines, key_file and host included, so no setting of the
    // former server survives. The new section is appended at the end after a blank line.
    const std::string out = Rclone::replaceSection(plain, "quillmar-server", {{"type", "webdav"}, {"url", "u"}});
    EXPECT_EQ(out,
              "[quillmar]\ntype = drive\ntoken = T\n\n"
              "[other]\ntype = local\n"
              "\n[quillmar-server]\ntype = webdav\nurl = u\n");
    // The blank line is written even when there is nothing before it.
    EXPECT_EQ(Rclone::replaceSection("", "a", {{"k", "v"}}), "\n[a]\nk = v\n");
}

TEST(ServerError, FirstMatchingRuleWins) {
    const std::string hostKey =
        "Il server si presenta con una chiave diversa da quella registrata. Se non l'hai cambiato tu, non "
        "collegarti da questa rete; altrimenti scollega e ricollega il server.";
    const std::string denied = "Accesso rifiutato: controlla utente e password.";
    const std::string unreachable = "Server non raggiungibile: controlla indirizzo e porta.";
    struct Case {
        std::string text, expected;
    };
    // The order of the rules shows in the first text: it also contains "connection refused", yet
    // the changed host key must win, because advice to check the address would hide it. Letter
    // case is ignored, as in "Permission Denied" and "i/o Timeout". When no rule matches, the last
    // line is shown without its date and time, and an empty text gets a general message.
    const std::vector<Case> cases = {
        {"ssh: handshake failed: knownhosts: key mismatch (connection refused)", hostKey},
        {"sftp: Permission Denied", denied},
        {"webdav: 401 Unauthorized", denied},
        {"ssh: unable to authenticate, attempted methods [none password]", denied},
        {"smb: The attempted logon is invalid. This is either due to a bad username or authentication information.",
         denied},
        {"S3: InvalidAccessKeyId: bad", denied},
        {"dial tcp 127.0.0.1:1: connect: connection refused", unreachable},
        {"i/o Timeout", unreachable},
        {"lookup nas: no such host", unreachable},
        {"2026/12/18 21:40:43 ERROR : : error listing: directory not found\n"
         "2026/12/18 21:40:43 Failed to lsd with 2 errors: last error was: directory not found\n",
         "Failed to lsd with 2 errors: last error was: directory not found"},
        {"", "Server non raggiungibile"},
    };
    for (const auto& c : cases) EXPECT_EQ(Rclone::serverError(c.text), c.expected) << c.text;
}

TEST(DriveQueries, QuotaAndFolderParsing) {
    // Quota lists used before total, the reverse of the JSON here, and the free figure is ignored.
    EXPECT_EQ(Rclone::parseQuota(R"({"total":1000,"used":250,"free":750})"), (Rclone::Quota{250, 1000}));
    // A number in exponent form is accepted, and a missing used figure counts as 0.
    EXPECT_EQ(Rclone::parseQuota(R"({"total":1e3})"), (Rclone::Quota{0, 1000}));
    // A total of the wrong type becomes 0, unlike a missing total, which gives no quota at all, as
    // further down.
    EXPECT_EQ(Rclone::parseQuota(R"({"used":5,"total":"9"})"), (Rclone::Quota{5, 0}));
    // A figure past int64 is refused, not wrapped to a negative size or clamped.
    EXPECT_EQ(Rclone::parseQuota(R"({"total":9223372036854775808,"used":1e19})"), (Rclone::Quota{0, 0}));
    // The largest int64 must survive exactly. Read as a double it would round up to 2^63 and be
    // refused like the figure above. A fraction is cut off, so 2.5 gives 2.
    EXPECT_EQ(Rclone::parseQuota(R"({"total":9223372036854775807,"used":2.5})"), (Rclone::Quota{2, INT64_MAX}));
    EXPECT_FALSE(Rclone::parseQuota(R"({"used":250})"));
    EXPECT_FALSE(Rclone::parseQuota("{}"));
    EXPECT_FALSE(Rclone::parseQuota("[]"));
    EXPECT_FALSE(Rclone::parseQuota("not json"));

    // rclone marks folders with a trailing slash, which is removed; the order of the output is
    // kept.
    EXPECT_EQ(Rclone::parseFolders("Zeta/\nalpha/\n"), (std::vector<std::string>{"Zeta", "alpha"}));
    // Slashes go from both ends and empty lines are skipped, but the blank inside the name stays.
    EXPECT_EQ(Rclone::parseFolders("\n/a b//\n\n"), (std::vector<std::string>{"a b"}));
    EXPECT_TRUE(Rclone::parseFolders("").empty());
}

TEST(DriveSignIn, MessagesInOrder) {
    const std::string busy =
        "2026/12/18 21:41:58 Fatal error: config failed to refresh token: failed to start auth webserver: "
        "listen tcp 127.0.0.1:53682: bind: address already in use\n";
    // The cancel flag is looked at first: whatever rclone printed before it ended, the user who
    // cancelled sees only that.
    EXPECT_EQ(Rclone::signInError(true, busy), "Collegamento annullato");
    // The same output without a cancel is recognised by its text as a port already in use.
    EXPECT_EQ(Rclone::signInError(false, busy),
              "Un'altra autorizzazione è già in corso. Chiudi la pagina di accesso nel browser e riprova.");
    // For other failures the date, the time and the words "Fatal error:" are cut, leaving the
    // reason itself.
    EXPECT_EQ(Rclone::signInError(false, "2026/12/18 21:41:58 Fatal error: config failed: oauth2: bad\n"),
              "config failed: oauth2: bad");
    // Output made of empty lines only holds no reason to show, so the general message takes its
    // place.
    EXPECT_EQ(Rclone::signInError(false, "\n\n"), "Autorizzazione non completata");
}
