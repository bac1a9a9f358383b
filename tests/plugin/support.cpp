/*
 * Builds the settings file's path in this program's own folder.
 */
#include "tests/plugin/support.h"

std::string SettingsFile() {
    char dir[4096];
    const DWORD n = GetModuleFileNameA(nullptr, dir, sizeof dir);
    // Failure, or a name that fills the buffer and so may be cut short, gives an empty path.
    if (n == 0 || n >= sizeof dir) return {};
    PathRemoveFileSpecA(dir);
    return std::string(dir) + "/voravoz_orera.ini";
}
