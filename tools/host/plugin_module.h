#pragma once

#include <string>

#include "plugin/host_records.h"

// The input plug-in as the editor holds it: its table and, on Windows, the loaded module.
struct Plugin {
    PluginTable* table = nullptr;
    HINSTANCE instance = nullptr;
};

// Loads module (empty: voravoz_orera.aui beside this program) as the editor does, LoadLibrary
// and GetInputPluginTable, printing the module's path; native builds take the linked table and
// ignore module. Returns false, with a message on Windows, when there is no table.
bool LoadPlugin(std::string module, Plugin& plugin);
