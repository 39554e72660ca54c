#pragma once
// One windowed instance per storage folder: the first start holds a lock there and listens on a
// socket beside it; a later start finds the lock taken, asks the first to bring its window forward
// and ends. The backup and secret roles never come here.
#include <QObject>

#include <chrono>
#include <functional>
#include <string>

class QLocalServer;

class SingleInstance : public QObject {
    Q_OBJECT
  public:
    static constexpr const char* lockName = "app.lock";
    static constexpr const char* socketName = "app.socket";

    // `folder`: the storage folder, private to the user.
    explicit SingleInstance(std::string folder, QObject* parent = nullptr);
    ~SingleInstance() override;

    enum class Claim {
        first,      // this process holds the lock for as long as it runs
        another,    // a running instance holds it
        unguarded,  // the lock file cannot be opened: the application runs without the guard
    };
    // Takes the lock without waiting; needs no event loop.
    Claim claim();
    // Asks the instance that holds the lock to bring its window forward: true once it has answered.
    // It may still be starting, so the socket is tried again until `timeout`.
    bool forward(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // While this process holds the lock, answers each request by calling `show` (on the event loop).
    bool listen(std::function<void()> show);

    std::string socketPath() const { return folder_ + "/" + socketName; }

  private:
    std::string folder_;
    int lock_ = -1;
    QLocalServer* server_ = nullptr;
};
