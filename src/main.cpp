#include <string>
#include <vector>

#include "Core/BackupEngine.h"
#include "Core/Roles.h"
#include "Core/Shell.h"
#include "Core/WindowedRole.h"

// The executable holds the core alone: the windowed application is a library it opens for that role
// only, so that the hand-over and the backup run start without loading Qt.
int main(int argc, char** argv) {
    const std::vector<std::string> args(argv, argv + argc);
    const Role role = Roles::choose(args);
    switch (role.kind) {
        case Role::secret: OneShotSecret::deliver(role.pipePath);
        case Role::backup: Headless::run(role.manual);
        case Role::windowed: break;
    }
    return WindowedRole::run(argc, argv);
}
