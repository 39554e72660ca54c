#pragma once
// The overview's protection checks: the recovery kit, the number of places holding a copy, older
// versions, disk access and the integrity of the repositories, each with the step that fixes it.
#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <vector>

#include "App/AppModelTypes.h"
#include "App/Theme.h"
#include "Core/Config.h"

namespace ProtectionChecks {

// The first step of a fix: the model operation a row that needs fixing calls.
enum class Fix { none, openRecoveryKit, openFullDiskAccessSettings, showDestinations, showSettings, showActivity };

struct Check {
    QString id;  // "key", "copies", "versions", "access", "integrity"
    bool ok = false;
    QString title;
    QString detail;
    Fix fix = Fix::none;  // none exactly when ok
};

// In the order key, copies, versions, access, integrity; integrity is left out until an enabled
// destination has been checked.
std::vector<Check> checks(const AppConfig& config, bool localOnSystemDisk, bool fullDiskAccess,
                          const Model::History& history, const QDateTime& now, const QTimeZone& zone);

struct Header {
    int open = 0;  // checks that need fixing
    QString text;  // "2 da sistemare" / "Tutto a posto"
    Theme::Rgba color;
};
Header header(const std::vector<Check>& checks);

}  // namespace ProtectionChecks
