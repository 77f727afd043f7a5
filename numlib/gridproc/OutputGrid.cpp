/*
 * Builds a file under a temporary name and moves it to its target in one step. One of clone_from,
 * create or create_empty has to succeed first, because they set temp_ and fd_; until then
 * write_at, read_at and commit return false. commit closes the descriptor, so no reads or writes
 * can follow it, and the destructor uses committed_ to decide whether the temporary file is
 * removed.
 */
#include "numlib/gridproc/OutputGrid.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "numlib/gridfile/GeoClone.h"
#include "numlib/gridfile/ScratchNames.h"
#include "numlib/gridproc/GridProcStatus.h"
#include "numlib/gridproc/PositionedIo.h"

namespace gridproc {

OutputGrid::OutputGrid(std::string target) : target_(std::move(target)) {}

OutputGrid::~OutputGrid() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_ && !temp_.empty()) std::remove(temp_.c_str());
}

bool OutputGrid::make_temporary() {
    // Same directory as the target, because a rename cannot cross file systems.
    const std::filesystem::path parent = std::filesystem::path(target_).parent_path();
    const auto name = gridfile::make_temp_file_name(parent.string(), "~gp");
    if (!name) return false;
    temp_ = *name;
    return true;
}

bool OutputGrid::open_temporary() {
    // Without O_CREAT, so the temporary file must already exist.
    fd_ = ::open(temp_.c_str(), O_RDWR | O_CLOEXEC);
    return fd_ >= 0;
}

int32_t OutputGrid::clone_from(const std::string& source, int32_t flag) {
    if (!make_temporary()) return kOutputWriteFailed;
    const int32_t s = gridfile::geoclone(source, temp_, flag);
    // Only the clone's write failure is translated; its other statuses reach the caller unchanged.
    if (s != 0) return s == gridfile::kCloneCannotWrite ? kOutputWriteFailed : s;
    return open_temporary() ? kDone : kOutputWriteFailed;
}

int32_t OutputGrid::create(const gridfile::GeosoftHeader& h) {
    if (!make_temporary() || !open_temporary()) return kOutputWriteFailed;
    const auto bytes = gridfile::geosoft_header_bytes(h);
    return write_at(0, bytes.data(), bytes.size()) ? kDone : kOutputWriteFailed;
}

int32_t OutputGrid::create_empty() {
    return make_temporary() && open_temporary() ? kDone : kOutputWriteFailed;
}

bool OutputGrid::write_at(std::int64_t offset, const void* data, std::size_t count) {
    return fd_ >= 0 && pwrite_all(fd_, data, count, offset);
}

bool OutputGrid::read_at(std::int64_t offset, void* data, std::size_t count) const {
    return fd_ >= 0 && pread_all(fd_, data, count, offset);
}

bool OutputGrid::commit(bool sync) {
    if (fd_ < 0) return false;
    // Synced before the rename, so that a crash cannot leave the target name on data that never
    // reached the disk.
    const bool synced = !sync || ::fsync(fd_) == 0;
    ::close(fd_);
    fd_ = -1;
    if (!synced) return false;
    std::error_code ec;
    std::filesystem::rename(temp_, target_, ec);
    if (ec) return false;
    committed_ = true;
    return true;
}

} // namespace gridproc
