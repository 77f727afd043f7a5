#pragma once
// A lowered file-size limit (RLIMIT_FSIZE) for the life of a scope, so that a
// write past it fails with EFBIG even for the superuser: the tests' way of making
// a disk run out of room.
#include <sys/resource.h>

namespace testsupport {

class FileSizeLimit {
public:
    // Limits files to `bytes`; SIGXFSZ is ignored meanwhile so that the write
    // fails instead of the program stopping.
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    // Whether the limit is in force (the old one could be read and the new one set).
    bool active() const { return active_; }

private:
    rlimit old_{};
    bool active_ = false;
    void (*old_handler_)(int) = nullptr;
};

} // namespace testsupport
