#pragma once
// Which of the main window's two sheets is up.
#include <QString>

#include <optional>

#include "App/AppModelTypes.h"

namespace RootSheets {

enum class Sheet { none, recoveryKit, access };

// One sheet at a time. The recovery kit goes first: the access sheet waits while the kit is shown
// and comes up once it closes (its request is kept meanwhile).
Sheet presented(bool showingRecoveryKit, const std::optional<Model::GatedAction>& accessRequest);
// "", "recoveryKit", "access".
QString rawValue(Sheet sheet);

}  // namespace RootSheets
