#pragma once
// Module_output_VRML_defs, the display options of the 3D view: point size, line
// width, rotation increment, camera aperture, digitised point size, inverse video,
// perspective, RGB pixels, texture images, vertex arrays and the vertex-array
// maximum. They are module-level values that the view, the digitising cursor, the
// frame-buffer capture and the mesh-drawing routines read directly; they are read
// from the settings store (application "Varnholm", section "Orvelle") once at
// start-up, edited through the "Edit Data" dialog, applied to the OpenGL state at
// once where they can be, and written back after every edit and at unload.
//
// Booleans are Basic booleans: -1 true, 0 false.
//
// OpenGL is "ready" once the main view's rendering context exists (the drawing
// state's gl_view_dc); the options reach OpenGL only then and while a context is
// current, else only the values change. edit_display_options makes the main
// view's context current itself when it is given the view.
//
// The camera aperture is saved with the other options (key "CameraApeture"), so an
// aperture changed in the dialog is still in force at the next start.
#include <cstdint>

class QOpenGLWidget;

namespace Module_output_VRML_defs {

inline constexpr const char* kSettingsSection = "Orvelle";
inline constexpr const char* kDisplayOptionsCaption = "Specify the Display Options";

// Settings keys, as stored.
inline constexpr const char* kPointSizeKey = "PointSize";
inline constexpr const char* kLineWidthKey = "LineWidth";
inline constexpr const char* kRotationIncrementKey = "RotationIncrement";
inline constexpr const char* kCameraApetureKey = "CameraApeture";
inline constexpr const char* kDigitisePointSizeKey = "DigitisePointSize";
inline constexpr const char* kInverseVideoKey = "InverseVideo";
inline constexpr const char* kPerspectiveModeKey = "PerspectiveMode";
inline constexpr const char* kRGBPixelsKey = "RGBPixels";
inline constexpr const char* kTextureImagesKey = "TextureImages";
inline constexpr const char* kVertexArrayKey = "VertexArray";
inline constexpr const char* kVertexArrayMaxKey = "VertexArrayMax";

// Limits applied to the options read from the store.
inline constexpr float kMinPointSize = 1.0f;
inline constexpr float kMinLineWidth = 1.0f;
inline constexpr float kMinRotationIncrement = 0.1f;
inline constexpr float kMaxRotationIncrement = 45.0f;
inline constexpr float kMinCameraAperture = 10.0f;
inline constexpr float kMaxCameraAperture = 80.0f;
inline constexpr float kMinDigitisePointSize = 1.0f;

// The options, holding their start values until the store is read.
struct DisplayOptions {
    float point_size = 2.0f;
    float line_width = 2.0f;
    float rotation_increment = 0.25f;   // degrees per step of the keyboard and animation rotation
    float camera_aperture = 45.0f;      // degrees, the perspective projection's field of view
    float digitise_point_size = 1.0f;
    int16_t inverse_video = -1;         // black background (clear colour 0, 0, 0, 0), else white
    int16_t perspective = -1;           // perspective projection of the 3D view
    int16_t rgb_pixels = -1;            // the bitmap capture swaps red and blue of each pixel
    int16_t texture_images = -1;        // edited and stored only
    int16_t vertex_array = 0;           // meshes are drawn through vertex arrays
    int32_t vertex_array_max = 0;       // largest mesh drawn that way; 0 no limit
};

DisplayOptions& display_options();
// Puts the start values back (the main window's initialisation, before loading).
void set_display_option_start_values();

// Reads every key: a numeric key replaces its option when it holds numeric text that
// passes the option's lower bound, then the options are limited to their ranges; a
// boolean key that is present sets its flag to true exactly when it reads "Yes".
void load_display_options();

// Writes every option under its key in the settings tree in force: sizes and angles
// as "0.0", "0.00" or "0.000", flags as "Yes" or "No", the maximum as an integer.
void save_display_options();

// Shows the "Edit Data" dialog with the eleven options. `result` is -1 when the user
// cancelled (nothing changed) and 0 when the options were taken over, applied and
// saved. With `view` given, the dialog opens over its window and the view's context
// is made current for the OpenGL changes.
void edit_display_options(int32_t& result, QOpenGLWidget* view = nullptr);

// The two halves of the edit around the dialog: fills the Edit Data request (mode 0,
// eleven fields, the caption, dialog result 0) ...
void fill_display_options_request();
// ... and, once the dialog has closed, takes the request over: -1 unless the dialog
// result is 0; else the changed point size, line width and background reach the
// current OpenGL context, the options take the fields' values and are saved.
void take_display_options_request(int32_t& result);

// True once the main view's OpenGL context exists (graphics::drawing_state()).
bool opengl_ready();

} // namespace Module_output_VRML_defs
