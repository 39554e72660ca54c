#include <string>
#include <vector>

#include "Core/RoleLibrary.h"
#include "Core/Roles.h"
#include "Core/Shell.h"

// The executable holds the choice and the secret hand-over; the backup run and the windowed
// application are libraries opened for their role only (see RoleLibrary).
int main(int argc, char** argv) {
    const std::vector<std::string> args(argv, argv + argc);
    const Role role = Roles::choose(args);
    switch (role.kind) {
        case Role::secret: OneShotSecret::deliver(role.pipePath);
        case Role::backup:
            if (auto run = reinterpret_cast<RoleLibrary::BackupEntry>(RoleLibrary::open(RoleLibrary::backup)))
                run(role.manual);
            return 1;
        case Role::windowed: break;
    }
    auto run = reinterpret_cast<RoleLibrary::WindowEntry>(RoleLibrary::open(RoleLibrary::window));
    return run ? run(argc, argv) : 1;
}
