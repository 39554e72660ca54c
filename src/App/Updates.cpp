/*
 * Reads a link table built into the program and, on request, turns the answer of a web feed into
 * one alert to show. Updater takes its feed link and running version from that table, collects the
 * body in a state object belonging to that one check, and passes it to evaluate when the reply
 * finishes. evaluate sifts the answer step by step and compares the two versions, and a download
 * link from the feed passes through the same https filter as the table's own links. Nothing
 * blocks: check returns after the request starts, and the result arrives through the finished
 * signal.
 */
#include "App/Updates.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonValue>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>

#include <memory>
#include <vector>

#include "App/ToQString.h"
#include "Core/Text.h"

namespace Links {

// The lambda runs on the first call only, so a table that can't be opened or parsed stays an empty
// object for the life of the process: links are then absent and the version reads "0".
const QJsonObject& bundled() {
    static const QJsonObject table = [] {
        QFile file(":/quillmar/Info.json");
        if (!file.open(QIODevice::ReadOnly)) return QJsonObject();
        return QJsonDocument::fromJson(file.readAll()).object();
    }();
    return table;
}

std::optional<QUrl> secure(const QString& text) {
    // QUrl lowers the scheme's case, so the exact prefix is checked on the text itself.
    if (!text.startsWith(QStringLiteral("https://"))) return std::nullopt;
    // Strict mode rejects a malformed link, where Qt's default mode would try to repair it into
    // something other than what was written.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty()) return std::nullopt;
    return url;
}

std::optional<QUrl> url(const QJsonObject& info, const QString& key) {
    const QJsonValue value = info.value(key);
    if (!value.isString()) return std::nullopt;
    return secure(value.toString());
}

std::optional<QUrl> url(const QString& key) { return url(bundled(), key); }

}  // namespace Links

namespace UpdateFeed {
namespace {

// ASCII digits only: QChar::isDigit also accepts other scripts' digits, whose code units would
// break the ordering in compareDigits.
bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Two runs of digits by value, however long they are.
std::strong_ordering compareDigits(QStringView a, QStringView b) {
    while (a.size() > 1 && a.front() == u'0') a = a.mid(1);
    while (b.size() > 1 && b.front() == u'0') b = b.mid(1);
    // With leading zeros gone, the longer run is the larger number: "010" becomes "10" and beats
    // "9" on length. Nothing is converted to an integer, so no run can overflow.
    if (a.size() != b.size()) return a.size() <=> b.size();
    const int c = a.compare(b);
    return c <=> 0;
}

// Texts with their digit runs ordered by value, everything else character by character.
std::strong_ordering compareNatural(QStringView a, QStringView b) {
    // Each text has its own index because equal runs may differ in length: "rc02" and "rc2" match,
    // yet end at different positions.
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            qsizetype ei = i, ej = j;
            while (ei < a.size() && isDigit(a[ei])) ++ei;
            while (ej < b.size() && isDigit(b[ej])) ++ej;
            if (auto c = compareDigits(a.mid(i, ei - i), b.mid(j, ej - j)); c != 0) return c;
            i = ei;
            j = ej;
        } else {
            if (a[i] != b[j]) return a[i].unicode() <=> b[j].unicode();
            ++i;
            ++j;
        }
    }
    // One text has run out with no difference found, so the one with something left is greater:
    // "rc" comes before "rc1".
    return (a.size() - i) <=> (b.size() - j);
}

// Holds views into the parsed text, not copies, so that text must outlive it.
struct Version {
    std::vector<QStringView> numbers;
    std::optional<QStringView> tag;
};

// Takes numbers as far as they go and keeps whatever follows as the tag: "1.2-rc1" gives 1, 2 and
// "rc1", "1.2.x" gives 1, 2 and ".x", and "dev" gives no numbers and the tag "dev".
Version parse(QStringView text) {
    Version v;
    qsizetype i = 0;
    while (i < text.size() && isDigit(text[i])) {
        const qsizetype start = i;
        while (i < text.size() && isDigit(text[i])) ++i;
        v.numbers.push_back(text.mid(start, i - start));
        // The dot is skipped only when a digit follows, so the next round always has a number to
        // read.
        if (i + 1 < text.size() && text[i] == u'.' && isDigit(text[i + 1]))
            ++i;
        else
            break;
    }
    QStringView rest = text.mid(i);
    if (rest.startsWith(u'-')) rest = rest.mid(1);
    if (i < text.size()) v.tag = rest;
    return v;
}

}  // namespace

bool isPlainVersion(const QString& text) {
    static const QRegularExpression pattern(
        QStringLiteral("^[0-9]{1,9}(\\.[0-9]{1,9}){0,3}(-[0-9A-Za-z]+(\\.[0-9A-Za-z]+)*)?$"));
    return text.size() <= 32 && pattern.match(text).hasMatch();
}

std::strong_ordering compareVersions(const QString& a, const QString& b) {
    const Version va = parse(a), vb = parse(b);
    // Static because the views below point into its characters.
    static const QString zero = QStringLiteral("0");
    for (size_t k = 0; k < std::max(va.numbers.size(), vb.numbers.size()); ++k) {
        const QStringView na = k < va.numbers.size() ? va.numbers[k] : QStringView(zero);
        const QStringView nb = k < vb.numbers.size() ? vb.numbers[k] : QStringView(zero);
        if (auto c = compareDigits(na, nb); c != 0) return c;
    }
    // A pre-release comes before its release.
    if (va.tag.has_value() != vb.tag.has_value())
        return va.tag ? std::strong_ordering::less : std::strong_ordering::greater;
    // Both tags are present or both absent by now, so testing one is enough.
    if (!va.tag) return std::strong_ordering::equal;
    return compareNatural(*va.tag, *vb.tag);
}

Alert evaluate(const Reply& reply, const QString& current) {
    Alert failure;
    failure.kind = Alert::Kind::failure;
    failure.title = toQString(::tr("Controllo non riuscito"));
    failure.message = toQString(::tr("Non è stato possibile verificare gli aggiornamenti. Riprova più tardi."));
    failure.dismiss = toQString(::tr("OK"));

    // A cut-off or oversized body is refused before parsing, since what was collected is only part
    // of the answer.
    if (reply.transportError || reply.tooLarge) return failure;
    // An error page is no feed, whatever it holds.
    if (reply.httpStatus < 200 || reply.httpStatus > 299) return failure;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(reply.body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return failure;
    const QJsonObject feed = document.object();
    const QJsonValue version = feed.value(QStringLiteral("version"));
    // The version goes into the alert's title: only a short plain version is shown.
    if (!version.isString() || !isPlainVersion(version.toString())) return failure;
    const QString published = version.toString();

    Alert alert;
    // A published version older than the running one also lands in the else branch: 1.9 against a
    // running 2.0 reads as up to date.
    if (compareVersions(published, current) > 0) {
        alert.kind = Alert::Kind::newer;
        alert.title = toQString(::tr("È disponibile Quillmar %@", published.toStdString()));
        alert.message = toQString(::tr("Stai usando la versione %@.", current.toStdString()));
        const QJsonValue link = feed.value(QStringLiteral("url"));
        // A refused link doesn't hide the new version: the alert stays, without an action and with
        // "OK" as its only button.
        if (link.isString()) alert.link = Links::secure(link.toString());
        alert.action = alert.link ? toQString(::tr("Scarica")) : QString();
        alert.dismiss = alert.link ? toQString(::tr("Più tardi")) : toQString(::tr("OK"));
    } else {
        alert.kind = Alert::Kind::upToDate;
        alert.title = toQString(::tr("Quillmar è aggiornato"));
        alert.message = toQString(::tr("La versione %@ è la più recente.", current.toStdString()));
        alert.dismiss = toQString(::tr("OK"));
    }
    return alert;
}

}  // namespace UpdateFeed

Updater::Updater(QObject* parent)
    : QObject(parent),
      network_(new QNetworkAccessManager(this)),
      feed_(Links::url(Links::updateFeedKey)),
      current_(appVersion()) {}

QString Updater::appVersion(const QJsonObject& info) {
    const QJsonValue value = info.value(Links::versionKey);
    // With "0" as the fallback, a published "1.0" still counts as newer.
    return value.isString() && !value.toString().isEmpty() ? value.toString() : QStringLiteral("0");
}

QString Updater::appVersion() { return appVersion(Links::bundled()); }

void Updater::check() {
    if (!feed_) return;
    QNetworkRequest request(*feed_);
    // Always the server's answer, never one kept from before.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // The limit is on time without any bytes moving, not on the whole download.
    request.setTransferTimeout(static_cast<int>(timeout_.count()));
    // Qt's default redirect rule stays: a redirect never leaves https.
    QNetworkReply* reply = network_->get(request);
    // Shared by both handlers, and new for each check, so overlapping checks don't mix their
    // bodies.
    auto state = std::make_shared<UpdateFeed::Reply>();
    const auto take = [reply, state] {
        if (state->tooLarge) return;
        // Asks for at most one byte over the limit: a body of exactly 65536 bytes passes, and the
        // 65537th proves it too long without reading the rest.
        state->body += reply->read(UpdateFeed::maxBody + 1 - state->body.size());
        if (state->body.size() > UpdateFeed::maxBody) {
            // Set before abort, which itself emits finished: the handler below calls take again,
            // and the flag makes that call return at once.
            state->tooLarge = true;
            reply->abort();
        }
    };
    connect(reply, &QNetworkReply::readyRead, this, take);
    connect(reply, &QNetworkReply::finished, this, [this, reply, state, take] {
        // Picks up bytes still waiting in the reply before the body is judged.
        take();
        // Without an HTTP answer the attribute is empty and this becomes 0.
        state->httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QNetworkReply::NetworkError error = reply->error();
        // Errors named after an HTTP status leave the verdict to the status; the others mean the
        // answer never came whole.
        const bool httpError =
            state->httpStatus != 0 &&
            ((error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError) ||
             (error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError));
        // A 404 leaves this unset and evaluate refuses it by status; a time-out sets it.
        if (error != QNetworkReply::NoError && !httpError) state->transportError = reply->errorString();
        // Deleted later because this code runs inside the reply's own signal.
        reply->deleteLater();
        emit finished(UpdateFeed::evaluate(*state, current_));
    });
}
