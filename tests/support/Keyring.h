#pragma once
// The session keyring as the tests reach it beside the code under test: the product's item schema,
// and collections of a test's own that it can lock without any prompt, so the login keyring that
// other tests use stays unlocked.
// Free of GLib's headers, whose names clash with Qt's keywords: KeyringSchema.h has the schema.
#include <string>

struct _GDBusConnection;

namespace TestSupport {

// Deletes every item of the session keyring, so that a test finds it as a new session has it.
bool emptyKeyring();

// A collection made through gnome-keyring's master-password interface; deleted when this goes.
class KeyringCollection {
  public:
    explicit KeyringCollection(const std::string& label);
    ~KeyringCollection();
    KeyringCollection(const KeyringCollection&) = delete;
    KeyringCollection& operator=(const KeyringCollection&) = delete;

    // Its object path; empty when it could not be made (the test has failed then).
    const std::string& path() const { return path_; }
    // Stores `value` for the product's `account` in this collection.
    bool store(const std::string& account, const std::string& value);
    // Locks it, as a keyring left locked at login is: reading its items fails from then on.
    bool lock();

  private:
    _GDBusConnection* bus_ = nullptr;
    std::string path_;
};

}  // namespace TestSupport
