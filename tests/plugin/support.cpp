#include "tests/plugin/support.h"

#include <gtest/gtest.h>

#include <filesystem>

std::string FixtureDir() {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : name) {
        if (c == '/') c = '_';
    }
    const std::filesystem::path dir = std::filesystem::path("fixtures") / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

std::string SettingsFile() {
    char dir[4096];
    const DWORD n = GetModuleFileNameA(nullptr, dir, sizeof dir);
    if (n == 0 || n >= sizeof dir) return {};
    PathRemoveFileSpecA(dir);
    return std::string(dir) + "/voravoz_orera.ini";
}
