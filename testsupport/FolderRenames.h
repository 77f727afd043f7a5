#pragma once
// Counts the files renamed into a folder (inotify's "moved to" events) while an
// instance lives: an atomic rewrite of a file ends with one such rename, so the
// count tells how often a file was rewritten.
#include <filesystem>
#include <string>

namespace testsupport {

class FolderRenames {
public:
    // Starts watching `folder`, which must exist.
    explicit FolderRenames(const std::filesystem::path& folder);
    ~FolderRenames();
    FolderRenames(const FolderRenames&) = delete;
    FolderRenames& operator=(const FolderRenames&) = delete;

    bool active() const { return fd_ >= 0 && watch_ >= 0; }
    // Renames onto `name` seen since the start (or the last call).
    int count(const std::string& name);

private:
    int fd_ = -1;
    int watch_ = -1;
};

} // namespace testsupport
