#pragma once
// Desktop notifications (freedesktop, over the session bus through libnotify).
#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace Notifications {

struct Request {
    std::string identifier;
    std::string title;
    std::string body;
};

// Whether a session bus can be reached at all; without one nothing is ever posted.
bool available();
// Hands the request to the notification server, shown at once and without sound. Waits at most
// `timeout` for the server's answer; true when it accepted the request.
bool post(const Request& request, std::chrono::milliseconds timeout);

// Stands in for the desktop in tests, for this whole process; nothing restores the real one.
struct StandIn {
    std::function<bool()> available;
    std::function<bool(const Request&)> post;
};
void setStandIn(std::optional<StandIn> standIn);

// The body as the server should get it: markup characters escaped when it reads markup.
std::string bodyText(const std::string& body, bool serverReadsMarkup);

}  // namespace Notifications
