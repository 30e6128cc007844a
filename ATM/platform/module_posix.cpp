// Modules opened at run time on POSIX systems: dlopen, dlsym, dlerror.
#include <dlfcn.h>
#include <unistd.h>

#include <cstring>

#include "platform.h"

namespace platform {
namespace {

std::string lastError() {
    const char* words = dlerror();
    return words != nullptr ? words : "unknown error";
}

}  // namespace

bool openModule(const std::string& path, Module& module, std::string& why) {
    // RTLD_NOW: a symbol the program lacks (a module of another build) is
    // found here, not at its first call.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        why = lastError();
        return false;
    }
    module.handle = handle;
    return true;
}

ModuleFunction moduleFunction(const Module& module, const std::string& name, std::string& why) {
    dlerror();
    void* address = dlsym(module.handle, name.c_str());
    if (address == nullptr) {
        why = lastError();
        return nullptr;
    }
    // An object pointer turned into a function pointer byte for byte, as
    // POSIX promises dlsym's answer allows.
    ModuleFunction function = nullptr;
    static_assert(sizeof function == sizeof address, "function and object pointers differ in size");
    std::memcpy(&function, &address, sizeof function);
    return function;
}

std::string programFolder() {
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return "";
    const std::string program(path, static_cast<std::size_t>(length));
    const std::size_t slash = program.rfind('/');
    if (slash == std::string::npos) return "";
    return slash == 0 ? "/" : program.substr(0, slash);
}

}  // namespace platform
