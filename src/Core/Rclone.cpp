#include "Core/Rclone.h"

#include <cerrno>
#include <cstring>
#include <mutex>
#include <regex>
#include <sys/stat.h>

#include <sodium.h>

#include "Core/Files.h"
#include "Core/Keychain.h"
#include "Core/Paths.h"
#include "Core/ProcessValue.h"
#include "Core/Text.h"

namespace Rclone {

namespace {

// One version of rclone.conf, known by its stamp (no file: the most distant past).
struct Cache {
    Files::Stamp stamp;
    Remotes remotes;
};

std::mutex cacheLock;
std::optional<Cache> cache;

bool initSodium() {
    static const bool ok = ::sodium_init() >= 0;
    return ok;
}

// rclone derives the secretbox key from the password this way.
void deriveKey(std::string_view password, unsigned char key[crypto_secretbox_KEYBYTES]) {
    static_assert(crypto_hash_sha256_BYTES == crypto_secretbox_KEYBYTES);
    const std::string material = "[" + std::string(password) + "][rclone-config]";
    crypto_hash_sha256(key, reinterpret_cast<const unsigned char*>(material.data()), material.size());
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The encrypted file format

namespace ConfigFile {

bool isEncrypted(std::string_view text) { return text.substr(0, 40).starts_with("# Encrypted"); }

std::string encrypt(std::string_view plain, std::string_view password) {
    if (!initSodium()) return {};
    unsigned char key[crypto_secretbox_KEYBYTES];
    deriveKey(password, key);
    std::vector<unsigned char> box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size());
    ::randombytes_buf(box.data(), crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(box.data() + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(plain.data()), plain.size(), box.data(), key);
    ::sodium_memzero(key, sizeof key);
    std::string b64(sodium_base64_encoded_len(box.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(b64.data(), b64.size(), box.data(), box.size(), sodium_base64_VARIANT_ORIGINAL);
    b64.resize(std::strlen(b64.c_str()));
    return std::string(header) + b64 + "\n";
}

std::optional<std::string> decrypt(std::string_view text, std::string_view password) {
    if (!initSodium()) return std::nullopt;
    // Comment and blank lines up to the marker line, as rclone reads it; the rest is base64.
    static constexpr std::string_view marker = "RCLONE_ENCRYPT_V0:";
    size_t pos = 0;
    bool found = false;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        std::string_view line = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        pos = nl == std::string_view::npos ? text.size() : nl + 1;
        if (line == marker) {
            found = true;
            break;
        }
        if (!line.empty() && line.front() != '#') return std::nullopt;
    }
    if (!found) return std::nullopt;
    const std::string_view body = text.substr(pos);
    std::vector<unsigned char> box(body.size());
    size_t len = 0;
    if (sodium_base642bin(box.data(), box.size(), body.data(), body.size(), " \r\n\t", &len, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0)
        return std::nullopt;
    if (len < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) return std::nullopt;
    unsigned char key[crypto_secretbox_KEYBYTES];
    deriveKey(password, key);
    std::string plain(len - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES, '\0');
    const int rc = crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()),
                                              box.data() + crypto_secretbox_NONCEBYTES,
                                              len - crypto_secretbox_NONCEBYTES, box.data(), key);
    ::sodium_memzero(key, sizeof key);
    if (rc != 0) return std::nullopt;
    return plain;
}

std::optional<std::string> read() {
    const auto& key = configKey();
    if (!key) return std::nullopt;
    encrypted();
    struct stat st {};
    if (::stat(configPath().c_str(), &st) != 0) return errno == ENOENT ? std::optional<std::string>("") : std::nullopt;
    auto text = Files::read(configPath());
    if (!text) return std::nullopt;
    if (text->empty()) return std::string();
    if (!isEncrypted(*text)) return std::nullopt;
    return decrypt(*text, *key);
}

bool isEncryptedOnDisk() {
    encrypted();
    const auto text = Files::read(configPath());
    return text && isEncrypted(Text::decodeUtf8Lossy(std::string_view(*text).substr(0, 40)));
}

bool write(std::string_view plain) {
    const auto& key = configKey();
    if (!key) return false;
    const std::string text = encrypt(plain, *key);
    if (text.empty()) return false;
    return Files::writeAtomic(configPath(), text, 0600);
}

}  // namespace ConfigFile

// ---------------------------------------------------------------------------------------------
// Process-wide values

const std::optional<std::string>& configKey() {
    static ProcessValue<std::optional<std::string>> value([]() -> std::optional<std::string> {
        try {
            return Keychain::loadOrCreate(Keychain::rcloneConfigKey);
        } catch (const KeychainError&) {
            return std::nullopt;
        }
    });
    return value.get();
}

std::string configPath() { return Paths::supportFile("rclone.conf"); }

namespace {
void encryptIfPlain() {
    if (!Tools::find("rclone")) return;
    const auto& key = configKey();
    if (!key) return;
    std::optional<std::string> read = Files::read(configPath());
    if (!read) {
        // Only a missing file counts as empty: one that is there but cannot be read is left
        // alone, since writing over it would lose every remote it holds.
        struct stat st {};
        if (::stat(configPath().c_str(), &st) == 0 || errno != ENOENT) return;
        read = "";
    }
    const std::string& contents = *read;
    if (ConfigFile::isEncrypted(Text::decodeUtf8Lossy(std::string_view(contents).substr(0, 40)))) return;
    // rclone 1.60 cannot encrypt a configuration from the command line; its format is simple
    // enough to write here, and rclone keeps it encrypted on every later rewrite. A missing file
    // becomes an encrypted empty one, so no remote is ever written in the clear.
    ConfigFile::write(contents);
}
}  // namespace

void encrypted() {
    static ProcessValue<bool> done([] {
        encryptIfPlain();
        return true;
    });
    done.get();
}

// ---------------------------------------------------------------------------------------------
// The configuration environment

ConfigEnvironment configEnvironment() { return configEnvironment(configPath()); }

ConfigEnvironment configEnvironment(const std::string& configFile) {
    encrypted();
    ConfigEnvironment ce;
    ce.env["RCLONE_CONFIG"] = configFile;
    if (const auto& key = configKey()) {
        ce.secret = OneShotSecret::create(*key);
        if (ce.secret) {
            if (auto command = ce.secret->command())
                ce.env["RCLONE_PASSWORD_COMMAND"] = *command;
            else
                ce.secret.reset();
        }
    }
    return ce;
}

ProcessResult run(ProcessHandle& handle, const std::vector<std::string>& args,
                  const std::optional<std::string>& input) {
    const auto rclone = Tools::find("rclone");
    if (!rclone) {
        ProcessResult r;
        r.status = -1;
        r.errorOutput = tr("rclone non trovato");
        return r;
    }
    ConfigEnvironment ce = configEnvironment();
    return runProcess(handle, *rclone, args, ce.env, input);
}

// ---------------------------------------------------------------------------------------------
// Remotes

Remotes remotes() {
    std::lock_guard guard(cacheLock);
    const Files::Stamp stamp = Files::stamp(configPath());
    if (cache && cache->stamp == stamp) return cache->remotes;
    if (!Tools::find("rclone")) return {};
    // The configuration file alone, read under the cache's lock: nothing to wait on, nothing to cancel.
    ProcessHandle local;
    const ProcessResult result = run(local, {"config", "dump"});
    Remotes answer;
    const auto json = nlohmann::json::parse(result.output, nullptr, false);
    if (json.is_object()) {
        for (const auto& [name, section] : json.items()) {
            if (!section.is_object()) {
                answer.clear();
                break;
            }
            answer.emplace(name, section);
        }
    }
    cache = Cache{stamp, answer};
    return answer;
}

bool isConfigured() {
    const Remotes all = remotes();
    const auto it = all.find(driveRemote);
    return it != all.end() && it->second.contains("token");
}

std::optional<std::string> lastError(std::string_view errorText) {
    std::string last;
    size_t pos = 0;
    while (pos <= errorText.size()) {
        size_t nl = errorText.find('\n', pos);
        if (nl == std::string_view::npos) nl = errorText.size();
        if (nl > pos) last = std::string(errorText.substr(pos, nl - pos));
        pos = nl + 1;
    }
    if (last.empty()) return std::nullopt;
    // Date, time, and the level word with its colon when there is one: rclone 1.60 writes fatal
    // lines ("Failed to …", "Fatal error: …") without a level.
    static const std::regex prefix(R"(^[\d/]+ [\d:.]+ (\w+\s*: )?(Fatal error: )?)");
    return std::regex_replace(last, prefix, "", std::regex_constants::format_first_only);
}

}  // namespace Rclone
