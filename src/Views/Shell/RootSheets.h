#pragma once
// Which of the main window's two sheets is up.
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <optional>

#include "App/AppModelTypes.h"

namespace RootSheets {
Q_NAMESPACE
QML_ELEMENT

enum class Sheet { None, RecoveryKit, Access };
Q_ENUM_NS(Sheet)

// One sheet at a time. The recovery kit goes first: the access sheet waits while the kit is shown
// and comes up once it closes (its request is kept meanwhile).
Sheet presented(bool showingRecoveryKit, const std::optional<Model::GatedAction>& accessRequest);

}  // namespace RootSheets
