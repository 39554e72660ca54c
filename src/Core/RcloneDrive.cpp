// The Google Drive remote and its browser sign-in, and the quota, versioning and folder queries.
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <sys/stat.h>

#include "Core/Files.h"
#include "Core/JSONValue.h"
#include "Core/Rclone.h"
#include "Core/RcloneRemotes.h"
#include "Core/Text.h"

namespace Rclone {

namespace {

const std::vector<std::string> timeouts = {"--contimeout", "10s", "--timeout", "20s", "--retries", "1"};

// The sign-in that runs in this process, if any. A new sign-in ends it through its handle: rclone
// holds the one sign-in port until it has ended, and nothing else may be signalled for it.
struct RunningSignIn {
    std::mutex lock;
    std::condition_variable ended;
    ProcessHandle* handle = nullptr;
};

RunningSignIn& runningSignIn() {
    static RunningSignIn r;
    return r;
}

class SignInSlot {
  public:
    explicit SignInSlot(ProcessHandle& handle) {
        auto& r = runningSignIn();
        std::unique_lock g(r.lock);
        if (r.handle) {
            r.handle->cancel();
            r.ended.wait_for(g, std::chrono::seconds(15), [&] { return r.handle == nullptr; });
        }
        r.handle = &handle;
        mine_ = &handle;
    }
    ~SignInSlot() {
        auto& r = runningSignIn();
        std::lock_guard g(r.lock);
        if (r.handle == mine_) r.handle = nullptr;
        r.ended.notify_all();
    }
    SignInSlot(const SignInSlot&) = delete;
    SignInSlot& operator=(const SignInSlot&) = delete;

  private:
    ProcessHandle* mine_ = nullptr;
};

std::string trimmedOutput(std::string text) {
    const auto isSpace = [](unsigned char c) { return std::isspace(c) != 0; };
    while (!text.empty() && isSpace(text.back())) text.pop_back();
    size_t first = 0;
    while (first < text.size() && isSpace(text[first])) ++first;
    return text.substr(first);
}

ProcessResult runWithTimeouts(ProcessHandle& handle, std::vector<std::string> args) {
    args.insert(args.end(), timeouts.begin(), timeouts.end());
    return run(handle, args);
}

// rclone writes a new configuration in the clear, whatever password command it has: the file must
// exist and be encrypted before a sign-in may write into it.
bool encryptedConfigReady() {
    encrypted();
    if (!configKey()) return false;
    struct stat st {};
    if (::stat(configPath().c_str(), &st) != 0 && !ConfigFile::write("")) return false;
    auto text = Files::read(configPath());
    return text && ConfigFile::isEncrypted(*text);
}

}  // namespace

std::string signInError(bool cancelled, std::string_view errorOutput) {
    if (cancelled) return tr("Collegamento annullato");
    if (errorOutput.find("address already in use") != std::string_view::npos)
        return tr("Un'altra autorizzazione è già in corso. Chiudi la pagina di accesso nel browser e riprova.");
    if (auto line = lastError(errorOutput)) return *line;
    return tr("Autorizzazione non completata");
}

std::optional<std::string> connect(ProcessHandle& handle, const std::string& clientID, const std::string& clientSecret,
                                   const Environment& extraEnvironment) {
    auto rclone = Tools::find("rclone");
    if (!rclone) return tr("rclone non trovato");
    if (auto message = checkTyped(clientID, "Client ID")) return message;
    if (auto message = checkTyped(clientSecret, "Client secret")) return message;
    if (!encryptedConfigReady()) return tr("Autorizzazione non completata");

    SignInSlot slot(handle);
    disconnect();

    std::vector<std::string> args;
    if (clientID.empty()) {
        args = {"config", "create", driveRemote, "drive", "scope=drive.file"};
    } else {
        // "config create" would replace the section and lose the secret, so the section is written
        // first through the encrypted store and the sign-in then runs on it with "config update".
        if (!store(driveRemote, {{"type", "drive"},
                                 {"scope", "drive.file"},
                                 {"client_id", clientID},
                                 {"client_secret", clientSecret}})) {
            disconnect();
            return handle.isCancelled() ? tr("Collegamento annullato") : tr("Autorizzazione non completata");
        }
        args = {"config", "update", driveRemote, "scope=drive.file"};
    }

    ProcessResult result;
    if (!handle.isCancelled()) {
        auto ce = configEnvironment();
        Environment env = ce.env;
        for (const auto& [k, v] : extraEnvironment) env[k] = v;
        // The output repeats the section, token and secret included: it is dropped unread.
        result = runProcess(handle, *rclone, args, env);
    }
    if (result.status == 0 && isConfigured()) return std::nullopt;

    disconnect();
    return signInError(handle.isCancelled(), result.errorOutput);
}

void disconnect() {
    if (!Tools::find("rclone")) return;
    // The configuration file alone: nothing to wait on.
    ProcessHandle local;
    run(local, {"config", "delete", driveRemote});
}

std::optional<Quota> parseQuota(std::string_view json) {
    auto value = nlohmann::json::parse(json, nullptr, false);
    if (value.is_discarded() || !value.is_object() || !value.contains("total")) return std::nullopt;
    return Quota{JSONValue::int64(value, "used"), JSONValue::int64(value, "total")};
}

std::vector<std::string> parseFolders(std::string_view output) {
    std::vector<std::string> names;
    size_t start = 0;
    while (start < output.size()) {
        auto end = output.find('\n', start);
        if (end == std::string_view::npos) end = output.size();
        std::string_view line = output.substr(start, end - start);
        start = end + 1;
        if (line.empty()) continue;
        while (!line.empty() && line.front() == '/') line.remove_prefix(1);
        while (!line.empty() && line.back() == '/') line.remove_suffix(1);
        names.emplace_back(line);
    }
    return names;
}

std::optional<Quota> quota(ProcessHandle& handle, const std::string& remote) {
    if (!Tools::find("rclone")) return std::nullopt;
    auto r = runWithTimeouts(handle, {"about", remote + ":", "--json"});
    if (r.status != 0) return std::nullopt;
    return parseQuota(r.output);
}

std::optional<std::string> versioning(ProcessHandle& handle, const std::string& bucket) {
    if (!Tools::find("rclone") || bucket.empty()) return std::nullopt;
    auto r = runWithTimeouts(handle, {"backend", "versioning", std::string(serverRemote) + ":" + bucket});
    if (r.status != 0) return std::nullopt;
    return trimmedOutput(r.output);
}

std::vector<std::string> folders(ProcessHandle& handle, const std::string& path, const std::string& remote) {
    if (!Tools::find("rclone")) return {};
    auto r = runWithTimeouts(handle, {"lsf", remote + ":" + path, "--dirs-only"});
    if (r.status != 0) return {};
    return parseFolders(r.output);
}

}  // namespace Rclone
