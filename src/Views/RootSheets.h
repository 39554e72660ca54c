#pragma once
// Which of the main window's two sheets is up, and when the window itself must come forward for one.
#include <QString>

#include <optional>

#include "App/AppModel.h"

namespace RootSheets {

enum class Sheet { none, recoveryKit, access };

// One sheet at a time. The recovery kit goes first: the access sheet waits while the kit is shown
// and comes up once it closes (its request is kept meanwhile).
Sheet presented(bool showingRecoveryKit, const std::optional<AppModel::GatedAction>& accessRequest);
// A sheet asked for while the main window is hidden or minimised (the tray panel's "Esegui backup")
// would otherwise wait unseen.
bool bringsWindowForward(bool showingRecoveryKit, const std::optional<AppModel::GatedAction>& accessRequest,
                         bool windowShown);
// "", "recoveryKit", "access".
QString rawValue(Sheet sheet);

}  // namespace RootSheets
