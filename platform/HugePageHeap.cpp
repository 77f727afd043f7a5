#include "platform/HugePageHeap.h"

#include <climits>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

namespace platform {

namespace {

constexpr std::string_view kHugePageTunable = "glibc.malloc.hugetlb";
constexpr const char* kTunablesVariable = "GLIBC_TUNABLES";

} // namespace

std::optional<std::string> huge_page_tunables(const char* current) {
    const std::string_view set = current == nullptr ? std::string_view() : std::string_view(current);
    // Tunables are "name=value" pairs separated by ':'.
    for (std::size_t start = 0; start <= set.size();) {
        const std::size_t end = std::min(set.find(':', start), set.size());
        const std::string_view pair = set.substr(start, end - start);
        if (pair.substr(0, pair.find('=')) == kHugePageTunable) return std::nullopt;
        start = end + 1;
    }
    std::string tunables(set);
    if (!tunables.empty()) tunables += ':';
    tunables += kHugePageTunable;
    tunables += "=1";
    return tunables;
}

void restart_with_huge_page_heap(char** argv) {
    if (argv == nullptr || argv[0] == nullptr || std::getenv(kHugePageHeapRestart) != nullptr) return;
    const char* before = std::getenv(kTunablesVariable);
    const std::optional<std::string> tunables = huge_page_tunables(before);
    if (!tunables) return;
    const std::optional<std::string> kept = before == nullptr ? std::nullopt : std::optional<std::string>(before);
    if (::setenv(kTunablesVariable, tunables->c_str(), 1) != 0) return;
    // The executable by its own path, so that the process keeps its name.
    char path[PATH_MAX + 1] = {};
    const ssize_t length = ::readlink("/proc/self/exe", path, PATH_MAX);
    // The mark stops a second start when the C library does not take the tunable.
    if (length > 0 && ::setenv(kHugePageHeapRestart, "1", 1) == 0) ::execv(path, argv);
    // Not started again: the environment goes back to what it was.
    ::unsetenv(kHugePageHeapRestart);
    if (kept)
        ::setenv(kTunablesVariable, kept->c_str(), 1);
    else
        ::unsetenv(kTunablesVariable);
}

} // namespace platform
