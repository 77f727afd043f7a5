#pragma once
// Form_VRML, the world-scale dialog ("VRML Output Options"), with one page per
// VRMLDialogMode (Form_VRML_state.h):
//
//   world scale (0)        caption "VRML/openGL world display scale": the world
//                          plot scale, the world origin x, y, z and the label text
//                          size. Each origin box is taken as soon as it loses the
//                          focus or Enter is pressed in it: a number becomes that
//                          axis's WorldOrigin and the axis's displayed limits are
//                          recomputed; any other text beeps and the box shows the
//                          current origin again; Escape in a box shows the current
//                          origin again. Cancel does not undo an origin already
//                          taken. Done checks the plot scale (a number above 0) and
//                          the text size (a number, not negative), then sets
//                          WorldScale = 100 / PlotScale, the vertical exaggeration
//                          to 1, the displayed limits and ranges (without the
//                          display offset) and the default view distance.
//   mesh definitions (1)   three rows (X, Y, Z) of a major mesh interval and a
//                          number of intermediate lines. Done checks the six boxes
//                          in the order X major, X minor, Y major, ... and stores
//                          them in the view's mesh definitions (intervals as
//                          singles, line counts rounded to whole numbers); a box
//                          that is not a number or is negative is named in a
//                          message, gets its stored value back and the dialog
//                          stays open.
//   block-model mesh (2)   per axis the minimum, maximum, cell size and number of
//                          cells of a regular lattice, from and back to the
//                          dialog's mesh request arrays; a box that is not a number
//                          (or a cell count below 0, a cell size not above 0 while
//                          cells are asked for) is named in a message and the
//                          dialog stays open.
//
// The result is left in Form_VRML::state().VRMLDialogResult: 0 Done, -1 Cancel
// (the caller sets 0 before showing the dialog).
#include <QDialog>

#include <array>
#include <cstdint>

class QLineEdit;
class QPushButton;
class QStackedWidget;

class Form_VRML_dialog : public QDialog {
    Q_OBJECT

public:
    explicit Form_VRML_dialog(QWidget* parent = nullptr);

    // Shows the dialog modally on the page of Form_VRML::state().VRMLDialogMode.
    static void show_modal(QWidget* parent = nullptr);

    // Done's decision on the mesh-definition page: true when all six boxes passed
    // and were stored (the result is then 0); false after a message, the offending
    // box reset.
    bool mesh_page_done();
    // Done's decision on the world-scale page; false after a message.
    bool world_scale_page_done();
    // Done's decision on the block-model mesh page; false after a message.
    bool block_mesh_page_done();
    // An origin box left (focus lost or Enter): see the page's rules above.
    void origin_box_done(int axis);

    // Captions of the pages.
    static constexpr const char* kWorldScaleCaption = "VRML/openGL world display scale";
    static constexpr const char* kMeshCaption = "Mesh definitions";
    static constexpr const char* kBlockMeshCaption = "VRML Output Options";

    QStackedWidget* pages = nullptr;
    // Mesh-definition page.
    std::array<QLineEdit*, 3> Text_major_interval{};
    std::array<QLineEdit*, 3> Text_intermediate_lines{};
    // World-scale page.
    QLineEdit* Text_plot_scale = nullptr;
    std::array<QLineEdit*, 3> Text_origin{};
    QLineEdit* Text_text_size = nullptr;
    // Block-model mesh page.
    std::array<QLineEdit*, 3> Text_mesh_min{};
    std::array<QLineEdit*, 3> Text_mesh_max{};
    std::array<QLineEdit*, 3> Text_cell_size{};
    std::array<QLineEdit*, 3> Text_cell_count{};
    QPushButton* Command_done = nullptr;
    QPushButton* Command_cancel = nullptr;

    // Closing the window (its close box, Escape) counts as Cancel.
    void reject() override;

public slots:
    void Command_done_Click();
    void Command_cancel_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* build_mesh_page();
    QWidget* build_world_scale_page();
    QWidget* build_block_mesh_page();
    void show_stored_values();
};
