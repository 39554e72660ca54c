#include "Core/RoleLibrary.h"
#include "Core/Roles.h"

// The executable holds the choice and the secret hand-over; the backup run and the windowed
// application are libraries opened for their role only (see RoleLibrary).
int main(int argc, char** argv) {
    const Role role = Roles::enter(argc, argv);  // answers the secret role and exits
    if (role.kind == Role::backup) {
        if (auto run = reinterpret_cast<RoleLibrary::BackupEntry>(RoleLibrary::open(RoleLibrary::backup)))
            run(role.manual);
        return 1;
    }
    auto run = reinterpret_cast<RoleLibrary::WindowEntry>(RoleLibrary::open(RoleLibrary::window));
    return run ? run(argc, argv) : 1;
}
