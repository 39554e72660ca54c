#pragma once
// The choice among the executable's three roles, made from the arguments before anything else runs.
#include <string>
#include <vector>

struct Role {
    enum Kind { secret, backup, windowed } kind = windowed;
    std::string pipePath;  // secret
    bool manual = false;   // backup
    bool operator==(const Role&) const = default;
};

namespace Roles {
// `args` is the whole argument list, argument 0 included; options match whole arguments only.
Role choose(const std::vector<std::string>& args);
}
