// GRDRDG, GRDRDGD and GRDRDGS: a grid file into a working grid.
//
// Outline of one conversion:
//  1. the source name and format are checked (raster images are refused);
//  2. the window is turned into the first and last column and row and the
//     steps (select_window);
//  3. the source is opened by format: binary formats as byte streams read one
//     stored line at a time (BinaryLineDecoder), text formats line by line
//     (TextGridReader); a compressed Geosoft grid is first expanded into a
//     temporary grid;
//  4. the declared grid is checked against the file: a header that declares
//     more nodes than the file can hold is refused before any buffer is
//     taken (kGridLargerThanFile);
//  5. the output is begun under a temporary name with its 512-byte header;
//  6. the stored lines are visited in file order: rows are made in blocks
//     of adjacent output rows (binary lines read and decoded on several
//     threads), and each finished block is counted into the statistics and
//     written while the next ones are made, its write-back to disk started at
//     once (RowPipeline); columns are gathered and transposed in tiles into
//     the in-memory output;
//  7. the statistics of the values written complete the header, and the
//     output is synced and renamed over OUTFILE.
// Whatever runs in parallel, the values and statistics are those of one pass
// in file order: lines are decoded independently of each other, and the sums
// are taken in file order on one thread.
// The z base and multiplier of the source are applied here, after the line
// readers, which deliver the stored values: one threshold for binary and one
// for text sources, whatever the storage order (ER Mapper and ZMap values are
// taken as stored; $$GRID$$ codes are turned into values by their reader).
#include "numlib/gridfile/GRDRDG.h"


#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <span>
#include <system_error>
#include <thread>
#include <vector>

#ifdef _OPENMP
#include <omp.h>
#endif

#include "base/ByteReader.h"
#include "base/FileBytes.h"
#include "numlib/gridfile/BinaryLineDecoding.h"
#include "numlib/gridfile/ExpandCompressedGrid.h"
#include "numlib/gridfile/FileServices.h"
#include "numlib/gridfile/GRDRDH.h"
#include "numlib/gridfile/GeosoftGrid.h"
#include "numlib/gridfile/ScratchNames.h"
#include "numlib/gridfile/TextLineReaders.h"
#include "numlib/gridfile/WorkingGridFile.h"
#include "numlib/include/quantrel.h"
#include "numlib/support/ExportGuard.h"
#include "numlib/support/FixedText.h"


namespace gridfile {

namespace {

using namespace grdrdg_status;

static_assert(std::endian::native == std::endian::little, "working grids are written in the machine's byte order");

constexpr float kDummyValue = static_cast<float>(kDummy);
// A window edge this close (in spacings) to the grid's edge takes the edge node.
constexpr double kWindowEdgeTolerance = static_cast<double>(0.001f);
// A mean this large leaves no meaningful standard deviation.
constexpr double kLargestMeanForDeviation = static_cast<double>(1e18f);
// Columns gathered before they are transposed into the output rows, and the
// rows moved per pass of the transposition.
constexpr size_t kTransposeTileColumns = 64;
constexpr size_t kTransposeTileRows = 64;
// Output rows are made, counted and written in blocks of about this many
// bytes, each sent to the disk as soon as it is complete.
constexpr int64_t kRowBlockBytes = int64_t{4} << 20;
// Blocks of rows being made or written at one time; two when one row alone
// is larger than a block, to keep the memory of very wide grids near that of
// one row read and one written.
constexpr int64_t kRowBlocksInFlight = 4;
constexpr int64_t kWideRowBlocksInFlight = 2;
// Prefix of the temporary expanded copy of a compressed grid.
constexpr const char* kExpandedGridPrefix = "unc_";
// Data-file extensions tried beside an ER Mapper header after the bare name.
constexpr std::array<const char*, 2> kErMapperDataExtensions = {".erm", ".dat"};

// Working-grid header words rewritten at the end of a conversion (0-based).
constexpr int64_t kHeaderMinimum = static_cast<int64_t>(geosoft_field::IZMIN);
constexpr int64_t kHeaderMaximum = static_cast<int64_t>(geosoft_field::IZMAX);
constexpr int64_t kHeaderMean = static_cast<int64_t>(geosoft_field::IZMEA);
constexpr int64_t kHeaderDeviation = static_cast<int64_t>(geosoft_field::ZVAR);

// The work counters behind conversion_work().
struct WorkCounters {
    std::atomic<int64_t> value_bytes{0};
    std::atomic<int64_t> lines_read{0};
};

WorkCounters& work_counters() {
    static WorkCounters counters;
    return counters;
}

void count_value_bytes(size_t bytes) {
    work_counters().value_bytes.fetch_add(static_cast<int64_t>(bytes), std::memory_order_relaxed);
}

// Grows `buffer` to at least `count` elements, counting what it takes.
template <typename T>
void grow(std::vector<T>& buffer, size_t count) {
    if (buffer.size() >= count) return;
    count_value_bytes((count - buffer.size()) * sizeof(T));
    buffer.resize(count);
}

bool is_raster_image(int32_t code) { return code == kFormatPci || code == kFormatBil || code == kFormatBip; }

bool is_plain_binary(int32_t code) {
    switch (code) {
    case kFormatDollarBinary:
    case kFormatGeosolutions:
    case kFormatEncom:
    case kFormatGeopak:
    case kFormatSurfer7:
    case kFormatSrtm3:
    case kFormatSrtm1:
    case kFormatFlt:
    case kFormatGeodass:
    case kFormatVulcan:
    case kFormatNetcdf:
    case kFormatGmt:
    case kFormatNewmont:
    case kFormatGeodysy: return true;
    default: return false;
    }
}

bool is_text(int32_t code) {
    return code == kFormatGxf || code == kFormatDollarGrid || code == kFormatArcInfo || code == kFormatZmap;
}

// Integer part of a coordinate offset in spacings, plus 1, within 1..count.
int32_t node_at_or_before(double offset_in_spacings, int32_t count) {
    const double index = std::floor(offset_in_spacings) + 1.0;
    if (!(index >= 1.0)) return 1;
    if (index >= static_cast<double>(count)) return count;
    return static_cast<int32_t>(index);
}

// First and last node of one axis (1-based) for the edges lo, hi, with a step.
bool select_axis(double lo, double hi, double first, double last, double spacing, int32_t count, int32_t step,
                 int32_t& i1, int32_t& i2, int32_t& n) {
    const double t = kWindowEdgeTolerance * spacing;
    i1 = lo <= first + t ? 1 : node_at_or_before((lo - first) / spacing, count);
    i2 = last - t <= hi ? count : node_at_or_before((hi - first) / spacing, count);
    if (i2 < i1) return false;
    i2 -= (i2 - i1) % step;
    n = (i2 - i1) / step + 1;
    return true;
}

// The file the library holds open on a handle, closed with the scope.
class ByteStream {
public:
    explicit ByteStream(const std::string& path) : handle_(open_byte_stream(path)) {}
    ~ByteStream() {
        if (handle_ != kNoHandle) close_byte_stream(handle_);
    }
    ByteStream(const ByteStream&) = delete;
    ByteStream& operator=(const ByteStream&) = delete;
    int32_t handle() const { return handle_; }
    bool is_open() const { return handle_ != kNoHandle; }

private:
    int32_t handle_;
};

// Buffers that one reading thread reuses from line to line.
struct LineScratch {
    std::vector<unsigned char> bytes; // a stored line as the file holds it
    std::vector<float> line;          // a stored line's values, when they are not read into the output row
};

// One source grid read stored line by stored line.
class LineSource {
public:
    virtual ~LineSource() = default;
    // Passes over what precedes the first stored line: 0 or a status.
    virtual int32_t begin() = 0;
    // After begin(): whether the file can hold `lines` stored lines, checked
    // before anything is allocated for them.
    virtual bool fits(int64_t lines) const = 0;
    // Stored line k (file order, from 1) into `values`, in geographic order.
    virtual int32_t read(int64_t k, std::span<float> values, LineScratch& scratch) = 0;
    // True when every stored line must be read, selected or not (text read in order).
    virtual bool reads_every_line() const = 0;
    // True when different lines may be read at the same time on different
    // threads, each with its own scratch; otherwise lines are read one at a
    // time in file order.
    virtual bool reads_in_parallel() const = 0;
};

// A binary source: each stored line is one positioned read and a decoding of
// the whole line, independent of every other line.
class BinarySource final : public LineSource {
public:
    BinarySource(const std::string& path, const int32_t* iheader, const double* rheader, double tolerance,
                 bool machine_order)
        : lines_(iheader, rheader, tolerance, machine_order) {
        // A file that cannot be opened fails at its first line, as a short one does.
        try {
            file_.emplace(path);
        } catch (const base::FileError&) {
        }
    }

    int32_t begin() override { return 0; }
    bool reads_every_line() const override { return false; }
    bool reads_in_parallel() const override { return true; }

    // Line positions grow with k: the first and the last line fitting, all do.
    // A file that cannot be opened fails at its first line, as it always did.
    bool fits(int64_t lines) const override {
        if (lines_.values_per_line() <= 0 || !file_) return true;
        return lines_.line_fits(1, file_->size()) && lines_.line_fits(lines, file_->size());
    }

    int32_t read(int64_t k, std::span<float> values, LineScratch& scratch) override {
        if (lines_.values_per_line() <= 0) return 0;
        // The file must hold the whole line before the buffer grows to it: a
        // header that promises more than the file has gives a status, not a
        // huge allocation.
        if (!file_ || !lines_.line_fits(k, file_->size())) return kBinaryLineReadFailed;
        work_counters().lines_read.fetch_add(1, std::memory_order_relaxed);
        grow(scratch.bytes, static_cast<size_t>(lines_.bytes_per_read()));
        return lines_.read_line(*file_, k, scratch.bytes, values);
    }

private:
    std::optional<GridFileReader> file_;
    BinaryLineDecoder lines_;
};

class TextSource final : public LineSource {
public:
    TextSource(const std::string& path, const int32_t* iheader, const double* rheader, double tolerance)
        : reader_(path, is_file_unix(path), iheader, rheader, tolerance) {}
    int32_t begin() override { return reader_.pass_header(); }
    bool fits(int64_t lines) const override { return reader_.fits_in_rest_of_file(lines); }
    bool reads_every_line() const override { return true; }
    bool reads_in_parallel() const override { return false; }
    int32_t read(int64_t k, std::span<float> values, LineScratch&) override {
        work_counters().lines_read.fetch_add(1, std::memory_order_relaxed);
        return reader_.read_line(k, values);
    }

private:
    TextGridReader reader_;
};

bool is_valid(float v) { return static_cast<double>(v) > kMissingLevel; }

// The count, minimum and maximum of the valid values of a stretch of values.
// The minimum and maximum are the first valid value that is smaller (greater)
// than every one before it, so the summaries of consecutive stretches, merged
// in order, give what one pass over all of them gives (signed zeros included).
struct RunSummary {
    int64_t valid = 0;
    float minimum = 0.0f;
    float maximum = 0.0f;
};

RunSummary summarize(std::span<const float> values) {
    RunSummary s;
    for (const float v : values) {
        if (!is_valid(v)) continue;
        if (s.valid == 0) {
            s.minimum = s.maximum = v;
        } else if (v < s.minimum) {
            s.minimum = v;
        } else if (v > s.maximum) {
            s.maximum = v;
        }
        ++s.valid;
    }
    return s;
}

// Running statistics of the values written, taken in the order they are added.
struct Statistics {
    int64_t valid = 0;
    int64_t dummies = 0;
    double minimum = 1e32;
    double maximum = -1e32;
    double sum = 0.0;
    double sum_of_squares = 0.0;

    void add(std::span<const float> values) { add(values, summarize(values)); }

    // Adds `values`, whose summary() is `summary` (taken beforehand, possibly on another thread).
    void add(std::span<const float> values, const RunSummary& summary) {
        if (summary.valid > 0) {
            if (valid == 0) {
                minimum = summary.minimum;
                maximum = summary.maximum;
            } else {
                if (summary.minimum < minimum) minimum = summary.minimum;
                if (summary.maximum > maximum) maximum = summary.maximum;
            }
        }
        valid += summary.valid;
        dummies += static_cast<int64_t>(values.size()) - summary.valid;
        // The sums run in order through every value, a dummy adding zero: the
        // sums start at +0 and so never are -0, which is the only value that
        // adding +0 would change. Squares are taken in double precision (exact
        // for single-precision values), so a value above 1.8e19 does not
        // overflow to an infinite deviation.
        double s = sum;
        double s2 = sum_of_squares;
        for (const float v : values) {
            const double counted = is_valid(v) ? static_cast<double>(v) : 0.0;
            s += counted;
            s2 += counted * counted;
        }
        sum = s;
        sum_of_squares = s2;
    }
    double mean() const { return sum / static_cast<double>(valid); }
    double deviation() const {
        const double m = mean();
        if (std::fabs(m) >= kLargestMeanForDeviation) return 0.0;
        return std::sqrt(std::max(0.0, sum_of_squares / static_cast<double>(valid) - m * m));
    }
};

// How the source's z base and multiplier reach the values.
struct ZScale {
    bool apply = false;
    double base = 0.0;
    double multiplier = 1.0;
    double threshold = kBinaryRowScaleThreshold;
    void to(std::span<float> values) const {
        if (apply) apply_z_scale(values, base, multiplier, threshold);
    }
};

std::string extension_of(const std::string& name) {
    const std::string file = std::filesystem::path(name).filename().string();
    const size_t dot = file.rfind('.');
    return dot == std::string::npos ? std::string() : file.substr(dot);
}

// A temporary name for the expanded copy of a compressed grid: in the current
// folder, else in the library's temporary folder (TEMP, else TMPDIR, else
// /tmp). 0 and `name`, or a status.
int32_t expanded_grid_name(std::string& name) {
    std::error_code ec;
    const std::filesystem::path here = std::filesystem::current_path(ec);
    if (ec) return kNoCurrentFolder;
    for (const std::string& folder : {here.string(), temp_folder()}) {
        if (auto made = make_temp_file_name(folder, kExpandedGridPrefix)) {
            name = *made;
            return 0;
        }
    }
    return kNoTempName;
}

template <typename T>
void write_value(GridFileWriter& out, int64_t offset, T value) {
    out.write_at(offset, &value, sizeof value);
}

// Everything one conversion holds; files and buffers go with it.
struct Conversion {
    std::optional<ScopedFileRemoval> expanded; // temporary expanded grid, removed on every return (after
                                               // the source reading it is closed)
    std::unique_ptr<LineSource> source;
    ZScale scale;
    int64_t line_values = 0;
    bool by_columns = false;
    bool lines_from_far_end = false;
};

// Opens the source by format: 0, or a status.
int32_t open_source(const std::string& infile, const GridHeaders& h, double tolerance, Conversion& c) {
    const int32_t code = h[format_code];
    std::array<int32_t, kIHeaderSize> ih{};
    std::array<double, kRHeaderSize> rh{};
    std::copy_n(h.iheader(), kIHeaderSize, ih.begin());
    std::copy_n(h.rheader(), kRHeaderSize, rh.begin());
    // The line readers deliver the stored values; the source's z base and
    // multiplier are applied here (ZScale), one threshold per kind of source.
    const auto scaled = [&](double threshold) {
        c.scale = ZScale{true, h[z_base], h[z_multiplier], threshold};
    };

    if (code == kFormatErMapper) {
        const std::optional<std::string> data = er_mapper_data_file(infile);
        if (!data) return kRefused;
        c.source = std::make_unique<BinarySource>(*data, ih.data(), rh.data(), tolerance, false);
        return 0;
    }
    if (code == kFormatGeosoft) {
        const bool compressed = h[header_size] == kGeosoftHeaderBytes && h[element_size] < 0;
        scaled(kBinaryRowScaleThreshold);
        if (!compressed) {
            c.source = std::make_unique<BinarySource>(infile, ih.data(), rh.data(), tolerance, false);
            return 0;
        }
        std::string temporary;
        if (const int32_t status = expanded_grid_name(temporary); status != 0) return status;
        c.expanded.emplace(temporary);
        if (expand_compressed_grid(infile, temporary) != kExpandOk) return kExpansionFailed;
        auto source = std::make_unique<BinarySource>(temporary, ih.data(), rh.data(), tolerance, true);
        {
            ByteStream probe(temporary);
            if (!probe.is_open()) return kExpandedUnreadable;
        }
        c.source = std::move(source);
        return 0;
    }
    if (code == kFormatSurfer6) {
        if (h[element_size] < 1) return kFormatNotConvertible;
        if (h[element_size] == 1) {
            scaled(kTextRowScaleThreshold);
            c.source = std::make_unique<TextSource>(infile, ih.data(), rh.data(), tolerance);
        } else {
            scaled(kBinaryRowScaleThreshold);
            c.source = std::make_unique<BinarySource>(infile, ih.data(), rh.data(), tolerance, false);
        }
        return 0;
    }
    if (is_plain_binary(code)) {
        scaled(kBinaryRowScaleThreshold);
        c.source = std::make_unique<BinarySource>(infile, ih.data(), rh.data(), tolerance, false);
        return 0;
    }
    if (is_text(code)) {
        // $$GRID$$ codes carry their own scaling, ZMap values take none.
        if (code == kFormatGxf || code == kFormatArcInfo) scaled(kTextRowScaleThreshold);
        c.source = std::make_unique<TextSource>(infile, ih.data(), rh.data(), tolerance);
        return 0;
    }
    return kFormatNotConvertible;
}

constexpr size_t kPageBytes = GridFileWriter::kDirectWriteAlignment;

// Writes `count` values from the 0-based byte `offset` in pieces of a block:
// their whole pages straight to the disk when the values lie at the same
// place within a page as `offset` (see values_for()), the rest through the
// file cache, whose write-back to disk is started at once.
void write_values(GridFileWriter& out, int64_t offset, const float* values, size_t count) {
    const size_t piece = static_cast<size_t>(kRowBlockBytes) / sizeof(float);
    for (size_t done = 0; done < count; done += piece) {
        const size_t bytes = std::min(piece, count - done) * sizeof(float);
        out.write_direct(offset, values + done, bytes);
        out.begin_write_back(offset, static_cast<int64_t>(bytes));
        offset += static_cast<int64_t>(bytes);
    }
}

// Memory for values bound for the output from byte `file_offset` on: they
// start at the same place within a page as `file_offset`, so that their whole
// pages can be written straight to the disk. `memory` must hold a page more
// than the values.
float* values_for(const LargeBuffer& memory, int64_t file_offset) {
    return reinterpret_cast<float*>(memory.data() + static_cast<size_t>(file_offset) % kPageBytes);
}

// Threads that may make rows: those OpenMP would use (OMP_NUM_THREADS), one
// when the caller already runs in parallel.
int worker_threads() {
#ifdef _OPENMP
    if (omp_in_parallel()) return 1;
    return std::max(1, omp_get_max_threads());
#else
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
#endif
}

// The selected rows in the order the file holds them: visit q (from 0) reads
// stored line line_of(q) and fills output row output_row_of(q) (from 0, the
// northern row first). Consecutive visits fill adjacent output rows.
struct RowVisits {
    int64_t nrows = 0;
    int64_t ny = 0;
    int64_t j1 = 1;
    int64_t j2 = 1;
    int64_t yinc = 1;
    bool north_first = false; // the file's lines run from the north

    int64_t line_of(int64_t q) const { return north_first ? ny - (j2 - q * yinc) + 1 : j1 + q * yinc; }
    int64_t output_row_of(int64_t q) const { return north_first ? q : nrows - 1 - q; }
};

// What has become of a block of the ring.
enum class BlockState {
    making,  // its rows are being made
    counted, // every row was made and the block is counted into the statistics
    failed,  // a row could not be made: `status` or `error` says why
};

// Consecutive visits first_visit .. first_visit + count - 1, which fill
// `count` adjacent output rows from first_row, and what became of each.
struct RowBlock {
    int64_t number = -1; // the block's place in visiting order
    int64_t first_visit = 0;
    int64_t count = 0;
    int64_t first_row = 0;
    std::unique_ptr<LargeBuffer> memory; // the block's values and a page more (not cleared: every row is
                                         // made before it is read)
    float* values = nullptr;             // count rows of ncols values, the northern row first
    std::vector<RunSummary> summaries; // one per visit, in visiting order
    std::vector<int32_t> statuses;     // one per visit: 0, or why the row could not be made
    std::vector<std::exception_ptr> errors;
    int64_t made = 0; // rows finished, successfully or not
    BlockState state = BlockState::making;
    int32_t status = 0; // the first failure in visiting order, when failed
    std::exception_ptr error;
};

// The rows of a row-stored source, made, counted and written as a pipeline
// of three stages over a ring of blocks:
//  - worker threads take the selected rows one at a time in visiting order
//    and make each (read, decode, pick the columns, scale, summarise) into
//    the block that holds it; a source read in file order gets one worker;
//  - a counting thread takes the blocks in order as they are complete and
//    adds them to the statistics, the sums running through the values in
//    visiting order;
//  - the calling thread writes the counted blocks in order, starts their
//    write-back to disk, and hands each block's buffers on to the block that
//    many places further on.
// The first failure in visiting order decides the status, as when the rows
// are made one after another; every thread is stopped and joined on the way out.
class RowPipeline {
public:
    RowPipeline(Conversion& c, const WindowSelection& s, int32_t ny, GridFileWriter& out, Statistics& stats)
        : c_(c), s_(s), ny_(ny), out_(out), stats_(stats),
          visits_{s.nrows, ny, s.j1, s.j2, s.yinc, c.lines_from_far_end}, ncols_(static_cast<size_t>(s.ncols)),
          line_values_(static_cast<size_t>(c.line_values)),
          rows_per_block_(std::clamp<int64_t>(kRowBlockBytes / (s.ncols * static_cast<int64_t>(sizeof(float))), 1,
                                              s.nrows)),
          block_count_((s.nrows + rows_per_block_ - 1) / rows_per_block_),
          whole_lines_(s.i1 == 1 && s.xinc == 1 && static_cast<size_t>(s.ncols) == line_values_),
          parallel_(c.source->reads_in_parallel()) {
        // Every buffer is taken before the first thread starts.
        const bool wide_rows = s.ncols * static_cast<int64_t>(sizeof(float)) > kRowBlockBytes;
        ring_.resize(static_cast<size_t>(
            std::min<int64_t>(wide_rows ? kWideRowBlocksInFlight : kRowBlocksInFlight, block_count_)));
        for (size_t b = 0; b < ring_.size(); ++b) {
            RowBlock& block = ring_[b];
            const size_t block_bytes = static_cast<size_t>(rows_per_block_) * ncols_ * sizeof(float) + kPageBytes;
            count_value_bytes(block_bytes);
            block.memory = std::make_unique<LargeBuffer>(block_bytes);
            block.summaries.resize(static_cast<size_t>(rows_per_block_));
            block.statuses.resize(static_cast<size_t>(rows_per_block_));
            block.errors.resize(static_cast<size_t>(rows_per_block_));
            assign(block, static_cast<int64_t>(b));
        }
    }

    ~RowPipeline() { stop(); }
    RowPipeline(const RowPipeline&) = delete;
    RowPipeline& operator=(const RowPipeline&) = delete;

    int32_t run() {
        // No more workers than rows in a block: each holds a line of the source.
        const int64_t worker_count = parallel_ ? std::min<int64_t>(worker_threads(), rows_per_block_) : 1;
        // With fewer threads than asked, those started do the work, or this thread alone.
        try {
            counter_ = std::thread([this] { count_all(); });
        } catch (const std::system_error&) {
        }
        try {
            for (int64_t w = 0; w < worker_count; ++w) workers_.emplace_back([this] { work(); });
        } catch (const std::system_error&) {
        }

        for (int64_t number = 0; number < block_count_; ++number) {
            RowBlock& block = block_of(number);
            if (workers_.empty()) {
                LineScratch scratch;
                for (int64_t q = block.first_visit; q < block.first_visit + block.count; ++q) make_visit(q, scratch);
            }
            {
                std::unique_lock<std::mutex> guard(lock_);
                if (!counter_.joinable()) {
                    changed_.wait(guard, [&] { return block.made == block.count; });
                    guard.unlock();
                    count(block);
                    guard.lock();
                }
                changed_.wait(guard, [&] { return block.state != BlockState::making; });
            }
            if (block.state == BlockState::failed) {
                if (block.error) std::rethrow_exception(block.error);
                return block.status;
            }
            write_values(out_, file_offset(block), block.values, static_cast<size_t>(block.count) * ncols_);
            if (number + static_cast<int64_t>(ring_.size()) < block_count_) {
                {
                    std::lock_guard<std::mutex> guard(lock_);
                    assign(block, number + static_cast<int64_t>(ring_.size()));
                }
                changed_.notify_all();
            }
        }
        stop();
        return read_to_end();
    }

private:
    RowBlock& block_of(int64_t number) { return ring_[static_cast<size_t>(number % static_cast<int64_t>(ring_.size()))]; }

    // Where the block's first value goes in the output.
    int64_t file_offset(const RowBlock& block) const {
        return kGeosoftHeaderBytes + block.first_row * static_cast<int64_t>(ncols_ * sizeof(float));
    }

    // Gives `block` to the block of the given number (under the lock once threads run).
    void assign(RowBlock& block, int64_t number) {
        block.number = number;
        block.first_visit = number * rows_per_block_;
        block.count = std::min(rows_per_block_, s_.nrows - block.first_visit);
        block.first_row = visits_.north_first ? block.first_visit : s_.nrows - block.first_visit - block.count;
        block.values = values_for(*block.memory, file_offset(block));
        std::fill(block.statuses.begin(), block.statuses.end(), 0);
        std::fill(block.errors.begin(), block.errors.end(), nullptr);
        block.made = 0;
        block.state = BlockState::making;
        block.status = 0;
        block.error = nullptr;
    }

    // Stops every thread and waits for it.
    void stop() {
        {
            std::lock_guard<std::mutex> guard(lock_);
            stopping_ = true;
        }
        changed_.notify_all();
        for (std::thread& w : workers_) w.join();
        workers_.clear();
        if (counter_.joinable()) counter_.join();
    }

    // Makes the output row of visit q: 0 or a status.
    int32_t make_row(RowBlock& block, int64_t q, LineScratch& scratch) {
        if (!parallel_ && c_.source->reads_every_line()) {
            // Lines that are not selected are read too, in order (one worker only).
            grow(scratch.line, line_values_);
            for (; next_line_ < visits_.line_of(q); ++next_line_) {
                if (const int32_t status = c_.source->read(next_line_, scratch.line, scratch); status != 0)
                    return status;
            }
            next_line_ = visits_.line_of(q) + 1;
        }
        float* row = block.values + static_cast<size_t>(visits_.output_row_of(q) - block.first_row) * ncols_;
        std::span<float> line(row, ncols_);
        if (!whole_lines_) {
            grow(scratch.line, line_values_);
            line = std::span<float>(scratch.line.data(), line_values_);
        }
        if (const int32_t status = c_.source->read(visits_.line_of(q), line, scratch); status != 0) return status;
        if (!whole_lines_) {
            for (size_t m = 0; m < ncols_; ++m)
                row[m] = line[static_cast<size_t>(s_.i1 - 1) + m * static_cast<size_t>(s_.xinc)];
        }
        const std::span<float> values(row, ncols_);
        c_.scale.to(values);
        block.summaries[static_cast<size_t>(q - block.first_visit)] = summarize(values);
        return 0;
    }

    // Makes visit q once its block holds the buffers; false when the conversion stops first.
    bool make_visit(int64_t q, LineScratch& scratch) {
        const int64_t number = q / rows_per_block_;
        RowBlock& block = block_of(number);
        {
            std::unique_lock<std::mutex> guard(lock_);
            changed_.wait(guard, [&] { return stopping_ || block.number == number; });
            if (stopping_) return false;
        }
        const size_t t = static_cast<size_t>(q - block.first_visit);
        try {
            block.statuses[t] = make_row(block, q, scratch);
        } catch (...) {
            block.errors[t] = std::current_exception();
        }
        bool complete = false;
        {
            std::lock_guard<std::mutex> guard(lock_);
            complete = ++block.made == block.count;
        }
        if (complete) changed_.notify_all();
        return true;
    }

    // A worker thread: visits in order, one at a time, until none is left.
    void work() {
        LineScratch scratch;
        for (;;) {
            const int64_t q = next_visit_.fetch_add(1);
            if (q >= s_.nrows || !make_visit(q, scratch)) return;
        }
    }

    // Counts a complete block into the statistics, or marks it failed.
    void count(RowBlock& block) {
        int32_t status = 0;
        std::exception_ptr error;
        for (int64_t t = 0; t < block.count && status == 0 && !error; ++t) {
            error = block.errors[static_cast<size_t>(t)];
            status = block.statuses[static_cast<size_t>(t)];
        }
        if (status == 0 && !error) {
            for (int64_t t = 0; t < block.count; ++t) {
                const int64_t row = visits_.output_row_of(block.first_visit + t) - block.first_row;
                stats_.add(std::span<const float>(block.values + static_cast<size_t>(row) * ncols_, ncols_),
                           block.summaries[static_cast<size_t>(t)]);
            }
        }
        {
            std::lock_guard<std::mutex> guard(lock_);
            block.status = status;
            block.error = error;
            block.state = status == 0 && !error ? BlockState::counted : BlockState::failed;
        }
        changed_.notify_all();
    }

    // The counting thread: the blocks in order, up to the first that fails.
    void count_all() {
        for (int64_t number = 0; number < block_count_; ++number) {
            RowBlock& block = block_of(number);
            {
                std::unique_lock<std::mutex> guard(lock_);
                changed_.wait(guard, [&] { return stopping_ || (block.number == number && block.made == block.count); });
                if (stopping_) return;
            }
            count(block);
            if (block.state == BlockState::failed) return;
        }
    }

    // A source read in order is read to its end, after the last selected line.
    int32_t read_to_end() {
        if (parallel_ || !c_.source->reads_every_line()) return 0;
        LineScratch scratch;
        grow(scratch.line, line_values_);
        for (; next_line_ <= ny_; ++next_line_) {
            if (const int32_t status = c_.source->read(next_line_, scratch.line, scratch); status != 0) return status;
        }
        return 0;
    }

    Conversion& c_;
    const WindowSelection& s_;
    const int64_t ny_;
    GridFileWriter& out_;
    Statistics& stats_; // changed by the counting thread only
    const RowVisits visits_;
    const size_t ncols_;
    const size_t line_values_;
    const int64_t rows_per_block_;
    const int64_t block_count_;
    const bool whole_lines_; // a whole stored line is an output row: it is read straight into its block
    const bool parallel_;    // lines may be read on several threads
    std::vector<RowBlock> ring_;

    std::mutex lock_;
    std::condition_variable changed_; // a block was assigned, completed, counted or failed, or the threads stop
    bool stopping_ = false;
    std::atomic<int64_t> next_visit_{0};
    int64_t next_line_ = 1; // with the one worker of a source read in order: the next stored line it reads
    std::vector<std::thread> workers_;
    std::thread counter_;
};

int32_t convert_rows(Conversion& c, const WindowSelection& s, int32_t ny, GridFileWriter& out, Statistics& stats) {
    RowPipeline pipeline(c, s, ny, out, stats);
    return pipeline.run();
}

// Visits the stored columns: selected columns are gathered in a tile and the
// tile is transposed into the output rows (northern row first) in blocks.
int32_t convert_columns(Conversion& c, const WindowSelection& s, int32_t nx, GridFileWriter& out,
                        Statistics& stats) {
    const size_t ncols = static_cast<size_t>(s.ncols);
    const size_t nrows = static_cast<size_t>(s.nrows);
    const size_t grid_bytes = ncols * nrows * sizeof(float) + kPageBytes;
    count_value_bytes(grid_bytes);
    const LargeBuffer memory(grid_bytes);
    float* const grid = values_for(memory, kGeosoftHeaderBytes);
    std::fill_n(grid, ncols * nrows, kDummyValue);
    std::vector<float> line;
    grow(line, static_cast<size_t>(c.line_values));
    std::vector<float> tile;
    grow(tile, kTransposeTileColumns * nrows);
    std::vector<size_t> tile_column(kTransposeTileColumns);
    LineScratch scratch;
    size_t gathered = 0;

    const auto flush = [&] {
        for (size_t m0 = 0; m0 < nrows; m0 += kTransposeTileRows) {
            const size_t m1 = std::min(nrows, m0 + kTransposeTileRows);
            for (size_t t = 0; t < gathered; ++t) {
                const float* from = tile.data() + t * nrows;
                const size_t q = tile_column[t];
                for (size_t m = m0; m < m1; ++m) grid[(nrows - 1 - m) * ncols + q] = from[m];
            }
        }
        gathered = 0;
    };

    for (int64_t k = 1; k <= nx; ++k) {
        const int64_t col = c.lines_from_far_end ? nx - k + 1 : k;
        const bool selected = col >= s.i1 && col <= s.i2 && (col - s.i1) % s.xinc == 0;
        if (!selected && !c.source->reads_every_line()) continue;
        if (const int32_t status = c.source->read(k, line, scratch); status != 0) return status;
        if (!selected) continue;
        float* into = tile.data() + gathered * nrows;
        for (size_t m = 0; m < nrows; ++m)
            into[m] = line[static_cast<size_t>(s.j1 - 1) + m * static_cast<size_t>(s.yinc)];
        const std::span<float> column(into, nrows);
        c.scale.to(column);
        stats.add(column);
        tile_column[gathered++] = static_cast<size_t>((col - s.i1) / s.xinc);
        if (gathered == kTransposeTileColumns) flush();
    }
    flush();
    write_values(out, kGeosoftHeaderBytes, grid, ncols * nrows);
    return 0;
}

int32_t convert(const std::string& infile, const std::string& outfile, const GridHeaders& h,
                ConversionWindow& window) {
    if (infile.empty()) return kRefused;
    if (is_raster_image(h[format_code])) return kRefused;

    const bool whole = window.xinc < 1 || window.yinc < 1;
    ConversionWindow asked = window;
    if (whole) asked = ConversionWindow{h[x_min], h[x_max], 1, h[y_min], h[y_max], 1};
    WindowSelection s;
    if (const int32_t status = select_window(h, whole ? ConversionWindow{} : asked, s); status != 0) return status;

    const std::optional<StorageLayout> layout = storage_layout(h[storage_sense]);
    if (!layout) return kFormatNotConvertible;

    Conversion c;
    const double tolerance = dummy_tolerance(h[dummy_value]);
    if (const int32_t status = open_source(infile, h, tolerance, c); status != 0) return status;
    c.by_columns = layout->by_columns;
    c.lines_from_far_end = layout->lines_from_far_end;
    c.line_values = c.by_columns ? h[row_count] : h[column_count];

    const double dx = h[x_spacing];
    const double dy = h[y_spacing];
    GeosoftHeader out_header;
    out_header.es = 4;
    out_header.sf = kGeosoftReal;
    out_header.ne = s.ncols;
    out_header.nv = s.nrows;
    out_header.kx = kNorthRowFirst;
    out_header.x0 = h[x_min] + (s.i1 - 1) * dx;
    out_header.y0 = h[y_min] + (s.j1 - 1) * dy;
    out_header.de = s.xinc * dx;
    out_header.dv = s.yinc * dy;

    // The declared grid must fit in the file before anything is taken for it.
    if (const int32_t status = c.source->begin(); status != 0) return status;
    if (!c.source->fits(c.by_columns ? h[column_count] : h[row_count])) return kGridLargerThanFile;

    std::optional<GridFileWriter> out;
    try {
        out.emplace(outfile);
        const auto bytes = geosoft_header_bytes(out_header);
        out->write_at(0, bytes.data(), bytes.size());
    } catch (const base::FileError&) {
        return kOutputUnwritable;
    }

    h[z_min] = 1e32;
    h[z_max] = -1e32;
    h[display_min] = 1e32;
    h[display_max] = -1e32;
    Statistics stats;
    try {
        const int32_t status = c.by_columns ? convert_columns(c, s, h[column_count], *out, stats)
                                            : convert_rows(c, s, h[row_count], *out, stats);
        if (status != 0) return status;
    } catch (const std::bad_alloc&) {
        return kRefused;
    } catch (const std::length_error&) {
        return kRefused;
    } catch (const base::FileError&) {
        return kOutputUnwritable;
    }

    try {
        if (stats.valid > 0) {
            const double mean = stats.mean();
            const double deviation = stats.deviation();
            h[z_min] = stats.minimum;
            h[z_max] = stats.maximum;
            h[z_mean] = mean;
            h[z_std_dev] = deviation;
            write_value(*out, kHeaderMinimum, static_cast<float>(stats.minimum));
            write_value(*out, kHeaderMaximum, static_cast<float>(stats.maximum));
            write_value(*out, kHeaderMean, static_cast<float>(mean));
            write_value(*out, kHeaderDeviation, deviation);
        } else {
            // No valid node: every statistic is the dummy, as the header already holds.
            h[z_min] = h[z_max] = h[z_mean] = h[z_std_dev] = kDummy;
        }
        out->commit();
    } catch (const base::FileError&) {
        return kOutputUnwritable;
    }

    h[work_column_count] = s.ncols;
    h[work_row_count] = s.nrows;
    h[valid_count] = static_cast<int32_t>(std::min<int64_t>(stats.valid, INT32_MAX));
    h[dummy_count] = static_cast<int32_t>(std::min<int64_t>(stats.dummies, INT32_MAX));
    h[work_x_min] = out_header.x0;
    h[work_x_max] = h[x_min] + (s.i2 - 1) * dx;
    h[work_y_min] = out_header.y0;
    h[work_y_max] = h[y_min] + (s.j2 - 1) * dy;
    h[work_x_spacing] = out_header.de;
    h[work_y_spacing] = out_header.dv;
    if (whole) window = asked;
    return kConverted;
}

} // namespace

// The ER Mapper data file beside the header `name`: the name without its
// extension, then that name with ".erm", then with ".dat".
std::optional<std::string> er_mapper_data_file(const std::string& name) {
    const std::string extension = extension_of(name);
    const std::string stem = name.substr(0, name.size() - extension.size());
    std::vector<std::string> candidates;
    if (!extension.empty()) candidates.push_back(stem);
    for (const char* e : kErMapperDataExtensions) candidates.push_back(stem + e);
    for (const std::string& candidate : candidates) {
        std::error_code ec;
        if (candidate != name && std::filesystem::is_regular_file(candidate, ec)) return candidate;
    }
    return std::nullopt;
}

int32_t select_window(const GridHeaders& h, const ConversionWindow& window, WindowSelection& s) {
    const int32_t nx = h[column_count];
    const int32_t ny = h[row_count];
    const double dx = h[x_spacing];
    const double dy = h[y_spacing];
    if (nx < 1 || ny < 1 || !(dx > 0.0) || !(dy > 0.0) || !std::isfinite(dx) || !std::isfinite(dy)) return kRefused;
    if (window.xinc < 1 || window.yinc < 1) {
        s = WindowSelection{1, nx, 1, ny, 1, 1, nx, ny};
        return 0;
    }
    const double x0 = h[x_min], x1 = h[x_max], y0 = h[y_min], y1 = h[y_max];
    if (!(window.x1 < x1 && x0 < window.x2 && window.y1 < y1 && y0 < window.y2)) return kRefused;
    s.xinc = window.xinc;
    s.yinc = window.yinc;
    if (!select_axis(window.x1, window.x2, x0, x1, dx, nx, s.xinc, s.i1, s.i2, s.ncols)) return kRefused;
    if (!select_axis(window.y1, window.y2, y0, y1, dy, ny, s.yinc, s.j1, s.j2, s.nrows)) return kRefused;
    return 0;
}

int32_t convert_to_working_grid(const std::string& infile, const std::string& outfile, const GridHeaders& h,
                                ConversionWindow& window) {
    return convert(infile, outfile, h, window);
}

ConversionWork conversion_work() {
    return ConversionWork{work_counters().value_bytes.load(), work_counters().lines_read.load()};
}

void reset_conversion_work() {
    work_counters().value_bytes = 0;
    work_counters().lines_read = 0;
}

} // namespace gridfile

namespace {

void grdrdg(const char* infile, int32_t infile_length, const char* outfile, int32_t outfile_length,
            int32_t* iheader, double* rheader, double* x1, double* x2, int32_t* xinc, double* y1, double* y2,
            int32_t* yinc, int32_t* status) {
    const int32_t result = numlib::guarded([&] {
        if (!iheader || !rheader || !x1 || !x2 || !xinc || !y1 || !y2 || !yinc)
            return gridfile::grdrdg_status::kRefused;
        gridfile::GridHeaders h(iheader, rheader, nullptr);
        // Every input is read before anything is written: callers may pass
        // RHEADER's extent as the window and one variable as both steps.
        gridfile::ConversionWindow window{*x1, *x2, *xinc, *y1, *y2, *yinc};
        const bool whole = window.xinc < 1 || window.yinc < 1;
        const int32_t converted = gridfile::convert_to_working_grid(numlib::fixed_text_in(infile, infile_length),
                                                                    numlib::fixed_text_in(outfile, outfile_length),
                                                                    h, window);
        if (whole && converted == 0) {
            *x1 = window.x1;
            *x2 = window.x2;
            *y1 = window.y1;
            *y2 = window.y2;
            *xinc = 1;
            *yinc = 1;
        }
        return converted;
    });
    if (status) *status = result;
}

} // namespace

extern "C" QUANTREL_API void GRDRDG(const char* infile, int32_t infile_length, const char* outfile,
                                    int32_t outfile_length, int32_t* iheader, double* rheader, double* x1, double* x2,
                                    int32_t* xinc, double* y1, double* y2, int32_t* yinc, int32_t* status) {
    grdrdg(infile, infile_length, outfile, outfile_length, iheader, rheader, x1, x2, xinc, y1, y2, yinc, status);
}

extern "C" QUANTREL_API void GRDRDGD(const char* infile, int32_t infile_length, const char* outfile,
                                     int32_t outfile_length, int32_t* iheader, double* rheader, double* x1,
                                     double* x2, int32_t* xinc, double* y1, double* y2, int32_t* yinc,
                                     int32_t* status) {
    grdrdg(infile, infile_length, outfile, outfile_length, iheader, rheader, x1, x2, xinc, y1, y2, yinc, status);
}

extern "C" QUANTREL_API void GRDRDGS(const char* infile, int32_t infile_length, const char* outfile,
                                     int32_t outfile_length, int32_t* iheader, float* rheader, float* x1, float* x2,
                                     int32_t* xinc, float* y1, float* y2, int32_t* yinc, int32_t* status) {
    if (!rheader || !x1 || !x2 || !y1 || !y2) {
        if (status) *status = gridfile::grdrdg_status::kRefused;
        return;
    }
    std::array<double, gridfile::kRHeaderSize> wide{};
    for (int k = 0; k < gridfile::kRHeaderSize; ++k) wide[static_cast<size_t>(k)] = rheader[k];
    double wx1 = *x1, wx2 = *x2, wy1 = *y1, wy2 = *y2;
    grdrdg(infile, infile_length, outfile, outfile_length, iheader, wide.data(), &wx1, &wx2, xinc, &wy1, &wy2, yinc,
           status);
    for (int k = 0; k < gridfile::kRHeaderSize; ++k) rheader[k] = static_cast<float>(wide[static_cast<size_t>(k)]);
    *x1 = static_cast<float>(wx1);
    *x2 = static_cast<float>(wx2);
    *y1 = static_cast<float>(wy1);
    *y2 = static_cast<float>(wy2);
}
