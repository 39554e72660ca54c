#include "Core/BackupEngine.h"
#include "Core/Roles.h"
#include "Shell/QuillmarApp.h"

int main(int argc, char** argv) {
    const Role role = Roles::enter(argc, argv);
    if (role.kind == Role::backup) Headless::run(role.manual);
    return QuillmarApp::main(argc, argv);
}
