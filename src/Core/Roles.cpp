#include "Core/Roles.h"

#include <algorithm>

namespace Roles {

Role choose(const std::vector<std::string>& args) {
    auto secret = std::find(args.begin(), args.end(), "--secret");
    if (secret != args.end() && secret + 1 != args.end()) return Role{Role::secret, *(secret + 1), false};
    auto has = [&](const char* option) { return std::find(args.begin(), args.end(), option) != args.end(); };
    if (has("--backup")) return Role{Role::backup, {}, has("--manual")};
    return Role{Role::windowed, {}, false};
}

}  // namespace Roles
