// Display options: the keys and texts written to either settings tree and read back,
// the start values when keys are missing, the acceptance and limits of stored texts,
// the Edit Data request, taking the edited values over (and saving the camera
// aperture), the OpenGL state applied on a real context, and the whole command
// through the dialog.
#include "app/foundation/EditDataRequest.h"
#include "app/foundation/Form_utility_edit_control.h"
#include "app/graphics/Module_output_VRML_defs.h"
#include "app/scene/DrawingState.h"
#include "app/tests/EditDataDialogDriver.h"
#include "common/foundation/Module_API_utilities.h"
#include "common/foundation/ProgramState.h"
#include "controls/editcontrol/EditControl.h"
#include "platform/ScriptedUiServices.h"
#include "platform/SettingsStore.h"
#include "testsupport/OffscreenGl.h"
#include "testsupport/TempDir.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include <GL/gl.h>

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace vrml = Module_output_VRML_defs;
namespace settings = Module_API_utilities;
using platform::SettingsStore;
using vrml::DisplayOptions;

const std::string kMakerKey = "Software\\Varnholm\\Orvelle";
const std::string kDefaultKey = "Software\\VB and VBA Program Settings\\Varnholm\\Orvelle";

class DisplayOptionsTest : public testing::Test {
protected:
    void SetUp() override {
        settings::state() = {};
        program::reset_state();
        reset_edit_data_request();
        vrml::set_display_option_start_values();
    }
    void TearDown() override {
        settings::state() = {};
        program::reset_state();
        reset_edit_data_request();
        vrml::set_display_option_start_values();
    }

    // A stored text of the display options' section in the maker tree.
    void store(const std::string& key, const std::string& text) {
        int32_t status = 0;
        ASSERT_EQ(settings::save_setting(settings::kMakerTree, settings::kApplication, vrml::kSettingsSection, key,
                                         text, status),
                  0);
    }

    std::optional<std::string> stored(const std::string& key) const {
        return SettingsStore().read_value(kMakerKey, key);
    }

    bool anything_saved() const {
        const SettingsStore files;
        return std::filesystem::exists(files.tree_file(SettingsStore::Tree::Maker)) ||
               std::filesystem::exists(files.tree_file(SettingsStore::Tree::Default));
    }

    testsupport::TempConfigHome config;
    platform::ScopedScriptedUi ui;
};

DisplayOptions edited_options() {
    DisplayOptions o;
    o.point_size = 3.5f;
    o.line_width = 1.5f;
    o.rotation_increment = 0.5f;
    o.camera_aperture = 30.0f;
    o.digitise_point_size = 2.25f;
    o.inverse_video = 0;
    o.perspective = 0;
    o.rgb_pixels = -1;
    o.texture_images = 0;
    o.vertex_array = -1;
    o.vertex_array_max = 5000;
    return o;
}

void expect_options(const DisplayOptions& got, const DisplayOptions& want) {
    EXPECT_EQ(got.point_size, want.point_size);
    EXPECT_EQ(got.line_width, want.line_width);
    EXPECT_EQ(got.rotation_increment, want.rotation_increment);
    EXPECT_EQ(got.camera_aperture, want.camera_aperture);
    EXPECT_EQ(got.digitise_point_size, want.digitise_point_size);
    EXPECT_EQ(got.inverse_video, want.inverse_video);
    EXPECT_EQ(got.perspective, want.perspective);
    EXPECT_EQ(got.rgb_pixels, want.rgb_pixels);
    EXPECT_EQ(got.texture_images, want.texture_images);
    EXPECT_EQ(got.vertex_array, want.vertex_array);
    EXPECT_EQ(got.vertex_array_max, want.vertex_array_max);
}

// ---- settings store -----------------------------------------------------------------

TEST_F(DisplayOptionsTest, EveryKeyIsWrittenToTheTreeInForceAndReadBack) {
    const std::vector<std::pair<std::string, std::string>> texts{
        {"PointSize", "3.5"},        {"LineWidth", "1.5"},        {"RotationIncrement", "0.50"},
        {"CameraApeture", "30.00"},  {"DigitisePointSize", "2.250"}, {"InverseVideo", "No"},
        {"PerspectiveMode", "No"},   {"RGBPixels", "Yes"},        {"TextureImages", "No"},
        {"VertexArray", "Yes"},      {"VertexArrayMax", "5000"},
    };
    for (const int32_t tree : {settings::kMakerTree, settings::kDefaultTree}) {
        SCOPED_TRACE(tree);
        testsupport::TempConfigHome tree_home;  // a settings home of its own for each tree
        settings::state().settings_tree = tree;
        vrml::display_options() = edited_options();
        vrml::save_display_options();

        const SettingsStore files;
        const bool maker = tree == settings::kMakerTree;
        EXPECT_TRUE(std::filesystem::exists(files.tree_file(maker ? SettingsStore::Tree::Maker
                                                                  : SettingsStore::Tree::Default)));
        EXPECT_FALSE(std::filesystem::exists(files.tree_file(maker ? SettingsStore::Tree::Default
                                                                   : SettingsStore::Tree::Maker)));
        for (const auto& [key, text] : texts) {
            EXPECT_EQ(files.read_value(maker ? kMakerKey : kDefaultKey, key), text) << key;
        }

        vrml::set_display_option_start_values();
        vrml::load_display_options();
        expect_options(vrml::display_options(), edited_options());
    }
}

TEST_F(DisplayOptionsTest, MissingKeysLeaveTheStartValues) {
    vrml::load_display_options();
    expect_options(vrml::display_options(), DisplayOptions{});
    EXPECT_EQ(vrml::display_options().point_size, 2.0f);
    EXPECT_EQ(vrml::display_options().rotation_increment, 0.25f);
    EXPECT_EQ(vrml::display_options().camera_aperture, 45.0f);
    EXPECT_EQ(vrml::display_options().inverse_video, program::kTrue);
    EXPECT_EQ(vrml::display_options().vertex_array, program::kFalse);
    EXPECT_FALSE(anything_saved());
}

TEST_F(DisplayOptionsTest, StoredTextsAreTakenOnlyWhenNumericAndInRange) {
    using Get = std::function<double(const DisplayOptions&)>;
    const Get rotation = [](const DisplayOptions& o) { return o.rotation_increment; };
    const Get aperture = [](const DisplayOptions& o) { return o.camera_aperture; };
    const Get point = [](const DisplayOptions& o) { return o.point_size; };
    const Get line = [](const DisplayOptions& o) { return o.line_width; };
    const Get digitise = [](const DisplayOptions& o) { return o.digitise_point_size; };
    const Get maximum = [](const DisplayOptions& o) { return o.vertex_array_max; };
    const Get inverse = [](const DisplayOptions& o) { return o.inverse_video; };
    const Get perspective = [](const DisplayOptions& o) { return o.perspective; };
    const Get arrays = [](const DisplayOptions& o) { return o.vertex_array; };
    struct Case {
        const char* key;
        const char* text;
        Get option;
        double expected;
    } cases[] = {
        {"RotationIncrement", "0.50", rotation, 0.5},
        {"RotationIncrement", "0.05", rotation, 0.25},
        {"RotationIncrement", "90", rotation, 45.0},
        {"RotationIncrement", "0.1", rotation, 0.1f},
        {"RotationIncrement", "abc", rotation, 0.25},
        {"RotationIncrement", "", rotation, 0.25},
        {"CameraApeture", "5", aperture, 45.0},
        {"CameraApeture", "100", aperture, 80.0},
        {"CameraApeture", "12.5", aperture, 12.5},
        {"PointSize", "0.5", point, 2.0},
        {"PointSize", "3", point, 3.0},
        {"PointSize", "  4  ", point, 4.0},
        {"PointSize", "1e39", point, 2.0},  // beyond single precision
        {"PointSize", "2x", point, 2.0},
        {"LineWidth", "0", line, 2.0},
        {"LineWidth", "1", line, 1.0},
        {"DigitisePointSize", "0.5", digitise, 1.0},
        {"DigitisePointSize", "7.125", digitise, 7.125},
        {"VertexArrayMax", "2.5", maximum, 2.0},  // halves to the even neighbour
        {"VertexArrayMax", "3.5", maximum, 4.0},
        {"VertexArrayMax", "12", maximum, 12.0},
        {"VertexArrayMax", "-1", maximum, 0.0},
        {"VertexArrayMax", "1e12", maximum, 0.0},  // beyond the 32-bit range
        {"VertexArrayMax", "many", maximum, 0.0},
        {"InverseVideo", "Yes", inverse, -1.0},
        {"InverseVideo", "yes", inverse, 0.0},
        {"InverseVideo", "No", inverse, 0.0},
        {"InverseVideo", "", inverse, 0.0},
        {"InverseVideo", "True", inverse, 0.0},
        {"PerspectiveMode", "maybe", perspective, 0.0},
        {"VertexArray", "Yes", arrays, -1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << " = '" << c.text << "'");
        store(c.key, c.text);
        vrml::set_display_option_start_values();
        vrml::load_display_options();
        EXPECT_EQ(c.option(vrml::display_options()), c.expected);
    }
}

TEST_F(DisplayOptionsTest, StartValuesOutsideTheLimitsAreLimitedOnLoading) {
    DisplayOptions& options = vrml::display_options();
    options.point_size = 0.5f;
    options.line_width = 0.25f;
    options.rotation_increment = 0.01f;
    options.camera_aperture = 120.0f;
    options.digitise_point_size = 0.5f;
    vrml::load_display_options();
    EXPECT_EQ(options.point_size, 1.0f);
    EXPECT_EQ(options.line_width, 1.0f);
    EXPECT_EQ(options.rotation_increment, 0.1f);
    EXPECT_EQ(options.camera_aperture, 80.0f);
    EXPECT_EQ(options.digitise_point_size, 0.5f);  // not limited further
}

// ---- the Edit Data request ------------------------------------------------------------

TEST_F(DisplayOptionsTest, RequestHoldsTheElevenFieldsWithTheirLimits) {
    vrml::display_options() = edited_options();
    program::state().dialog_result = program::kDialogCancelled;
    vrml::fill_display_options_request();

    const EditDataRequest& request = edit_data_request();
    EXPECT_EQ(request.caption, "Specify the Display Options");
    EXPECT_EQ(request.mode, 0);
    EXPECT_EQ(request.count, 11);
    EXPECT_EQ(program::state().dialog_result, 0);
    constexpr float none = EditDataRequest::kNoLimit;
    struct Field {
        const char* label;
        int32_t kind;
        float value;
        float minimum;
        float maximum;
        const char* info;
    } fields[] = {
        {"Point Size", 0, 3.5f, 1.0f, none, ""},
        {"Line Width", 0, 1.5f, 1.0f, none, ""},
        {"Rotation Increment", 0, 0.5f, 0.1f, 45.0f, ""},
        {"Camera Apeture", 0, 30.0f, 10.0f, 80.0f, ""},
        {"Digitised point size", 0, 2.25f, 1.0f, none, ""},
        {"Inverse Video", 3, 0.0f, none, none, ""},
        {"Apply Perspective", 3, 0.0f, none, none, ""},
        {"RGB Pixels", 3, 1.0f, none, none, "Set this flag if the BMP colours are not correct"},
        {"Use Textures for images", 3, 0.0f, none, none,
         "Set this flag to disable the use of textures for display images"},
        {"Vertex Arrays", 3, 1.0f, none, none, "Set this flag to disable the use of vertex arrays"},
        {"Max Vertex Array Size", 0, 5000.0f, 0.0f, none, "Set the max size for the vertex array (0=no limit)"},
    };
    for (int i = 1; i <= 11; ++i) {
        SCOPED_TRACE(i);
        const Field& f = fields[i - 1];
        EXPECT_EQ(request.label[i], f.label);
        EXPECT_EQ(request.kind[i], f.kind);
        EXPECT_EQ(request.value[i], f.value);
        EXPECT_EQ(request.info[i], f.info);
        if (f.kind == 0) {
            EXPECT_EQ(request.minimum[i], f.minimum);
            EXPECT_EQ(request.maximum[i], f.maximum);
        }
    }
}

// Fills the request from the options in force, then puts `edited` into it as Done would.
void fill_as_edited(const DisplayOptions& edited) {
    vrml::fill_display_options_request();
    EditDataRequest& request = edit_data_request();
    request.value[1] = edited.point_size;
    request.value[2] = edited.line_width;
    request.value[3] = edited.rotation_increment;
    request.value[4] = edited.camera_aperture;
    request.value[5] = edited.digitise_point_size;
    request.value[6] = edited.inverse_video ? 1.0f : 0.0f;
    request.value[7] = edited.perspective ? 1.0f : 0.0f;
    request.value[8] = edited.rgb_pixels ? 1.0f : 0.0f;
    request.value[9] = edited.texture_images ? 1.0f : 0.0f;
    request.value[10] = edited.vertex_array ? 1.0f : 0.0f;
    request.value[11] = static_cast<float>(edited.vertex_array_max);
    program::state().dialog_result = program::kDialogDone;
}

TEST_F(DisplayOptionsTest, CameraApertureChangedInTheDialogIsSaved) {
    ASSERT_FALSE(vrml::opengl_ready());
    fill_as_edited(edited_options());
    int32_t result = 99;
    vrml::take_display_options_request(result);
    EXPECT_EQ(result, 0);
    expect_options(vrml::display_options(), edited_options());
    EXPECT_EQ(stored("CameraApeture"), "30.00");
    EXPECT_EQ(stored("PointSize"), "3.5");

    vrml::set_display_option_start_values();
    vrml::load_display_options();
    expect_options(vrml::display_options(), edited_options());
}

TEST_F(DisplayOptionsTest, EditedVertexArrayMaximumIsRoundedAndLimitedToThirtyTwoBits) {
    const struct {
        float edited;
        int32_t expected;
    } cases[] = {{2.5f, 2}, {3.5f, 4}, {7.0f, 7}, {1e10f, std::numeric_limits<int32_t>::max()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edited);
        vrml::fill_display_options_request();
        edit_data_request().value[11] = c.edited;
        program::state().dialog_result = program::kDialogDone;
        int32_t result = 99;
        vrml::take_display_options_request(result);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(vrml::display_options().vertex_array_max, c.expected);
    }
}

TEST_F(DisplayOptionsTest, CancelledDialogChangesAndSavesNothing) {
    fill_as_edited(edited_options());
    program::state().dialog_result = program::kDialogCancelled;
    int32_t result = 99;
    vrml::take_display_options_request(result);
    EXPECT_EQ(result, -1);
    expect_options(vrml::display_options(), DisplayOptions{});
    EXPECT_FALSE(anything_saved());
}

// ---- OpenGL state ---------------------------------------------------------------------

// A compatibility-profile context on an offscreen surface, current for its life.
// The display-options tests with the main view's context: the shared GL test
// ground stands in for the view, and gl_view_dc says it exists.
class DisplayOptionsGlTest : public testsupport::GlTest {
protected:
    void SetUp() override {
        testsupport::GlTest::SetUp();
        settings::state() = {};
        program::reset_state();
        reset_edit_data_request();
        vrml::set_display_option_start_values();
        graphics::reset_drawing_state();
        graphics::drawing_state().gl_view_dc = 1;
    }
    void TearDown() override {
        graphics::reset_drawing_state();
        settings::state() = {};
        program::reset_state();
        reset_edit_data_request();
        vrml::set_display_option_start_values();
        testsupport::GlTest::TearDown();
    }
    std::optional<std::string> stored(const std::string& key) const {
        return SettingsStore().read_value(kMakerKey, key);
    }

    testsupport::TempConfigHome config;
    platform::ScopedScriptedUi ui;
};

struct GlState {
    float point_size;
    float line_width;
    std::array<float, 4> clear_colour;
    float clear_depth;
};

void set_gl_state(const GlState& s) {
    glPointSize(s.point_size);
    glLineWidth(s.line_width);
    glClearColor(s.clear_colour[0], s.clear_colour[1], s.clear_colour[2], s.clear_colour[3]);
    glClearDepth(s.clear_depth);
}

GlState gl_state() {
    GlState s{};
    glGetFloatv(GL_POINT_SIZE, &s.point_size);
    glGetFloatv(GL_LINE_WIDTH, &s.line_width);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, s.clear_colour.data());
    glGetFloatv(GL_DEPTH_CLEAR_VALUE, &s.clear_depth);
    return s;
}

void expect_gl_state(const GlState& got, const GlState& want) {
    EXPECT_EQ(got.point_size, want.point_size);
    EXPECT_EQ(got.line_width, want.line_width);
    EXPECT_EQ(got.clear_colour, want.clear_colour);
    EXPECT_EQ(got.clear_depth, want.clear_depth);
}

TEST_F(DisplayOptionsGlTest, ChangedOptionsReachTheCurrentOpenGlContext) {
    ASSERT_TRUE(vrml::opengl_ready());

    // The state before the edit, set apart from every value the edit could write.
    const GlState before{7.0f, 4.0f, {0.25f, 0.5f, 0.75f, 0.5f}, 0.5f};
    struct Case {
        const char* name;
        float point_size, line_width;  // edited; the options hold 2 and 2
        int16_t inverse_before;
        float inverse_checked;
        GlState expected;
    } cases[] = {
        {"sizes changed", 5.0f, 3.0f, -1, 1.0f, {5.0f, 3.0f, before.clear_colour, 0.5f}},
        {"sizes unchanged: no call", 2.0f, 2.0f, -1, 1.0f, before},
        {"inverse video switched off", 2.0f, 2.0f, -1, 0.0f, {7.0f, 4.0f, {1.0f, 1.0f, 1.0f, 0.0f}, 1.0f}},
        {"inverse video switched on", 2.0f, 2.0f, 0, 1.0f, {7.0f, 4.0f, {0.0f, 0.0f, 0.0f, 0.0f}, 1.0f}},
        {"inverse video stays off", 2.0f, 2.0f, 0, 0.0f, before},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vrml::set_display_option_start_values();
        vrml::display_options().inverse_video = c.inverse_before;
        set_gl_state(before);
        vrml::fill_display_options_request();
        EditDataRequest& request = edit_data_request();
        request.value[1] = c.point_size;
        request.value[2] = c.line_width;
        request.value[6] = c.inverse_checked;
        int32_t result = 99;
        vrml::take_display_options_request(result);
        EXPECT_EQ(result, 0);
        expect_gl_state(gl_state(), c.expected);
        EXPECT_EQ(vrml::display_options().point_size, c.point_size);
        EXPECT_EQ(vrml::display_options().inverse_video, c.inverse_checked == 1.0f ? -1 : 0);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

TEST_F(DisplayOptionsGlTest, WithoutTheViewsContextOnlyTheOptionsChangeAndAreSaved) {
    const GlState before{7.0f, 4.0f, {0.25f, 0.5f, 0.75f, 0.5f}, 0.5f};
    set_gl_state(before);
    // The view's context released: the context stays current but is not the view's.
    graphics::drawing_state().gl_view_dc = 0;
    ASSERT_FALSE(vrml::opengl_ready());

    DisplayOptions edited = edited_options();  // point size, line width and inverse video all change
    fill_as_edited(edited);
    int32_t result = 99;
    vrml::take_display_options_request(result);
    EXPECT_EQ(result, 0);
    expect_options(vrml::display_options(), edited);
    EXPECT_EQ(stored("PointSize"), "3.5");

    expect_gl_state(gl_state(), before);
}

// ---- the command through the dialog ---------------------------------------------------

TEST_F(DisplayOptionsTest, EditThroughTheDialogValidatesAppliesAndSaves) {
    using edit_data_test::row_control;
    edit_data_test::when_edit_data_opens([](Form_utility_edit_control& form) {
        EditControl& panel = *form.qrEditControl;
        EXPECT_EQ(form.windowTitle().toStdString(), "Specify the Display Options");
        EXPECT_EQ(panel.FieldCount(), 11);
        row_control(panel, panel.Text_value, 4)->setText(QStringLiteral("5"));
        form.Command_done->click();
        EXPECT_TRUE(form.isVisible());
        row_control(panel, panel.Text_value, 1)->setText(QStringLiteral("4"));
        row_control(panel, panel.Text_value, 4)->setText(QStringLiteral("60"));
        row_control(panel, panel.Check_value, 6)->setChecked(false);
        row_control(panel, panel.Check_value, 10)->setChecked(true);
        form.Command_done->click();
    });
    int32_t result = 99;
    vrml::edit_display_options(result);

    EXPECT_EQ(result, 0);
    EXPECT_EQ(ui->messages(), std::vector<std::string>{"Camera Apeture is not within the specified range"});
    const DisplayOptions& options = vrml::display_options();
    EXPECT_EQ(options.point_size, 4.0f);
    EXPECT_EQ(options.camera_aperture, 60.0f);
    EXPECT_EQ(options.inverse_video, program::kFalse);
    EXPECT_EQ(options.vertex_array, program::kTrue);
    EXPECT_EQ(options.line_width, 2.0f);
    EXPECT_EQ(stored("PointSize"), "4.0");
    EXPECT_EQ(stored("CameraApeture"), "60.00");
    EXPECT_EQ(stored("InverseVideo"), "No");
    EXPECT_EQ(stored("VertexArray"), "Yes");
}

TEST_F(DisplayOptionsTest, EditCancelledInTheDialogGivesMinusOne) {
    edit_data_test::when_edit_data_opens([](Form_utility_edit_control& form) {
        edit_data_test::row_control(*form.qrEditControl, form.qrEditControl->Text_value, 1)
            ->setText(QStringLiteral("9"));
        form.Command_cancel->click();
    });
    int32_t result = 99;
    vrml::edit_display_options(result);
    EXPECT_EQ(result, -1);
    expect_options(vrml::display_options(), DisplayOptions{});
    EXPECT_FALSE(anything_saved());
}

} // namespace
