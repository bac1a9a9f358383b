#pragma once

#include <string>

#include "platform/win32.h"

// This program's folder, with a trailing backslash.
std::string ProgramDir();

// This build's module (the i686 product or its x86_64 twin) copied beside this program, loaded
// once the way the host loads it.
HMODULE Module();
