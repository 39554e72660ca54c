#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslConfiguration>

#include "App/Updates.h"
#include "AppModelHarness.h"
#include "Servers.h"
#include "TestSupport.h"

using namespace std::chrono_literals;
using Kind = UpdateFeed::Alert::Kind;

TEST(Links, SecureTakesOnlyHttpsLinksWithAHostAsWritten) {
    const struct {
        const char* text;
        bool accepted;
    } cases[] = {
        {"https://quillmar.example/feed.json", true},
        {"https://quillmar.example:8443/a?b=c#d", true},
        {"https://127.0.0.1:4443/feed", true},
        {"HTTPS://quillmar.example/", false},  // QUrl would lower the scheme; the text decides
        {"Https://quillmar.example/", false},
        {"http://quillmar.example/", false},
        {"https:///path-only", false},
        {"https:quillmar.example", false},
        {"https://user@quillmar.example/", false},
        {"https://user:pass@quillmar.example/", false},
        {"https://exa mple.com/", false},
        {" https://quillmar.example/", false},
        {"https://quillmar.example:99999/", false},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"", false},
    };
    for (const auto& c : cases) {
        const auto url = Links::secure(QString::fromUtf8(c.text));
        EXPECT_EQ(url.has_value(), c.accepted) << c.text;
        if (url) {
            EXPECT_EQ(url->scheme(), "https") << c.text;
        }
    }
}

TEST(Links, UrlReadsOnlyTextValuesOfTheTable) {
    const QJsonObject info{{"QMTermsURL", "https://quillmar.example/terms"},
                           {"QMPrivacyURL", 42},
                           {"QMChangelogURL", QJsonArray{"https://quillmar.example/new"}},
                           {"QMUpdateFeedURL", ""}};
    EXPECT_EQ(Links::url(info, Links::termsKey), QUrl("https://quillmar.example/terms"));
    EXPECT_FALSE(Links::url(info, Links::privacyKey));
    EXPECT_FALSE(Links::url(info, Links::changelogKey));
    EXPECT_FALSE(Links::url(info, Links::updateFeedKey));
    EXPECT_FALSE(Links::url(QJsonObject{}, Links::termsKey));
}

TEST(Links, TheBuildEmbedsItsTableWithEveryLinkEmptyByDefault) {
    const QJsonObject& info = Links::bundled();
    for (const char* key : {Links::updateFeedKey, Links::changelogKey, Links::termsKey, Links::privacyKey}) {
        ASSERT_TRUE(info.contains(key)) << key;
        EXPECT_FALSE(Links::url(key)) << key;
    }
    EXPECT_FALSE(Updater::appVersion().isEmpty());
    EXPECT_NE(Updater::appVersion(), "0");
    EXPECT_EQ(Updater::appVersion(QJsonObject{}), "0");
    EXPECT_EQ(Updater::appVersion(QJsonObject{{"version", 2}}), "0");
    EXPECT_EQ(Updater::appVersion(QJsonObject{{"version", ""}}), "0");
}

TEST(UpdateFeed, VersionsCompareByTheirNumbersThenTheirPreReleaseTag) {
    const struct {
        const char* a;
        const char* b;
        int order;  // sign of a compared with b
    } cases[] = {
        {"1.10", "1.9", 1},
        {"1.9", "1.10", -1},
        {"1.0", "1.0.0", 0},  // a missing number counts as 0
        {"1.0.1", "1.0", 1},
        {"2", "1.99.99", 1},
        {"01.2", "1.2", 0},
        {"2.0-beta", "2.0", -1},  // a pre-release comes before its release
        {"2.0", "2.0-rc1", 1},
        {"2.0-rc2", "2.0-rc10", -1},  // digit runs by value
        {"2.0-alpha", "2.0-beta", -1},
        {"2.0-beta.2", "2.0-beta.10", -1},
        {"2.1-beta", "2.0", 1},  // the numbers decide first
        {"1.0", "0", 1},         // a build without a version runs "0"
        {"0", "0", 0},
        {"99999999999999999999.0", "99999999999999999998.0", 1},  // no overflow
    };
    for (const auto& c : cases) {
        const auto order = UpdateFeed::compareVersions(c.a, c.b);
        const int sign = order < 0 ? -1 : order > 0 ? 1 : 0;
        EXPECT_EQ(sign, c.order) << c.a << " vs " << c.b;
    }
}

TEST(UpdateFeed, EvaluateReadsOnlyAWholePlainFeed) {
    const auto ok = [](const char* body) { return UpdateFeed::Reply{std::nullopt, 200, body, false}; };
    const struct {
        const char* name;
        UpdateFeed::Reply reply;
        const char* current;
        Kind kind;
        const char* link;  // opened on "Scarica"; empty for none
    } cases[] = {
        {"newer with an https page", ok(R"({"version":"1.10","url":"https://quillmar.example/get"})"), "1.9",
         Kind::newer, "https://quillmar.example/get"},
        {"newer, page over http", ok(R"({"version":"1.10","url":"http://quillmar.example/get"})"), "1.9", Kind::newer,
         ""},
        {"newer, page with a user", ok(R"({"version":"1.10","url":"https://me@quillmar.example/"})"), "1.9",
         Kind::newer, ""},
        {"newer, no page", ok(R"({"version":"1.10"})"), "1.9", Kind::newer, ""},
        {"newer, page not a text", ok(R"({"version":"1.10","url":7})"), "1.9", Kind::newer, ""},
        {"older", ok(R"({"version":"1.9","url":"https://quillmar.example/get"})"), "1.10", Kind::upToDate, ""},
        {"equal", ok(R"({"version":"1.0"})"), "1.0.0", Kind::upToDate, ""},
        {"other members ignored", ok(R"({"version":"3.0","notes":["a"]})"), "0", Kind::newer, ""},
        {"created reply", {std::nullopt, 204, R"({"version":"3.0"})", false}, "1.0", Kind::newer, ""},
        {"an error page holding a feed", {std::nullopt, 500, R"({"version":"9.0"})", false}, "1.0", Kind::failure, ""},
        {"a redirect left unfollowed", {std::nullopt, 301, R"({"version":"9.0"})", false}, "1.0", Kind::failure, ""},
        {"transport error", {QStringLiteral("Connection refused"), 0, "", false}, "1.0", Kind::failure, ""},
        {"too large", {std::nullopt, 200, R"({"version":"9.0"})", true}, "1.0", Kind::failure, ""},
        {"an array", ok(R"(["1.10"])"), "1.0", Kind::failure, ""},
        {"a numeric version", ok(R"({"version":1.1})"), "1.0", Kind::failure, ""},
        {"no version", ok(R"({"url":"https://quillmar.example/"})"), "1.0", Kind::failure, ""},
        {"not JSON", ok("<html>Moved</html>"), "1.0", Kind::failure, ""},
        {"a version that is a sentence", ok(R"({"version":"2.0 - clicca qui"})"), "1.0", Kind::failure, ""},
        {"a version of 40 characters", ok(R"({"version":"1.0-aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"})"), "1.0",
         Kind::failure, ""},
        {"five numbers", ok(R"({"version":"1.2.3.4.5"})"), "1.0", Kind::failure, ""},
    };
    for (const auto& c : cases) {
        const auto alert = UpdateFeed::evaluate(c.reply, c.current);
        EXPECT_EQ(alert.kind, c.kind) << c.name;
        EXPECT_EQ(alert.link ? alert.link->toString() : QString(), QString(c.link)) << c.name;
        EXPECT_EQ(alert.action.isEmpty(), !alert.link) << c.name;
    }
}

TEST(UpdateFeed, AlertTextsNameBothVersions) {
    const auto newer =
        UpdateFeed::evaluate({std::nullopt, 200, R"({"version":"1.2","url":"https://q.example/"})", false}, "0");
    EXPECT_EQ(newer.title, "È disponibile Quillmar 1.2");
    EXPECT_EQ(newer.message, "Stai usando la versione 0.");
    EXPECT_EQ(newer.action, "Scarica");
    EXPECT_EQ(newer.dismiss, "Più tardi");
    const auto same = UpdateFeed::evaluate({std::nullopt, 200, R"({"version":"1.2"})", false}, "1.2");
    EXPECT_EQ(same.title, "Quillmar è aggiornato");
    EXPECT_EQ(same.message, "La versione 1.2 è la più recente.");
    EXPECT_EQ(same.dismiss, "OK");
    const auto failed = UpdateFeed::evaluate({QStringLiteral("x"), 0, "", false}, "1.2");
    EXPECT_EQ(failed.title, "Controllo non riuscito");
    EXPECT_EQ(failed.message, "Non è stato possibile verificare gli aggiornamenti. Riprova più tardi.");
}

namespace {

// tests/support/feed_server.py on a free port, over HTTPS with a certificate of its own when asked.
class FeedServer {
  public:
    bool start(bool https) {
        folder = TestSupport::makeTempDir("feed");
        std::vector<std::string> args{TestSupport::sourceDir() + "/tests/support/feed_server.py", folder,
                                      folder + "/port"};
        if (https) {
            const auto made = TestSupport::sh(
                "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1 -subj /CN=127.0.0.1 "
                "-addext subjectAltName=IP:127.0.0.1 -keyout '" +
                folder + "/key.pem' -out '" + folder + "/cert.pem' 2>&1");
            if (made.status != 0) {
                ADD_FAILURE() << made.output;
                return false;
            }
            args.push_back(folder + "/cert.pem");
            args.push_back(folder + "/key.pem");
        }
        args.insert(args.begin(), "python3");
        if (!process_.start("/usr/bin/env", args, {}, folder + "/server.log")) return false;
        const std::string portFile = folder + "/port";
        if (!TestSupport::waitFor([&] { return ::access(portFile.c_str(), F_OK) == 0 || !process_.isRunning(); }, 20s))
            return false;
        port = std::atoi(TestSupport::readFile(portFile).c_str());
        return port > 0;
    }
    void serve(const std::string& name, const std::string& body) { TestSupport::writeFile(folder + "/" + name, body); }
    QUrl url(const std::string& path, bool https = true) const {
        return QUrl(QString::fromStdString((https ? "https" : "http") + std::string("://127.0.0.1:") +
                                           std::to_string(port) + path));
    }
    // Trusts this server's certificate for the rest of the test process.
    void trust() const {
        auto config = QSslConfiguration::defaultConfiguration();
        config.addCaCertificates(QSslCertificate::fromPath(QString::fromStdString(folder + "/cert.pem")));
        QSslConfiguration::setDefaultConfiguration(config);
    }

    std::string folder;
    int port = 0;

  private:
    TestSupport::BackgroundProcess process_;
};

std::optional<UpdateFeed::Alert> checkOnce(const QUrl& feed, const QString& current,
                                           std::chrono::milliseconds timeout = Updater::defaultTimeout) {
    Updater updater;
    updater.setFeed(feed);
    updater.setCurrentVersion(current);
    updater.setTimeout(timeout);
    std::optional<UpdateFeed::Alert> got;
    QObject::connect(&updater, &Updater::finished, [&](const UpdateFeed::Alert& a) { got = a; });
    updater.check();
    Harness::processUntil([&] { return got.has_value(); }, 30s);
    return got;
}

}  // namespace

TEST(Updater, ChecksTheFeedOverHttpsAndRefusesWhatItCannotTrust) {
    Harness::ensureApplication();
    FeedServer server;
    ASSERT_TRUE(server.start(true));
    server.serve("feed.json", R"({"version":"2.0","url":"https://quillmar.example/download"})");
    server.serve("big.json", R"({"version":"2.0","pad":")" + std::string(70 * 1024, 'x') + R"("})");
    server.serve("array.json", R"(["2.0"])");

    // A certificate nobody vouches for is a failed check, not a feed.
    auto alert = checkOnce(server.url("/200/feed.json"), "1.0");
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->kind, Kind::failure);

    server.trust();
    alert = checkOnce(server.url("/200/feed.json"), "1.0");
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->kind, Kind::newer);
    EXPECT_EQ(alert->link, QUrl("https://quillmar.example/download"));

    alert = checkOnce(server.url("/200/feed.json"), "2.0.0");
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->kind, Kind::upToDate);

    const struct {
        const char* path;
        const char* why;
    } failures[] = {
        {"/500/feed.json", "an error page with a valid feed"},
        {"/200/big.json", "a body over 64 KiB"},
        {"/200/array.json", "an array"},
        {"/404/missing.json", "no such file"},
    };
    for (const auto& f : failures) {
        alert = checkOnce(server.url(f.path), "1.0");
        ASSERT_TRUE(alert) << f.why;
        EXPECT_EQ(alert->kind, Kind::failure) << f.why;
    }
}

TEST(Updater, ASilentServerOrNoServerIsAFailedCheck) {
    Harness::ensureApplication();
    FeedServer server;
    ASSERT_TRUE(server.start(false));
    server.serve("feed.json", R"({"version":"2.0"})");
    // The plain-HTTP server proves the request and the time-out; the feed itself is never http.
    auto alert = checkOnce(server.url("/200/feed.json", false), "1.0");
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->kind, Kind::newer);
    alert = checkOnce(server.url("/slow/feed.json", false), "1.0", 500ms);
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->kind, Kind::failure);
    const int closed = TestSupport::closedPort();
    alert = checkOnce(QUrl(QString("https://127.0.0.1:%1/feed.json").arg(closed)), "1.0");
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->kind, Kind::failure);
}

TEST(Updater, WithoutAFeedACheckDoesNothing) {
    Harness::ensureApplication();
    Updater updater;
    updater.setFeed(std::nullopt);
    bool finished = false;
    QObject::connect(&updater, &Updater::finished, [&] { finished = true; });
    updater.check();
    Harness::processUntil([] { return false; }, 100ms);
    EXPECT_FALSE(finished);
}
