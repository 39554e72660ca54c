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

// The first call of every program of ours that can start rclone: the product, the test programs,
// the screenshot tool and the benchmarks. rclone's password command is the running executable
// itself with "--secret", so a program that went on with its own work instead would start another
// copy of itself for each secret, and each of those more. Answers that role and exits (after
// `beforeSecret`, a test hook, when given); otherwise returns the role for the program to take.
Role enter(int argc, char** argv, void (*beforeSecret)(const std::string& pipePath) = nullptr);
// Whether `enter` ran in this process; the application model refuses to be built without it.
bool entered();
}  // namespace Roles
