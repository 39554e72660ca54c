#include "Views/Shell/RootSheets.h"

namespace RootSheets {

Sheet presented(bool showingRecoveryKit, const std::optional<Model::GatedAction>& accessRequest) {
    if (showingRecoveryKit) return Sheet::recoveryKit;
    if (accessRequest) return Sheet::access;
    return Sheet::none;
}

QString rawValue(Sheet sheet) {
    switch (sheet) {
        case Sheet::none: return {};
        case Sheet::recoveryKit: return QStringLiteral("recoveryKit");
        case Sheet::access: return QStringLiteral("access");
    }
    return {};
}

}  // namespace RootSheets
