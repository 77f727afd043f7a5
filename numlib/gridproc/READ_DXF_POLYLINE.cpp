#include "numlib/gridproc/READ_DXF_POLYLINE.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <optional>

namespace gridproc {

namespace {

constexpr std::size_t kCodeLineLength = 16;   // characters of a group-code line that are read
constexpr std::size_t kValueLineLength = 256; // characters of a value line that are read
constexpr int32_t kClosedFlag = 1;            // bit of the polyline flags (group 70): closed

class DxfLines {
public:
    explicit DxfLines(const std::string& name) : in_(name, std::ios::binary) {}
    bool ok() const { return static_cast<bool>(in_); }
    // The next line (line end removed) cut to `length`; nullopt at the end.
    std::optional<std::string> next(std::size_t length) {
        std::string line;
        if (!std::getline(in_, line)) return std::nullopt;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > length) line.resize(length);
        return line;
    }

private:
    std::ifstream in_;
};

std::string trimmed(const std::string& s) {
    const auto a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return {};
    const auto b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
}

bool starts_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

std::optional<double> number(const std::string& s) {
    const std::string t = trimmed(s);
    if (t.empty()) return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(t.c_str(), &end);
    if (end == t.c_str() || *end != '\0' || errno == ERANGE) return std::nullopt;
    return v;
}

} // namespace

int32_t read_dxf_polyline(int32_t mode, const std::string& name, double tol, int32_t& nseam, double* x, double* y,
                          int32_t capacity) {
    nseam = 0;
    const bool store = mode > 0;
    if (store && (!x || !y)) return kDxfFailed;
    DxfLines lines(name);
    if (!lines.ok()) return kDxfFailed;
    // The entities section.
    for (;;) {
        const auto line = lines.next(kValueLineLength);
        if (!line) return kDxfFailed;
        if (starts_with(*line, "ENTITIES")) break;
    }
    // Up to the first vertex, noting the polyline's flags.
    bool closed = false;
    for (;;) {
        const auto code = lines.next(kCodeLineLength);
        const auto value = code ? lines.next(kValueLineLength) : std::nullopt;
        if (!value) return kDxfFailed;
        if (starts_with(*value, "VERTEX")) break;
        if (trimmed(*code) == "70") {
            // The flags are an integer word: a value past any 32-bit integer
            // is not one, and the file is taken as damaged.
            const auto flags = number(*value);
            if (!flags || !(std::fabs(*flags) < 2147483648.0)) return kDxfFailed;
            if (static_cast<int64_t>(*flags) & kClosedFlag) closed = true;
        }
    }
    // The vertices.
    double x_last = 0, y_last = 0, x_prev = 0, y_prev = 0, x_first = 0, y_first = 0;
    int32_t read = 0;
    for (;;) {
        const auto code = lines.next(kCodeLineLength);
        const auto value = code ? lines.next(kValueLineLength) : std::nullopt;
        if (!value || starts_with(*value, "SEQEND")) break;
        const std::string group = trimmed(*code);
        if (group == "10") {
            const auto v = number(*value);
            if (!v) return kDxfFailed;
            // A vertex past the room may still be merged away: each y group
            // after it decides, a vertex may have several x and y groups, and
            // the count rises and falls the same way in both modes. Only
            // vertices within the room are stored and only the final count is
            // held against it, so the room counted in count mode suffices.
            ++nseam;
            x_last = *v;
            if (store && nseam <= capacity) x[nseam - 1] = *v;
        } else if (group == "20") {
            const auto v = number(*value);
            if (!v || nseam < 1) return kDxfFailed;
            y_last = *v;
            if (store && nseam <= capacity) y[nseam - 1] = *v;
            ++read;
            if (read == 1) {
                x_first = x_last;
                y_first = y_last;
            } else if (std::hypot(x_last - x_prev, y_last - y_prev) < tol) {
                --nseam;
            }
            x_prev = x_last;
            y_prev = y_last;
        }
    }
    if (store && nseam > capacity) return kDxfFailed;
    if (nseam < 2) return kDxfFailed;
    if (closed && std::hypot(x_last - x_first, y_last - y_first) > tol) {
        ++nseam;
        if (store) {
            if (nseam > capacity) return kDxfFailed;
            x[nseam - 1] = x_first;
            y[nseam - 1] = y_first;
        }
    }
    return kDxfRead;
}

} // namespace gridproc
