#pragma once

#include <string>

#include "plugin/host_records.h"

// The plug-in's table as the tests reach it: natively the linked entries, on Windows the
// module loaded the way the host loads it.
const PluginTable& Table();

// The settings file the plug-in uses: beside this test program.
std::string SettingsFile();
