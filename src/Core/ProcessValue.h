#pragma once
// A value worked out on first use and kept for the rest of the process, as the home folder and the
// configuration's key are. A test that starts afresh inside the same process (a whole test program
// run in one process, as under a debugger) forgets them all, so that the next use works each out
// again from the home and keyring that test set up, as a new process would.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace ProcessValues {

// Every value is worked out again on its next use. Values given out before stay alive, since a
// caller may still hold a reference to one.
void forgetAll();

class Forgettable {
  public:
    Forgettable();
    virtual ~Forgettable();
    Forgettable(const Forgettable&) = delete;
    Forgettable& operator=(const Forgettable&) = delete;
    virtual void forget() = 0;
};

}  // namespace ProcessValues

template <class T>
class ProcessValue final : ProcessValues::Forgettable {
  public:
    explicit ProcessValue(std::function<T()> make) : make_(std::move(make)) {}

    // Made by the first caller; the others wait for it, as with std::call_once.
    const T& get() {
        if (const T* value = value_.load(std::memory_order_acquire)) return *value;
        std::lock_guard guard(lock_);
        if (const T* value = value_.load(std::memory_order_relaxed)) return *value;
        made_.push_back(std::make_unique<const T>(make_()));
        value_.store(made_.back().get(), std::memory_order_release);
        return *made_.back();
    }

  private:
    void forget() override { value_.store(nullptr, std::memory_order_release); }

    std::function<T()> make_;
    std::mutex lock_;
    std::atomic<const T*> value_{nullptr};
    std::vector<std::unique_ptr<const T>> made_;
};
