#pragma once
// The texts and rules of the destinations page: its frame, the pieces the destination panels share
// (header, usage meter, version metrics, forecast line), the space estimate and the local disk and
// Google Drive panels. Pure functions of what the model publishes; the server panel, the largest,
// has a file of its own.
#include <QLocale>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

#include "App/AppModelTypes.h"
#include "Core/Config.h"

namespace DestinationsText {

QString pageTitle();
QString pageSubtitle();
// The line under the panels.
QString closingNote();

// The header of a destination panel; its symbol is the one every view shows (ViewSymbols).
QString title(DestinationID dest);

struct Usage {
    double fraction = 0;  // used of total; above 1 when more is used than there is, the meter clamps it
    QString text;         // "%@ usati di %@"
    bool operator==(const Usage&) const = default;
};
Usage usage(int64_t used, int64_t total, const QLocale& locale);

// "Versioni" and "Occupato dai backup", shown only for a repository entry without an error.
struct Metrics {
    bool shown = false;
    QString versions;  // the number of snapshots
    QString size;      // the repository's size, "-" while it is not known
    bool operator==(const Metrics&) const = default;
};
Metrics metrics(const std::optional<Model::RepoInfo>& repo, const QLocale& locale);
QString versionsLabel();
QString sizeLabel();

// The forecast line under a destination: nothing at all without a forecast.
struct Line {
    bool shown = false;
    bool warning = false;
    QString symbol;
    QString text;
    bool operator==(const Line&) const = default;
};
Line forecastLine(const std::optional<Model::Forecast>& forecast);

// ---------------------------------------------------------------------------------------------
// The space estimate at the top of the page.

// How much room the kept versions take, as a multiple of the folders' size; nothing when only the
// last version is kept.
std::optional<double> versionsFactor(int64_t keepDays);

struct SpaceInputs {
    bool measuring = false;
    int64_t measuredSoFar = 0;
    std::optional<int64_t> sourceTotal;
    std::optional<int64_t> projection;  // from the growth the backups measured
    QString retentionLabel;
    int64_t keepDays = 730;
};

struct Figure {
    QString label, value, note;
    bool dimmed = false;
    bool operator==(const Figure&) const = default;
};

enum class MeasureControl { progress, measureAgain, measure };

struct SpaceNeeded {
    Figure first;
    bool versionsShown = false;
    Figure versions;
    MeasureControl control = MeasureControl::measure;
    QString measureTitle;  // empty while the progress indicator shows
};
SpaceNeeded spaceNeeded(const SpaceInputs& in, const QLocale& locale);
QString spaceTitle();

// ---------------------------------------------------------------------------------------------
// The local disk panel.

struct LocalInputs {
    std::string folder;  // empty while none is chosen
    std::optional<Model::VolumeSpace> volume;
    bool onSystemDisk = false;
    std::optional<Model::RepoInfo> repo;
};

enum class LocalUsage { none, bar, disconnected };

struct LocalPanel {
    QString subtitle;
    bool canEnable = false;
    LocalUsage usageRow = LocalUsage::none;
    Usage usage;
    bool cautionShown = false;
    QString folderButton;
    bool folderButtonPrimary = false;
    bool freeShown = false;
    QString free;
    Metrics metrics;
    bool forecastShown = false;
};
LocalPanel local(const LocalInputs& in, const QLocale& locale);
QString disconnectedText();
QString systemDiskCaution();
QString freeLabel();

// ---------------------------------------------------------------------------------------------
// The Google Drive panel.

struct DriveInputs {
    bool connected = false;
    bool connecting = false;
    std::optional<QString> error;
    std::optional<Model::Quota> quota;
    std::optional<Model::RepoInfo> repo;
};

// What shows under the header: the row that waits for the browser, the connected account, or the
// sign-in button.
enum class AccountBlock { waiting, connected, signIn };

struct DrivePanel {
    QString subtitle;
    bool canEnable = false;
    AccountBlock block = AccountBlock::signIn;
    bool usageShown = false;
    Usage usage;
    Metrics metrics;  // within the connected block
    bool forecastShown = false;
    std::optional<QString> error;
};
DrivePanel drive(const DriveInputs& in, const QLocale& locale);
// Disconnecting while a sign-in runs would let the sign-in make the remote again behind the
// disconnect, so it waits for the sign-in to end.
bool driveCanDisconnect(bool connected, bool connecting);

}  // namespace DestinationsText
