/*
 * Picks the sheet to show, the recovery kit winning when both are wanted.
 */
#include "Views/Shell/RootSheets.h"

namespace RootSheets {

Sheet presented(bool showingRecoveryKit, const std::optional<Model::GatedAction>& accessRequest) {
    if (showingRecoveryKit) return Sheet::RecoveryKit;
    if (accessRequest) return Sheet::Access;
    return Sheet::None;
}

}  // namespace RootSheets
