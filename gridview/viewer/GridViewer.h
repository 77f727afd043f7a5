#pragma once
// GridViewer: the grid and image viewer control of libtessaly.so. It shows one
// grid or georeferenced raster as a rendered bitmap in its picture
// `Picture_grid`, with the toolbar `Toolbar_Kestrin` on the left, the status
// bar `StatusBar_coords` (seven panels) at the bottom and the profile panel
// (`Graph_profile`, `Picture_profile`) over the bottom of the picture; hosts
// draw overlay items over it, zoom, pan, measure, draw profiles, read values
// and keep several viewers in step through ViewerEventActionD/ViewerSettingsD.
//
// Conventions of the interface (as the library's other controls):
// - Members keep the names of the control's dispatch interface. A property is
//   a getter named after it and a setter named "set" + the name.
// - Nothing throws across the interface; failures come back as status results
//   (0 done, -1 refused) or in an ierr argument.
// - Events are Qt signals raised synchronously; arguments the event passes by
//   reference are pointers, so a connected slot can change them.
// - Colours are 0x00BBGGRR; mouse buttons 1 left, 2 right, 4 middle; Shift 1,
//   Ctrl 2, Alt 4; pixels are Picture_grid's own from its top left.
// - Host arrays are sized containers whose element k - 1 is the host's element
//   k; a count beyond them stores, draws or samples nothing.
//
// The surfaces are QImages: the composed view (`view_dc`: the visible block of
// the bitmap on white), the back buffer (`buffer_dc`, the view with the stored
// items drawn in), and the window surface that Picture_grid shows, on which
// temporary marks are drawn with the not-XOR pen (a mark drawn twice restores
// the picture). The whole rendered bitmap is never held: it stays mapped in
// the data side's BitmapSurface and only the visible block is drawn from it.
//
// The data side of the control (gridfile, LoadGrid, ClearGrid, GetGridValues,
// colours, histograms, the panels, Save Grid) lives in gridview/data and works
// on the same ViewerGridState and ViewerColourState; this class reaches it
// only through the small set of entries below (`data_side_`).
#include "gridview/data/ViewerColourState.h"
#include "gridview/data/ViewerColourTables.h"
#include "gridview/data/ViewerGridState.h"
#include "gridview/viewer/GraphicsItemStore.h"
#include "gridview/viewer/OverlayDrawing.h"
#include "gridview/viewer/ProfileGeometry.h"
#include "gridview/viewer/PropertyBag.h"
#include "gridview/viewer/RubberBand.h"
#include "gridview/viewer/TessalyExport.h"
#include "gridview/viewer/ViewGeometry.h"

#include <QFont>
#include <QImage>
#include <QVariant>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QStatusBar;
class QTimer;
class QToolBar;

namespace Tessaly {
class Frame_colour_table;
class Frame_details;
class Frame_histogram;
class Grapher;
class GridViewerData;
class HistogramGraph;
class PictureBox;
} // namespace Tessaly

struct GridViewerTestAccess;

class TESSALY_EXPORT GridViewer : public QWidget {
    Q_OBJECT

public:
    // Cursor modes (enmCursorMode); 7 is entered only by the overview pan.
    enum enmCursorMode : int32_t {
        CursorModeSelect = 0,
        CursorModeZoomin = 1,
        CursorModeZoomout = 2,
        CursorModepan = 3,
        CursorModeMeasure = 4,
        CursorModeDigitise = 5,
        CursorModeProfile = 6,
        CursorOverViewPan = 7,
    };
    // Viewer event codes (enumViewerEvent).
    enum enumViewerEvent : int32_t {
        MouseMove = 0,
        MouseDown = 1,
        MouseUp = 2,
        MouseScroll = 4,
        MouseZoomChange = 5,
        MouseDblClick = 10,
        ToolbarClick = 20,
    };
    // The number of status-bar panels.
    static constexpr int kPanels = 7;

    explicit GridViewer(QWidget* parent = nullptr);
    ~GridViewer() override;
    GridViewer(const GridViewer&) = delete;
    GridViewer& operator=(const GridViewer&) = delete;

    // ---- life cycle and persisted properties --------------------------------
    // The container loads and saves the persisted properties ("TitleFont",
    // "MarkerSize", "DrawWidth", "MaxCells", "HistogramEqualise",
    // "InvertColour", "SunIlluminated", "ImageColourStyle").
    void ReadProperties(const Tessaly::PropertyBag& bag);
    void WriteProperties(Tessaly::PropertyBag& bag) const;

    QFont FONT();
    void setFONT(const QFont& font);
    int32_t DrawWidth() const { return draw_width_; }
    void setDrawWidth(int32_t value);
    int32_t MarkerSize() const { return marker_size_; }
    void setMarkerSize(int32_t value);
    int32_t OLEDragMode() const { return 0; }
    void setOLEDragMode(int32_t value);
    std::string DxfFile() const { return dxf_file_; }
    void setDxfFile(const std::string& name);
    std::string ShapeFile() const { return shape_file_; }
    void setShapeFile(const std::string& name);
    void GetDXFLimits(float& xmin, float& xmax, float& ymin, float& ymax, int32_t& ierr) const;
    void GetShapeLimits(float& xmin, float& xmax, float& ymin, float& ymax, int32_t& ierr) const;
    void GetShapeLimitsD(double& xmin, double& xmax, double& ymin, double& ymax, int32_t& ierr) const;
    QVariant DoUpdates() const { return QVariant(do_updates_); }
    void setDoUpdates(const QVariant& value);
    void Refresh();
    void log_debug_message(int32_t iact, const std::string& msgstr);

    // ---- view -----------------------------------------------------------------
    void set_picture_layout_using_grid_limits(const std::array<double, 4>& newGridLimits);
    void ClearAll();
    void ClearDXF();
    void ClearShape();
    void ClearCoordDisplayTransform();
    int32_t LoadDXF() { return 0; }
    int32_t LoadShape() { return 0; }
    // The visible window (get: 0, or -1 when it is empty; let: status 0 or -1).
    int32_t ImageLimits(float& xmin, float& xmax, float& ymin, float& ymax) const;
    void setImageLimits(float xmin, float xmax, float ymin, float ymax, int32_t& status);
    // The whole extent (get), or the limits the picture is fitted to (let).
    int32_t ImageLimitsD(double& xmin, double& xmax, double& ymin, double& ymax) const;
    void setImageLimitsD(double xmin, double xmax, double ymin, double ymax, int32_t& status);
    void SetDisplayLimits(float xmin, float xmax, float ymin, float ymax, float dx = -1, float dy = -1);
    void SetDisplayLimitsD(double xmin, double xmax, double ymin, double ymax, double dx = -1, double dy = -1);
    void DefineCoordDisplayTransformD(double x1, double y1, double s1, double t1, double x2, double y2, double s2,
                                      double t2, int32_t& ierr);
    void DefineCoordDisplayTransform(float x1s, float y1s, float s1s, float t1s, float x2s, float y2s, float s2s,
                                     float t2s, int32_t& ierr);
    void TransformCoordPointD(int32_t iDir, double& xval, double& yval) const;
    void TransformCoordPoint(int32_t iDir, float& xval, float& yval) const;

    // ---- synchronisation ------------------------------------------------------
    // get: Button 0, the zoom, the view centre and the window; -1 (nothing
    // written) while the zoom is not above 0.
    int32_t ViewerSettingsD(int32_t& ViewerEvent, int16_t& Button, double& zoomScale, double& xGrid, double& yGrid,
                            double& cpxmin, double& cpxmax, double& cpymin, double& cpymax) const;
    // let: replays the event (nothing, status untouched, without a laid-out picture).
    void setViewerSettingsD(int32_t ViewerEvent, int16_t Button, double& zoomScale, double xGrid, double yGrid,
                            double cpxmin, double cpxmax, double cpymin, double cpymax, int32_t& status);
    int32_t ViewerSettings(int32_t& ViewerEvent, int16_t& Button, float& zoomScale, float& xGrid, float& yGrid,
                           float& cpxmin, float& cpxmax, float& cpymin, float& cpymax) const;
    void setViewerSettings(int32_t ViewerEvent, int16_t Button, float zoomScale, float xGrid, float yGrid,
                           float cpxmin, float cpxmax, float cpymin, float cpymax, int32_t& status);

    // ---- overlay items --------------------------------------------------------
    // Each returns the item number (0 when nothing was stored).
    int32_t DrawLine(float x1s, float y1s, float x2s, float y2s, int32_t lineColour, int32_t lineWidth,
                     int32_t canSelect);
    int32_t DrawLineD(double x1, double y1, double x2, double y2, int32_t lineColour, int32_t lineWidth,
                      int32_t canSelect);
    int32_t DrawMarker(float xs, float ys, int32_t marker_ind, int32_t lineColour, int32_t canSelect);
    int32_t DrawMarkerD(double X, double Y, int32_t marker_ind, int32_t lineColour, int32_t canSelect);
    int32_t DrawPolyMarker(int32_t np, std::span<const float> xdpls, std::span<const float> ydpls,
                           int32_t lineColour, int32_t marker_ind, int32_t canSelect);
    int32_t DrawPolyMarkerD(int32_t np, std::span<const double> xdpl, std::span<const double> ydpl,
                            int32_t lineColour, int32_t marker_ind, int32_t canSelect);
    int32_t DrawPolygon(int32_t np, std::span<const float> xdpls, std::span<const float> ydpls, int32_t borderColour,
                        int32_t fillColour, int32_t lineWidth, int32_t canSelect);
    int32_t DrawPolygonD(int32_t np, std::span<const double> xdpl, std::span<const double> ydpl,
                         int32_t borderColour, int32_t fillColour, int32_t lineWidth, int32_t canSelect);
    int32_t DrawPolyLine(int32_t np, std::span<const float> xdpls, std::span<const float> ydpls, int32_t lineColour,
                         int32_t lineWidth, int32_t canSelect);
    int32_t DrawPolyLineD(int32_t np, std::span<const double> xdpl, std::span<const double> ydpl,
                          int32_t lineColour, int32_t lineWidth, int32_t canSelect);
    int32_t DrawRectangle(float xdp1s, float ydp1s, float xdp2s, float ydp2s, int32_t borderColour,
                          int32_t fillColour, int32_t lineWidth, int32_t canSelect);
    int32_t DrawRectangleD(double xdp1, double ydp1, double xdp2, double ydp2, int32_t borderColour,
                           int32_t fillColour, int32_t lineWidth, int32_t canSelect);
    int32_t DrawText(float xs, float ys, float text_angle, float text_size, int32_t text_colour,
                     const std::string& chstr, int32_t canSelect);
    int32_t DrawTextD(double X, double Y, float text_angle, float text_size, int32_t text_colour,
                      const std::string& chstr, int32_t canSelect);
    void DeleteGraphics();
    void DeleteGraphicsItem(int32_t nItem);
    void MoveGraphicsItem(int32_t nItem, int32_t nIndex, float xNews, float yNews);
    void MoveGraphicsItemD(int32_t nItem, int32_t nIndex, double xNew, double yNew);
    // get: true and the selection when one is on; let: select (iset) or clear.
    bool SelectPoint(int32_t& nItem, int32_t& nIndex) const;
    void setSelectPoint(int32_t nItem, int32_t nIndex, bool iset);

    // ---- the grid or image shown, its render, colours, histogram and export
    // (the data side's members; their work is GridViewerData's) --------------
    std::string gridfile() const;
    void setgridfile(const std::string& path);
    void ClearGrid();
    void GetGridLimits(float& xmin, float& xmax, float& dx, int32_t& nx, float& ymin, float& ymax, float& dy,
                       int32_t& ny, float& zmin, float& zmax, float& znull, int32_t& ierr);
    void GetGridLimitsD(double& xmin, double& xmax, double& dx, int32_t& nx, double& ymin, double& ymax, double& dy,
                        int32_t& ny, float& zmin, float& zmax, float& znull, int32_t& ierr);
    int32_t LoadGrid(bool doReload);
    int32_t MaxCells() const;
    void setMaxCells(int32_t value);
    void GetGridValues(int32_t nx, std::span<const float> xvec, std::span<const float> yvec, std::span<float> ZVec,
                       int32_t& ierr);
    void GetGridValueD(int32_t nx, std::span<const double> xvec, std::span<const double> yvec, std::span<float> ZVec,
                       int32_t& ierr);
    void DefineColourMap(int32_t ncol, const Tessaly::ColourTableRows& tableValues, int32_t& ierr);
    void GetColourMap(int32_t& ncol, Tessaly::ColourTableRows& tableValues, int32_t& ierr);
    int32_t ColourMap() const;
    void setColourMap(int32_t value);
    std::string ColourMapFile() const;
    void setColourMapFile(const std::string& path);
    bool HistogramEqualise() const;
    void setHistogramEqualise(bool value);
    bool InvertColour() const;
    void setInvertColour(bool value);
    bool SunIlluminated() const;
    void setSunIlluminated(bool value);
    void DefineElevationTable(int32_t& ncol, Tessaly::ColourTableRows& tableValues);
    void DefineGreyTable(int32_t& ncol, Tessaly::ColourTableRows& tableValues);
    void DefineRainbowTable(int32_t& ncol, Tessaly::ColourTableRows& tableValues);
    void DefineSeismicTable(int32_t& ncol, Tessaly::ColourTableRows& tableValues);
    void SaveHistogram();
    void ReadHistogram(int32_t& ierr);
    void DefineHistogramFile(const std::string& HistFile, int32_t& ierr);
    void GetHistogramFile(const std::string& HistFile, int32_t& ierr);
    void GetHistogram(float& grmin, float& grmax, std::span<int32_t> cumHist, int32_t& ierr);
    void DefineHistogram(float& grmin, float& grmax, std::span<const int32_t> cumHist, int32_t& ierr);
    void SetPlotSteps(float& datamin, float& datamax, int32_t& nlmax, float& zstep, float& zmin, float& zmax);
    void DefineOutputGridFileName(const std::string& fname);

    // ---- the state the data side shares --------------------------------------
    Tessaly::ViewerGridState& grid_state() { return grid_; }
    Tessaly::ViewerColourState& colour_state() { return colour_; }
    const std::array<float, 64>& sun_sine_table() const { return sine_table_; }
    const std::string& colour_table_folder() const { return colour_table_folder_; }

signals:
    void GridFileChanged(std::string* chFileName);
    void ViewerEventActionD(int32_t ViewerEvent, int16_t CursorButton, double zoomScale, double xp, double yp,
                            float zp, double cpxmin, double cpxmax, double cpymin, double cpymax);
    // Declared for hosts of the single-precision interface; never raised.
    void ViewerEventAction(int32_t ViewerEvent, int16_t CursorButton, float zoomScale, float xp, float yp, float zp,
                           float cpxmin, float cpxmax, float cpymin, float cpymax);
    void PointSelected(int32_t* nItem, int32_t* nIndex);
    // The container is told that a persisted property changed.
    void PropertyChanged(const QString& name);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    friend struct GridViewerTestAccess;
    friend class Tessaly::PictureBox;

    // The data side's entries the view's own steps call, filled by
    // connect_data_side() (tests may put their own in): LoadGrid renders
    // `gridfile` again; ClearGrid drops the grid, its files and the bitmap
    // surface; set_gridfile is the gridfile let; layout_panels places the data
    // side's panels for the control's size; details_resize_width is its details
    // frame's width in pixels (the layout needs the control wider than it).
    struct DataSideEntries {
        std::function<int32_t(bool doReload)> LoadGrid;
        std::function<void()> ClearGrid;
        std::function<void(const std::string& name)> set_gridfile;
        std::function<void(int width, int height)> layout_panels;
        std::function<int()> details_resize_width;
        // Hides the data side's panels (histogram, details, colour table).
        std::function<void()> hide_panels;
        // The library-wide georeferencing settings (EPSG code, ERMapper datum
        // and projection): read at every control's start-up and written at its
        // end by their owners (read/save_viewer_georef_settings).
        std::function<void()> read_shared_settings;
        std::function<void()> save_shared_settings;
    };
    DataSideEntries data_side_;
    int32_t LoadGrid_entry(bool doReload);
    void ClearGrid_entry();

    // ---- the data side (gridview/data/GridViewer_data.cpp)
    class DataHost;
    void connect_data_side();
    void disconnect_data_side();

    // ---- construction (GridViewer.cpp)
    void build_controls();
    void build_toolbar();
    void Initialize();
    void Terminate();
    void tick_menus();
    void OLEDragDrop(const QStringList& files);

    // ---- view (GridViewer_view.cpp)
    void layout_controls();
    void show_image_view();
    void repaint_view();
    void render_visible_image();
    void Timer_repaint_Timer();
    void Timer_resize_Timer();
    void control_Paint();
    void release_memory_dcs();
    void prepare_draw_buffer();
    void zoom_to_full_extent();
    void zoom_to_scale(bool user_event, double& scale, double cx, double cy);
    void wheel_zoom(bool user_event, int16_t button, int32_t delta, int32_t x, int32_t y);
    void apply_viewer_event(int32_t ViewerEvent, int16_t Button, double& zoomScale, double& xGrid, double& yGrid,
                            double& cpxmin, double& cpxmax, double& cpymin, double& cpymax, int32_t& ierr);
    void hook_window_proc();
    void unhook_window_proc();
    void handle_mouse_wheel(int16_t keys, int32_t delta, int32_t column, int32_t row);
    void clear_picture();
    void present_window_surface();
    void raise_event(int32_t event, int16_t button, double zoom, double xp, double yp, float zp);
    int picture_scale_width() const;
    int picture_scale_height() const;
    // Pixels of a length the control's design gives in twips.
    static int twips_to_pixels(double twips);
    // The profile panel's height (Graph_profile, Picture_profile), in twips.
    static constexpr double kProfilePanelTwips = 1890;

    // ---- pointer (GridViewer_mouse.cpp)
    void Toolbar_Kestrin_ButtonClick(const QString& key);
    void set_cursor_mode(bool show_menu, int16_t code);
    void set_pointer_for_mode();
    void Picture_grid_DblClick();
    void Picture_grid_MouseDown(int16_t button, int16_t shift, double x, double y);
    void Picture_grid_MouseMove(int16_t button, int16_t shift, double x, double y);
    void Picture_grid_MouseUp(int16_t button, int16_t shift, double x, double y);
    void handle_mouse_down(bool user_event, int16_t button, int32_t& x, int32_t& y);
    void handle_mouse_move(bool user_event, int16_t button, int32_t x, int32_t y);
    void handle_mouse_up(bool user_event, int16_t button, int32_t x, int32_t y);
    void start_drag(int32_t mode, int16_t button, int32_t x, int32_t y);
    void start_overview_pan(int16_t button, int32_t x, int32_t y);
    void draw_drag_box();
    bool select_items_in_box(int16_t button, int32_t x, int32_t y);
    void show_cursor_readout();
    void start_measure_line(int32_t x, int32_t y);
    void measure_profile_press(int32_t x, int32_t y);
    bool measure_profile_move(int16_t button, int32_t x, int32_t y);
    void profile_release(int32_t x, int32_t y);
    void sun_direction(int32_t x, int32_t y);
    void set_panel(int panel, const std::string& text);
    std::string panel(int panel) const;

    // ---- overlay (GridViewer_overlay.cpp)
    void redraw_graphics_items();
    void replay_graphics_items(int32_t item);
    void draw_box(double xp, double yp, int32_t bWid);
    void after_primitive();
    bool overlay_drawing_on() const;

    // ---- profile (GridViewer_profile.cpp)
    void profile_line_to_pixels();
    void show_profile_panel(int32_t mode, int32_t x, int32_t y);
    void compute_profile();
    void draw_raster_profile();
    void Graph_profile_position(int32_t* flag, double* distance, double* value);
    void Picture_profile_MouseMove(int16_t button, int16_t shift, double x, double y);
    void draw_profile_marker();

    // ---- child controls
    QToolBar* Toolbar_Kestrin = nullptr;
    Tessaly::PictureBox* Picture_grid = nullptr;
    QStatusBar* StatusBar_coords = nullptr;
    std::array<QLabel*, kPanels> status_panels_{};
    QProgressBar* ProgressBar = nullptr;
    Tessaly::Grapher* Graph_profile = nullptr;
    Tessaly::PictureBox* Picture_profile = nullptr;
    QMenu* mnuPopup = nullptr;
    QTimer* Timer_repaint = nullptr;
    QTimer* Timer_resize = nullptr;

    // ---- state shared with the data side
    Tessaly::ViewerGridState grid_;
    Tessaly::ViewerColourState colour_;
    // The data side: its host adapter first, so that it outlives the data.
    std::unique_ptr<DataHost> data_host_;
    std::unique_ptr<Tessaly::GridViewerData> data_;
    std::unique_ptr<Tessaly::HistogramGraph> histogram_graph_;
    Tessaly::Frame_colour_table* Frame_colour_table = nullptr;
    Tessaly::Frame_histogram* Frame_histogram = nullptr;
    Tessaly::Frame_details* Frame_details = nullptr;

    // ---- life cycle
    std::optional<QFont> title_font_;
    int32_t draw_width_ = 1;
    int32_t marker_size_ = 5;
    bool do_updates_ = true;
    std::string dxf_file_, shape_file_;
    std::array<double, 4> dxf_limits_{}, shape_limits_{};
    std::array<double, 6> display_limits_{};
    std::array<float, 64> sine_table_{};
    std::string colour_table_folder_;
    bool wheel_hooked_ = false;

    // ---- view
    Tessaly::ViewState view_;
    Tessaly::CoordDisplayTransform coord_transform_;
    int32_t laid_out_width = 0;
    int32_t laid_out_height = 0;
    bool clearing_all = false;
    std::optional<QImage> view_dc;        // the composed view
    std::optional<QImage> background_dc;  // white, picture-sized
    std::optional<QImage> buffer_dc;      // the back buffer
    Tessaly::WindowSurface window_surface_;
    bool batch_drawing = false;

    // ---- pointer
    bool picture_event_busy = false;
    int32_t cursor_mode = CursorModeSelect;
    bool quick_action = false;
    int16_t quick_action_button = 0;
    bool drag_started = false;
    bool line_in_progress = false;
    std::array<float, 4> drag_box{};       // x1, x2, y1, y2 pixels
    std::array<double, 4> drag_extent{};   // x1, x2, y1, y2 map units
    double saved_zoom_scale = 1, saved_pixel_size = 0;
    int32_t overview_last_x = 0, overview_last_y = 0;
    std::array<int32_t, 2> handle_last_pixel{};
    Tessaly::RubberBand rubber_;

    // ---- overlay
    Tessaly::GraphicsItemStore store_;
    Tessaly::OverlayPainter overlay_;

    // ---- profile
    Tessaly::ProfileLine profile_;
    Tessaly::ProfileSamples samples_;
    bool profile_shown = false;
    int32_t profile_handle = 0;
    bool profile_marker_shown = false;
    std::array<float, 2> profile_marker{};
    QImage profile_surface_;
};
