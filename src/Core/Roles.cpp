/*
 * Picks the role from the arguments and, for the secret role, answers it on the spot, so that a
 * return from enter means backup or windowed.
 */
#include "Core/Roles.h"

#include <algorithm>
#include <atomic>

#include "Core/Shell.h"

namespace Roles {
namespace {
std::atomic<bool> passed = false;
}

Role choose(const std::vector<std::string>& args) {
    auto secret = std::find(args.begin(), args.end(), "--secret");
    // A final "--secret" with no value after it falls through to the other roles.
    if (secret != args.end() && secret + 1 != args.end()) return Role{Role::secret, *(secret + 1), false};
    auto has = [&](const char* option) { return std::find(args.begin(), args.end(), option) != args.end(); };
    if (has("--backup")) return Role{Role::backup, {}, has("--manual")};
    return Role{Role::windowed, {}, false};
}

Role enter(int argc, char** argv, void (*beforeSecret)(const std::string& pipePath)) {
    const Role role = choose(std::vector<std::string>(argv, argv + std::max(argc, 0)));
    if (role.kind == Role::secret) {
        if (beforeSecret) beforeSecret(role.pipePath);
        OneShotSecret::deliver(role.pipePath);
    }
    // Not reached in the secret role: deliver ends the process.
    passed = true;
    return role;
}

bool entered() { return passed; }

}  // namespace Roles
