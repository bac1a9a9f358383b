/*
 * Provides the input plug-in's table. On Windows it loads the module file and calls its exported
 * GetInputPluginTable; elsewhere it takes the table from the linked entries. Callers use
 * Plugin.table only after LoadPlugin returns true.
 */
#include "tools/host/plugin_module.h"

#include <cstdio>

#ifdef _WIN32
bool LoadPlugin(std::string module, Plugin& plugin) {
    if (module.empty()) {
        char exe[MAX_PATH];
        // A result of 0 means failure, and a result equal to the buffer size means the path was
        // cut short, so both end the load.
        const DWORD n = GetModuleFileNameA(nullptr, exe, sizeof exe);
        if (n == 0 || n >= sizeof exe) return false;
        // Strips the program's file name, leaving its folder.
        PathRemoveFileSpecA(exe);
        module = std::string(exe) + "\\voravoz_orera.aui";
    }
    // LoadLibrary wants a full path with backslashes to search nothing else.
    char full[MAX_PATH];
    const DWORD n = GetFullPathNameA(module.c_str(), sizeof full, full, nullptr);
    if (n == 0 || n >= sizeof full) return false;
    for (char& c : full)
        if (c == '/') c = '\\';
    HMODULE dll = LoadLibraryA(full);
    if (dll == nullptr) {
        std::fprintf(stderr, "cannot load %s (error %lu)\n", full, GetLastError());
        return false;
    }
    using GetTable = PluginTable* (*)();
    // Casts through a plain function pointer type to turn the exported address into the table
    // getter.
    auto get = reinterpret_cast<GetTable>(
        reinterpret_cast<void (*)()>(GetProcAddress(dll, "GetInputPluginTable")));
    if (get == nullptr) {
        std::fprintf(stderr, "%s exports no GetInputPluginTable\n", full);
        return false;
    }
    std::printf("module: %s\n", full);
    // The module stays loaded, and its handle is kept as instance for the config call.
    plugin = {get(), dll};
    return plugin.table != nullptr;
}
#else
#include "plugin/input.h"

// The module path is ignored here, and instance stays null.
bool LoadPlugin(std::string, Plugin& plugin) {
    plugin = {GetInputPluginTable(), nullptr};
    return true;
}
#endif
