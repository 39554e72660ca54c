#pragma once
// The three secrets of the system, kept as Secret Service items (service "org.quillmar.Quillmar.app",
// accounts "repository-key", "repository-key-previous", "rclone-config-key"). These are the only
// operations of the core that raise.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

struct KeychainError : std::runtime_error {
    explicit KeychainError(int32_t status);
    int32_t status;
    // "Impossibile accedere alla chiave nel Portachiavi (errore %d)" with the status inserted.
    std::string errorDescription() const { return what(); }
};

namespace Keychain {
inline constexpr const char* service = "org.quillmar.Quillmar.app";
inline constexpr const char* repositoryKey = "repository-key";
inline constexpr const char* previousRepositoryKey = "repository-key-previous";
inline constexpr const char* rcloneConfigKey = "rclone-config-key";

// KeychainError statuses. A failure of the Secret Service, of D-Bus or of GIO arrives as a GError and
// becomes -(1000 + code) for the Secret Service's own errors, -(2000 + code) for D-Bus errors,
// -(3000 + code) for GIO errors and -(9000 + code) for any other domain; a failed system call is
// -(4000 + errno). Conditions found without a GError take the status of the GError that names them.
inline constexpr int32_t statusNoData = 0;         // an item that gave no secret
inline constexpr int32_t statusLocked = -1002;     // the item or the default collection is locked
inline constexpr int32_t statusDismissed = -3019;  // a prompt was dismissed (cancelled)
inline constexpr int32_t statusTimedOut = -3024;   // no answer within `timeout`

// Every call gives up after this long (an unexpected prompt of the Secret Service, a hung daemon), so a
// backup started by the timer never waits for ever.
inline constexpr std::chrono::seconds timeout{30};

// The stored text, or nothing when no item exists. A locked collection, a dismissed prompt or no
// Secret Service raises: they are never "nothing".
std::optional<std::string> read(const std::string& account);
void write(const std::string& value, const std::string& account);
void remove(const std::string& account);
// The stored text, or a new 32-character key stored and returned. Safe against two processes
// creating at once: both end with the one stored key.
std::string loadOrCreate(const std::string& account);

// The 56 characters of a new key: no l, o, I, O, 0 or 1, so a printed key reads back unambiguously.
inline constexpr const char* keyAlphabet = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
// 32 characters drawn uniformly from keyAlphabet; `nextByte` is the random source (bytes that would
// bias the draw are skipped).
std::string makeKey(const std::function<uint8_t()>& nextByte);
}  // namespace Keychain
