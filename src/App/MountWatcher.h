#pragma once
// Learns when a file system is mounted or unmounted: the kernel marks this process's mount table
// (/proc/self/mountinfo) as changed with POLLPRI, so a disk plugged in or out is noticed at once and
// nothing is polled.
#include <QObject>

class QSocketNotifier;

class MountWatcher : public QObject {
    Q_OBJECT
  public:
    explicit MountWatcher(QObject* parent = nullptr);
    ~MountWatcher() override;

    // False where the mount table cannot be watched; `changed` then never comes.
    bool isWatching() const { return fd_ >= 0; }

  signals:
    // Once for each change the kernel reports; a burst of mounts may come as several.
    void changed();

  private:
    int fd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
};
