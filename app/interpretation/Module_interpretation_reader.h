#pragma once
// Module_interpretation, the interpretation file reader: one file chosen by the
// user, its format recognised from its header line (the first line that does not
// begin with "!" or "#"), and each feature the format's importer reads made a
// feature item (type 1201) under its tree path ("\"-separated components; missing
// groups are made as plain nodes, an existing item of the same path is
// overwritten).
//
//   header line                         format
//   begins with "Name"                  the program's interpretation CSV
//   contains "Nbod"                     profile-modeller polygon model (.pmf)
//   contains "DipExtent"                simple-fault CSV
//   begins "MAXWELL PLATE" (any case)   Maxwell plate file (.pte)
//   begins "VPEM3D" (any case)          VPem3D model (.vpm)
//   anything else                       plate list (.dat, .ans)
//
// Items get no display list here: the renderer compiles them when it draws them.
#include <array>
#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/interpretation/Module_interpretation_csv.h"
#include "app/interpretation/Module_interpretation_reader_options.h"

class VBTreeView;
struct InterpretationFeature;
namespace items {
class ProgressBar;
}

namespace Module_interpretation {

inline constexpr const char* kReadDialogTitle = "Select the Interpretation file to read";
inline constexpr const char* kNoHeaderLine = "The file did not has no header line";
inline constexpr const char* kWrongFormat = "The file did not have the correct format";
inline constexpr const char* kReadComplete = "Loading of Interpretation complete";
inline constexpr const char* kReadError = "An error occurred while reading the interpretation file : ";

// Hooks the reader needs of the main window, installed at start-up: the frame
// pass's world-scale dialog, the opening-demo flag, and the questions a polygon
// model and a simple-fault file ask before their bodies are read (each shows the
// record's values and gives back the user's answer: true after Done, false after
// Cancel). Unset, the first two do nothing and each question counts as cancelled.
struct ReaderHooks {
    std::function<void()> edit_world_scale_and_mesh;
    std::function<bool()> demo_showing;
    std::function<void()> clear_demo_showing;
    std::function<bool(PolygonColourOptions&)> polygon_colour_options;
    std::function<bool(SimpleFaultOptions&)> simple_fault_options;
};
ReaderHooks& reader_hooks();

// The user name written as Author of imported features (set at start-up; the login
// name until then).
std::string& user_name();

// Asks for a file and reads it (see the file comment). Status: 0 after a completed
// reading, -1 when the dialog was cancelled or the file refused before any item was
// made; after a failure while reading it is left as it was and the items made so
// far stay. Nothing happens while the main view has no OpenGL context.
void read_interpretation_file(VBTreeView& tree, std::int32_t& status, items::ProgressBar* progress = nullptr);
// The same for a given file, without the dialog.
void read_interpretation_path(VBTreeView& tree, const std::string& path, std::int32_t& status,
                              items::ProgressBar* progress = nullptr);

// Frames a model made from interpretation features on them: the model limits become
// the extent of the feature items (feature_items_extent), the world origin lies over
// its centre a fifth of its height above its top (as a frame pass puts it), the
// display offset is 0 and the view distance the one that shows it whole in the view
// (OpenGL::fitting_view_distance); the world scale stays. Every item is compiled again in the new frame when next drawn. False,
// nothing changed, when the item list holds no feature.
bool frame_model_on_features();

// ---- the reader's shared state, for the importers ----------------------------------

enum class FileFormat { kNone, kCsv, kPolygonModel, kSimpleFault, kMaxwell, kVpem3d, kPlateList };

// What an importer's step ends with.
enum class StepResult {
    kFeature,    // the current feature, item path, colour and fill style are set
    kSkip,       // nothing made: go on with the next step at once
    kEndOfData,  // the reader's end-of-data step
    kComplete,   // straight to completion
};

struct PlateListState {
    std::int32_t level = 0;
    float strike_length = 0;
};
struct Vpem3dBody {
    double east = 0, north = 0;
    float top = 0, strike = 0, dip = 0, plunge = 0, length = 0, depth = 0, width = 0, conductivity = 0;
};
struct SimpleFaultRow;
struct PolygonModelState {
    bool extended = false;
    std::int32_t colour_field = -1;  // -1 none, 0 None, 1 susceptibility, 2 density
    double blue = 0, red = 0;        // the value range coloured blue to red
    double groups_entered = 0;       // the dialog's "Number of groups"
    std::int32_t groups = 0;
    double group_step = 0;
    std::int32_t current_group = 1;
    bool count_pass = false;          // a first pass that counts the bodies
    std::int32_t bodies_counted = 0;  // by that pass
};

// The file being read, taken in blocks of a megabyte: lines come off the block in
// memory by the character reader's rules (UTIL::take_text_line: printable
// characters, TAB as a blank, ended by LF, CR or CR LF; a UTF-8 byte-order mark at
// the start skipped), so that a line costs no call per character. Positions are
// byte offsets from the start of the file.
class ReaderFile {
public:
    // Opens the file; false when it cannot be opened.
    bool open(const std::string& path);
    // The file's size in bytes.
    std::int64_t size() const { return size_; }
    // The next line; "" for an empty line and at the end of the file.
    std::string next_line();
    // True when no byte is left to read.
    bool at_end();
    // The position of the next byte to read, and a move to a position.
    std::int64_t tell() const { return block_start_ + static_cast<std::int64_t>(at_); }
    void seek(std::int64_t position);

private:
    // Reads the next block after what is left of this one; false when the file
    // has no more.
    bool fill();

    std::ifstream in_;
    std::int64_t size_ = 0;
    std::string block_;
    std::size_t at_ = 0;            // the next byte in block_
    std::int64_t block_start_ = 0;  // the file position of block_[0]
    bool file_ended_ = false;       // block_ holds the file's last byte
};

struct ReaderState {
    VBTreeView* tree = nullptr;  // the model tree the items join
    std::string path;
    ReaderFile file;
    std::int64_t file_size = 0;
    FileFormat format = FileFormat::kNone;
    CsvHeader csv;
    std::string line;          // the current line text; the loop goes on only while it is empty
    std::string item_path;
    std::int32_t colour = 0;   // packed red + 256 green + 65536 blue
    std::int32_t fill_style = 2;
    std::int32_t declared_count = 0;
    std::int32_t feature_count = 0;
    std::int32_t body_number = 0;
    std::int64_t data_start = 0;  // the file position where the data begin
    bool colour_pass = false;
    bool frame_pass = false;
    std::array<double, 3> minimum{1e32, 1e32, 1e32};
    std::array<double, 3> maximum{-1e32, -1e32, -1e32};
    PlateListState plates;
    std::vector<Vpem3dBody> vpem3d;
    PolygonModelState polygons;
    // The simple-fault import's rows and answers.
    std::vector<SimpleFaultRow>* fault_rows = nullptr;
    std::int32_t fault_count = 0;
    std::int32_t fault_row = 0;
    float line_azimuth = 0;
    float minimum_strike_length = 0;
    std::string parent_name;
    // Run before the reading shows a message (the tree is brought up to date, so
    // that what it shows behind the message is what has been read).
    std::function<void()> before_message;
};

// The file's name without folder and last extension (the group of its bodies).
std::string file_group_name(const std::string& path);
// The next line of the file: printable characters, TAB as a blank, ended by LF, CR
// or CR LF; "" at the end of the file.
std::string next_line(ReaderState& st);
// The hash the reader files a parent's children under, by their upper-cased
// names. A name that ends in a number of up to nine digits ("BODY 12", "F1203")
// hashes to the hash of the text before the number plus the number, so that the
// bodies a file numbers one after another fill neighbouring buckets: looking up and
// adding 10^6 such names then walks the table in order, rather than touching a
// random page of a large table each time (what made a large reading slower per
// feature than a small one). Any other name hashes as its text.
std::size_t child_name_hash(std::string_view name);
// A whole number from a file, nearest with halves to even; std::overflow_error
// ("Overflow") outside the 32-bit range.
std::int32_t whole_number(double value);

// The fields every imported plate-like body gets the same way: no conductivity,
// resistivity or chargeability, the four named properties empty with value "0",
// anomaly class 0, the user as Author, solid lines.
void plate_defaults(InterpretationFeature& f);
// A value from 0 to 1 as a packed colour (red + 256 green + 65536 blue) on the
// rainbow colour table, blue to red.
std::int32_t rainbow_colour(float v);

// Header steps: 0 to go on, -1 refused (the message has been shown).
std::int32_t plate_list_header(ReaderState& st, const std::string& header);
std::int32_t maxwell_header(ReaderState& st);
std::int32_t vpem3d_header(ReaderState& st);
std::int32_t simple_fault_header(ReaderState& st);
std::int32_t polygon_model_header(ReaderState& st, const std::string& header);
void release_simple_fault_rows(ReaderState& st);

// Body steps.
StepResult plate_list_body(ReaderState& st);
StepResult maxwell_body(ReaderState& st);
StepResult vpem3d_body(ReaderState& st);
StepResult simple_fault_body(ReaderState& st);
StepResult polygon_model_body(ReaderState& st);

} // namespace Module_interpretation
