/*
 * Makes randomly named temporary folders and removes them, with their contents, on destruction.
 * ScratchPath shares one such folder across a process. The file also makes a folder from raw
 * code-page bytes and nests folders to reach an exact path length.
 */
#include "tests/support/scratch_folder.h"

#include <algorithm>
#include <random>
#include <stdexcept>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;

ScratchFolder::ScratchFolder(const std::string& tag, const fs::path& parent) {
    std::random_device seed;
    std::mt19937 random(seed());
    std::uniform_int_distribution<int> letter('a', 'z');
    // create_directory is false when the name is taken: another process got there first.
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Up to 100 names are tried, each "voravoz-", the tag, a dash and eight lowercase letters.
        std::string name = "voravoz-" + tag + "-";
        for (int i = 0; i < 8; ++i) name += char(letter(random));
        if (fs::create_directory(parent / name)) {
            path_ = parent / name;
            return;
        }
    }
    // Only taken names reach this point; any other failure throws from create_directory itself.
    throw std::runtime_error("no scratch folder could be made in " + parent.string());
}

ScratchFolder::~ScratchFolder() {
    // Errors are swallowed, so the destructor never throws.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

std::string ScratchFolder::File(const std::string& name) const {
    return (path_ / name).string();
}

std::string ScratchPath(const std::string& name) {
    // Made on the first call and destroyed when the process exits.
    static const ScratchFolder folder("tests");
    return folder.File(name);
}

void MakeCodePageFolder(const std::string& path) {
#ifdef _WIN32
    CreateDirectoryA(path.c_str(), nullptr);
#else
    mkdir(path.c_str(), 0777);
#endif
}

fs::path DeepFolder(const fs::path& base, size_t length) {
    std::string path = base.string();
    while (path.size() < length) {
        const size_t room = length - path.size() - 1;
        size_t n = std::min<size_t>(200, room);
        // Example: base 10 characters long and length 212 give room 201; n would be 200 and leave
        // 1, which fits only a '/' with no name, so n drops to 199 and the last step adds "/d".
        if (room - n == 1) --n;  // leave room for one more "/x"
        path += "/" + std::string(n, 'd');
    }
    fs::create_directories(path);
    return path;
}
