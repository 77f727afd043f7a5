/*
 * Gives a fuzz target its files, a meter on heap growth, and an abort when a check fails. The
 * first call to scratch() builds one static Ground, which makes the folder, enters it, installs
 * the allocator hooks and sets the file-size limit. A MemoryBound then zeroes and arms
 * process-wide counters, the hooks update them, and its destructor disarms them and compares the
 * peak. Since the counters are shared, two bounds must not overlap.
 */
#include "fuzz/FuzzSupport.h"

#include <sanitizer/allocator_interface.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace fuzz {

namespace {

namespace fs = std::filesystem;

// Live heap bytes counted by the hooks while a bound is armed, and their peak.
std::atomic<bool> armed{false};
std::atomic<long long> live{0};
std::atomic<long long> peak{0};

// Adds the block to the live count, then raises the peak by compare-and-swap. A failed swap
// reloads `seen`, so a thread stops once another has stored a peak at least as high.
void on_malloc(const volatile void*, size_t size) {
    if (!armed.load(std::memory_order_relaxed)) return;
    const long long now = live.fetch_add(static_cast<long long>(size), std::memory_order_relaxed) +
                          static_cast<long long>(size);
    long long seen = peak.load(std::memory_order_relaxed);
    while (now > seen && !peak.compare_exchange_weak(seen, now, std::memory_order_relaxed)) {
    }
}

// The hook gets only a pointer, so the size is asked of the allocator. A block older than the
// bound is subtracted though it was never added: freeing 1000 old bytes and then allocating 1500
// leaves a peak of 500.
void on_free(const volatile void* p) {
    if (!armed.load(std::memory_order_relaxed) || p == nullptr) return;
    const size_t size = __sanitizer_get_allocated_size(const_cast<const void*>(p));
    live.fetch_sub(static_cast<long long>(size), std::memory_order_relaxed);
}

// Runs as a signal handler, so it keeps to write() and abort(), which are async-signal-safe; stdio
// is not.
void on_file_too_large(int) {
    static const char message[] = "fuzz: a reader wrote a file above the file-size bound\n";
    [[maybe_unused]] const ssize_t n = ::write(2, message, sizeof message - 1);
    std::abort();
}

struct Ground {
    std::string folder;
    Ground() {
        // Memory-backed by default: the readers and the model writer write their
        // files through a temporary name and sync them, which on a disk costs a
        // wait on every input.
        const char* tmp = std::getenv("TMPDIR");
        std::error_code ec;
        std::string base = fs::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0 ? "/dev/shm"
                           : tmp && *tmp                                                     ? tmp
                                                                                             : "/tmp";
        if (const char* own = std::getenv("ORVELLE_FUZZ_SCRATCH"); own && *own) base = own;
        std::string pattern = base + "/orvelle-fuzz-XXXXXX";
        if (!::mkdtemp(pattern.data())) {
            std::perror("fuzz: mkdtemp");
            std::abort();
        }
        folder = pattern + "/";
        // The target works inside its folder and names its files relative to
        // it: the folder's random name then never reaches the readers, whose
        // string comparisons libFuzzer records, so a fixed seed gives the same
        // inputs from run to run.
        if (::chdir(folder.c_str()) != 0) {
            std::perror("fuzz: chdir");
            std::abort();
        }
        __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free);
        struct rlimit limit{};
        limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(kFileSizeBound);
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::signal(SIGXFSZ, on_file_too_large);
    }
    ~Ground() {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
};

Ground& ground() {
    static Ground g;
    return g;
}

} // namespace

const std::string& scratch() {
    // The comma operator builds the Ground first, so the folder is current before a caller holds a
    // path.
    static const std::string here = (ground(), std::string("./"));
    return here;
}

std::string write_file(const std::string& name, const uint8_t* data, size_t size) {
    const std::string path = scratch() + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    out.close();
    // Tested after close(), because buffered bytes may be written only then and a failed flush
    // would otherwise pass unseen.
    if (!out) fail("cannot write the scratch file " + path);
    return path;
}

std::string write_file(const std::string& name, std::string_view bytes) {
    return write_file(name, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

std::string read_file(const std::string& path, bool* exists) {
    std::ifstream in(path, std::ios::binary);
    if (exists) *exists = in.is_open();
    if (!in) return {};
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void remove_file(const std::string& name) {
    std::error_code ec;
    fs::remove(scratch() + name, ec);
}

void note(const char* reader, long long status) {
    static const bool verbose = std::getenv("ORVELLE_FUZZ_VERBOSE") != nullptr;
    if (verbose) std::fprintf(stderr, "fuzz: %s status %lld\n", reader, status);
}

void fail(const std::string& what) {
    std::fprintf(stderr, "fuzz: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

// The order matters: scratch() installs the hooks and makes its own allocations before the
// counters are zeroed, and arming comes last. With the defaults a 4096-byte input may grow the
// heap by 67108864 + 1024 * 4096 = 71303168 bytes.
MemoryBound::MemoryBound(size_t input_size, size_t fixed, size_t per_byte) : bound_(fixed + per_byte * input_size) {
    scratch();
    live.store(0);
    peak.store(0);
    armed.store(true);
}

MemoryBound::~MemoryBound() {
    // Disarmed first, so the strings built for the message are not counted.
    armed.store(false);
    const long long most = peak.load();
    if (most > static_cast<long long>(bound_))
        fail("the reader's heap grew by " + std::to_string(most) + " bytes, above its bound of " +
             std::to_string(bound_) + " for this input");
}

// For "A\n--8<--\nB", part 0 is "A", part 1 is "B" and part 2 is empty, just as a part with no
// bytes would be. The view points into the caller's input.
std::string_view part(std::string_view input, int index) {
    constexpr std::string_view separator = "\n--8<--\n";
    for (int k = 0; k < index; ++k) {
        const size_t at = input.find(separator);
        if (at == std::string_view::npos) return {};
        input.remove_prefix(at + separator.size());
    }
    return input.substr(0, input.find(separator));
}

} // namespace fuzz
