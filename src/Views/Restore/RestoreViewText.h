#pragma once
// The restore page's rules and sentences: the destination picker, which state the page is in, the
// header, the browser's heading and overlay, the action bar, the question before replacing items
// in a chosen folder and the progress sheet. Pure functions of their inputs.
#include <QLocale>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <string>
#include <vector>

#include "App/AppModelTypes.h"
#include "Core/Config.h"
#include "Core/Restic.h"
#include "Views/Restore/RestoreModel.h"

namespace RestoreViewText {

struct DestinationOption {
    DestinationID value;
    QString label;
    bool operator==(const DestinationOption&) const = default;
};
// The enabled destinations in their fixed order, or all three when none is: "Disco", "Drive", "Server".
std::vector<DestinationOption> destinations(const AppConfig& config);
// The destination the page opens on: `current` while it is enabled, else the first enabled one
// (`current` when none is).
DestinationID openingDestination(const AppConfig& config, DestinationID current);

// The versions the page shows: the other machine's while its backup is open, else the
// destination's (none when it has no entry).
std::vector<Snap> versions(const Model::OptionalForeign& foreign, const Model::Repos& repos, DestinationID dest);
// The listed version with id `snapshot`, or none.
std::optional<Snap> current(const std::vector<Snap>& versions, const std::optional<std::string>& snapshot);

enum class PageState { inactive, unavailable, empty, listing };
struct Page {
    PageState state = PageState::listing;
    QString symbol, title, text;  // empty while listing
    bool operator==(const Page&) const = default;
};
// The first rule that holds: destination not enabled, its versions unreadable, no versions (still
// loading or none), else the listing. The two destination rules do not apply while another
// machine's backup is open.
Page page(bool foreignOpen, const AppConfig& config, DestinationID dest, const Model::Repos& repos, bool noVersions);
// "Scegli una versione e recupera file o cartelle", or "Stai sfogliando il backup di <host>".
QString subtitle(const std::optional<QString>& foreignHost);

// One folder of the breadcrumbs: the last is where the user stands.
struct Crumb {
    Q_GADGET
    QML_VALUE_TYPE(restoreCrumb)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QString path MEMBER path CONSTANT)
    Q_PROPERTY(bool last MEMBER last CONSTANT)
  public:
    QString name;
    QString path;  // as RestoreModel::crumbs gives it, for openCrumb
    bool last = false;
    bool operator==(const Crumb&) const = default;
};

// The heading that replaces the breadcrumbs while a search is shown.
QString searchHeading(const QString& activeQuery);
enum class Overlay { none, spinner, error, empty };
struct BrowserOverlay {
    Overlay kind = Overlay::none;
    QString text;
    bool operator==(const BrowserOverlay&) const = default;
};
// What covers the rows: the spinner while loading, else the error, else the empty-folder or
// no-match sentence, else nothing.
BrowserOverlay overlay(bool loading, const std::optional<std::string>& error, bool noRows, bool searching);

struct ActionBar {
    QString count;             // "0", "1", "12"
    QString first, second;     // "elemento" / "selezionato", or the plural for every other count
    bool highlighted = false;  // at least one item ticked
    bool versionShown = false;
    QString versionDate;  // the chosen version's date, while one is chosen
    bool inPlaceEnabled = false;
    bool elsewhereEnabled = false;
    bool operator==(const ActionBar&) const = default;
};
ActionBar actionBar(int ticked, const std::optional<Snap>& current, bool foreignOpen, const QTimeZone& zone,
                    const QLocale& locale);

// The question before a restore into a chosen folder replaces `names`, which are already there
// (or ticked twice).
struct ReplaceQuestion {
    QString title, message;
    bool operator==(const ReplaceQuestion&) const = default;
};
ReplaceQuestion replaceQuestion(const QStringList& names);

// The progress sheet of one restore.
struct Sheet {
    QString title;
    double percent = 0;
    QString message;  // the error once there is one, else the progress or final line
    bool messageIsError = false;
    bool interruptShown = false;  // while the restore runs
    bool revealShown = false;     // after a success with something to show
    bool closeShown = false;      // once it has ended
    bool operator==(const Sheet&) const = default;
};
Sheet sheet(const RestoreJob& job);
// The sheet once no file manager could show the restored item (nor open its folder): where it is.
Sheet unrevealed(Sheet shown, const std::string& path);
// The preview's note when the desktop has nothing to open the file with.
QString unopened();

}  // namespace RestoreViewText
