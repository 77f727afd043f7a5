#pragma once
// The temporary files that base::AtomicFile writes beside a file before it
// renames them over it are named "~<file name>.<machine>.<process id>.XXXXXX",
// so that those of a save whose process died (killed part-way) can be told
// from those a running save is writing.
#include <filesystem>

namespace base {

// Removes the temporary files that AtomicFiles of `target` left beside it when
// their process died before the rename: those named for this machine and a
// process id that no longer runs. A file that a live process (this one or
// another) is writing stays, and so does one written from another machine
// sharing the folder. Failures are passed over. AtomicFile calls it before it
// makes its own temporary file; opening a model calls it too.
void remove_stale_temporaries(const std::filesystem::path& target) noexcept;

} // namespace base
