// Saved padded grids and spectra (see SavedFiles.h).
#include "numlib/transforms/SavedFiles.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "base/FileBytes.h"
#include "numlib/gridfile/GeosoftGrid.h"

namespace transforms {

namespace {

namespace fs = std::filesystem;
namespace gf = gridfile::geosoft_field;

// Names, writes and recognises two kinds of intermediate grid file, so that a later run can reuse
// a padded grid or a spectrum instead of computing it again. A digest made from the input file and
// two integers is stamped into the header's user area when a file is written. The readers compare
// that stamp, the exact file size and the lattice geometry before they accept a file. A mismatch
// or an unreadable file gives false, and the caller then has to produce the data itself.
constexpr const char* kDigestTag = "QRDIGEST";
constexpr std::size_t kDigestBytes = 24;  // the tag and 16 hex digits
constexpr double kTolerance = 1e-6;

// The length is passed explicitly, so zero bytes in an unstamped user area do not shorten the
// string; it then simply fails to equal digest_field.
std::string stored_digest(const std::array<std::uint8_t, gridfile::kGeosoftHeaderBytes>& header)
{
    return std::string(reinterpret_cast<const char*>(header.data() + gf::USER), kDigestBytes);
}

// The size comes back along with the header because callers test it against the size their lattice
// implies. A file shorter than the header fails the read and gives false.
bool read_header(const std::string& path, std::array<std::uint8_t, gridfile::kGeosoftHeaderBytes>& header,
                 int64_t& size)
{
    std::error_code ec;
    size = static_cast<int64_t>(fs::file_size(path, ec));
    if (ec)
        return false;
    std::ifstream in(path, std::ios::binary);
    in.read(reinterpret_cast<char*>(header.data()), static_cast<std::streamsize>(header.size()));
    return static_cast<bool>(in);
}

std::string digest_field(const std::string& digest)
{
    return std::string(kDigestTag) + digest;
}

} // namespace

// The extension is cut only when the last dot comes after the last slash, so "run.v2/map" stays
// whole. With "a/b.grd", u = 2, t = 1 and npad = 16 the names are "a/b_trs_det_all_ext_016.grd"
// and "a/b_trs_det_all_ext_016_fft.grd". For u of 1 or less, t has no effect on the name.
SavedNames saved_names(const std::string& savestem, int32_t u, int32_t t, int32_t npad)
{
    SavedNames names;
    if (savestem.empty())
        return names;
    std::string s = savestem;
    const auto slash = s.find_last_of("/\\");
    const auto dot = s.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        s.resize(dot);
    s += u <= 1 ? "_trs_ext_" : (t == 1 ? "_trs_det_all_ext_" : "_trs_det_ext_");
    char digits[8];
    if (npad >= 0 && npad <= 999)
        std::snprintf(digits, sizeof digits, "%03d", npad);
    else
        std::snprintf(digits, sizeof digits, "***");
    s += digits;
    names.padded = s + ".grd";
    names.fft = s + "_fft.grd";
    return names;
}

// Header bytes are hashed along with the values, so a change to either gives another digest. An
// empty result means the file could not be opened, and both saved-file readers refuse an empty
// digest.
std::string input_digest(const std::string& working, int32_t u, int32_t t)
{
    std::ifstream in(working, std::ios::binary);
    if (!in)
        return {};
    // FNV-1a over every byte of the grid file and the two digits.
    std::uint64_t h = 1469598103934665603ull;
    // The state h carries over between calls, so the result does not depend on how the file is
    // split into blocks.
    auto mix = [&h](const unsigned char* p, std::size_t n) {
        for (std::size_t k = 0; k < n; ++k) {
            h ^= p[k];
            h *= 1099511628211ull;
        }
    };
    std::vector<char> block(1 << 20);
    while (in) {
        in.read(block.data(), static_cast<std::streamsize>(block.size()));
        // The last read usually comes up short and ends the loop; gcount still gives its tail
        // bytes, which must be mixed in too.
        mix(reinterpret_cast<const unsigned char*>(block.data()), static_cast<std::size_t>(in.gcount()));
    }
    const int32_t digits[2] = {u, t};
    mix(reinterpret_cast<const unsigned char*>(digits), sizeof digits);
    char text[20];
    // Zero padding keeps the text at exactly 16 digits, which the fixed 24-byte stamp relies on.
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

// The size test catches truncated files: a 100 x 80 grid must have 4 * 8000 + 512 = 32512 bytes.
// Geometry is compared with an absolute tolerance, and the four header statistics must lie above
// the dummy range.
bool saved_padded_usable(const std::string& path, int64_t nxp, int64_t nyp, int32_t sense, double dx, double dy,
                         double xmin, double ymin, const std::string& digest)
{
    std::array<std::uint8_t, gridfile::kGeosoftHeaderBytes> bytes{};
    int64_t size = 0;
    if (digest.empty() || !read_header(path, bytes, size) || size != 4 * nxp * nyp + 512)
        return false;
    const gridfile::GeosoftHeader h = gridfile::decode_geosoft_header(bytes);
    return h.ne == nxp && h.nv == nyp && h.kx == sense && std::fabs(h.de - dx) <= kTolerance &&
           std::fabs(h.dv - dy) <= kTolerance && std::fabs(h.x0 - xmin) <= kTolerance &&
           std::fabs(h.y0 - ymin) <= kTolerance && h.zmin >= -1e30f && h.zmax >= -1e30f && h.zmed >= -1e30f &&
           h.zmean >= -1e30f && stored_digest(bytes) == digest_field(digest);
}

// The digest must be the 16 digits from input_digest, since 24 bytes are copied out of the tagged
// field whatever its length. The target takes its new content only at commit.
bool save_with_digest(const std::string& from, const std::string& to, const std::string& digest)
{
    try {
        std::ifstream in(from, std::ios::binary);
        if (!in)
            return false;
        base::AtomicFile out(to);
        std::vector<char> block(1 << 20);
        bool first = true;
        while (in) {
            in.read(block.data(), static_cast<std::streamsize>(block.size()));
            const std::streamsize got = in.gcount();
            if (got <= 0)
                break;
            // The user area lies in the first block, so only that block is patched. An input too
            // short to hold the field is copied without a stamp.
            if (first && got >= static_cast<std::streamsize>(gf::USER + kDigestBytes)) {
                const std::string field = digest_field(digest);
                std::memcpy(block.data() + gf::USER, field.data(), kDigestBytes);
            }
            first = false;
            out.stream().write(block.data(), got);
        }
        out.commit();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// The lattice must already be sized to nxfft * nyfft, because the data is read straight into its
// storage. A header mismatch leaves it untouched, but a failed data read may have overwritten part
// of it.
bool read_saved_spectrum(const std::string& path, int64_t nxfft, int64_t nyfft, double dx, double dy, double x0,
                         double y0, const std::string& digest, std::vector<std::complex<float>>& lattice)
{
    std::array<std::uint8_t, gridfile::kGeosoftHeaderBytes> bytes{};
    int64_t size = 0;
    // Counted in floats, two per complex value: a 128 x 64 lattice has 16384 floats and a file of
    // 66048 bytes.
    const int64_t ndata = 2 * nxfft * nyfft;
    if (digest.empty() || !read_header(path, bytes, size) || size != 4 * ndata + 512)
        return false;
    const gridfile::GeosoftHeader h = gridfile::decode_geosoft_header(bytes);
    // DE is stored as half of dx because each complex value takes two columns, so it is doubled
    // before the comparison.
    if (h.ne != 2 * nxfft || h.nv != nyfft || std::fabs(2.0 * h.de - dx) > kTolerance ||
        std::fabs(h.dv - dy) > kTolerance || std::fabs(h.x0 - x0) > kTolerance || std::fabs(h.y0 - y0) > kTolerance ||
        stored_digest(bytes) != digest_field(digest))
        return false;
    std::ifstream in(path, std::ios::binary);
    in.seekg(512);
    in.read(reinterpret_cast<char*>(lattice.data()), static_cast<std::streamsize>(4 * ndata));
    return static_cast<bool>(in);
}

// The header fields set here are the ones read_saved_spectrum compares, so the two must change
// together. The lattice must hold at least nxfft * nyfft values.
bool write_saved_spectrum(const std::string& path, int64_t nxfft, int64_t nyfft, double dx, double dy, double x0,
                          double y0, const std::string& digest, const std::vector<std::complex<float>>& lattice)
{
    gridfile::GeosoftHeader h;
    h.es = 4;
    h.sf = gridfile::kGeosoftReal;
    h.ne = static_cast<int32_t>(2 * nxfft);
    h.nv = static_cast<int32_t>(nyfft);
    h.kx = gridfile::kNorthRowFirst;
    h.x0 = x0;
    h.y0 = y0;
    h.de = dx / 2.0;
    h.dv = dy;
    // The statistics are placeholders and are not computed from the spectrum; read_saved_spectrum
    // does not look at them.
    h.zmin = h.zmax = h.zmed = h.zmean = 0.0f;
    auto header = gridfile::geosoft_header_bytes(h);
    const std::string field = digest_field(digest);
    std::memcpy(header.data() + gf::USER, field.data(), kDigestBytes);
    try {
        base::AtomicFile out(path);
        out.stream().write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
        out.stream().write(reinterpret_cast<const char*>(lattice.data()),
                           static_cast<std::streamsize>(8 * nxfft * nyfft));
        out.commit();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// A dot inside a directory name is not taken for an extension: "run.v2/map" comes back unchanged.
std::string file_stem(const std::string& name)
{
    const auto slash = name.find_last_of("/\\");
    const auto dot = name.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        return name.substr(0, dot);
    return name;
}

// Everything from the last marker on is dropped, so "a/map_QRtmp.grd" gives "a/map", where
// file_stem alone would leave "a/map_QRtmp".
std::string output_stem(const std::string& name)
{
    if (const auto p = name.rfind("_QRtmp."); p != std::string::npos)
        return name.substr(0, p);
    return file_stem(name);
}

} // namespace transforms
