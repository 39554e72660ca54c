// Adding and measuring the backed-up folders, and the space figures and forecast built on them.
#include "App/AppModel.h"

#include <QMetaObject>
#include <QPointer>

#include "App/Dialogs.h"
#include "App/Forecast.h"
#include "Core/SourceScanner.h"
#include "Core/Sum.h"
#include "Core/Text.h"

// Folders picked here join config_.sources, a background walk measures them one by one into
// sourceSizes_, and the const methods work out their figures on each call from those sizes, the
// quotas, repos_ and history_. measureSources checks Full Disk Access first and then hands over to
// runMeasure, which makes no such check itself. measuring_ is set for the whole walk and keeps a
// second one from starting beside it.
void AppModel::addSources() {
    if (!services_.dialogs) return;
    const QStringList chosen =
        services_.dialogs->pickFolders({QString::fromStdString(::tr("Aggiungi")), QString(), QString(), true});
    std::vector<std::string> picked;
    for (const QString& path : chosen)
        if (!path.isEmpty()) picked.push_back(path.toStdString());
    // Each folder is its own settings write, like every edit.
    for (const std::string& path : Measuring::newSources(config_.sources, picked)) {
        AppConfig changed = config_;
        // The list of new folders was worked out once, before the first write, while config_ can
        // change with each one; this keeps a path from being added twice.
        if (std::find(changed.sources.begin(), changed.sources.end(), path) != changed.sources.end()) continue;
        changed.sources.push_back(path);
        setConfig(changed);
    }
}

void AppModel::measureSources() {
    if (measuring_) return;
    // Brings fullDiskAccess_ up to date before the switch below depends on it.
    checkPermissions();
    switch (Measuring::start(measuring_, fullDiskAccess_)) {
        case Measuring::Start::nothing:
            return;
        case Measuring::Start::askForAccess:
            setAccessRequest(GatedAction::measure);
            return;
        case Measuring::Start::measure:
            runMeasure();
            return;
    }
}

void AppModel::runMeasure() {
    // Checked here as well, because resumePendingAction calls this method without going through
    // measureSources.
    if (measuring_) return;
    setMeasuring(true);
    setMeasuredSoFar(0);
    const std::vector<std::string> folders = config_.sources;
    // The user's own exclusions are kept for the comparison below; the walk uses the list that
    // Measuring::excludes builds from the settings.
    const std::vector<std::string> settingsExcludes = config_.excludes;
    const std::vector<std::string> excludes = Measuring::excludes(config_);
    // Sizes taken under folders or exclusions that have changed since are not the current ones.
    const auto stillCurrent = [this, folders, settingsExcludes] {
        return config_.sources == folders && config_.excludes == settingsExcludes;
    };
    // Every update is queued from the measuring thread in order; Qt delivers them in that order.
    background_.run(
        this,
        [self = QPointer<AppModel>(this), folders, excludes, stillCurrent,
         stop = measureStop_.get_token()](ProcessHandle&) {
            // Total of the folders already walked. With a first folder of 300 bytes, a count of 50
            // in the second shows as 350.
            int64_t base = 0;
            for (const std::string& folder : folders) {
                const int64_t size = SourceScanner::size(
                    folder, excludes,
                    [self, base](int64_t n) {
                        Background::post(self,
                                         [v = Sum::saturated(base, n)](AppModel& model) { model.setMeasuredSoFar(v); });
                    },
                    stop);
                if (stop.stop_requested()) return;  // the model is going: a part of a size is no size
                Background::post(self, [folder, size, stillCurrent](AppModel& model) {
                    if (!stillCurrent()) return;
                    // Only this folder's entry is replaced, so the others keep their last size
                    // until their own turn comes.
                    Sizes next = model.sourceSizes_;
                    next[QString::fromStdString(folder)] = size;
                    model.setSourceSizes(next);
                });
                // Grows even when the size was discarded as out of date, since it serves the
                // running figure only.
                base = Sum::saturated(base, size);
            }
        },
        [this] { setMeasuring(false); });
}

std::optional<int64_t> AppModel::sourceTotal() const {
    return SpaceForecast::sourceTotal(config_.sources, sourceSizes_);
}

std::optional<AppModel::VolumeSpace> AppModel::localVolume() const {
    const auto c = SpaceForecast::volumeCapacity(config_.localFolder);
    if (!c) return std::nullopt;
    return VolumeSpace{c->free, c->total};
}

// The local figure is read from the volume at each call, while the remote ones come from the last
// stored quota and are empty until a reading has filled it.
std::optional<int64_t> AppModel::freeSpace(DestinationID dest) const {
    switch (dest) {
        case DestinationID::local: {
            const auto v = localVolume();
            return v ? std::optional<int64_t>(v->free) : std::nullopt;
        }
        case DestinationID::drive:
            return driveQuota_
                       ? std::optional<int64_t>(SpaceForecast::remoteFree(driveQuota_->used, driveQuota_->total))
                       : std::nullopt;
        case DestinationID::server:
            return serverQuota_
                       ? std::optional<int64_t>(SpaceForecast::remoteFree(serverQuota_->used, serverQuota_->total))
                       : std::nullopt;
    }
    return std::nullopt;
}

std::optional<double> AppModel::growthPerDay(DestinationID dest) const {
    const auto it = repos_.find(dest);
    // An unknown size is passed on as empty, whether the destination has no entry or its size has
    // not been read.
    const std::optional<int64_t> size = it != repos_.end() ? it->second.size : std::nullopt;
    return SpaceForecast::growthPerDay(history_, dest, size, services_.now());
}

QString AppModel::retentionLabel() const { return SpaceForecast::retentionLabel(config_); }

std::optional<int64_t> AppModel::measuredProjection() const {
    std::vector<SpaceForecast::Growth> destinations;
    for (DestinationID dest : Destinations::all) {
        const auto it = repos_.find(dest);
        // A destination without an entry, such as a disabled one, is left out; one whose size is
        // unknown still takes part, with that size empty.
        if (it == repos_.end()) continue;
        destinations.push_back({it->second.size, growthPerDay(dest)});
    }
    return SpaceForecast::measuredProjection(config_.keepDays, destinations);
}

std::optional<AppModel::Forecast> AppModel::forecast(DestinationID dest) const {
    const auto free = freeSpace(dest);
    const auto it = repos_.find(dest);
    // refresh carries the old snapshots into its loading entry, so a forecast does not switch
    // basis while a listing runs.
    const bool hasSnapshots = it != repos_.end() && !it->second.snapshots.empty();
    // The growth rate and the source total are never both given: with snapshots the forecast gets
    // the growth, before the first one the total of the measured folders. Either can still be
    // empty.
    const auto sentence = SpaceForecast::forecast(hasSnapshots, hasSnapshots ? growthPerDay(dest) : std::nullopt, free,
                                                  hasSnapshots ? std::nullopt : sourceTotal(), Fmt::locale());
    if (!sentence) return std::nullopt;
    return Forecast{sentence->text, sentence->warning};
}
