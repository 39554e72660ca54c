#pragma once
// The plain values the application model publishes, on their own so that the texts and rules built
// from them need not know the model.
#include <QObject>
#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "Core/Config.h"
#include "Core/Restic.h"
#include "Core/Status.h"

namespace Model {
Q_NAMESPACE

enum class Section { overview, restore, sources, destinations, activity, settings };
Q_ENUM_NS(Section)
// An action that waits for Full Disk Access.
enum class GatedAction { backup, measure };
Q_ENUM_NS(GatedAction)

struct RepoInfo {
    std::vector<Snap> snapshots;  // this computer's, newest first
    std::optional<int64_t> size;
    std::optional<QString> error;
    bool loading = false;
    bool operator==(const RepoInfo&) const = default;
};
struct Quota {
    int64_t used = 0;
    int64_t total = 0;
    bool operator==(const Quota&) const = default;
};
struct ForeignBackup {
    Restic restic;
    QString host;
    std::vector<Snap> snapshots;
};
struct Notice {
    QString text;
    bool warning = false;
    bool operator==(const Notice&) const = default;
};
// Free and total bytes of the volume that holds the local folder.
struct VolumeSpace {
    int64_t free = 0;
    int64_t total = 0;
    bool operator==(const VolumeSpace&) const = default;
};
struct Forecast {
    QString text;
    bool warning = false;
    bool operator==(const Forecast&) const = default;
};

using OptionalText = std::optional<QString>;
using OptionalStatus = std::optional<RunStatus>;
using OptionalQuota = std::optional<Quota>;
using OptionalAction = std::optional<GatedAction>;
using OptionalForeign = std::optional<ForeignBackup>;
using OptionalNotice = std::optional<Notice>;
using History = std::vector<RunRecord>;
using Repos = std::map<DestinationID, RepoInfo>;
using Sizes = std::map<QString, qint64>;

}  // namespace Model
