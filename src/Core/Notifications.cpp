#include "Core/Notifications.h"

#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <thread>

#include <libnotify/notify.h>

namespace Notifications {

namespace {

std::mutex standInLock;
std::optional<StandIn>& standInStore() {
    static std::optional<StandIn> s;
    return s;
}

std::optional<StandIn> currentStandIn() {
    std::lock_guard g(standInLock);
    return standInStore();
}

bool serverReadsMarkup() {
    GList* caps = notify_get_server_caps();
    bool markup = false;
    for (GList* c = caps; c; c = c->next)
        if (c->data && std::string(static_cast<const char*>(c->data)) == "body-markup") markup = true;
    g_list_free_full(caps, g_free);
    return markup;
}

// libnotify waits for the server without a limit of its own; the wait is bounded by running the
// call on a thread of its own, which is left to finish by itself when the server is slow.
struct Pending {
    std::mutex lock;
    std::condition_variable done;
    bool finished = false;
    bool accepted = false;
};

// Runs on the detached thread, possibly after post() has returned. std::thread keeps its own
// copies of the request and the shared pointer, so both outlive the caller's.
void show(const Request& request, const std::shared_ptr<Pending>& pending) {
    bool accepted = false;
    if (notify_is_initted() || notify_init("Quillmar")) {
        const std::string body = bodyText(request.body, serverReadsMarkup());
        NotifyNotification* n = notify_notification_new(request.title.c_str(), body.c_str(), nullptr);
        notify_notification_set_hint(n, "suppress-sound", g_variant_new_boolean(TRUE));
        notify_notification_set_hint(n, "desktop-entry", g_variant_new_string("org.quillmar.Quillmar"));
        GError* error = nullptr;
        accepted = notify_notification_show(n, &error);
        if (error) g_error_free(error);
        g_object_unref(n);
    }
    // Taken only after the server call: held during it, the lock would keep wait_for from
    // returning on time.
    std::lock_guard g(pending->lock);
    pending->finished = true;
    pending->accepted = accepted;
    pending->done.notify_all();
}

}  // namespace

void setStandIn(std::optional<StandIn> standIn) {
    std::lock_guard g(standInLock);
    standInStore() = std::move(standIn);
}

bool available() {
    if (auto s = currentStandIn()) return s->available ? s->available() : true;
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && *address) return true;
    // The user manager's bus socket, used when the variable is not passed on.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime) return false;
    struct stat st {};
    return ::stat((std::string(runtime) + "/bus").c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

bool post(const Request& request, std::chrono::milliseconds timeout) {
    if (auto s = currentStandIn()) return s->post ? s->post(request) : true;
    auto pending = std::make_shared<Pending>();
    std::thread(show, request, pending).detach();
    std::unique_lock g(pending->lock);
    // The predicate covers an answer that came before the wait began, as well as spurious
    // wake-ups. On a timeout the result is false, though the notification may still appear later.
    pending->done.wait_for(g, timeout, [&] { return pending->finished; });
    return pending->finished && pending->accepted;
}

std::string bodyText(const std::string& body, bool markup) {
    if (!markup) return body;
    std::string out;
    out.reserve(body.size());
    // One pass over the original text, so the ampersand of an inserted entity is never escaped
    // again.
    for (char c : body) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

}  // namespace Notifications
