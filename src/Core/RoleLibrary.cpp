/*
 * Builds the absolute path of a role's library next to the running executable, loads it and looks
 * up its entry symbol; each failure ends in one line on standard error and a null result.
 */
#include "Core/RoleLibrary.h"

#include <cstdio>
#include <dlfcn.h>

#include "Core/Paths.h"
#include "Core/Text.h"

namespace RoleLibrary {

std::string pathBeside(const std::string& executable, const char* file) {
    if (!executable.starts_with('/')) return {};
    // Keeps the last slash: "/opt/q/app" and "x.so" give "/opt/q/x.so".
    return executable.substr(0, executable.rfind('/') + 1) + file;
}

void* open(const Library& library) {
    const std::string path = pathBeside(Paths::executable(), library.file);
    std::string failure;
    if (path.empty()) {
        failure = "/proc/self/exe";
    } else if (void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
        // Never closed: Qt does not unload, and each role ends the process.
        if (void* entry = ::dlsym(handle, library.entry)) return entry;
        failure = path + ": " + library.entry;
    } else {
        // dlerror may return null, which a std::string cannot be built from.
        const char* error = ::dlerror();
        failure = error ? error : path;
    }
    std::fputs((tr("Quillmar non può caricare una sua parte: %@", failure) + "\n").c_str(), stderr);
    return nullptr;
}

}  // namespace RoleLibrary
