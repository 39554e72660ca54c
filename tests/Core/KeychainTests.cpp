// These run against the Secret Service of the test session. The session's keyring is shared by every
// test process, so each test uses accounts of its own (name and pid) and a collection of its own
// where it locks one.
#include <cstdlib>
#include <fcntl.h>
#include <set>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include "Core/Keychain.h"
#include "Core/Paths.h"
#include "Keyring.h"
#include "KeyringSchema.h"
#include "TestSupport.h"

namespace {

std::string account(const std::string& name) { return "test-" + name + "-" + std::to_string(::getpid()); }

const SecretSchema* schema() { return TestSupport::keychainSchema(); }

// Items for the account, locked ones included, as the Secret Service itself lists them.
size_t itemCount(const std::string& acct) {
    GError* error = nullptr;
    SecretService* svc = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
    EXPECT_TRUE(svc) << (error ? error->message : "");
    if (!svc) return 0;
    GHashTable* attrs =
        secret_attributes_build(schema(), "service", Keychain::service, "account", acct.c_str(), nullptr);
    GList* items = secret_service_search_sync(svc, schema(), attrs, SECRET_SEARCH_ALL, nullptr, &error);
    EXPECT_EQ(error, nullptr) << (error ? error->message : "");
    const size_t n = g_list_length(items);
    g_list_free_full(items, g_object_unref);
    g_hash_table_unref(attrs);
    g_object_unref(svc);
    return n;
}

bool fromAlphabet(const std::string& key) { return key.find_first_not_of(Keychain::keyAlphabet) == std::string::npos; }

}  // namespace

TEST(Keychain, WriteReadReplaceRemove) {
    const std::string acct = account("rw");
    EXPECT_EQ(Keychain::read(acct), std::nullopt);
    Keychain::write("first", acct);
    EXPECT_EQ(Keychain::read(acct), "first");
    Keychain::write("second \xC3\xA8", acct);
    EXPECT_EQ(Keychain::read(acct), "second \xC3\xA8");
    EXPECT_EQ(itemCount(acct), 1u);
    // The item carries a readable label for the keyring manager.
    GError* error = nullptr;
    GHashTable* attrs =
        secret_attributes_build(schema(), "service", Keychain::service, "account", acct.c_str(), nullptr);
    SecretService* svc = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
    GList* items = secret_service_search_sync(svc, schema(), attrs, SECRET_SEARCH_ALL, nullptr, &error);
    ASSERT_EQ(g_list_length(items), 1u);
    gchar* label = secret_item_get_label(static_cast<SecretItem*>(items->data));
    EXPECT_EQ(std::string(label), "Quillmar \xE2\x80\x93 " + acct);
    g_free(label);
    g_list_free_full(items, g_object_unref);
    g_hash_table_unref(attrs);
    g_object_unref(svc);

    Keychain::remove(acct);
    EXPECT_EQ(Keychain::read(acct), std::nullopt);
    EXPECT_EQ(itemCount(acct), 0u);
    Keychain::remove(acct);  // nothing left to remove is no error
}

TEST(Keychain, LoadOrCreateMakesOneKeyAndKeepsAStoredValue) {
    const std::string acct = account("create");
    const std::string key = Keychain::loadOrCreate(acct);
    EXPECT_EQ(key.size(), 32u);
    EXPECT_TRUE(fromAlphabet(key)) << key;
    EXPECT_EQ(Keychain::read(acct), key);
    EXPECT_EQ(Keychain::loadOrCreate(acct), key);
    EXPECT_NE(Keychain::loadOrCreate(account("create-other")), key);

    const std::string typed = account("typed");
    Keychain::write("not a key, but typed in", typed);
    EXPECT_EQ(Keychain::loadOrCreate(typed), "not a key, but typed in");
    Keychain::remove(acct);
    Keychain::remove(typed);
    Keychain::remove(account("create-other"));
}

TEST(Keychain, MakeKeySkipsBiasedBytes) {
    // 224..255 would favour the first 32 characters; they are skipped, never folded in.
    std::vector<uint8_t> bytes = {255, 224, 0, 56, 223, 55, 1, 112};
    for (int i = 0; bytes.size() < 64; ++i) bytes.push_back(static_cast<uint8_t>(i % 3 == 0 ? 230 : i));
    size_t at = 0;
    const std::string key = Keychain::makeKey([&] { return bytes.at(at++); });
    ASSERT_EQ(key.size(), 32u);
    EXPECT_EQ(key.substr(0, 6), "aa99ba");
    EXPECT_TRUE(fromAlphabet(key));
    EXPECT_EQ(std::string(Keychain::keyAlphabet).size(), 56u);
}

TEST(Keychain, NoSecretServiceRaisesNeverNothing) {
    // Before libsecret first connects in this process, so it finds no bus at all.
    if (!TestSupport::aloneInProcess()) return;
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quillmar-bus", 1);
    const std::string acct = account("nobus");
    for (int op = 0; op < 3; ++op) {
        try {
            if (op == 0) Keychain::read(acct);
            if (op == 1) Keychain::loadOrCreate(acct);
            if (op == 2) Keychain::write("x", acct);
            ADD_FAILURE() << "operation " << op << " did not raise";
        } catch (const KeychainError& e) {
            EXPECT_LT(e.status, 0);
            EXPECT_EQ(e.errorDescription(),
                      "Impossibile accedere alla chiave nel Portachiavi (errore " + std::to_string(e.status) + ")");
        }
    }
}

TEST(Keychain, LockedCollectionRaisesAndMakesNoNewKey) {
    const std::string acct = account("locked");
    TestSupport::KeyringCollection collection(acct);
    ASSERT_FALSE(collection.path().empty());
    ASSERT_TRUE(collection.store(acct, "the real key"));
    EXPECT_EQ(Keychain::read(acct), "the real key");
    ASSERT_TRUE(collection.lock());

    for (int op = 0; op < 4; ++op) {
        try {
            if (op == 0) Keychain::read(acct);
            if (op == 1) Keychain::loadOrCreate(acct);
            if (op == 2) Keychain::write("replacement", acct);
            if (op == 3) Keychain::remove(acct);
            ADD_FAILURE() << "operation " << op << " did not raise";
        } catch (const KeychainError& e) {
            EXPECT_EQ(e.status, Keychain::statusLocked);
        }
    }
    EXPECT_EQ(itemCount(acct), 1u);  // no second key was minted beside the locked one
}

TEST(Keychain, ProcessesRacingLoadOrCreateAgreeOnOneKey) {
    // The children fork before this process has touched libsecret, so each starts its own connection.
    // This process holds the creation lock until every child waits on it and stores a key meanwhile: a
    // child that read before taking the lock would mint a key of its own.
    if (!TestSupport::aloneInProcess()) return;
    const std::string acct = account("race");
    constexpr int children = 6;
    const std::string lockPath = Paths::supportFile("keychain.lock");
    const int lockFd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(lockFd, 0);
    ASSERT_EQ(::flock(lockFd, LOCK_EX), 0);
    struct stat st {};
    ASSERT_EQ(::fstat(lockFd, &st), 0);
    int gate[2];
    ASSERT_EQ(::pipe(gate), 0);
    std::vector<std::pair<pid_t, int>> running;
    for (int i = 0; i < children; ++i) {
        int out[2];
        ASSERT_EQ(::pipe(out), 0);
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(lockFd);  // a shared descriptor would keep this process's lock alive
            ::close(gate[1]);
            ::close(out[0]);
            char c;
            (void)::read(gate[0], &c, 1);  // all start together once the gate closes
            std::string key;
            try {
                key = Keychain::loadOrCreate(acct);
            } catch (const KeychainError& e) {
                key = std::string("error ") + e.what();
            }
            (void)::write(out[1], key.data(), key.size());
            ::_exit(0);
        }
        ::close(out[1]);
        running.emplace_back(pid, out[0]);
    }
    ::close(gate[0]);
    ::close(gate[1]);
    const std::string inode = ":" + std::to_string(st.st_ino) + " ";
    const bool allWaiting = TestSupport::waitFor(
        [&] {
            std::istringstream locks(TestSupport::readFile("/proc/locks"));
            int waiting = 0;
            for (std::string line; std::getline(locks, line);)
                if (line.find("-> FLOCK") != std::string::npos && line.find(inode) != std::string::npos) ++waiting;
            return waiting == children;
        },
        std::chrono::seconds(60));
    EXPECT_TRUE(allWaiting) << "loadOrCreate did not wait for the creation lock";
    Keychain::write("stored while they waited", acct);
    ::close(lockFd);
    std::set<std::string> keys;
    for (auto [pid, fd] : running) {
        std::string key;
        char buf[256];
        ssize_t n;
        while ((n = ::read(fd, buf, sizeof buf)) > 0) key.append(buf, static_cast<size_t>(n));
        ::close(fd);
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        keys.insert(key);
    }
    ASSERT_EQ(keys.size(), 1u) << "children returned different keys";
    EXPECT_EQ(*keys.begin(), "stored while they waited");
    EXPECT_EQ(Keychain::read(acct), *keys.begin());
    EXPECT_EQ(itemCount(acct), 1u);
    Keychain::remove(acct);
}

// An item is the service and the account, whoever stored it: a key put back by hand with the
// desktop's own tool must be found, not taken for missing and replaced by a new key.
TEST(Keychain, ItemStoredByAnotherToolIsFoundAndReplaced) {
    const std::string acct = account("foreign");
    const std::string tool = "secret-tool";
    auto store = TestSupport::sh("printf %s 'typed-by-hand' | " + tool + " store --label=x service " +
                                 Keychain::service + " account " + acct);
    ASSERT_EQ(store.status, 0) << store.errorOutput;

    EXPECT_EQ(Keychain::read(acct), "typed-by-hand");
    EXPECT_EQ(Keychain::loadOrCreate(acct), "typed-by-hand");

    Keychain::write("replaced", acct);
    auto lookup = TestSupport::sh(tool + " lookup service " + std::string(Keychain::service) + " account " + acct);
    EXPECT_EQ(lookup.output, "replaced");
    // One item for the account, never a second one beside the first.
    auto listed = TestSupport::sh(tool + " search --all service " + std::string(Keychain::service) + " account " +
                                  acct + " 2>/dev/null | grep -c '^\\[/'");
    EXPECT_EQ(listed.output, "1\n");
    Keychain::remove(acct);
    EXPECT_EQ(Keychain::read(acct), std::nullopt);
    EXPECT_EQ(TestSupport::sh(tool + " lookup service " + std::string(Keychain::service) + " account " + acct).output,
              "");
}
