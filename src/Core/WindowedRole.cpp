/*
 * Loads the windowed application from the library beside the executable and runs its main inside
 * this process. Each way of failing leaves its own text in one string, printed once before
 * returning 1.
 */
#include "Core/WindowedRole.h"

#include <cstdio>
#include <dlfcn.h>

#include "Core/Config.h"
#include "Core/Text.h"

namespace WindowedRole {

std::string libraryPath(const std::string& executable) {
    const auto slash = executable.rfind('/');
    if (!executable.starts_with('/') || slash == std::string::npos) return {};
    // The slash is kept: "/opt/q/app" gives "/opt/q/" plus the library name.
    return executable.substr(0, slash + 1) + libraryName;
}

int run(int argc, char** argv) {
    const std::string path = libraryPath(Paths::executable());
    std::string failure;
    if (path.empty()) {
        failure = "/proc/self/exe";
    } else if (void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
        // Never closed: Qt does not unload, and the application's clean-up runs at exit.
        if (auto entry = reinterpret_cast<Entry>(::dlsym(library, entryName))) return entry(argc, argv);
        failure = path + ": " + entryName;
    } else {
        // Read once and kept, because reading dlerror clears it: a second call would give null.
        const char* error = ::dlerror();
        failure = error ? error : path;
    }
    std::fputs((tr("Quillmar non può aprire la sua finestra: %@", failure) + "\n").c_str(), stderr);
    return 1;
}

}  // namespace WindowedRole
