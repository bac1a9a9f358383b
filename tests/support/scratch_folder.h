#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

// A new, empty folder for this process alone, removed with everything in it when the object
// goes. Its name is tag and random letters: no digits a sequence could take for a number, and
// no clash with programs that run at the same time.
class ScratchFolder {
  public:
    explicit ScratchFolder(const std::string& tag, const std::filesystem::path& parent =
                                                       std::filesystem::temp_directory_path());
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The path of name inside the folder.
    std::string File(const std::string& name) const;

  private:
    std::filesystem::path path_;
};

// The path of name in a folder shared by this process's tests, removed when the process ends.
std::string ScratchPath(const std::string& name);

// Makes the folder that path names in the system's code page, the parent existing: fs::path
// would read the bytes of a double-byte name as another text on Windows.
void MakeCodePageFolder(const std::string& path);

// Makes nested folders under base whose path, written with '/', is exactly length characters,
// for paths at the limits of fixed buffers. Returns that path.
std::filesystem::path DeepFolder(const std::filesystem::path& base, size_t length);
