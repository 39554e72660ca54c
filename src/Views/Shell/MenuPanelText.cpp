/*
 * Derives the panel's wording, rows, button and position from the values passed in, without
 * keeping state or reaching for the model. A present status takes precedence in the eyebrow,
 * headline, detail and button alike, so these four switch together when a run begins or ends.
 */
#include "Views/Shell/MenuPanelText.h"

#include <algorithm>
#include <cmath>

#include "App/Theme.h"
#include "App/ToQString.h"
#include "Core/Text.h"

namespace MenuPanelText {
int wholePercent(double fraction) {
    // NaN needs its own test: it would pass through clamp unchanged, and converting it to int is
    // undefined.
    if (std::isnan(fraction)) return 0;
    // Clamping comes before the conversion, so 1.7 gives 100 and -0.2 gives 0, while 0.426 is cut
    // to 42.
    return static_cast<int>(std::clamp(fraction, 0.0, 1.0) * 100.0);
}

QString eyebrow(const std::optional<RunStatus>& status) {
    return toQString(status ? ::tr("Backup in corso") : ::tr("Ultimo backup"));
}

QString headline(const std::optional<RunStatus>& status, const std::optional<RunRecord>& lastSuccess,
                 const QDateTime& now, const QTimeZone& zone) {
    if (status)
        return toQString(::tr("%lld%% su %@", wholePercent(status->percent), Destinations::title(status->destination)));
    if (!lastSuccess) return toQString(::tr("Nessuno"));
    return Fmt::relative(Fmt::qDate(lastSuccess->date), now, zone);
}

QString detail(const std::optional<RunStatus>& status, const AppConfig& config) {
    if (status) return shownQString(status->phase);  // as the backup process wrote it
    // The order sets which obstacle is named: with no destination and no saved key, only the
    // missing destination is reported.
    if (!config.anyEnabled()) return toQString(::tr("Nessuna destinazione configurata."));
    if (!config.keySaved) return toQString(::tr("Salva il kit di recupero per avviare i backup."));
    if (!config.autoBackup) return toQString(::tr("Backup automatico disattivato."));
    if (config.intervalHours == 1) return toQString(::tr("Backup automatico ogni ora."));
    return toQString(::tr("Backup automatico ogni %lld ore.", config.intervalHours));
}

std::vector<DestinationID> shownDestinations(const AppConfig& config) {
    if (!config.anyEnabled()) return {DestinationID::local, DestinationID::drive};
    std::vector<DestinationID> shown;
    if (config.localEnabled) shown.push_back(DestinationID::local);
    if (config.driveEnabled) shown.push_back(DestinationID::drive);
    if (config.serverEnabled) shown.push_back(DestinationID::server);
    return shown;
}

Action primaryAction(const std::optional<RunStatus>& status, bool busy, const AppConfig& config) {
    if (status) return {Action::Kind::stop, toQString(::tr("Interrompi")), true};
    // Busy matters only without a status: it covers the time when work is under way but there is
    // no run to stop yet.
    return {Action::Kind::run, toQString(::tr("Esegui backup")), config.anyEnabled() && !busy};
}

QPoint placement(const std::optional<QRect>& icon, QPoint cursor, QSize size, const QRect& screen) {
    constexpr int gap = 6;
    // A missing or invalid icon rectangle becomes a single pixel at the pointer, so the same
    // arithmetic serves both cases.
    const QRect anchor = icon && icon->isValid() ? *icon : QRect(cursor, QSize(1, 1));
    // A panel along the top edge opens the panel downwards, one along the bottom upwards.
    const bool below = anchor.center().y() < screen.center().y();
    // On a 1920 by 1080 screen at the origin, a 24 by 24 icon at (1000, 0) has its centre at x
    // 1011 and its bottom at 23, so a panel 300 wide opens at x 861 and y 30.
    int x = anchor.center().x() - size.width() / 2;
    int y = below ? anchor.bottom() + 1 + gap : anchor.top() - gap - size.height();
    // QRect's right edge is left + width - 1, hence the + 1. The inner max keeps the upper bound
    // from dropping below the lower, which std::clamp forbids; a panel wider than the screen
    // starts at its left edge.
    x = std::clamp(x, screen.left(), std::max(screen.left(), screen.right() + 1 - size.width()));
    y = std::clamp(y, screen.top(), std::max(screen.top(), screen.bottom() + 1 - size.height()));
    return {x, y};
}

}  // namespace MenuPanelText
