// Positional reading and complete-or-nothing writing of grid files on POSIX
// descriptors, and the block helpers over Geosoft grids.
#include "numlib/gridfile/WorkingGridFile.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <new>
#include <optional>
#include <string>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/ByteReader.h"
#include "base/ByteWriter.h"
#include "base/FileBytes.h"
#include "base/LargeBlockAllocator.h"

namespace gridfile {

namespace {

// Lines are moved in blocks of about this many bytes.
constexpr int64_t kBlockBytes = int64_t{8} << 20;
constexpr const char* kDefaultOutputName = "outfile.grd";
constexpr std::size_t kShortestOutputName = 2;

std::string quoted(const std::filesystem::path& path) {
    return "\"" + path.string() + "\"";
}

[[noreturn]] void throw_system(const std::filesystem::path& path, const std::string& what, int error) {
    throw base::FileError(path, what + " " + quoted(path) + ": " + std::strerror(error), error);
}

} // namespace

// ---- GridFileReader -------------------------------------------------------

GridFileReader::GridFileReader(const std::filesystem::path& path) : path_(path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) throw_system(path, "Cannot open the file", errno);
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
        const int error = errno;
        ::close(fd_);
        fd_ = -1;
        throw_system(path, "Cannot read the file", error);
    }
    if (S_ISDIR(st.st_mode)) {
        ::close(fd_);
        fd_ = -1;
        throw base::FileError(path, "Cannot open the file " + quoted(path) + ": it is a folder");
    }
    size_ = static_cast<int64_t>(st.st_size);
}

GridFileReader::~GridFileReader() {
    if (fd_ >= 0) ::close(fd_);
}

GridFileReader::GridFileReader(GridFileReader&& other) noexcept
    : path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1)), size_(other.size_) {}

GridFileReader& GridFileReader::operator=(GridFileReader&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        path_ = std::move(other.path_);
        fd_ = std::exchange(other.fd_, -1);
        size_ = other.size_;
    }
    return *this;
}

void GridFileReader::read_at(int64_t offset, void* out, std::size_t count) const {
    if (offset < 0 || offset > size_ || static_cast<int64_t>(count) > size_ - offset) {
        throw base::ShortRead(path_.string(), static_cast<std::size_t>(std::max<int64_t>(offset, 0)), count,
                              static_cast<std::size_t>(size_));
    }
    auto* p = static_cast<char*>(out);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::pread(fd_, p + done, count - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            throw_system(path_, "Cannot read the file", errno);
        }
        if (n == 0) {
            throw base::ShortRead(path_.string(), static_cast<std::size_t>(offset + done), count - done,
                                  static_cast<std::size_t>(size_));
        }
        done += static_cast<std::size_t>(n);
    }
}

// ---- LargeBuffer -----------------------------------------------------------

LargeBuffer::LargeBuffer(std::size_t bytes) : size_(bytes) {
    if (bytes == 0) return;
    data_ = static_cast<uint8_t*>(base::allocate_huge_pages(bytes));
}

LargeBuffer::LargeBuffer(LargeBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

LargeBuffer::~LargeBuffer() { base::free_huge_pages(data_, size_); }

// ---- Geosoft grids --------------------------------------------------------

int64_t GeosoftGridInput::line_bytes() const {
    return static_cast<int64_t>(header.es) * header.ne;
}

void GeosoftGridInput::read_lines(int64_t first, int64_t count, uint8_t* out) const {
    const int64_t length = line_bytes();
    file.read_at(kGeosoftHeaderBytes + first * length, out, static_cast<std::size_t>(count * length));
}

void GeosoftGridInput::read_ground_row(int32_t row, uint8_t* out) const {
    const int64_t position = GRID_ELEMENT_POSITION(header.kx, kGeosoftHeaderBytes, header.es, header.ne, header.nv, row, 1);
    file.read_at(position - 1, out, static_cast<std::size_t>(line_bytes()));
}

GeosoftGridInput open_geosoft_grid(const std::filesystem::path& path) {
    using Kind = GridFileProblem::Kind;
    std::optional<GridFileReader> file;
    try {
        file.emplace(path);
    } catch (const base::FileError& e) {
        throw GridFileProblem(Kind::cannot_open, e.what());
    }
    if (file->size() < kGeosoftHeaderBytes) {
        throw GridFileProblem(Kind::header_short,
                              "The grid file " + quoted(path) + " ends before the end of its 512-byte header");
    }
    std::array<uint8_t, kGeosoftHeaderBytes> bytes{};
    file->read_at(0, bytes.data(), bytes.size());
    GeosoftHeader header = decode_geosoft_header(bytes);
    if (!geosoft_header_accepted(header)) {
        throw GridFileProblem(Kind::header_refused, "The grid file " + quoted(path) +
                                                        " has no valid Geosoft header (element size, size or spacing)");
    }
    if (!geosoft_file_complete(header, file->size())) {
        throw GridFileProblem(Kind::data_short, "The grid file " + quoted(path) + " holds fewer than the " +
                                                    std::to_string(static_cast<int64_t>(header.ne) * header.nv) +
                                                    " elements its header gives");
    }
    return GeosoftGridInput{std::move(*file), header};
}

GeosoftGridInput open_geosoft_row_grid(const std::filesystem::path& path) {
    GeosoftGridInput input = open_geosoft_grid(path);
    if (stored_by_columns(input.header.kx)) {
        throw GridFileProblem(GridFileProblem::Kind::unsupported,
                              "The grid file " + quoted(path) + " is stored by columns (storage sense " +
                                  std::to_string(input.header.kx) + ")");
    }
    return input;
}

int64_t lines_per_block(int64_t line_bytes) {
    return line_bytes <= 0 ? 1 : std::max<int64_t>(1, kBlockBytes / line_bytes);
}

float WorkingGrid::at(int32_t row, int32_t col) const {
    const int64_t stored_row = header.kx == kSouthRowFirst ? row : static_cast<int64_t>(header.nv) - row + 1;
    return values[static_cast<std::size_t>((stored_row - 1) * header.ne + (col - 1))];
}

WorkingGrid read_working_grid(const std::filesystem::path& path) {
    GeosoftGridInput input = open_geosoft_row_grid(path);
    if (input.header.es != 4 || input.header.sf != kGeosoftReal) {
        throw GridFileProblem(GridFileProblem::Kind::unsupported,
                              "The grid file " + quoted(path) + " is not a grid of 4-byte reals");
    }
    WorkingGrid grid{input.header, {}};
    const int64_t count = static_cast<int64_t>(input.header.ne) * input.header.nv;
    grid.values.resize(static_cast<std::size_t>(count));
    std::vector<uint8_t> block;
    const int64_t per_block = lines_per_block(input.line_bytes());
    for (int64_t first = 0; first < input.header.nv; first += per_block) {
        const int64_t lines = std::min<int64_t>(per_block, input.header.nv - first);
        block.resize(static_cast<std::size_t>(lines * input.line_bytes()));
        input.read_lines(first, lines, block.data());
        float* out = grid.values.data() + first * input.header.ne;
        for (int64_t k = 0; k < lines * input.header.ne; ++k)
            out[k] = base::ByteReader::decode<float>(block.data() + k * sizeof(float));
    }
    return grid;
}

void write_working_grid(const std::filesystem::path& path, const GeosoftHeader& h, std::span<const float> values) {
    using Kind = GridFileProblem::Kind;
    const int64_t count = static_cast<int64_t>(h.ne) * h.nv;
    if (h.ne < 0 || h.nv < 0 || static_cast<int64_t>(values.size()) != count) {
        throw GridFileProblem(Kind::unsupported, "The values given for " + quoted(path) + " do not fill " +
                                                     std::to_string(h.ne) + " x " + std::to_string(h.nv) + " nodes");
    }
    GeosoftHeader header = h;
    header.es = 4;
    header.sf = kGeosoftReal;
    try {
        GridFileWriter out(path);
        const auto bytes = geosoft_header_bytes(header);
        out.write_at(0, bytes.data(), bytes.size());
        std::vector<uint8_t> block;
        const int64_t line = static_cast<int64_t>(h.ne) * sizeof(float);
        const int64_t per_block = lines_per_block(line);
        for (int64_t first = 0; first < h.nv; first += per_block) {
            const int64_t lines = std::min<int64_t>(per_block, h.nv - first);
            block.resize(static_cast<std::size_t>(lines * line));
            const float* in = values.data() + first * h.ne;
            for (int64_t k = 0; k < lines * h.ne; ++k)
                base::ByteWriter::encode<float>(in[k], block.data() + k * sizeof(float));
            out.write_at(kGeosoftHeaderBytes + first * line, block.data(), block.size());
        }
        out.commit();
    } catch (const base::FileError& e) {
        throw GridFileProblem(Kind::cannot_write, e.what());
    }
}

std::string output_grid_name(const std::string& name) {
    return name.size() < kShortestOutputName ? std::string(kDefaultOutputName) : name;
}

} // namespace gridfile
