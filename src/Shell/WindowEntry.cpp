// The one symbol of the window library (libquillmar-window.so): the executable opens the library
// and calls it only for the windowed role.
#include <type_traits>

#include "Core/RoleLibrary.h"
#include "Core/Roles.h"
#include "Shell/QuillmarApp.h"

extern "C" __attribute__((visibility("default"))) int quillmar_window_main(int argc, char** argv) {
    // The library holds a core of its own: its model asks this copy whether the roles were entered.
    Roles::enter(argc, argv);
    return QuillmarApp::main(argc, argv);
}

static_assert(std::is_same_v<decltype(&quillmar_window_main), RoleLibrary::WindowEntry>);
