/*
 * Keeps one process per folder by holding a file lock and, in the process that has it, serving a
 * local socket through which later ones can ask it to show itself. claim comes first: the holder
 * goes on to listen, while a process that finds the lock taken calls forward, which sends one
 * short line and waits for the reply. The lock alone decides who is first; the socket only carries
 * the request.
 */
#include "Shell/SingleInstance.h"

#include <QLocalServer>
#include <QLocalSocket>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr char request[] = "show\n";
constexpr char answer[] = "ok\n";

// One attempt: connect, ask, wait a little for the answer.
bool ask(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The array must also hold the closing zero, so a path that fills it exactly is refused rather
    // than cut short. On Linux, with 108 bytes, the longest path is 107.
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    bool answered = false;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::send(fd, request, sizeof request - 1, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof request - 1)) {
        std::string got;
        pollfd p{fd, POLLIN, 0};
        // The three seconds apply to each poll, not to the whole reply. A stream may split the
        // answer, so pieces are gathered until its three bytes are there.
        while (got.size() < sizeof answer - 1 && ::poll(&p, 1, 3000) > 0) {
            char buffer[8];
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            got.append(buffer, static_cast<size_t>(n));
        }
        answered = got.starts_with(answer);
    }
    ::close(fd);
    return answered;
}

}  // namespace

SingleInstance::SingleInstance(std::string folder, QObject* parent) : QObject(parent), folder_(std::move(folder)) {}

SingleInstance::~SingleInstance() {
    // Closing the descriptor releases the lock. The file stays, since deleting it could let two
    // processes lock different files under one name.
    if (lock_ >= 0) ::close(lock_);
}

SingleInstance::Claim SingleInstance::claim() {
    // A second open would have a lock of its own, refused because of ours, so a repeated call must
    // return here.
    if (lock_ >= 0) return Claim::first;
    // Close-on-exec: a backup or tool started from here must never hold the lock after we end.
    const int fd = ::open((folder_ + "/" + lockName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return Claim::unguarded;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // close may change errno, so it is saved first. Only EWOULDBLOCK means that another holder
        // exists.
        const int error = errno;
        ::close(fd);
        return error == EWOULDBLOCK ? Claim::another : Claim::unguarded;
    }
    lock_ = fd;
    return Claim::first;
}

bool SingleInstance::forward(std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    // One attempt is made even with a zero timeout, and the deadline is checked only between
    // attempts.
    do {
        if (ask(socketPath())) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } while (std::chrono::steady_clock::now() < until);
    return false;
}

bool SingleInstance::listen(std::function<void()> show) {
    // Without the lock, the removal below could take away the socket of a running instance.
    if (lock_ < 0) return false;
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // Holding the lock, any socket left there belongs to an instance that has ended.
    QLocalServer::removeServer(QString::fromStdString(socketPath()));
    if (!server_->listen(QString::fromStdString(socketPath()))) return false;
    connect(server_, &QLocalServer::newConnection, this, [this, show = std::move(show)] {
        while (QLocalSocket* client = server_->nextPendingConnection()) {
            connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
            connect(client, &QLocalSocket::readyRead, this, [client, show] {
                if (!client->canReadLine()) {
                    // Nothing but the one short request is ever expected.
                    if (client->bytesAvailable() > 64) client->abort();
                    return;
                }
                // readLine keeps the newline, so it is compared with the whole request. The answer
                // follows show, and any other line gets only the disconnect.
                if (client->readLine(64) == request) {
                    show();
                    client->write(answer);
                    client->flush();
                }
                client->disconnectFromServer();
            });
        }
    });
    return true;
}
