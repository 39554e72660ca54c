#include "App/Background.h"

#include <algorithm>
#include <malloc.h>
#include <mutex>
#include <thread>

namespace {

// Work on the pool allocates in the C library's per-thread heaps. By default, every big block
// freed raises the size from which blocks get a mapping of their own (up to 32 MB) and, with it,
// how much free space a heap keeps at its end (up to 64 MB); a trim gives that end back only for
// the main thread's heap. A big listing's buffers then stayed in a pool thread's heap after it was
// left, and each later opening on another thread added its own: the third opening of a folder of
// 300,000 entries settled 24 MB above the first, of 100,000 entries 15 MB. Fixed limits keep big
// blocks in mappings of their own, which go back to the system when freed, and trim a heap's end.
void fixAllocatorLimits() {
    static std::once_flag once;
    std::call_once(once, [] {
        ::mallopt(M_MMAP_THRESHOLD, 256 * 1024);
        ::mallopt(M_TRIM_THRESHOLD, 512 * 1024);
    });
}

}  // namespace

Background::Background() {
    fixAllocatorLimits();
    pool_.setMaxThreadCount(maxThreads);
}

Background::~Background() { stop(); }

bool Background::track(const std::shared_ptr<ProcessHandle>& handle) {
    std::lock_guard guard(lock_);
    if (stopped_) return false;
    running_.push_back(handle);
    return true;
}

void Background::untrack(const std::shared_ptr<ProcessHandle>& handle) {
    std::lock_guard guard(lock_);
    // One entry per task: a handle shared by two tasks is there twice.
    if (auto it = std::find(running_.begin(), running_.end(), handle); it != running_.end()) running_.erase(it);
}

void Background::cancelAll(std::chrono::milliseconds grace) {
    std::vector<std::shared_ptr<ProcessHandle>> handles;
    {
        std::lock_guard guard(lock_);
        handles = running_;
    }
    for (const auto& handle : handles) handle->cancel();
    const auto until = std::chrono::steady_clock::now() + grace;
    const auto running = [&] {
        return std::any_of(handles.begin(), handles.end(), [](const auto& h) { return h->runningChild().has_value(); });
    };
    while (running() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

void Background::stop() {
    std::vector<std::shared_ptr<ProcessHandle>> handles;
    {
        std::lock_guard guard(lock_);
        stopped_ = true;
        handles = running_;
    }
    // A cancelled child that does not end is killed with its group once `stopGrace` has passed, and
    // a task that starts another child on its cancelled handle sees it interrupted at once: the
    // join is bounded by that grace.
    for (const auto& handle : handles) handle->cancel();
    pool_.waitForDone();
}

void Background::waitForDone() { pool_.waitForDone(); }
