#pragma once
// The rclone driver: the encrypted configuration in the storage folder, the environment of every
// rclone run that touches it, and the list of remotes it holds.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "Core/Shell.h"

namespace Rclone {

inline constexpr const char* driveRemote = "quillmar";
inline constexpr const char* serverRemote = "quillmar-server";

// One remote's keys and values, as "config dump" prints them.
using Section = nlohmann::json;
using Remotes = std::map<std::string, Section>;

// The password of the configuration, from the Keychain account "rclone-config-key" (made on first
// use). Worked out once per process; a Keychain failure leaves it absent until the process ends.
const std::optional<std::string>& configKey();

// Once per process: a configuration that is not encrypted yet (or does not exist) is encrypted with
// `configKey`. Later calls do nothing, whatever the first one found.
void encrypted();

// The storage folder's "rclone.conf".
std::string configPath();

// The environment of one rclone run on the configuration. The one-shot secret, when there is one,
// must outlive the run: keep this value until the child has ended.
struct ConfigEnvironment {
    Environment env;
    std::unique_ptr<OneShotSecret> secret;
};
// Makes sure `encrypted` has run, then RCLONE_CONFIG (= `configFile`, by default rclone.conf) and,
// when the key and a pipe are available, RCLONE_PASSWORD_COMMAND. Used by restic's rclone backend too.
ConfigEnvironment configEnvironment();
ConfigEnvironment configEnvironment(const std::string& configFile);

// Runs rclone with `args` in the configuration environment. Status -1 and "rclone non trovato" when
// rclone is missing.
ProcessResult run(ProcessHandle& handle, const std::vector<std::string>& args,
                  const std::optional<std::string>& input = std::nullopt);

// Every remote of the configuration, cached until rclone.conf changes. Safe from any thread.
Remotes remotes();
// The Google Drive remote exists and holds a token.
bool isConfigured();

// The last line of an rclone error text without its log prefix; nothing for a text without lines.
std::optional<std::string> lastError(std::string_view errorText);

// rclone's encrypted configuration format: header, then base64 of a 24-byte nonce followed by the
// secretbox of the plain text under SHA-256("[" + password + "][rclone-config]").
namespace ConfigFile {
inline constexpr std::string_view header = "# Encrypted rclone configuration File\n\nRCLONE_ENCRYPT_V0:\n";
std::string encrypt(std::string_view plain, std::string_view password);
// The plain text, or nothing when the text is not in the format or the password does not open it.
std::optional<std::string> decrypt(std::string_view text, std::string_view password);
// The first 40 bytes begin with "# Encrypted".
bool isEncrypted(std::string_view text);

// The plain text of rclone.conf (empty when there is no file yet), decrypted with `configKey`.
// Nothing when there is no key, or the file is unreadable, not encrypted or not openable with the key.
std::optional<std::string> read();
// After the one-time encryption: rclone.conf exists and is encrypted. The condition under which a
// remote may be written into it, by rclone or by `write`.
bool isEncryptedOnDisk();
// Encrypts `plain` with `configKey` and replaces rclone.conf in one step (mode 0600). The plain text
// never reaches the disk. False without a key or when the write fails.
bool write(std::string_view plain);
}  // namespace ConfigFile

}  // namespace Rclone
