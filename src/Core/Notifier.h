#pragma once
// User notifications of the backup run.
#include <string>

namespace Notifier {
// Posts a notification shown at once, without sound. Blocks until the server took it or 3.0 seconds
// have passed; reports nothing. Without a session bus it returns at once.
void send(const std::string& title, const std::string& body);
// There is no permission to ask on this platform: the request succeeds at once.
void requestPermission();
}  // namespace Notifier
