#pragma once
// Form_VRML, the dialog of the world display, the mesh graticule and the model
// mesh: one modal window with three frames, one shown per opening as
// Form_VRML::state().VRMLDialogMode asks (Form_VRML_state.h):
//
//   0  Frame_scale_info        "VRML/openGL world display scale": the world plot
//                              scale, the world origin and the label text size,
//                              with each axis' display extents. A field is taken
//                              when it is left (or on Enter): the plot scale also
//                              while it is typed, when it reads as a number above
//                              0; a text that is not taken beeps and the field
//                              shows the stored value again; Escape shows the
//                              stored value. Accepted values are stored at once.
//                              Done derives the display factor (100 / plot scale),
//                              the display extents and ranges, the largest range
//                              and the world size (the largest range plus ten text
//                              sizes, at least 10, which becomes the view distance),
//                              and sets the vertical exaggeration to 1.
//   1  Frame_mesh_definitions  "openGL mesh graticule defintions": per axis the
//                              major mesh interval and the number of intermediate
//                              lines; Done checks the six fields in turn (a message
//                              names the first that is no number or is negative,
//                              which shows its stored value again) and stores them
//                              all, the line counts rounded half to even.
//   2  Frame_define_mesh       "New mesh defintions": per axis the minimum, maximum,
//                              cell size and number of cells of the model mesh, from
//                              and back to the mesh request; Update recomputes an
//                              axis from the field typed in last, Reset puts an axis
//                              (or all) back, a button loads the core of the loaded
//                              block-model mesh; a plan and a section preview show
//                              the request's extents (red) under the working ones
//                              (blue), with the pointer's coordinates. Done refuses a
//                              field that is no number, a cell size not above 0 and a
//                              cell count below 1 or above 10^7 with a message; then
//                              it answers 0 when the mesh is to be rebuilt.
//
// The result is left in Form_VRML::state().VRMLDialogResult: 0 Done, -1 Cancel
// (the caller sets 0 before showing the dialog). Messages take the program's title.
#include <QDialog>

#include <array>
#include <cstdint>
#include <optional>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

class Form_VRML_dialog : public QDialog {
    Q_OBJECT

public:
    explicit Form_VRML_dialog(QWidget* parent = nullptr);

    // Shows the dialog modally on the frame of Form_VRML::state().VRMLDialogMode.
    static void show_modal(QWidget* parent = nullptr);

    static constexpr const char* kWorldScaleCaption = "VRML/openGL world display scale";
    static constexpr const char* kMeshCaption = "openGL mesh graticule defintions";
    static constexpr const char* kDefineMeshCaption = "New mesh defintions";
    // The most cells an axis of the model mesh may have.
    static constexpr double kMostCells = 1.0e7;

    // What the mesh-definition frame keeps from one opening to the next, per axis
    // 0 x, 1 y, 2 z: the working extents, cell size and count, the field typed in
    // last (-1 none, 0 minimum, 1 maximum, 2 cell size, 3 count), and the layout
    // of the previews (twips per model unit in PreviewScale).
    struct Work {
        std::array<double, 3> WorkMin{0, 0, 0};
        std::array<double, 3> WorkMax{0, 0, 0};
        std::array<double, 3> WorkCellSize{0, 0, 0};
        std::array<std::int32_t, 3> WorkCellCount{0, 0, 0};
        std::array<std::int32_t, 4> LastEdited{0, 0, 0, 0};
        float PreviewZoom = 1.0f;
        std::array<double, 3> PreviewMid{0, 0, 0};
        std::array<double, 3> PreviewSpan{0, 0, 0};
        std::array<double, 3> PreviewExtent{0, 0, 0};
        std::array<double, 3> PreviewMin{0, 0, 0};
        std::array<double, 3> PreviewMax{0, 0, 0};
        std::array<double, 3> PreviewScale{0, 0, 0};
    };
    static Work& work();
    static void reset_work();

    // ---- world-scale frame --------------------------------------------------------
    void reset_limits_x() { reset_limits(0); }
    void reset_limits_y() { reset_limits(1); }
    void reset_limits_z() { reset_limits(2); }
    void reset_limits(int axis);
    void Text_VRML_scale_Change();
    // Leaving a field (or Enter in it); Escape shows the stored value again.
    void Text_VRML_scale_LostFocus();
    void Text_VRML_text_size_LostFocus();
    void Text_VRML_origin_LostFocus(int axis);
    void field_escape(QLineEdit* field);

    // ---- graticule frame -------------------------------------------------------------
    // True when the six fields passed and were stored.
    bool mesh_definitions_done();

    // ---- mesh-definition frame ------------------------------------------------------
    void Command_update_Click(int axis);
    void Command_reset_Click(int index);  // 0-2 an axis, 3 all axes, 4 the block-model mesh
    void setup_mesh_display();
    void display_mesh();
    // Pointer moves over the previews, in twips of the picture.
    void Picture_mesh_plan_MouseMove(double x, double y);
    void Picture_mesh_section_MouseMove(double x, double y);
    // True when the dialog may close (the fields passed); the result is then set.
    bool define_mesh_done();

    // ---- buttons ------------------------------------------------------------------------
    void Command_done_Click();
    void Command_done_mesh_Click();
    void Command_done_define_mesh_Click();
    void Command_cancel_Click();
    // Closing the window (its close box, Escape) counts as Cancel.
    void reject() override;

    // ---- controls -------------------------------------------------------------------------
    QFrame* Frame_scale_info = nullptr;
    QFrame* Frame_mesh_definitions = nullptr;
    QFrame* Frame_define_mesh = nullptr;
    QLineEdit* Text_VRML_scale = nullptr;
    QLineEdit* Text_VRML_text_size = nullptr;
    std::array<QLineEdit*, 3> Text_VRML_origin{};  // Text_VRML_origin_x, _y, _z
    std::array<QLineEdit*, 3> Text_VRML_min{};     // Text_VRML_min_x ...
    std::array<QLineEdit*, 3> Text_VRML_max{};
    std::array<QLineEdit*, 3> Text_VRML_range{};
    QPushButton* Command_done = nullptr;
    std::array<QPushButton*, 3> Command_cancel{};  // one in each frame
    std::array<QLineEdit*, 3> Text_major{};        // Text_x_major, Text_y_major, Text_z_major
    std::array<QLineEdit*, 3> Text_minor{};        // Text_x_minor ...
    QPushButton* Command_done_mesh = nullptr;
    std::array<QLineEdit*, 3> Text_min_val{};
    std::array<QLineEdit*, 3> Text_max_val{};
    std::array<QLineEdit*, 3> Text_cell_size{};
    std::array<QLineEdit*, 3> Text_num_cells{};
    std::array<QPushButton*, 3> Command_update{};
    std::array<QPushButton*, 5> Command_reset{};
    QLabel* Picture_mesh_plan = nullptr;
    QLabel* Picture_mesh_section = nullptr;
    std::array<QLabel*, 2> StatusBar_coords{};
    QPushButton* Command_done_define_mesh = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QFrame* build_scale_frame();
    QFrame* build_mesh_frame();
    QFrame* build_define_mesh_frame();
    void load_scale_frame();
    void load_mesh_frame();
    void load_define_mesh_frame();
    void fill_axis(int axis);
    void copy_work_to_request();
    // Leaves the fields whose text differs from what they show of the stored
    // values, as the focus moving to a button would.
    void leave_edited_fields();
    void axis_edited(int axis, int field);
    bool update_axis(int axis);
};
