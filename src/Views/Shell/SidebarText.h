#pragma once
// The sidebar's status line: its words and the colour of the dot beside them.
#include <QDateTime>
#include <QString>

#include <optional>

#include "App/AppModelTypes.h"
#include "App/Theme.h"
#include "Core/Config.h"
#include "Core/Status.h"

namespace SidebarText {

struct Footer {
    QString text;
    Theme::Rgba color;
};

// A run live or starting first, then no destination, overdue, never succeeded, up to date.
Footer footer(const std::optional<RunStatus>& status, bool launching, const AppConfig& config,
              const Model::History& history, const QDateTime& now);

}  // namespace SidebarText
