/*
 * Finds this program's folder, loads the module from there once, and reaches its plugin table
 * through the exported function. Table calls that export on every use.
 */
#include "tests/windows/module.h"

#include <stdexcept>

#include "tests/plugin/support.h"

std::string ProgramDir() {
    char path[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    // A count equal to the buffer size means the path was truncated.
    if (n == 0 || n >= sizeof path) throw std::runtime_error("program path does not fit");
    PathRemoveFileSpecA(path);
    return std::string(path) + "\\";
}

HMODULE Module() {
    // The load is tried once, on the first call. A failed load stays null, so every later call
    // throws too.
    static const HMODULE module = LoadLibraryA((ProgramDir() + "voravoz_orera.aui").c_str());
    if (module == nullptr) throw std::runtime_error("voravoz_orera.aui does not load");
    return module;
}

const PluginTable& Table() {
    using GetTable = PluginTable* (*)();
    const auto get = reinterpret_cast<GetTable>(
        reinterpret_cast<void (*)()>(GetProcAddress(Module(), "GetInputPluginTable")));
    if (get == nullptr) throw std::runtime_error("GetInputPluginTable is not exported");
    return *get();
}
