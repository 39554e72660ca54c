// The private-server remote: its section per kind, the pinned SSH host keys, the secret's way into
// the encrypted configuration (never through a command line or an environment), the test listing
// and the messages of a failed connection.
#include <algorithm>
#include <cctype>
#include <unistd.h>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "Core/Files.h"
#include "Core/Paths.h"
#include "Core/Rclone.h"
#include "Core/RcloneRemotes.h"
#include "Core/Text.h"

namespace Rclone {

namespace {

const std::vector<std::string> timeouts = {"--contimeout", "10s", "--timeout", "20s", "--retries", "1"};

std::string lowered(std::string_view text) {
    std::string out(text);
    std::ranges::transform(out, out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

bool containsAny(const std::string& text, std::initializer_list<std::string_view> needles) {
    return std::ranges::any_of(needles, [&](std::string_view n) { return text.find(n) != std::string::npos; });
}

// `code` as a number of its own: rclone's errors repeat the address, and port 14010 is no 401.
bool containsStatus(const std::string& text, std::string_view code) {
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    for (size_t at = text.find(code); at != std::string::npos; at = text.find(code, at + 1)) {
        const bool before = at > 0 && isDigit(text[at - 1]);
        const bool after = at + code.size() < text.size() && isDigit(text[at + code.size()]);
        if (!before && !after) return true;
    }
    return false;
}

// A value that rclone's configuration file cannot hold as it is. Its reader trims a value of white
// space and takes one that then starts with three double quotes (or a backtick) as quoted: unclosed,
// that makes the whole file unreadable. Its writer, on every rewrite of its own (a sign-in, a token
// refresh, a delete), wraps a value that holds a backtick in double quotes that are then read as
// part of it.
bool rcloneCannotKeep(std::string_view value) {
    if (value.find('`') != std::string_view::npos) return true;
    const auto* bytes = reinterpret_cast<const uint8_t*>(value.data());
    const auto length = static_cast<int32_t>(value.size());
    int32_t i = 0;
    while (i < length) {
        const int32_t start = i;
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        if (c < 0 || !u_isUWhiteSpace(c)) {
            i = start;
            break;
        }
    }
    return value.substr(static_cast<size_t>(i)).starts_with(R"(""")");
}

std::string trimLine(std::string_view line) {
    const auto first = line.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = line.find_last_not_of(" \t\r");
    return std::string(line.substr(first, last - first + 1));
}

}  // namespace

std::string knownHostsPath() { return Paths::supportFile("known_hosts"); }

bool hasLineBreak(std::string_view s) {
    for (size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c == '\n' || c == '\v' || c == '\f' || c == '\r') return true;
        if (c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x85) return true;
        if (c == 0xE2 && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x80) {
            const auto third = static_cast<unsigned char>(s[i + 2]);
            if (third == 0xA8 || third == 0xA9) return true;
        }
    }
    return false;
}

std::optional<std::string> checkTyped(std::string_view value, std::string_view label) {
    if (!Text::hasControl(value)) return std::nullopt;
    return tr("Il campo «%@» contiene un a capo o un carattere di controllo: toglilo e riprova.", label);
}

std::optional<std::string> checkServerFields(const AppConfig& config) {
    // Blanks at the ends are trimmed later, so only what would survive the trim is judged.
    const ServerKind kind = config.serverKind;
    std::vector<std::pair<std::string, std::string>> fields = {
        {Text::trimBlanks(config.serverHost), ServerKinds::addressLabel(kind)},
    };
    if (ServerKinds::hasPort(kind)) fields.emplace_back(Text::trimBlanks(config.serverPort), tr("Porta"));
    fields.emplace_back(Text::trimBlanks(config.serverUser), ServerKinds::userLabel(kind));
    if (kind == ServerKind::sftp) fields.emplace_back(config.serverKeyFile, tr("Chiave SSH, al posto della password"));
    fields.emplace_back(config.serverPath, ServerKinds::pathLabel(kind));
    for (const auto& [value, label] : fields)
        if (auto message = checkTyped(value, label)) return message;
    return std::nullopt;
}

Entries serverSection(const AppConfig& config, const std::optional<std::string>& pass, const std::string& secretKey) {
    const std::string host = Text::trimBlanks(config.serverHost);
    const std::string port = Text::trimBlanks(config.serverPort);
    const std::string user = Text::trimBlanks(config.serverUser);
    Entries e;
    switch (config.serverKind) {
        case ServerKind::s3:
            e = {{"type", "s3"},
                 {"provider", "Other"},
                 {"endpoint", host},
                 {"access_key_id", user},
                 {"secret_access_key", secretKey}};
            break;
        case ServerKind::webdav:
            e = {{"type", "webdav"}, {"url", host}, {"vendor", "other"}, {"user", user}, {"pass", pass.value_or("")}};
            break;
        case ServerKind::sftp:
        case ServerKind::smb:
            e = {{"type", ServerKinds::rawValue(config.serverKind)}, {"host", host}, {"user", user}};
            if (!port.empty()) e.emplace_back("port", port);
            if (pass) e.emplace_back("pass", *pass);
            if (config.serverKind == ServerKind::sftp) {
                if (!config.serverKeyFile.empty()) {
                    // "~" only as a whole first component: "~alice/..." is not this user's home.
                    e.emplace_back("key_file", Paths::expandTilde(config.serverKeyFile));
                }
                e.emplace_back("known_hosts_file", knownHostsPath());
            }
            break;
    }
    return e;
}

std::vector<std::string> keyscanArguments(const std::string& host, const std::string& port) {
    std::vector<std::string> args = {"-T", "10"};
    if (!port.empty()) {
        args.push_back("-p");
        args.push_back(port);
    }
    args.push_back("--");
    args.push_back(host);
    return args;
}

std::string knownHostsText(std::string_view output) {
    std::string text;
    size_t start = 0;
    while (start <= output.size()) {
        auto end = output.find('\n', start);
        if (end == std::string_view::npos) end = output.size();
        std::string_view line = output.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!line.empty() && !line.starts_with("#")) {
            text.append(line);
            text.push_back('\n');
        }
        start = end + 1;
    }
    return text;
}

std::string replaceSection(std::string_view plain, const std::string& name, const Entries& entries) {
    // rclone merges two sections of one name, so an old one must not survive next to the new one.
    std::string kept;
    bool skipping = false;
    size_t start = 0;
    while (start < plain.size()) {
        auto end = plain.find('\n', start);
        const bool last = end == std::string_view::npos;
        if (last) end = plain.size();
        const std::string_view line = plain.substr(start, end - start);
        const std::string trimmed = trimLine(line);
        if (trimmed.size() >= 2 && trimmed.front() == '[' && trimmed.back() == ']')
            skipping = trimLine(trimmed.substr(1, trimmed.size() - 2)) == name;
        if (!skipping) {
            kept.append(line);
            kept.push_back('\n');
        }
        start = end + 1;
    }
    std::string text = kept;
    text += "\n[" + name + "]\n";
    for (const auto& [key, value] : entries) text += key + " = " + value + "\n";
    return text;
}

std::optional<std::string> obscure(const std::string& secret) {
    auto rclone = Tools::find("rclone");
    if (!rclone) return std::nullopt;
    // "obscure -" reads the secret from standard input; it never touches the configuration.
    ProcessHandle local;  // rclone alone, on a text: nothing to wait on
    auto r = runProcess(local, *rclone, {"obscure", "-"}, {}, secret);
    if (r.status != 0) return std::nullopt;
    std::string out = r.output;
    const auto isSpace = [](unsigned char c) { return std::isspace(c) != 0; };
    while (!out.empty() && isSpace(out.back())) out.pop_back();
    while (!out.empty() && isSpace(out.front())) out.erase(out.begin());
    if (out.empty()) return std::nullopt;
    return out;
}

bool store(const std::string& name, const Entries& entries) {
    if (!Tools::find("rclone")) return false;
    for (const auto& [key, value] : entries)
        if (hasLineBreak(value) || rcloneCannotKeep(value)) return false;
    if (!configKey()) return false;
    encrypted();
    // Decrypted in memory and encrypted again before the write: the plain text never reaches the disk,
    // and a configuration that is not encrypted is never written to.
    auto plain = ConfigFile::read();
    if (!plain) return false;
    return ConfigFile::write(replaceSection(*plain, name, entries));
}

bool refusesLogin(std::string_view text) {
    const std::string t = lowered(text);
    // rclone's SMB backend words a refused login "The attempted logon is invalid".
    return containsStatus(t, "401") || containsStatus(t, "403") ||
           containsAny(t, {"unable to authenticate", "permission denied", "logon failure", "attempted logon is invalid",
                           "invalidaccesskeyid", "signaturedoesnotmatch"});
}

std::string serverError(std::string_view text) {
    const std::string t = lowered(text);
    if (t.find("knownhosts") != std::string::npos)
        return tr(
            "Il server si presenta con una chiave diversa da quella registrata. Se non l'hai cambiato tu, "
            "non collegarti da questa rete; altrimenti scollega e ricollega il server.");
    if (refusesLogin(t)) return tr("Accesso rifiutato: controlla utente e password.");
    if (containsAny(t, {"no such host", "connection refused", "timeout", "timed out", "network is unreachable",
                        "no route to host"}))
        return tr("Server non raggiungibile: controlla indirizzo e porta.");
    if (auto line = lastError(text)) return *line;
    return tr("Server non raggiungibile");
}

bool trustHost(ProcessHandle& handle, const std::string& host, const std::string& port) {
    auto r = runProcess(handle, "/usr/bin/ssh-keyscan", keyscanArguments(host, port), {});
    const std::string text = knownHostsText(r.output);
    if (text.empty()) return false;
    return Files::writeAtomic(knownHostsPath(), text, 0600);
}

void disconnectServer() {
    if (!Tools::find("rclone")) return;
    // The configuration file alone: nothing to wait on.
    ProcessHandle local;
    run(local, {"config", "delete", serverRemote});
    ::unlink(knownHostsPath().c_str());
}

std::optional<std::string> connectServer(ProcessHandle& handle, const AppConfig& config, const std::string& secret) {
    if (!Tools::find("rclone")) return tr("rclone non trovato");
    if (auto message = checkServerFields(config)) return message;
    disconnectServer();

    const ServerKind kind = config.serverKind;
    const std::string host = Text::trimBlanks(config.serverHost);
    const std::string port = Text::trimBlanks(config.serverPort);

    std::optional<std::string> pass;
    if (kind != ServerKind::s3 && !secret.empty()) {
        // "obscure" reads only the first line: a secret with a line break would be cut short silently.
        if (hasLineBreak(secret)) return tr("Configurazione non riuscita");
        pass = obscure(secret);
        if (!pass) return tr("Configurazione non riuscita");
    }
    if (kind == ServerKind::sftp && !trustHost(handle, host, port))
        return tr("Server non raggiungibile: controlla indirizzo e porta.");

    if (!store(serverRemote, serverSection(config, pass, kind == ServerKind::s3 ? secret : std::string()))) {
        disconnectServer();
        return tr("Configurazione non riuscita");
    }

    std::vector<std::string> args = {"lsd", std::string(serverRemote) + ":"};
    args.insert(args.end(), timeouts.begin(), timeouts.end());
    args.insert(args.end(), {"--low-level-retries", "1"});
    auto test = run(handle, args);
    if (test.status == 0) return std::nullopt;
    disconnectServer();
    return serverError(test.errorOutput);
}

void pinServerIfNeeded(ProcessHandle& handle) {
    if (!Tools::find("rclone")) return;
    const auto all = remotes();
    const auto it = all.find(serverRemote);
    if (it == all.end() || !it->second.is_object()) return;
    const Section& section = it->second;
    const auto text = [&](const char* key) -> std::optional<std::string> {
        auto v = section.find(key);
        if (v == section.end() || !v->is_string()) return std::nullopt;
        return v->get<std::string>();
    };
    if (text("type") != "sftp") return;
    if (auto pinned = text("known_hosts_file"); pinned && !pinned->empty()) return;
    const auto host = text("host");
    if (!host) return;
    if (!trustHost(handle, *host, text("port").value_or(""))) return;
    run(handle, {"config", "update", serverRemote, "known_hosts_file=" + knownHostsPath()});
}

}  // namespace Rclone
