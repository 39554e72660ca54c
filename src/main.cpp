#include <string>
#include <vector>

#include "Core/BackupEngine.h"
#include "Core/Roles.h"
#include "Core/Shell.h"
#include "Shell/QuillmarApp.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv, argv + argc);
    const Role role = Roles::choose(args);
    switch (role.kind) {
        case Role::secret: OneShotSecret::deliver(role.pipePath);
        case Role::backup: Headless::run(role.manual);
        case Role::windowed: break;
    }
    return QuillmarApp::main(argc, argv);
}
