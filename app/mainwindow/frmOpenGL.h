#pragma once
// frmOpenGL, the main window: the 3D view, the model tree panel, the menus and the
// status and progress bars around the model in memory.
//
// One class over several files, as the program's subsystems share the window:
// the handlers of each topic are in a file frmOpenGL_<topic>.cpp of this folder
// (the model-file commands in frmOpenGL_files.cpp and its neighbours), and they
// stay thin: the work is done by the subsystems' modules, which the tests call
// without the window. Controls are members named as the
// window's design names them; an event handler "Click of menu_save_model" is the
// slot menu_save_model_Click.
#include <QPointer>
#include <QMainWindow>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QAction;
namespace Module_UBC_model_defs {
struct LayerShell;
}
class QDragEnterEvent;
class QTableWidget;
class QDropEvent;
class QLabel;
class QMenu;
class QMimeData;
class QCheckBox;
class QCloseEvent;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QSlider;
class QFrame;
class QScrollBar;
class QKeyEvent;
class QProgressBar;
class QPushButton;
class QTimer;
class QToolBar;
class VBTreeView;
class Form_movie;
class AnnotationEditor;
class QResizeEvent;

namespace view3d {
class OpenGLView;
class ClipStereoStrip;
}

namespace items {
class ProgressBar;
}

namespace OpenGL_display_list {
class TexturePanel;
}
struct TextureStyle;

class frmOpenGL : public QMainWindow {
    Q_OBJECT

public:
    explicit frmOpenGL(QWidget* parent = nullptr);
    ~frmOpenGL() override;
    frmOpenGL(const frmOpenGL&) = delete;
    frmOpenGL& operator=(const frmOpenGL&) = delete;

    // The window's caption before a model is named in it, and its prefix after.
    static constexpr const char* kCaption = "Model Viewer";
    static constexpr const char* kCaptionPrefix = "Model Viewer : ";
    // Settings section of the window's keys (recent files).
    static constexpr const char* kSettingsSection = "Orvelle";

    // ---- window state ---------------------------------------------------------------
    bool opening_demo = false;          // the opening globe shows; the first model opened replaces it
    float item_shift_range = 1.0f;      // range of the right panel's item-shift slider
    std::int32_t backup_ticks = 0;      // ticks of Timer_model_backup since the last read

    // ---- hooks of the view and the panels -----------------------------------------
    // What the model-file commands ask of the 3D view and the panels; the view and
    // main-window subsystems give them their full work.
    void Form_Paint();                            // repaints the view unless busy
    // Sectioning and digitising (frmOpenGL_digitising.cpp).
    void build_sections_commands();
    void menu_view_section_Click(QAction* item);
    void menu_edit_digitised_data_Click();
    // One digitising click in window 0 (the 3-D view) at the view's pick position.
    void digitise_in_view(std::int32_t window, int button, int shift);
    // "&Create New 3D Object": shown only when the program does not run as itself.
    QMenu* menu_reload = nullptr;
    void Form_Resize();                           // lays the window out again
    void reset_frmopenGL_display();               // tools, clip planes and item shifts reset, panels shown
    void OGL_TreeView_List_reset_form_display();  // reloads the model tree and shows the model's menus
    void resize_display_list();                   // lays the right-hand panel out
    // Shows or hides the right-hand panel; a hidden panel comes back at its own
    // width beside the view.
    void show_display_list_panel(bool shown);
    // The main progress bar as the item code drives it.
    items::ProgressBar& progress_bar();

    // ---- model files: open, append, drop (app/mainwindow/frmOpenGL_files.cpp) -----
    void menu_read_binary_model_Click(int index);  // 0 Open Model, 1 Append Model
    void load_binary_file(std::int32_t append, const std::string& path, std::int32_t& status);
    void read_3d_model(const std::string& path, std::int32_t append, std::int32_t& status);
    void load_binary_file_mesh(const std::string& path);
    void append_binary_model(std::int32_t& status);
    // A file dropped on the window: the first file of the data is opened.
    void Form_OLEDragDrop(const QMimeData& data);

    // ---- model files: saving (app/mainwindow/frmOpenGL_save.cpp) ------------------
    void menu_save_model_Click(int index);  // 0 Save Model, 1 Export VRML Model
    void menu_save_empty_model_Click();

    // ---- display-list and viewpoint files (app/mainwindow/frmOpenGL_view_files.cpp) --
    void write_display_list(const std::string& path, std::int32_t& status);
    void read_display_list(const std::string& path, std::int32_t& changed, std::int32_t& status);
    void menu_save_display_list_Click();
    void menu_read_display_list_Click();
    void write_viewpoint(const std::string& path);
    void read_viewpoint(const std::string& path, std::int32_t& status);
    void menu_save_viewpoint_Click();
    void menu_read_viewpoint_Click();

    // ---- recent files, model stats, tree list, documentation ---------------------
    // (app/mainwindow/frmOpenGL_model_info.cpp)
    void menu_file_list_Click(int index);
    void menu_model_status_Click();
    void menu_print_tree_list_Click();
    void menu_edit_documentation_Click();
    // Captions the recent-file entries of the File menu from the list.
    void show_recent_files();


    // ==== start-up, settings, OpenGL, opening demo, shell commands and shutdown ====
    // (app/mainwindow/frmOpenGL_startup.cpp, frmOpenGL_settings.cpp, frmOpenGL_opengl.cpp,
    // frmOpenGL_demo.cpp, frmOpenGL_backup.cpp, frmOpenGL_shell.cpp, frmOpenGL_shutdown.cpp)
    static constexpr const char* kStartCaption = "3D Model Viewer";
    static constexpr const char* kStartCaptionPrefix = "3D Model Viewer : ";
    static constexpr const char* kModelFormatVersion = "2.006";

    // The window's Load handler: brings the system up with the process's command
    // line (the arguments joined by blanks), then shows the opening demo or the
    // model it names.
    void Form_Load(const std::string& command_line);
    // The start-up values, the settings that override them and the model tables.
    void init_Orvelle();
    // OpenGL set-up on the main window, its fixed state, the demo's model frame
    // and the release at shutdown.
    void frmOpenGL_init(std::int16_t& stereo_request);
    void init_GL_state();
    void set_default_openGL_scale();
    void unload_opengl();
    // The opening demo: a textured globe ringed by the banner text.
    void generate_world_demo();
    // The driver status report of Help > openGL Status.
    void GetGLInfo();
    std::string gl_info_report();
    // The working folder and the periodic model backup.
    void set_working_directory(std::int32_t& status);
    void Timer_model_backup_Timer();
    // The Unload handler; `cancel` set keeps the window open.
    void Form_Unload(bool& cancel);
    // Shell menu commands.
    void menu_debug_Click();
    void menu_display_options_Click(int index);
    void menu_about_Click();
    void menu_whats_new_Click();
    void reset_translations();
    void menu_reset_translations_Click();
    void menu_reset_tree_list_Click();
    void menu_change_working_directory_Click();
    void menu_opengl_status_Click();
    void menu_exit_Click();

    // ---- the grid viewer window (app/mainwindow/frmOpenGL_grid_viewer.cpp) -----------
    // Tools > "&Grid Viewer": asks for a grid or georeferenced image and shows it
    // in a window of its own, owned by the main window.
    void build_grid_viewer_menu();
    void menu_grid_viewer_Click();
    QAction* menu_grid_viewer = nullptr;

    // ---- block models (app/mainwindow/frmOpenGL_block_models.cpp,
    //      app/mainwindow/frmOpenGL_body_definitions.cpp) ----------------------------
    void build_block_model_menus();
    void menu_define_rock_types_Click();
    // Read Body file: 0 "All defintions", 1 "Layers only", 2 "Bodies only".
    void menu_read_body_defintions_Click(int index);
    // The closed shell of the mesh nodes over a plan rectangle of the current
    // block-model mesh, held to its core region.
    void build_UBC_layer_body(double x_start, double x_end, double y_start, double y_end,
                              Module_UBC_model_defs::LayerShell& shell);
    // The VPmg model window, opened without waiting (modelling nodes of kind 1).
    void open_vpmg_model_window();

    // ---- modelling nodes (app/mainwindow/frmOpenGL_modelling.cpp) ----------------
    // "&Interpretation" > "Create Modelling Node" > "UBC", "VPmg" (hidden).
    void build_modelling_menus();
    void menu_create_modelling_node_Click(int index);
    // Creates a modelling node of the kind (0 UBC, 1 VPmg) where the user says and
    // opens its editor.
    void create_modelling_node(std::int32_t kind);
    // Builds the item record of a modelling node: a new one under `parent` when
    // `item` is below 0 (item then receives its slot), else item `item` rebuilt.
    void output_ModellingNode_modelling_node(std::int32_t kind, std::int32_t parent, std::int32_t& item,
                                             const std::string& name);
    // Gathers the node's bodies and opens the editor of its kind; the node item is
    // rebuilt unless the editor was cancelled.
    void edit_modelling_node(std::int32_t kind, std::int32_t item);
    QMenu* menu_create_modelling_node_menu = nullptr;
    std::array<QAction*, 2> menu_create_modelling_node{};
    QAction* menu_define_rock_types = nullptr;
    QMenu* menu_body_file = nullptr;
    std::array<QAction*, 3> menu_read_body_defintions{};

    std::int16_t last_key_code = 0;      // the key the key handler last left unconsumed
    std::int16_t stereo_request = 0;     // -1: the user chose stereo at start-up
    std::int32_t startup_status = 0;

    QMenu* menu_options = nullptr;       // File > "&Options"
    QMenu* menu_snapshot = nullptr;
    QAction* menu_debug = nullptr;
    std::array<QAction*, 2> menu_display_options{};   // "&Display", "&Lighting"
    std::array<QAction*, 5> menu_snapshot_def{};      // 0, 1 area; 3, 4 format (2 a separator)
    QAction* menu_about = nullptr;
    QAction* menu_whats_new = nullptr;
    QAction* menu_opengl_status = nullptr;
    QAction* menu_reset_translations = nullptr;
    QAction* menu_reset_tree_list = nullptr;
    QAction* menu_change_working_directory = nullptr;
    QAction* menu_exit = nullptr;
    std::array<QPushButton*, 2> Command_start_stereo{};  // 0 standard, 1 stereo
    QWidget* view_widget = nullptr;      // the 3-D view in the window's left part
    // ==== end of start-up block ====

    // ==== the right-hand panel: model tree and node property frame ====
    // (app/mainwindow/frmOpenGL_panel.cpp)
    static constexpr std::uint32_t kLightGrey = 12632256;  // the swatch of an item without a colour
    // The current item (0 or below: none) is OpenGL_display_list::state().selected_item.
    std::int32_t current_item() const;
    std::int32_t NodeType(std::int32_t node) const;
    void Treeview_display_list_process_node_click(std::int32_t item, std::int32_t node);
    void display_node_information();
    void TreeView_display_list_NodeClick(std::int32_t node);
    void TreeView_display_list_NodeCheck(std::int32_t node);
    void TreeView_display_list_Collapse(std::int32_t node);
    void TreeView_display_list_AfterLabelEdit(std::int32_t node, std::int16_t* cancel, QString* new_string);
    void TreeView_display_list_MouseDown(std::int16_t button, std::int32_t x, std::int32_t y);
    void TreeView_display_list_MouseMove(std::int16_t button, std::int32_t x, std::int32_t y);
    void TreeView_display_list_DragOver();
    void TreeView_display_list_DragDrop();
    void Text_item_name_Change();
    void Text_item_colour_Click();
    void Text_transparency_Change();
    void Combo_polygon_mode_Click();
    void Check_smooth_mode_Click();
    void Text_translate_Change();
    void Slider_translate_Scroll();
    void Slider_node_emmissive_intensity_Change();
    void Slider_node_shininess_Change();
    void Combo_material_Click();
    void Command_hide_node_Click();

    QWidget* Picture_display_list = nullptr;
    QGroupBox* Frame_node_display = nullptr;
    QLineEdit* Text_item_name = nullptr;
    QPushButton* Command_hide_node = nullptr;
    QComboBox* Combo_polygon_mode = nullptr;
    QCheckBox* Check_smooth_mode = nullptr;
    QPushButton* Text_item_colour = nullptr;
    QLineEdit* Text_transparency = nullptr;
    QLineEdit* Text_translate = nullptr;
    QSlider* Slider_translate = nullptr;
    QSlider* Slider_node_emmissive_intensity = nullptr;
    QSlider* Slider_node_shininess = nullptr;
    QComboBox* Combo_material = nullptr;
    VBTreeView* VBTreeView_copy_node = nullptr;        // scratch tree of the node moves
    std::int32_t drag_source_node = 0;
    std::int32_t drop_node = 0;
    bool dragging = false;
    std::int32_t drag_x = 0;
    std::int32_t drag_y = 0;
    // Item operations and the tree's popup menu (app/mainwindow/frmOpenGL_item_operations.cpp).
    void Command_delete_item_Click();
    void Command_move_item_Click(int index);
    void mnuCreateNode_Click(int index);
    void mnuExportNode_Click();
    void mnuToggle_Click(int index);
    void mnuTextureParent_Click(int index);
    // The node actions on the facet body or polylines of the selected item
    // (app/mainwindow/frmOpenGL_node_actions.cpp).
    void mnuNodeAction_Click(int index);
    // Colours every leaf below the current item by a chosen style (frmOpenGL_child_colours.cpp).
    void apply_cyclic_styles();
    QGroupBox* Frame_item_operations = nullptr;
    QPushButton* Command_delete_item = nullptr;
    std::array<QPushButton*, 3> Command_move_item{};   // Move, Up, Down
    QMenu* mnuPopUp = nullptr;
    std::array<QAction*, 3> mnuCreateNode{};
    QAction* mnuExportNode = nullptr;
    std::array<QAction*, 11> mnuToggle{};
    std::array<QAction*, 2> mnuTextureParent{};
    QAction* mnuTextureParentSeparator = nullptr;  // the separator above mnuTextureParent
    std::array<QAction*, 4> mnuNodeAction{};
    // The lighting frame and the material commands (app/mainwindow/frmOpenGL_lighting.cpp).
    void display_lighting_options();
    void lighting_control_changed();
    void Command_define_material_Click();
    QGroupBox* Frame_lighting = nullptr;
    QCheckBox* Check_Two_Sided_Lighting = nullptr;
    QCheckBox* Check_Light_Follows_Viewer = nullptr;
    QPushButton* Command_hide_lighting = nullptr;
    QSlider* Slider_lightmodel_ambient_intensity = nullptr;
    QSlider* Slider_light_ambient_intensity = nullptr;
    QSlider* Slider_light_diffuse_intensity = nullptr;
    QSlider* Slider_light_specular_intensity = nullptr;
    QSlider* Slider_sun_azimuth = nullptr;
    QSlider* Slider_sun_inclination = nullptr;
    QPushButton* Command_save_defaults = nullptr;
    QPushButton* Command_load_defaults = nullptr;
    QPushButton* Command_restore_standard_lighting = nullptr;
    QPushButton* Command_define_material = nullptr;
    // ==== end of right-hand panel block ====

    // ---- controls ---------------------------------------------------------------
    QMenu* menu_file = nullptr;
    QMenu* menu_edit = nullptr;
    QMenu* menu_help = nullptr;
    QMenu* menu_transform = nullptr;
    std::array<QAction*, 2> menu_read_binary_model{};  // "Open Model", "Append Model"
    std::array<QAction*, 2> menu_save_model{};         // "Save Model", "Export &VRML Model"
    QAction* menu_save_display_list = nullptr;
    QAction* menu_read_display_list = nullptr;
    QAction* menu_save_viewpoint = nullptr;
    QAction* menu_read_viewpoint = nullptr;
    QAction* menu_file_list_separator = nullptr;
    std::array<QAction*, 6> menu_file_list{};          // the recent files
    QAction* menu_edit_documentation = nullptr;
    QAction* menu_enable_transform = nullptr;          // checked while the model's transform is active
    QAction* menu_save_empty_model = nullptr;
    QAction* menu_model_status = nullptr;
    QAction* menu_print_tree_list = nullptr;

    VBTreeView* TreeView_display_list = nullptr;       // the model tree
    VBTreeView* VBTreeView_append_model = nullptr;     // the hidden tree of a model being appended
    QProgressBar* ProgressBar_openGL = nullptr;
    QLabel* Label_status = nullptr;
    QTimer* Timer_model_backup = nullptr;              // the periodic model backup

    // ---- the 3D view (app/view3d) ---------------------------------------------------
    view3d::OpenGLView* OpenGL_view = nullptr;         // the main 3D view, left of the tree panel
    QToolBar* Toolbar_openGL = nullptr;                // the view's tool buttons
    QMenu* menu_view = nullptr;                        // view directions, scales, image output
    QMenu* menu_display = nullptr;                     // "Display": the scale bar
    QAction* menu_edit_scalebar = nullptr;             // "Scale Bar"
    QAction* menu_save_bmp = nullptr;                  // "Save Bitmap"
    std::array<QLabel*, 6> StatusBar_viewer_position{};  // the viewer's position and direction
    std::array<QLabel*, 4> StatusBar_openGL{};         // the clicking tools' results, panels 1 to 4
    // (app/mainwindow/frmOpenGL_view.cpp)
    void build_view_menus();
    void menu_view_direction_Click(int index);         // 0 Top, 1 Bottom, 2 Front, 3 Back, 4 Left, 5 Right
    // The view as a BMP (enlarged n times when asked), georeferenced when it looks
    // along an axis; true after "BMP export complete".
    bool menu_save_bmp_Click();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    class WindowProgressBar;

    void build_controls();
    void build_menus();
    void connect_menus();
    void build_shell_menus();
    void build_display_list_panel();
    void connect_display_list_panel();
    void build_item_operations();
    void build_lighting_frame();
    void repaint_view();
    void reselect_current_node();
    void connect_shell_menus();

    std::unique_ptr<WindowProgressBar> progress_;

public:
    // ---- clip planes and stereo controls (app/mainwindow/frmOpenGL_clip_stereo.cpp) -----
    // The strip on the toolbar row, the "&Clip Planes" menu and its "Reset..." submenu.
    void build_clip_stereo_controls();
    void menu_clip_plane_Click(int index);     // 0 Front/Back .. 4 Section, 5 step, 6 near/far
    void menu_reset_clipping_Click(int index);  // 0 All, 1 Front/Back .. 5 Section
    view3d::ClipStereoStrip* Strip_clip_stereo = nullptr;
    QToolBar* Toolbar_clip_stereo = nullptr;   // the row holding the strip, shown while any of it is
    QMenu* menu_clip_planes_main = nullptr;
    std::array<QAction*, 7> menu_clip_plane{};
    QMenu* menu_reset_clipping_planes = nullptr;
    std::array<QAction*, 6> menu_reset_clipping{};
    // ==== the right-hand panel: lookup table, texture colour style, tree editors ====
    // The colour lookup-table frame (app/mainwindow/frmOpenGL_lookup_table.cpp).
    void get_lookup_table(std::int32_t& status);
    void menu_view_lookup_table_Click();
    void Command_hide_lookup_Click();
    QAction* menu_view_lookup_table = nullptr;         // Display > "&Colour Lookup Table"
    QGroupBox* Frame_lookup = nullptr;
    QPushButton* Command_hide_lookup = nullptr;
    QTableWidget* Grid_lookup_table = nullptr;

    // The texture colour-style frame and its colour-bar splitters
    // (app/mainwindow/frmOpenGL_texture_colour.cpp). Positions and x are twips of
    // the colour bar (splitters: of the splitter itself).
    static constexpr double kSplitterSizeTwips = 150.0;
    static constexpr int kSplitterRebuildMs = 50;
    void fill_texture_colour_frame();                  // the frame for the current item, as the fill shows it
    void Check_invert_texture_colour_Click();
    void Check_texture_clip_min_Click();
    void Check_texture_clip_max_Click();
    void Combo_grid_image_style_Click();
    void Picture_texture_colour_bar_MouseMove(double x);
    void Image_splitter_grav_MouseDown(int index, double x);
    void Image_splitter_grav_MouseMove(int index, double x);
    void Image_splitter_grav_MouseUp(int index);
    void Timer_image_splitter_Timer();
    double splitter_left(int index) const;             // Left of Image_splitter_grav(index)
    double colour_bar_scale_width() const;             // ScaleWidth of Picture_texture_colour_bar
    QGroupBox* Frame_texture_colour = nullptr;
    QComboBox* Combo_grid_image_style = nullptr;
    QCheckBox* Check_invert_texture_colour = nullptr;
    QCheckBox* Check_texture_clip_min = nullptr;
    QCheckBox* Check_texture_clip_max = nullptr;
    QWidget* Picture_texture_colour_bar = nullptr;
    std::array<QWidget*, 3> Image_splitter_grav{};
    QLineEdit* Text_texture_min = nullptr;
    QLineEdit* Text_texture_max = nullptr;
    QTimer* Timer_image_splitter = nullptr;
    bool splitter_dragging = false;
    double splitter_start_x = 0.0;
    int splitter_dragged = -1;

    // Tree events beyond clicks and drags (app/mainwindow/frmOpenGL_tree_events.cpp).
    void TreeView_display_list_NodeDblClick(std::int32_t node);
    void TreeView_display_list_BeforeLabelEdit(std::int32_t node);
    void TreeView_display_list_KeyDown(std::int16_t& key_code, std::int16_t shift);
    void TreeView_display_list_KeyPress(std::int16_t key_ascii);
    std::string old_item_name;                         // the name a label edit started from

    // ---- view scales, rotation axis, viewer panels, mesh and transform editing ----
    // (app/mainwindow/frmOpenGL_scales.cpp)
    void build_scale_commands();
    void menu_vertical_scale_Click();
    void menu_edit_scale_Click();
    void Command_SetAxis_Click();
    void menu_regenerate_frame_Click();
    void menu_define_transform_Click();
    void menu_enable_transform_Click();
    void menu_display_transform_frame_Click();
    void menu_delete_coords_Click();
    void menu_panel_show_Click(int index);                 // 0 Show All, 1 Show None
    void StatusBar_viewer_position_PanelClick(int panel);   // panels 1 to 6
    // Hover help: the key of panel `panel` (1-based) of the viewer bar (viewer true)
    // or of the bottom bar in panel 4 of the bottom bar.
    void status_bar_hover(bool viewer, int panel);
    QAction* menu_vertical_scale = nullptr;                 // Edit > "&Vertical Scale"
    QAction* menu_edit_scale = nullptr;                     // Edit > "&World Origin and Plot Scale"
    QAction* menu_regenerate_frame = nullptr;               // Edit > "Regenerate Frame"
    QAction* menu_define_transform = nullptr;               // File > Options > Coordinate Transform > "Define"
    QAction* menu_display_transform_frame = nullptr;        // File > Options > Coordinate Transform > "Display Frame"
    QAction* menu_delete_coords = nullptr;                  // Edit > "&Delete Coordinate Information"
    QMenu* menu_panels = nullptr;                           // File > Options > "Panels"
    std::array<QAction*, 2> menu_panel_show{};              // "Show All", "Show None"
    QPushButton* Command_SetAxis = nullptr;                 // "Set Axis" of the item operations

    // ---- the animation loop and the AVI capture (app/mainwindow/frmOpenGL_animation.cpp) ----
    // The Animate button, the Edit menu's "Save to AVI" and "Create Movie", and the
    // capture roles of the item-operations buttons (Pause, Resume, Extend, Stop).
    void build_animation_controls();
    void Command_animate_Click();
    void menu_save_AVI_Click();
    void menu_create_movie_Click();
    // The roles of the item-operations buttons: 0 normal, 1 capturing, 2 paused.
    void set_capture_button_roles(int roles);
    // True when a capture is open and the click of an item-operations button
    // (0 Delete/Pause, 1 Move/Resume, 2 Up/Extend, 3 Down/Stop) went to it.
    bool capture_button_click(int button);
    QPushButton* Command_animate = nullptr;            // "Animate" / "Stop"
    QAction* menu_save_AVI = nullptr;                  // "Save to AVI"
    QAction* menu_create_movie = nullptr;              // "Create Movie"
    // The Movie Maker while it is open (QPointer: it is a child, destroyed
    // after this window's own members when the main window goes).
    QPointer<Form_movie> Form_movie_window;

    // ---- interpretation features (app/mainwindow/frmOpenGL_interpretation.cpp) ----
    // The "&Interpretation" menu, File > "New model from Interpretation", the tree
    // pop-up "Interpretation feature" and the nudge frame of a selected feature.
    void build_interpretation_commands();
    void create_interpretation_feature();
    void add_interpretation_feature(std::int32_t& item, std::int32_t& status);
    void update_interpretation_feature(std::int32_t item);
    void edit_interpretation_feature(std::int32_t item);
    void mnuEditInterpretation_Click(int index);             // 0 Edit, 1 Clone
    void menu_insert_interpretation_Click();
    void menu_read_interpretation_Click(int index);          // 0 read, 1 save CSV, 2 export
    void menu_read_interpretation_for_new_model_Click();
    // "&Read Interpretation File", and the read of a new model, which is then framed
    // on its features.
    void read_interpretation(bool new_model);
    void nudge_interpretation(int bar, int value);           // bars 0, 1 horizontal; 2, 3, 4 vertical
    // A tree selection: the nudge frame follows it and an open editor closes.
    void interpretation_node_selected(std::int32_t item);
    QMenu* menu_interpretation = nullptr;
    QAction* menu_insert_interpretation = nullptr;
    std::array<QAction*, 3> menu_read_interpretation{};
    QAction* menu_read_interpretation_for_new_model = nullptr;
    QMenu* mnuInterpretation = nullptr;                      // pop-up "Interpretation feature"
    std::array<QAction*, 2> mnuEditInterpretation{};
    QFrame* Frame_move_interpretation = nullptr;
    std::array<QScrollBar*, 2> HScroll_left_right{};
    std::array<QScrollBar*, 3> VScroll_up_down{};

    // ---- the annotation editor and the logo (app/mainwindow/frmOpenGL_annotation.cpp) ----
    // File > "Annotate image" and the toolbar's Annotation button open the editor
    // over a still of the view: the frame Frame_annotate takes the window's client
    // area and the editor's "File" and "Edit" menus stand in for the main menus
    // (Help stays) until "Exit Annotation". Interpretation > "&Logo File" loads the
    // logo drawn over the view.
    void build_annotation_commands();
    void menu_annotate_Click();
    void menu_annotate_file_exit_Click();
    // Fits Frame_annotate to the client area and lays its controls out.
    void ResizePaintForm();
    // The editor's action-code entry (AnnotationEditor::set_annotation_state).
    void set_annotation_state(std::int32_t iAct, std::int32_t Index, std::int16_t Shift, double X, double Y,
                              const std::string& chstr);
    void menu_add_logo_Click();
    // Edit > "&Mesh definitions": the graticule page of Form_VRML; Done rebuilds the
    // grid meshes.
    void menu_edit_mesh_Click();
    AnnotationEditor* Frame_annotate = nullptr;
    QAction* menu_annotate = nullptr;                  // File > "Annotate image"
    QMenu* menu_annotate_file = nullptr;               // the editor's "File"
    QAction* menu_annotate_file_new = nullptr;
    QAction* menu_annotate_file_save = nullptr;
    QAction* menu_annotate_file_exit = nullptr;
    QMenu* menu_annotate_edit = nullptr;               // the editor's "Edit": Undo, Redo
    QAction* menu_add_logo = nullptr;                  // Interpretation > "&Logo File"
    QAction* menu_edit_mesh = nullptr;                 // Edit > "&Mesh definitions"

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void build_lookup_frame();
    void build_texture_colour_frame();
    void connect_tree_events();
    TextureStyle* guarded_texture_style();
    void rebuild_texture(TextureStyle& style);
    void show_texture_style_in_frame(TextureStyle& style);
    void place_splitter(int index, double left);
    std::shared_ptr<OpenGL_display_list::TexturePanel> texture_panel_;
    std::array<double, 3> splitter_left_{-75.0, -75.0, -75.0};
    // What the annotation editor hid, with the visibility each had: put back on leaving.
    std::vector<std::pair<QAction*, bool>> annotation_hidden_menus_;
    std::vector<std::pair<QWidget*, bool>> annotation_hidden_bars_;
};
