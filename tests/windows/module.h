#pragma once

#include <string>

#include "platform/win32.h"

// This program's folder, with a trailing backslash.
std::string ProgramDir();

// The x86_64 module copied beside this program, loaded once the way the host loads it.
HMODULE Module();
