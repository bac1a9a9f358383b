#pragma once

// Every path buffer of the plug-in (handle paths, the name pattern, the settings file and the
// executable's path): 4095 chars and a NUL. A path that does not fit is refused, never cut.
constexpr int kPathSize = 4096;
