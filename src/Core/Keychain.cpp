#include "Core/Keychain.h"

#include <cerrno>
#include <condition_variable>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/file.h>
#include <sys/random.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <libsecret/secret.h>

#include "Core/Paths.h"
#include "Core/Text.h"

KeychainError::KeychainError(int32_t s)
    : std::runtime_error(tr("Impossibile accedere alla chiave nel Portachiavi (errore %d)", s)), status(s) {}

namespace Keychain {

namespace {

const SecretSchema* schema() {
    static const SecretSchema value = {
        "org.quillmar.Quillmar",
        // Items are the service and the account alone: one stored by another tool carries no
        // schema name, and must not read as missing (start-up would make a new key beside it).
        SECRET_SCHEMA_DONT_MATCH_NAME,
        {
            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
    };
    return &value;
}

int32_t statusOf(const GError* error) {
    int32_t base = 9000;
    if (error->domain == SECRET_ERROR)
        base = 1000;
    else if (error->domain == G_DBUS_ERROR)
        base = 2000;
    else if (error->domain == G_IO_ERROR)
        base = 3000;
    return -(base + error->code);
}

struct GObjectUnref {
    void operator()(gpointer p) const {
        if (p) g_object_unref(p);
    }
};
template <typename T>
using GRef = std::unique_ptr<T, GObjectUnref>;

struct ItemList {
    GList* list = nullptr;
    ~ItemList() { g_list_free_full(list, g_object_unref); }
    std::vector<SecretItem*> items() const {
        std::vector<SecretItem*> out;
        for (GList* l = list; l; l = l->next) out.push_back(static_cast<SecretItem*>(l->data));
        return out;
    }
};

struct Attributes {
    GHashTable* table;
    explicit Attributes(const std::string& account)
        : table(secret_attributes_build(schema(), "service", service, "account", account.c_str(), nullptr)) {}
    ~Attributes() { g_hash_table_unref(table); }
};

struct Value {
    SecretValue* value;
    ~Value() {
        if (value) secret_value_unref(value);
    }
};

// One call's time limit: a cancellable that a watcher thread cancels once `timeout` has passed.
// libsecret's synchronous calls wait on their own main context, so nothing else could end a prompt
// that nobody answers.
class Deadline {
  public:
    Deadline() : cancellable_(g_cancellable_new()) {
        watcher_ = std::thread([this] {
            std::unique_lock lock(mutex_);
            if (!done_cv_.wait_for(lock, timeout, [this] { return done_; })) {
                expired_ = true;
                g_cancellable_cancel(cancellable_);
            }
        });
    }
    ~Deadline() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        done_cv_.notify_all();
        watcher_.join();
        g_object_unref(cancellable_);
    }
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;

    GCancellable* cancellable() const { return cancellable_; }

    // Raises for a call that failed; `error` may be null (a prompt dismissed without a GError).
    [[noreturn]] void fail(GError* error) {
        bool expired;
        {
            std::lock_guard lock(mutex_);
            expired = expired_;
        }
        int32_t status = statusDismissed;
        if (expired)
            status = statusTimedOut;
        else if (error)
            status = statusOf(error);
        if (error) g_error_free(error);
        throw KeychainError(status);
    }

  private:
    GCancellable* cancellable_;
    std::mutex mutex_;
    std::condition_variable done_cv_;
    bool done_ = false;
    bool expired_ = false;
    std::thread watcher_;
};

GRef<SecretService> connect(Deadline& deadline) {
    GError* error = nullptr;
    SecretService* s = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, deadline.cancellable(), &error);
    if (!s) deadline.fail(error);
    return GRef<SecretService>(s);
}

// Every matching item, locked ones included, and nothing is unlocked on the way: an unlock would mean
// a prompt, and a locked match must raise rather than read as missing.
void search(SecretService* svc, const std::string& account, Deadline& deadline, ItemList& out, bool loadSecrets) {
    Attributes attributes(account);
    GError* error = nullptr;
    int flags = SECRET_SEARCH_ALL;
    if (loadSecrets) flags |= SECRET_SEARCH_LOAD_SECRETS;
    out.list = secret_service_search_sync(svc, schema(), attributes.table, static_cast<SecretSearchFlags>(flags),
                                          deadline.cancellable(), &error);
    if (error) deadline.fail(error);
    for (SecretItem* item : out.items()) {
        if (secret_item_get_locked(item)) throw KeychainError(statusLocked);
    }
}

// A locked default collection may hide its items from a search (some Secret Service providers do), so
// "nothing found" only counts while it is unlocked.
void requireDefaultUnlocked(SecretService* svc, Deadline& deadline) {
    GError* error = nullptr;
    SecretCollection* c = secret_collection_for_alias_sync(svc, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE,
                                                           deadline.cancellable(), &error);
    if (error) deadline.fail(error);
    GRef<SecretCollection> collection(c);
    if (collection && secret_collection_get_locked(collection.get())) throw KeychainError(statusLocked);
}

std::string label(const std::string& account) { return "Quillmar \xE2\x80\x93 " + account; }

// Holds an exclusive flock on a file of the storage folder while a key is read, made and stored, so
// that two processes starting at once agree on one key.
class CreationLock {
  public:
    explicit CreationLock(const std::string& path) {
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ < 0) return;  // an unwritable storage folder must not stop the key from being made
        while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~CreationLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    CreationLock(const CreationLock&) = delete;
    CreationLock& operator=(const CreationLock&) = delete;

  private:
    int fd_ = -1;
};

uint8_t randomByte() {
    thread_local uint8_t buffer[64];
    thread_local size_t left = 0;
    if (left == 0) {
        size_t got = 0;
        while (got < sizeof buffer) {
            ssize_t n = ::getrandom(buffer + got, sizeof buffer - got, 0);
            if (n < 0) {
                if (errno == EINTR) continue;
                throw KeychainError(-(4000 + errno));
            }
            got += static_cast<size_t>(n);
        }
        left = sizeof buffer;
    }
    return buffer[--left];
}

}  // namespace

std::string makeKey(const std::function<uint8_t()>& nextByte) {
    constexpr size_t alphabetSize = 56;
    constexpr unsigned limit = 256 / alphabetSize * alphabetSize;  // 224: bytes from here on would bias
    std::string key;
    key.reserve(32);
    while (key.size() < 32) {
        const unsigned b = nextByte();
        if (b >= limit) continue;
        key.push_back(keyAlphabet[b % alphabetSize]);
    }
    return key;
}

std::optional<std::string> read(const std::string& account) {
    Deadline deadline;
    auto svc = connect(deadline);
    ItemList found;
    search(svc.get(), account, deadline, found, true);
    const auto items = found.items();
    if (items.empty()) {
        requireDefaultUnlocked(svc.get(), deadline);
        return std::nullopt;
    }
    SecretItem* item = items.front();
    Value value{secret_item_get_secret(item)};
    if (!value.value) {
        GError* error = nullptr;
        if (!secret_item_load_secret_sync(item, deadline.cancellable(), &error)) deadline.fail(error);
        value.value = secret_item_get_secret(item);
    }
    if (!value.value) throw KeychainError(statusNoData);
    gsize length = 0;
    const gchar* bytes = secret_value_get(value.value, &length);
    if (!bytes) throw KeychainError(statusNoData);
    return Text::decodeUtf8Lossy(std::string_view(bytes, length));
}

void write(const std::string& text, const std::string& account) {
    Deadline deadline;
    auto svc = connect(deadline);
    ItemList found;
    search(svc.get(), account, deadline, found, false);
    Value value{secret_value_new(text.data(), static_cast<gssize>(text.size()), "text/plain")};
    const auto items = found.items();
    GError* error = nullptr;
    if (items.empty()) {
        requireDefaultUnlocked(svc.get(), deadline);
        Attributes attributes(account);
        if (!secret_service_store_sync(svc.get(), schema(), attributes.table, SECRET_COLLECTION_DEFAULT,
                                       label(account).c_str(), value.value, deadline.cancellable(), &error))
            deadline.fail(error);
        return;
    }
    // One item per account: the first match takes the text, any further ones (left by another
    // program) go.
    if (!secret_item_set_secret_sync(items.front(), value.value, deadline.cancellable(), &error)) deadline.fail(error);
    for (size_t i = 1; i < items.size(); ++i) {
        if (!secret_item_delete_sync(items[i], deadline.cancellable(), &error)) deadline.fail(error);
    }
}

void remove(const std::string& account) {
    Deadline deadline;
    auto svc = connect(deadline);
    ItemList found;
    search(svc.get(), account, deadline, found, false);
    for (SecretItem* item : found.items()) {
        GError* error = nullptr;
        if (!secret_item_delete_sync(item, deadline.cancellable(), &error)) deadline.fail(error);
    }
}

std::string loadOrCreate(const std::string& account) {
    CreationLock lock(Paths::supportFile("keychain.lock"));
    if (auto existing = read(account)) return *existing;
    const std::string key = makeKey(randomByte);
    write(key, account);
    // What is stored is what counts: a writer that did not take the lock may have come in between.
    return read(account).value_or(key);
}

}  // namespace Keychain
