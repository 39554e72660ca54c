// The quit's clean-up.
#include "App/AppModel.h"

#include "App/Clipboard.h"

void AppModel::prepareToQuit() {
    if (showingRecoveryKit_) setShowingRecoveryKit(false);
    if (accessRequest_) setAccessRequest(std::nullopt);
    if (showingForeignWizard_) setShowingForeignWizard(false);
    removePreviewFolder();
    // Given the grace, a restore also takes its staging folder away before the process is gone.
    background_.cancelAll();
    if (clipboard_) clipboard_->clearNow();
    if (keyCopied_) setKeyCopied(false);
}
