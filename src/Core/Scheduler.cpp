/*
 * Compares the unit files on disk and the timer's state with what the settings call for, and acts
 * only on a difference. Unwanted schedules are stopped and their files deleted; wanted ones are
 * rendered, written and started again through the systemctl function carried in Setup.
 */
#include "Core/Scheduler.h"
#include "Core/Files.h"
#include "Core/Paths.h"

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace Scheduler {

namespace {

const std::string timerUnit = std::string(label) + ".timer";

bool exists(const std::string& path) {
    struct stat st {};
    // lstat does not follow links, so a dangling link counts as present. So does a path that fails
    // with anything but ENOENT, and the removal is then still attempted.
    return ::lstat(path.c_str(), &st) == 0 || errno != ENOENT;
}

// Whether the user manager runs the timer now. Only the timer is asked: the service is idle
// between runs.
bool isLoaded(const Setup& setup) { return setup.systemctl({"is-active", "--quiet", timerUnit}) == 0; }

}  // namespace

Setup current() {
    Setup setup;
    setup.executable = Paths::executable();
    setup.unitFolder = UserUnits::folder();
    setup.support = Paths::support();
    setup.dataHome = std::filesystem::path(setup.support).parent_path().string();
    setup.systemctl = UserUnits::systemctl;
    return setup;
}

bool wanted(const AppConfig& config, const std::string& executable) {
    return config.autoBackup && config.anyEnabled() && config.keySaved && !executable.empty();
}

std::string servicePath(const Setup& setup) { return setup.unitFolder + "/" + label + ".service"; }
std::string timerPath(const Setup& setup) { return setup.unitFolder + "/" + timerUnit; }

void sync(const AppConfig& config) { sync(config, current()); }

void sync(const AppConfig& config, const Setup& setup) {
    const std::string service = servicePath(setup);
    const std::string timer = timerPath(setup);

    if (!wanted(config, setup.executable)) {
        if (!exists(service) && !exists(timer)) return;
        // The timer only: a backup that the timer already started is left to finish.
        setup.systemctl({"disable", "--now", timerUnit});
        ::unlink(service.c_str());
        ::unlink(timer.c_str());
        // After the unlinks, so that the user manager drops the units it had loaded.
        setup.systemctl({"daemon-reload"});
        return;
    }

    const auto units = UserUnits::render({.executable = setup.executable,
                                          .intervalHours = config.intervalHours,
                                          .errorLog = setup.support + "/backup.log",
                                          .dataHome = setup.dataHome});
    // When nothing can be rendered, the installed units stay as they are.
    if (!units) return;
    // All three must hold: matching files with a stopped timer would start no backup.
    if (Files::read(service) == units->service && Files::read(timer) == units->timer && isLoaded(setup)) return;

    std::error_code ec;
    std::filesystem::create_directories(setup.unitFolder, ec);
    // The service first: the timer is what makes a run happen.
    Files::writeAtomic(service, units->service, 0644);
    Files::writeAtomic(timer, units->timer, 0644);
    // Stopped first because "enable --now" leaves an already active timer running as it was; the
    // reload between the two makes the new start use the new files.
    setup.systemctl({"disable", "--now", timerUnit});
    setup.systemctl({"daemon-reload"});
    setup.systemctl({"enable", "--now", timerUnit});
}

}  // namespace Scheduler
