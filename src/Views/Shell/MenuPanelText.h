#pragma once
// The texts and rules of the tray panel: what the last or current backup is doing, which
// destinations get a row, and the run / stop button (which the tray's menu shares).
#include <QDateTime>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QTimeZone>

#include <optional>
#include <vector>

#include "Core/Config.h"
#include "Core/Status.h"

namespace MenuPanelText {

// The whole percentage of a fraction, truncated: 0.999 is 99. A fraction outside 0 to 1 (the
// status file is written by another process) is held to it, and one that is not a number is 0.
int wholePercent(double fraction);

// "Backup in corso" while a live status is present, else "Ultimo backup".
QString eyebrow(const std::optional<RunStatus>& status);
// "42% su Disco esterno" during a run; else the age of the last success, or "Nessuno".
QString headline(const std::optional<RunStatus>& status, const std::optional<RunRecord>& lastSuccess,
                 const QDateTime& now, const QTimeZone& zone);
// The phase during a run; else what holds automatic backups back, or their interval.
QString detail(const std::optional<RunStatus>& status, const AppConfig& config);
// The enabled destinations in their order; with none enabled, the local disk and Google Drive.
std::vector<DestinationID> shownDestinations(const AppConfig& config);

// The run / stop button.
struct Action {
    enum class Kind { run, stop };
    Kind kind = Kind::run;
    QString label;
    bool enabled = false;
    bool operator==(const Action&) const = default;
};
// "Interrompi" while a live status is present; else "Esegui backup", enabled only with a destination
// enabled and no backup starting or running.
Action primaryAction(const std::optional<RunStatus>& status, bool busy, const AppConfig& config);

// Where the panel of `size` opens: beside the tray icon at `icon` when the desktop tells where that
// is, else at the pointer `cursor`; always whole inside `screen` (the screen's free area).
QPoint placement(const std::optional<QRect>& icon, QPoint cursor, QSize size, const QRect& screen);

}  // namespace MenuPanelText
