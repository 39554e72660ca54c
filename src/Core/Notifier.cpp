/*
 * Sends a notification under a fresh identifier, dropping it when no session bus is available and
 * ignoring the server's answer.
 */
#include "Core/Notifier.h"

#include <chrono>

#include "Core/Notifications.h"
#include "Core/Shell.h"

namespace Notifier {

void send(const std::string& title, const std::string& body) {
    if (!Notifications::available()) return;
    Notifications::post({OneShotSecret::newUUID(), title, body}, std::chrono::milliseconds(3000));
}

void requestPermission() {}

}  // namespace Notifier
