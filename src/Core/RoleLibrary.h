#pragma once
// The backup run and the windowed application each live in a shared library of their own beside the
// executable, opened only when their role is chosen. The executable itself holds little more than
// the secret hand-over, which rclone waits on at every start of a remote: it starts with the C and
// C++ runtimes alone, neither the keyring's and notifications' libraries the backup needs nor Qt.
#include <string>

namespace RoleLibrary {

struct Library {
    const char* file;   // the library's file name
    const char* entry;  // the one symbol it exports
};
// `void quillmar_backup_main(bool manual)`: runs one backup and ends the process with its status.
inline constexpr Library backup{"libquillmar-backup.so", "quillmar_backup_main"};
using BackupEntry = void (*)(bool manual);
// `int quillmar_window_main(int argc, char** argv)`: the windowed application, until it quits.
inline constexpr Library window{"libquillmar-window.so", "quillmar_window_main"};
using WindowEntry = int (*)(int argc, char** argv);

// The library beside `executable` (an absolute path, links resolved): never a bare name, so neither
// the dynamic linker's search path nor the working folder can choose what is loaded. Empty when
// `executable` is not absolute.
std::string pathBeside(const std::string& executable, const char* file);

// Opens `library` beside the running executable and gives its entry; nothing, with a line on
// standard error, when it cannot be loaded. The library is never closed.
void* open(const Library& library);

}  // namespace RoleLibrary
