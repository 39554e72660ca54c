#pragma once
// The three secrets of the system, kept as Secret Service items (service "org.quillmar.Quillmar.app",
// accounts "repository-key", "repository-key-previous", "rclone-config-key"). These are the only
// operations of the core that raise.
#include <cstdint>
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

// The stored text, or nothing when no item exists. A locked collection, a dismissed prompt or no
// Secret Service raises: they are never "nothing".
std::optional<std::string> read(const std::string& account);
void write(const std::string& value, const std::string& account);
void remove(const std::string& account);
// The stored text, or a new 32-character key stored and returned. Safe against two processes
// creating at once: both end with the one stored key.
std::string loadOrCreate(const std::string& account);
}  // namespace Keychain
