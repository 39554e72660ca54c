// The quit's clean-up, and the handles through which it ends the children of this process.
#include "App/AppModel.h"

#include <algorithm>
#include <mutex>
#include <thread>
#include <vector>

#include "App/Clipboard.h"

namespace {

struct Children {
    std::mutex lock;
    std::vector<std::weak_ptr<ProcessHandle>> handles;
};

Children& registry() {
    static Children c;
    return c;
}

// The handles still held by someone.
std::vector<std::shared_ptr<ProcessHandle>> liveHandles() {
    Children& c = registry();
    std::lock_guard guard(c.lock);
    std::erase_if(c.handles, [](const auto& h) { return h.expired(); });
    std::vector<std::shared_ptr<ProcessHandle>> live;
    for (const auto& h : c.handles)
        if (auto handle = h.lock()) live.push_back(std::move(handle));
    return live;
}

}  // namespace

std::shared_ptr<ProcessHandle> AppModel::childHandle() {
    auto handle = std::make_shared<ProcessHandle>();
    Children& c = registry();
    std::lock_guard guard(c.lock);
    std::erase_if(c.handles, [](const auto& h) { return h.expired(); });
    c.handles.push_back(handle);
    return handle;
}

void AppModel::cancelChildren(std::chrono::milliseconds grace) {
    const auto handles = liveHandles();
    for (const auto& handle : handles) handle->cancel();
    // An interrupted restic or rclone ends within moments; given them, a restore also takes its
    // staging folder away before the process is gone.
    const auto until = std::chrono::steady_clock::now() + grace;
    const auto running = [&] {
        return std::any_of(handles.begin(), handles.end(), [](const auto& h) { return h->runningChild().has_value(); });
    };
    while (running() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

void AppModel::prepareToQuit() {
    if (showingRecoveryKit_) setShowingRecoveryKit(false);
    if (accessRequest_) setAccessRequest(std::nullopt);
    if (showingForeignWizard_) setShowingForeignWizard(false);
    removePreviewFolder();
    cancelChildren();
    if (clipboard_) clipboard_->clearNow();
    if (keyCopied_) setKeyCopied(false);
}
