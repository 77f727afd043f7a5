// Display options of the 3D view: start values, loading and saving through the
// settings store, and editing through the "Edit Data" dialog.
#include "app/graphics/Module_output_VRML_defs.h"

#include "app/foundation/EditDataRequest.h"
#include "app/foundation/Form_utility_edit_control.h"
#include "app/scene/DrawingState.h"
#include "base/BasicNumbers.h"
#include "common/foundation/Module_API_utilities.h"
#include "common/foundation/ProgramState.h"

#include <QOpenGLContext>
#include <QOpenGLWidget>

#include <GL/gl.h>

#include <cmath>
#include <exception>
#include <limits>
#include <optional>
#include <string>

namespace Module_output_VRML_defs {
namespace {

namespace settings = Module_API_utilities;
using EditData = EditDataRequest;

// load_flag compares stored text with this word exactly, so "yes" or "1" reads as false. flag_text
// writes the same two words, which keeps saved flags readable at the next start.
constexpr const char* kYes = "Yes";
constexpr const char* kNo = "No";

// Text forms of the stored options.
constexpr const char* kSizeFormat = "0.0";
// Two decimals, because one could not hold the rotation increment's start value of 0.25.
constexpr const char* kAngleFormat = "0.00";
constexpr const char* kDigitiseSizeFormat = "0.000";
constexpr const char* kCountFormat = "0";

// Lower bounds a stored number must reach to be taken.
constexpr double kLeastStoredPointSize = 1.0;
constexpr double kLeastStoredLineWidth = 1.0;
// A double on purpose: stored text "0.10" parses to the double 0.1 and passes. The float limit
// 0.1f widens to slightly more than 0.1 and would refuse that same text.
constexpr double kLeastStoredRotationIncrement = 0.1;
constexpr double kLeastStoredCameraAperture = 10.0;
constexpr double kLeastStoredDigitisePointSize = 1.0;
// Zero has to pass, since it means no limit; a negative count is refused.
constexpr double kLeastStoredVertexArrayMax = 0.0;

// The dialog's fields.
constexpr int32_t kFieldCount = 11;
// check_value writes this number into a check-box field and checked compares with it exactly, so
// the two must go on sharing it.
constexpr float kCheckedValue = 1.0f;
constexpr GLclampf kBlack = 0.0f;
constexpr GLclampf kWhite = 1.0f;
constexpr GLclampf kClearAlpha = 0.0f;
constexpr GLclampd kClearDepth = 1.0;

// A missing key comes back as kNoValue, which callers test for to tell an absent setting from a
// stored one.
std::string read_setting(const char* key) {
    return settings::get_setting(settings::state().settings_tree, settings::kApplication, kSettingsSection, key,
                                 settings::kNoValue);
}

void write_setting(const char* key, const std::string& text) {
    int32_t status = 0;
    settings::save_setting(settings::state().settings_tree, settings::kApplication, kSettingsSection, key, text,
                           status);
}

// The stored number of `key` when the key holds numeric text whose value is at least
// `least`; nothing otherwise.
std::optional<double> stored_number(const char* key, double least) {
    const std::string text = read_setting(key);
    if (text == settings::kNoValue || !base::IsNumeric(text)) return std::nullopt;
    std::optional<double> number;
    try {
        number = base::try_CDbl(text);
    } catch (const std::exception&) {
        return std::nullopt;  // beyond the double range
    }
    // Written as a negated >= so that a NaN, for which every comparison is false, is refused too.
    if (!number || !(*number >= least)) return std::nullopt;
    return number;
}

// A single-precision option takes a stored number that passes its bound and fits a float.
void load_float(const char* key, double least, float& option) {
    const std::optional<double> number = stored_number(key, least);
    // The range is tested before the cast because converting a double beyond the float range is
    // undefined. A stored 1e39 therefore leaves the option as it was.
    if (number && std::fabs(*number) <= static_cast<double>(std::numeric_limits<float>::max())) {
        option = static_cast<float>(*number);
    }
}

// A present key sets its flag: true exactly for "Yes".
void load_flag(const char* key, int16_t& flag) {
    const std::string text = read_setting(key);
    // An absent key leaves the flag alone, so the start value survives a first run with an empty
    // store.
    if (text != settings::kNoValue) flag = text == kYes ? program::kTrue : program::kFalse;
}

// The nearest 32-bit integer (halves to the even neighbour), limited to the 32-bit
// range; `fallback` for a NaN.
int32_t rounded_count(double value, int32_t fallback) {
    constexpr double kHighest = static_cast<double>(std::numeric_limits<int32_t>::max());
    constexpr double kLowest = static_cast<double>(std::numeric_limits<int32_t>::min());
    if (std::isnan(value)) return fallback;
    // Both ends are caught before the conversion, so CLng only sees values strictly inside the
    // 32-bit range. For example 3e9 gives 2147483647, while 2.5 goes on to CLng and gives 2.
    if (value >= kHighest) return std::numeric_limits<int32_t>::max();
    if (value <= kLowest) return std::numeric_limits<int32_t>::min();
    return base::CLng(value);
}

// Any nonzero flag counts as true here, not just -1.
const char* flag_text(int16_t flag) { return flag != program::kFalse ? kYes : kNo; }

float check_value(int16_t flag) { return flag != program::kFalse ? kCheckedValue : 0.0f; }

int16_t checked(float value) { return value == kCheckedValue ? program::kTrue : program::kFalse; }

// Fills entry i of each per-field array of the shared request. The text is cleared and blanks are
// disallowed explicitly, so nothing set for an earlier dialog carries over. The caller sets the
// field count itself.
void set_field(int32_t i, int32_t kind, float value, const char* label, float minimum, float maximum,
               const char* info) {
    EditData& request = edit_data_request();
    request.kind[i] = kind;
    request.value[i] = value;
    request.text[i].clear();
    request.label[i] = label;
    request.info[i] = info;
    request.minimum[i] = minimum;
    request.maximum[i] = maximum;
    request.allowBlank[i] = false;
}

} // namespace

DisplayOptions& display_options() {
    // One instance, built on the first call and handed out by reference, so a change made through
    // it is seen by every reader at once. Nothing here locks it.
    static DisplayOptions options;
    return options;
}

// Assigns into the existing object, so references already held stay valid. It has to run before
// load_display_options, which changes nothing for an absent key and would otherwise leave earlier
// values in place.
void set_display_option_start_values() { display_options() = DisplayOptions{}; }

bool opengl_ready() { return graphics::drawing_state().gl_view_dc != 0; }

void load_display_options() {
    DisplayOptions& options = display_options();
    load_float(kPointSizeKey, kLeastStoredPointSize, options.point_size);
    load_float(kLineWidthKey, kLeastStoredLineWidth, options.line_width);
    load_float(kRotationIncrementKey, kLeastStoredRotationIncrement, options.rotation_increment);
    // The key's spelling is part of the stored data: under another spelling the saved aperture
    // would read as absent.
    load_float(kCameraApetureKey, kLeastStoredCameraAperture, options.camera_aperture);
    load_float(kDigitisePointSizeKey, kLeastStoredDigitisePointSize, options.digitise_point_size);
    if (const std::optional<double> maximum = stored_number(kVertexArrayMaxKey, kLeastStoredVertexArrayMax)) {
        // A count beyond the 32-bit range is out of range like any other: it is not taken.
        if (*maximum <= static_cast<double>(std::numeric_limits<int32_t>::max())) {
            options.vertex_array_max = rounded_count(*maximum, options.vertex_array_max);
        }
    }

    // Text below a lower bound was already refused above, so it is not raised to the minimum: a
    // stored aperture of 5 leaves the start value 45, not 10. A value that is too high was taken
    // and is cut back here, so a stored rotation increment of 60 becomes 45. These limits also
    // cover values that did not come from the store.
    if (options.point_size < kMinPointSize) options.point_size = kMinPointSize;
    if (options.line_width < kMinLineWidth) options.line_width = kMinLineWidth;
    if (options.rotation_increment < kMinRotationIncrement) options.rotation_increment = kMinRotationIncrement;
    if (options.rotation_increment > kMaxRotationIncrement) options.rotation_increment = kMaxRotationIncrement;
    if (options.camera_aperture < kMinCameraAperture) options.camera_aperture = kMinCameraAperture;
    if (options.camera_aperture > kMaxCameraAperture) options.camera_aperture = kMaxCameraAperture;

    load_flag(kInverseVideoKey, options.inverse_video);
    load_flag(kPerspectiveModeKey, options.perspective);
    load_flag(kRGBPixelsKey, options.rgb_pixels);
    load_flag(kTextureImagesKey, options.texture_images);
    load_flag(kVertexArrayKey, options.vertex_array);
}

// The text forms round, while the options in memory keep their full value: a point size of 2.26 is
// saved as "2.3" and is 2.3 after the next start.
void save_display_options() {
    const DisplayOptions& options = display_options();
    write_setting(kPointSizeKey, base::Format(options.point_size, kSizeFormat));
    write_setting(kLineWidthKey, base::Format(options.line_width, kSizeFormat));
    write_setting(kRotationIncrementKey, base::Format(options.rotation_increment, kAngleFormat));
    write_setting(kCameraApetureKey, base::Format(options.camera_aperture, kAngleFormat));
    write_setting(kDigitisePointSizeKey, base::Format(options.digitise_point_size, kDigitiseSizeFormat));
    write_setting(kInverseVideoKey, flag_text(options.inverse_video));
    write_setting(kPerspectiveModeKey, flag_text(options.perspective));
    write_setting(kRGBPixelsKey, flag_text(options.rgb_pixels));
    write_setting(kTextureImagesKey, flag_text(options.texture_images));
    write_setting(kVertexArrayKey, flag_text(options.vertex_array));
    write_setting(kVertexArrayMaxKey, base::Format(options.vertex_array_max, kCountFormat));
}

// The field numbers, counted from 1, are a contract with take_display_options_request, which reads
// the values back by the same numbers. A field that is moved or added must change in both methods
// and in kFieldCount.
void fill_display_options_request() {
    const DisplayOptions& options = display_options();
    constexpr float none = EditData::kNoLimit;
    EditData& request = edit_data_request();
    request.caption = kDisplayOptionsCaption;
    request.mode = EditData::kFieldPanel;
    request.count = kFieldCount;
    set_field(1, EditData::kNumber, options.point_size, "Point Size", kMinPointSize, none, "");
    set_field(2, EditData::kNumber, options.line_width, "Line Width", kMinLineWidth, none, "");
    set_field(3, EditData::kNumber, options.rotation_increment, "Rotation Increment", kMinRotationIncrement,
              kMaxRotationIncrement, "");
    set_field(4, EditData::kNumber, options.camera_aperture, "Camera Apeture", kMinCameraAperture,
              kMaxCameraAperture, "");
    set_field(5, EditData::kNumber, options.digitise_point_size, "Digitised point size", kMinDigitisePointSize, none,
              "");
    // Check boxes carry their state in the numeric value, 1 for ticked and 0 for clear, and have
    // no limits.
    set_field(6, EditData::kCheckBox, check_value(options.inverse_video), "Inverse Video", none, none, "");
    set_field(7, EditData::kCheckBox, check_value(options.perspective), "Apply Perspective", none, none, "");
    set_field(8, EditData::kCheckBox, check_value(options.rgb_pixels), "RGB Pixels", none, none,
              "Set this flag if the BMP colours are not correct");
    set_field(9, EditData::kCheckBox, check_value(options.texture_images), "Use Textures for images", none, none,
              "Set this flag to disable the use of textures for display images");
    set_field(10, EditData::kCheckBox, check_value(options.vertex_array), "Vertex Arrays", none, none,
              "Set this flag to disable the use of vertex arrays");
    set_field(11, EditData::kNumber, static_cast<float>(options.vertex_array_max), "Max Vertex Array Size", 0.0f,
              none, "Set the max size for the vertex array (0=no limit)");
    // Presets the result that take_display_options_request accepts; any other value found there
    // after the dialog counts as a cancel.
    program::state().dialog_result = program::kDialogDone;
}

void take_display_options_request(int32_t& result) {
    // Leaves before any option, OpenGL state or stored setting is touched, so a cancel has no
    // effect beyond the result.
    if (program::state().dialog_result != program::kDialogDone) {
        result = -1;
        return;
    }
    result = 0;
    const EditData& request = edit_data_request();
    DisplayOptions& options = display_options();
    // The options reach OpenGL when the main view exists and a context is current
    // to take them (the edit makes the view's context current when it has one).
    const bool gl = opengl_ready() && QOpenGLContext::currentContext() != nullptr;

    // The comparisons need the old sizes, so they must stay ahead of the assignments below; after
    // those, the values would be equal and OpenGL would not be told.
    if (gl && request.value[1] != options.point_size) glPointSize(request.value[1]);
    if (gl && request.value[2] != options.line_width) glLineWidth(request.value[2]);
    options.point_size = request.value[1];
    options.line_width = request.value[2];
    options.rotation_increment = request.value[3];
    options.camera_aperture = request.value[4];
    options.digitise_point_size = request.value[5];

    // The clear colour is sent only when the flag flips. Ticking a box that was already ticked
    // falls through without a call, and a clear box reaches the else branch, which acts only if
    // the flag was set.
    if (request.value[6] == kCheckedValue) {
        if (options.inverse_video == program::kFalse) {
            options.inverse_video = program::kTrue;
            if (gl) {
                // This only sets the colour for later clears; the background on screen changes
                // when the view next clears its colour buffer.
                glClearColor(kBlack, kBlack, kBlack, kClearAlpha);
                glClearDepth(kClearDepth);
            }
        }
    } else if (options.inverse_video != program::kFalse) {
        options.inverse_video = program::kFalse;
        if (gl) {
            glClearColor(kWhite, kWhite, kWhite, kClearAlpha);
            glClearDepth(kClearDepth);
        }
    }

    // These options need no OpenGL call here; they are plain values for the code that reads them.
    // Field 9 is the texture flag and field 10 the vertex-array flag, whatever the order of the
    // lines.
    options.perspective = checked(request.value[7]);
    options.rgb_pixels = checked(request.value[8]);
    options.vertex_array = checked(request.value[10]);
    options.texture_images = checked(request.value[9]);
    // The field is a float, so it is rounded to a whole count. Unlike loading, which ignores a
    // number that is too large, this caps it at the 32-bit maximum; a NaN keeps the old count.
    options.vertex_array_max = rounded_count(request.value[11], options.vertex_array_max);
    // Comes last because it writes the options as they now stand, all of them and not just the
    // changed ones.
    save_display_options();
}

void edit_display_options(int32_t& result, QOpenGLWidget* view) {
    fill_display_options_request();
    Form_utility_edit_control::show_edit_data(program::kDialogDone, view ? view->window() : nullptr);
    // Checked after the dialog has closed, since the view may have no usable context, and
    // makeCurrent is only for one that is valid. Without it the options are still taken and saved,
    // and OpenGL is told only if some other context is current.
    const bool make_current = view != nullptr && view->isValid();
    if (make_current) view->makeCurrent();
    take_display_options_request(result);
    // Releases the context only if it was made current here, leaving a caller's own current
    // context alone when no view was given.
    if (make_current) view->doneCurrent();
}

} // namespace Module_output_VRML_defs
