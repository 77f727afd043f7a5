#pragma once
// The binary model reader (layout in OpenGL_binary_models_format.h).
//
// A file is read whole into a ModelFileContents, apart from the model in memory,
// through a read-only mapping of the file (a model of hundreds of MB is not copied
// into memory before its items are, and the file's pages are given back as the
// read passes them): every count, length and offset is checked against the bytes
// that remain before it is used. Only when the whole file has
// been read does read_binary_model hand the contents to the model: the item list
// (the main one or the append buffer) is replaced, its tree rebuilt and, when the
// file is read as a new model, the frame, frame mesh, transform, light intensities,
// version text and documentation taken over. A refused or corrupt file leaves the
// model in memory as it was.
//
// Version texts above "2.006", or texts that are not versions, are refused. A y
// cell count of 0 is read in the current frame-mesh layout when the rest of the
// file reads in it, and in the earlier layout (three counts and four singles per
// axis, nodes rebuilt evenly from the model limits) otherwise.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/modelfiles/OpenGL_binary_models_format.h"
#include "app/scene/ModelState.h"
#include "app/scene/ThreeD_Graphic_Item.h"

class VBTreeView;

namespace items {
class ProgressBar;
}

namespace OpenGL_binary_models {

// Modes of read_binary_model.
inline constexpr std::int32_t kReadNewModel = 0;
inline constexpr std::int32_t kReadAppend = 1;
inline constexpr std::int32_t kReadRescale = 2;

// The reader's messages.
inline constexpr const char* kNotAModelFile = "The specified binary file does not have the correct format";
inline constexpr const char* kCorruptFile = "The specified binary file appears to be corrupt";
inline constexpr const char* kCorruptItemList = "The item list in the specified binary file appears to be corrupt";
inline constexpr const char* kReadErrorPrefix = "An error occurred while reading the model file : ";
inline constexpr const char* kFileIsCorrupted = "File is corrupted";
inline constexpr const char* kHeaderErrorPrefix = "An error occurred readind the model tree list: ";
inline constexpr const char* kVerticalOffsetPrompt = "Enter any required vertical offset between the model origins";
inline constexpr const char* kVerticalOffsetTitle = "Vertical offset";

// A file the reader refuses; what() is the whole message the user is shown.
class ModelFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Everything a model file holds, as stored.
struct ModelFileContents {
    std::string version;                // "1.000" for a file that begins with "3DBIN"
    StoredFrame frame;
    bool has_transform = false;
    StoredTransform transform{};
    modelfiles::FrameMesh mesh;         // nodes and widths derived as the reader sizes them
    bool earlier_mesh_block = false;
    bool has_lights = false;
    std::array<float, 4> lights{};      // model ambient, ambient, diffuse, specular, as stored
    std::vector<std::int32_t> reserved;
    ThreeD_Graphic_Item_List items;     // slot i is the i-th item of the file; ChildOf its parent's position
    std::string documentation;          // UTF-8
    std::size_t version1_stream = 0;    // "1.000": offset of the first version-1 block
};

// Called with the file offset reached after each item's data has been read, and
// within a large item's data after each block of it (16 MB) has been copied: the
// bytes before the offset will not be read again.
using ReadProgress = std::function<void(std::size_t offset)>;

// Reads every part of a model file. Throws ModelFileError with the message to show.
// For a version-1 file the item list is left empty and version1_stream is set.
ModelFileContents parse_binary_model(std::span<const std::uint8_t> bytes, const std::string& source,
                                     const ReadProgress& progress = {});

// Reads `count` item headers of a file of `version` into slots 1 to count of
// `items` (sized to count + 1 first, every slot free) and checks the list against
// the file length. status 0, or -1 when the list fails the check or reading fails
// ("An error occurred readind the model tree list: " and the reason is shown then).
void read_item_headers(base::ByteReader& in, std::string_view version, std::int64_t file_length, std::int32_t count,
                       ThreeD_Graphic_Item_List& items, std::int32_t& status);

// Reads the model file at `path`: mode 0 as the new model, any other mode keeping the
// current frame (append into the append buffer, or a re-read in a changed world scale)
// with the items brought into the current frame. `items` and `tree` receive the
// file's items (the main list and tree, or the append buffer and its hidden tree).
// status 0, or -1 after the message of the failure; the model is unchanged then.
void read_binary_model(const std::string& path, std::int32_t mode, ThreeD_Graphic_Item_List& items, VBTreeView& tree,
                       items::ProgressBar* progress_bar, std::int32_t& status);

// Rewrites the records of every item in use (slots 1 up) through the active output
// transform, with the vertical exaggeration set to 1 first. The items must own no
// display list or texture: each is left with none (glNumber -1). Throws
// ModelFileError when an item's records cannot be walked.
void rewrite_items(ThreeD_Graphic_Item_List& items);

// Replaces `target` by `fresh`, releasing the display lists and textures of the
// items `target` held (the main list's through init_graphics_list).
void replace_item_list(ThreeD_Graphic_Item_List& target, ThreeD_Graphic_Item_List&& fresh);

} // namespace OpenGL_binary_models
