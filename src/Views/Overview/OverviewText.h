#pragma once
// The overview page's words and rules: headline, detail line, the file being saved, the one action
// button and the destination tiles.
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTimeZone>

#include <cstdint>
#include <optional>
#include <string>

#include "App/AppModelTypes.h"
#include "App/Theme.h"
#include "Core/Config.h"
#include "Core/Status.h"
#include "Views/Kit/PillKind.h"

namespace OverviewText {

// "Backup su Google Drive" while a run is live, else how things stand.
QString title(const std::optional<RunStatus>& status, const AppConfig& config, const Model::History& history,
              const QDateTime& now);
// A run's phase, or its figures "1.234 di 5.678 file · 1,2 GB di 3,4 GB · circa 5 min"; else what
// happens next.
QString detail(const std::optional<RunStatus>& status, const AppConfig& config, const QLocale& locale);
// The file in hand with the home folder shown as "~"; a single space when there is none, so the line
// keeps its height.
QString currentFileLine(const std::optional<RunStatus>& status, const std::string& home);

enum class Verb { chooseDestination, start, cancel };
struct Action {
    QString label;
    PillKind::Kind kind = PillKind::Kind::Primary;
    bool enabled = true;
    Verb verb = Verb::start;
};
// A live run is always offered "Interrompi", whatever else holds.
Action action(const std::optional<RunStatus>& status, bool launching, const AppConfig& config);

struct Tile {
    DestinationID dest = DestinationID::local;
    QString symbol;
    QString title;
    QString stateText;
    Theme::Rgba stateColor;
    // The number of versions, shown while the destination is on and its repository answered;
    // otherwise the tile shows a chevron.
    std::optional<int64_t> versions;
    QString versionCount;  // "3"
    QString versionLabel;  // "versione" / "versioni"
};
Tile tile(DestinationID dest, const Model::History& history, const Model::Repos& repos, const AppConfig& config,
          const QDateTime& now, const QTimeZone& zone);

}  // namespace OverviewText
