#pragma once
// The web links the build declares and the update check on the user's request. Only HTTPS links
// with a host are ever opened; the feed's answer decides nothing but the texts of one alert.
#include <QByteArray>
#include <QJsonObject>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <compare>
#include <optional>

class QNetworkAccessManager;

namespace Links {

// The keys of the link table that the build embeds.
inline constexpr const char* updateFeedKey = "QMUpdateFeedURL";
inline constexpr const char* changelogKey = "QMChangelogURL";
inline constexpr const char* termsKey = "QMTermsURL";
inline constexpr const char* privacyKey = "QMPrivacyURL";
// The running version, in the same table.
inline constexpr const char* versionKey = "version";

// The table embedded at build time (every link empty unless the build was given one); read once.
const QJsonObject& bundled();

// The link in `text` when it is exactly an https link with a host and no user name or password,
// judged on the text as written (a scheme in capitals is refused) and parsed strictly.
std::optional<QUrl> secure(const QString& text);
// The value of `key` in `info` when it is a text that `secure` accepts.
std::optional<QUrl> url(const QJsonObject& info, const QString& key);
std::optional<QUrl> url(const QString& key);

}  // namespace Links

namespace UpdateFeed {

// The largest answer read from the feed; anything longer is refused.
inline constexpr qint64 maxBody = 64 * 1024;

// A version as the feed may publish it: one to four dot-separated numbers of at most nine digits,
// then at most one "-" and a pre-release tag of letters, digits and dots; 32 characters at most.
bool isPlainVersion(const QString& text);
// Numbers compared one by one, a missing one counting as 0 ("1.0" equals "1.0.0"); with equal
// numbers a version with a pre-release tag comes before the one without ("2.0-beta" < "2.0"), and
// two tags compare with digit runs by value ("rc2" < "rc10"). Texts that are not plain versions
// (a running build's own) are read the same way as far as they go.
std::strong_ordering compareVersions(const QString& a, const QString& b);

// What the fetch brought back.
struct Reply {
    std::optional<QString> transportError;  // no network, time-out, refused TLS, cut off
    int httpStatus = 0;
    QByteArray body;
    bool tooLarge = false;
};

struct Alert {
    enum class Kind { newer, upToDate, failure };
    Kind kind = Kind::failure;
    QString title;
    QString message;
    // "Scarica" when there is a link to open, else empty (then the alert has one default button).
    QString action;
    // The button that closes the alert: "Più tardi" beside an action, else "OK".
    QString dismiss;
    std::optional<QUrl> link;
    bool operator==(const Alert&) const = default;
};

// The alert for `reply` when this build runs `current`. Only a 2xx answer whose body is a JSON
// object with a plain "version" text is read; every other answer is the failure alert.
Alert evaluate(const Reply& reply, const QString& current);

}  // namespace UpdateFeed

Q_DECLARE_METATYPE(UpdateFeed::Alert)

// Fetches the feed and hands back the alert to show; nothing when the build has no feed.
class Updater : public QObject {
    Q_OBJECT
  public:
    static constexpr std::chrono::milliseconds defaultTimeout{15000};

    explicit Updater(QObject* parent = nullptr);

    // The running version: the table's "version" when it is a text that is not empty, else "0".
    static QString appVersion(const QJsonObject& info);
    static QString appVersion();

    // The build's feed and version unless set otherwise (tests point them elsewhere).
    void setFeed(std::optional<QUrl> feed) { feed_ = std::move(feed); }
    void setCurrentVersion(const QString& version) { current_ = version; }
    void setTimeout(std::chrono::milliseconds timeout) { timeout_ = timeout; }

    // Starts one check and returns at once; each check ends in one `finished`.
    Q_INVOKABLE void check();

  signals:
    void finished(const UpdateFeed::Alert& alert);

  private:
    QNetworkAccessManager* network_;
    std::optional<QUrl> feed_;
    QString current_;
    std::chrono::milliseconds timeout_ = defaultTimeout;
};
