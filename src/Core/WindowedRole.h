#pragma once
// The windowed role lives in a shared library of its own beside the executable, opened only when that
// role is chosen: the two headless roles then start without mapping Qt or anything the window needs,
// which matters for the secret hand-over that rclone waits on at every start of a remote.
#include <string>

namespace WindowedRole {

// The library's file name, and the one symbol it exports: the windowed application's main, which
// returns when the application quits.
inline constexpr const char* libraryName = "libquillmar-window.so";
inline constexpr const char* entryName = "quillmar_window_main";
using Entry = int (*)(int argc, char** argv);

// The library beside `executable` (an absolute path, links resolved): never a bare name, so neither
// the dynamic linker's search path nor the working folder can choose what is loaded. Empty when
// `executable` names no folder.
std::string libraryPath(const std::string& executable);

// Opens the library beside the running executable and hands it the arguments; its status, or 1 with a
// line on standard error when the library cannot be loaded.
int run(int argc, char** argv);

}  // namespace WindowedRole
