#include "Core/UserUnits.h"

#include <algorithm>
#include <cstdlib>

#include "Core/Paths.h"
#include "Core/Shell.h"
#include "Core/Text.h"

namespace UserUnits {

namespace {

// A line feed would end the directive and let the rest of the text read as directives of its
// own; systemd also drops lines that are not UTF-8. Neither can be escaped in every place the
// text goes, so such a text is not written at all.
bool writable(const std::string& text) {
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7f) return false;
    return Text::decodeUtf8Lossy(text) == text;
}

}  // namespace

std::optional<std::string> specifierEscaped(const std::string& text) {
    if (!writable(text)) return std::nullopt;
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '%') out += '%';
        out += c;
    }
    return out;
}

std::optional<std::string> quoted(const std::string& text, bool argument) {
    if (!writable(text)) return std::nullopt;
    // "$" is doubled only in an argument: systemd expands variables there, but not in the
    // executable word nor in Environment= (doubling it would put "$$" into the path).
    std::string out = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"') out += '\\';
        if (c == '%' || (argument && c == '$')) out += c;
        out += c;
    }
    out += '"';
    return out;
}

std::optional<std::string> execStart(const std::string& executable) {
    // systemd refuses quotes and backslashes in the executable word, however escaped. Such a
    // path goes to the shell as an argument, where any text is allowed, and the shell execs it
    // (env would read a path holding "=" as a variable).
    if (executable.find_first_of("\"'\\") == std::string::npos) {
        const auto exe = quoted(executable);
        if (!exe) return std::nullopt;
        return *exe + " --backup";
    }
    const auto exe = quoted(executable, true);
    if (!exe) return std::nullopt;
    return "/bin/sh -c \"exec \\\"$$0\\\" --backup\" " + *exe;
}

std::string calendar(int64_t intervalHours) {
    static constexpr int64_t divisors[] = {24, 12, 8, 6, 4, 3, 2, 1};
    const int64_t hours = std::max<int64_t>(intervalHours, 1);
    const int64_t step = *std::find_if(std::begin(divisors), std::end(divisors), [&](int64_t d) { return d <= hours; });
    if (step == 24) return "*-*-* 00:00:00";
    return "*-*-* 00/" + std::to_string(step) + ":00:00";
}

std::optional<Units> render(const BackupJob& job) {
    const auto exec = execStart(job.executable);
    const auto env = quoted("XDG_DATA_HOME=" + job.dataHome);
    const auto log = specifierEscaped(job.errorLog);
    const auto description = specifierEscaped(tr("Backup automatico di Quillmar"));
    if (!exec || !env || !log || !description) return std::nullopt;
    Units units;
    // Type=oneshot keeps the timer from starting a second run while one is still going.
    units.service =
        "[Unit]\n"
        "Description=" +
        *description +
        "\n"
        "\n"
        "[Service]\n"
        "Type=oneshot\n"
        "ExecStart=" +
        *exec +
        "\n"
        "Environment=" +
        *env +
        "\n"
        "Nice=10\n"
        "IOSchedulingClass=idle\n"
        "StandardOutput=null\n"
        "StandardError=append:" +
        *log + "\n";
    units.timer =
        "[Unit]\n"
        "Description=" +
        *description +
        "\n"
        "\n"
        "[Timer]\n"
        "OnCalendar=" +
        calendar(job.intervalHours) +
        "\n"
        "Persistent=true\n"
        "\n"
        "[Install]\n"
        "WantedBy=timers.target\n";
    return units;
}

std::string folder() { return Paths::xdgFolder("XDG_CONFIG_HOME", ".config") + "/systemd/user"; }

int systemctl(const std::vector<std::string>& args) {
    // Only the system's own systemctl: it talks to the user manager, nothing bundled stands in.
    const auto path = Tools::find("systemctl", {"/usr/bin", "/bin"});
    if (!path) return -1;
    std::vector<std::string> argv = {"--user"};
    argv.insert(argv.end(), args.begin(), args.end());
    // The session's user manager answers at once or fails: nothing to wait on, nothing to cancel.
    ProcessHandle local;
    return runProcess(local, *path, argv).status;
}

}  // namespace UserUnits
