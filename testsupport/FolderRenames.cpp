#include "testsupport/FolderRenames.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace testsupport {

FolderRenames::FolderRenames(const std::filesystem::path& folder) {
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ >= 0) watch_ = inotify_add_watch(fd_, folder.c_str(), IN_MOVED_TO);
}

FolderRenames::~FolderRenames() {
    if (fd_ >= 0) close(fd_);
}

int FolderRenames::count(const std::string& name) {
    if (!active()) return -1;
    int renames = 0;
    std::vector<char> buffer(64 * 1024);
    while (true) {
        const ssize_t got = read(fd_, buffer.data(), buffer.size());
        if (got <= 0) break;  // EAGAIN: nothing more queued
        for (ssize_t at = 0; at < got;) {
            inotify_event event;
            std::memcpy(&event, buffer.data() + at, sizeof event);
            const char* event_name = buffer.data() + at + sizeof event;
            if ((event.mask & IN_MOVED_TO) && event.len > 0 && name == event_name) ++renames;
            at += static_cast<ssize_t>(sizeof event + event.len);
        }
    }
    return renames;
}

} // namespace testsupport
