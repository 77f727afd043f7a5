#pragma once
// frmOpenGL, the main window: the 3D view, the model tree panel, the menus and the
// status and progress bars around the model in memory.
//
// One class over several files, as the program's subsystems share the window:
// each subsystem keeps its handlers in a file frmOpenGL_<topic>.cpp in its own
// folder (the model-file commands in app/modelfiles/frmOpenGL_files.cpp and its
// neighbours), and keeps them thin: the work is done by that subsystem's modules,
// which the tests call without the window. Controls are members named as the
// window's design names them; an event handler "Click of menu_save_model" is the
// slot menu_save_model_Click.
#include <QMainWindow>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class QAction;
class QDragEnterEvent;
class QDropEvent;
class QLabel;
class QMenu;
class QMimeData;
class QProgressBar;
class QTimer;
class QToolBar;
class VBTreeView;

namespace view3d {
class OpenGLView;
}

namespace items {
class ProgressBar;
}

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
    void Form_Resize();                           // lays the window out again
    void reset_frmopenGL_display();               // tools, clip planes and item shifts reset, panels shown
    void OGL_TreeView_List_reset_form_display();  // reloads the model tree and shows the model's menus
    void resize_display_list();                   // lays the right-hand panel out
    // The main progress bar as the item code drives it.
    items::ProgressBar& progress_bar();

    // ---- model files: open, append, drop (app/modelfiles/frmOpenGL_files.cpp) -----
    void menu_read_binary_model_Click(int index);  // 0 Open Model, 1 Append Model
    void load_binary_file(std::int32_t append, const std::string& path, std::int32_t& status);
    void read_3d_model(const std::string& path, std::int32_t append, std::int32_t& status);
    void load_binary_file_mesh(const std::string& path);
    void append_binary_model(std::int32_t& status);
    // A file dropped on the window: the first file of the data is opened.
    void Form_OLEDragDrop(const QMimeData& data);

    // ---- model files: saving (app/modelfiles/frmOpenGL_save.cpp) ------------------
    void menu_save_model_Click(int index);  // 0 Save Model, 1 Export VRML Model
    void menu_save_empty_model_Click();

    // ---- display-list and viewpoint files (app/modelfiles/frmOpenGL_view_files.cpp) --
    void write_display_list(const std::string& path, std::int32_t& status);
    void read_display_list(const std::string& path, std::int32_t& changed, std::int32_t& status);
    void menu_save_display_list_Click();
    void menu_read_display_list_Click();
    void write_viewpoint(const std::string& path);
    void read_viewpoint(const std::string& path, std::int32_t& status);
    void menu_save_viewpoint_Click();
    void menu_read_viewpoint_Click();

    // ---- recent files, model stats, tree list, documentation ---------------------
    // (app/modelfiles/frmOpenGL_model_info.cpp)
    void menu_file_list_Click(int index);
    void menu_model_status_Click();
    void menu_print_tree_list_Click();
    void menu_edit_documentation_Click();
    // Captions the recent-file entries of the File menu from the list.
    void show_recent_files();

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
    // (app/view3d/frmOpenGL_view.cpp)
    void build_view_menus();
    void menu_view_direction_Click(int index);         // 0 Top, 1 Bottom, 2 Front, 3 Back, 4 Left, 5 Right
    // The view as a BMP (enlarged n times when asked), georeferenced when it looks
    // along an axis; true after "BMP export complete".
    bool menu_save_bmp_Click();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    class WindowProgressBar;

    void build_controls();
    void build_menus();
    void connect_menus();

    std::unique_ptr<WindowProgressBar> progress_;
};
