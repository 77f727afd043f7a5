// The run state of the minimum-curvature engine and its anonymous scratch
// streams (see MincRunState.h).
#include "numlib/triangulation/MincRunState.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "numlib/gridfile/FileServices.h"
#include "numlib/gridfile/ScratchNames.h"
#include "quantrel.h"

namespace triangulation {

namespace {

// Prefix of the scratch files while they still have a name.
constexpr const char* kScratchPrefix = "~mc";

std::string system_reason() { return std::strerror(errno); }

} // namespace

MincScratchStream::~MincScratchStream() { close(); }

void MincScratchStream::open(bool on_library_handle) {
    close();
    const auto name = gridfile::make_temp_file_name(gridfile::temp_folder(), kScratchPrefix);
    if (!name) throw MincScratchError("cannot create a scratch file in " + gridfile::temp_folder());
    // The name goes as soon as the file is open: the stream is anonymous from here on.
    const gridfile::ScopedFileRemoval unlink_name(*name);
    if (on_library_handle) {
        const int32_t handle = gridfile::open_byte_stream(*name);
        std::FILE* f = handle == gridfile::kNoHandle ? nullptr : gridfile::byte_stream(handle);
        if (!f) throw MincScratchError("cannot open the scratch file " + *name + " on a file handle");
        handle_ = handle;
        fd_ = fileno(f);
    } else {
        fd_ = ::open(name->c_str(), O_RDWR | O_CLOEXEC);
        if (fd_ < 0) throw MincScratchError("cannot open the scratch file " + *name + ": " + system_reason());
    }
}

void MincScratchStream::close() {
    if (handle_ >= 0) {
        gridfile::close_byte_stream(handle_);
    } else if (fd_ >= 0) {
        ::close(fd_);
    }
    handle_ = -1;
    fd_ = -1;
}

void MincScratchStream::resize(int64_t bytes) {
    if (fd_ < 0 || ::ftruncate(fd_, static_cast<off_t>(bytes)) != 0)
        throw MincScratchError("cannot size a scratch file: " + system_reason());
}

void MincScratchStream::write_at(int64_t offset, const void* bytes, size_t count) {
    const char* p = static_cast<const char*>(bytes);
    while (count > 0) {
        const ssize_t done = fd_ < 0 ? -1 : ::pwrite(fd_, p, count, static_cast<off_t>(offset));
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) throw MincScratchError("cannot write a scratch file: " + system_reason());
        p += done;
        offset += done;
        count -= static_cast<size_t>(done);
    }
}

void MincScratchStream::read_at(int64_t offset, void* bytes, size_t count) {
    char* p = static_cast<char*>(bytes);
    while (count > 0) {
        const ssize_t done = fd_ < 0 ? -1 : ::pread(fd_, p, count, static_cast<off_t>(offset));
        if (done < 0 && errno == EINTR) continue;
        if (done < 0) throw MincScratchError("cannot read a scratch file: " + system_reason());
        if (done == 0) throw MincScratchError("a scratch file ends early");
        p += done;
        offset += done;
        count -= static_cast<size_t>(done);
    }
}

std::string minc_padded(std::string text, size_t width) {
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text;
}

MincRunState& minc_state() {
    // Never destroyed: its streams may sit on library file handles, whose
    // table may be gone by the time static objects are destroyed at exit (the
    // system closes whatever is still open then).
    static MincRunState* const state = new MincRunState;
    return *state;
}

void release_minc_run(MincRunState& st) {
    st.data.reset();
    st.grid.close();
    st.mask.close();
    st.buckets.close();
    st.log.close();
    st.coarse = {};
    st.block = {};
    st.left_edge = {};
    st.lower_edge = {};
    st.points = {};
}

void reset_minc_state() {
    MincRunState& st = minc_state();
    release_minc_run(st);
    static_cast<MincRunValues&>(st) = MincRunValues{};
}

} // namespace triangulation

extern "C" QUANTREL_API void RESET_MINC_STATE(void) {
    try {
        triangulation::reset_minc_state();
    } catch (...) {
        // Releasing storage and closing files throws nothing that could matter here.
    }
}
