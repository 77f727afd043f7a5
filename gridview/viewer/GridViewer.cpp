// GridViewer: construction, life cycle, persisted properties, the small host
// members, dropped files, the toolbar and the popup menu.
#include "gridview/viewer/GridViewer.h"

#include "gridview/data/GridViewerSupport.h"
#include "gridview/viewer/Grapher.h"
#include "gridview/viewer/Module_QORVBUtils_support.h"
#include "gridview/viewer/PictureBox.h"

#include "base/BasicNumbers.h"
#include "common/foundation/Module_API_utilities_folders.h"
#include "common/foundation/Module_GDI_decalres.h"
#include "common/foundation/Module_QORVBUtils.h"
#include "platform/UiServices.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QProgressBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

#include <cmath>
#include <filesystem>
#include <fstream>

namespace {

// Builds the grid viewer's child controls and wires their callbacks, sets its starting state,
// moves persisted properties to and from a property bag, and takes in dropped grid files. Control
// objects are made in build_controls, which has to run before Terminate, since that stops the
// timers created there. Grid and colour settings sit in grid_ and colour_, which the data side
// shares, and calls to that side go through the std::function entries in data_side_, each tested
// first because it may be unset. A drop passes from dropEvent to OLEDragDrop, which hands over the
// path, raises GridFileChanged and loads through LoadGrid_entry.
constexpr int kRepaintMilliseconds = 20;
constexpr int kResizeMilliseconds = 100;
constexpr const char* kDebugFile = "qorgridview.debug";
// The extensions a dropped file may have (a substring test, as it always was).
constexpr const char* kDropExtensions = "grd|gxf|ers|bil|bip|gdd|pix|asc|bmp|jpg|tif|tiff|hgt|flt|dt1|dt3|ga";

// Toolbar buttons in index order: key, tool tip (index 2 is a separator).
struct ToolButton {
    // The key does four jobs: it selects the drawing in tool_icon, becomes the action's text and
    // object name, and is the string passed to Toolbar_Kestrin_ButtonClick. Renaming one means
    // changing all its users.
    const char* key;
    const char* tip;
};
constexpr std::array<ToolButton, 8> kToolButtons = {{{"menu", "menu"},
                                                      {"select", "Select"},
                                                      {"zoomin", "Zoom in"},
                                                      {"zoomout", "Zoom out"},
                                                      {"pan", "Pan"},
                                                      {"measure", "Measure distance"},
                                                      {"profile", ""},
                                                      {"digitise", "Enter Digitise Mode"}}};

// A toolbar icon drawn in code: the button's key decides the drawing.
QIcon tool_icon(const QString& key) {
    // The canvas matches the 24 by 24 icon size set on the toolbar, so the coordinates below are
    // icon pixels. A key that no branch knows leaves it fully transparent.
    QPixmap pixmap(24, 24);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing, true);
    QPen pen(QColor(30, 30, 30));
    pen.setWidthF(1.8);
    p.setPen(pen);
    if (key == "menu") {
        for (int y : {6, 12, 18}) p.drawLine(5, y, 19, y);
    } else if (key == "select") {
        const QPointF arrow[] = {{6, 3}, {6, 19}, {10, 15}, {14, 21}, {16, 20}, {12, 14}, {18, 14}};
        p.setBrush(Qt::white);
        p.drawPolygon(arrow, 7);
    } else if (key == "zoomin" || key == "zoomout") {
        p.drawEllipse(QPointF(10, 10), 6.5, 6.5);
        p.drawLine(QPointF(15, 15), QPointF(21, 21));
        p.drawLine(QPointF(7, 10), QPointF(13, 10));
        // Both zoom icons share the lens, the handle and the horizontal bar; the vertical stroke
        // turns the minus into a plus.
        if (key == "zoomin") p.drawLine(QPointF(10, 7), QPointF(10, 13));
    } else if (key == "pan") {
        p.drawLine(12, 3, 12, 21);
        p.drawLine(3, 12, 21, 12);
        // Each tuple holds an arrow tip followed by the ends of its two barbs, so the loop draws
        // one arrowhead at each end of the cross.
        for (const auto& [a, b, c] : {std::tuple{QPointF(12, 3), QPointF(9, 6), QPointF(15, 6)},
                                      std::tuple{QPointF(12, 21), QPointF(9, 18), QPointF(15, 18)},
                                      std::tuple{QPointF(3, 12), QPointF(6, 9), QPointF(6, 15)},
                                      std::tuple{QPointF(21, 12), QPointF(18, 9), QPointF(18, 15)}}) {
            p.drawLine(a, b);
            p.drawLine(a, c);
        }
    } else if (key == "measure") {
        p.drawRect(QRectF(3, 8, 18, 8));
        // Ruler ticks start at the top edge, y = 8, every 3 pixels: x = 6, 12 and 18 are even and
        // reach down to 13, while 9 and 15 are odd and stop at 11.
        for (int x = 6; x <= 18; x += 3) p.drawLine(x, 8, x, x % 2 ? 11 : 13);
    } else if (key == "profile") {
        const QPointF line[] = {{2, 18}, {7, 10}, {11, 14}, {16, 5}, {22, 12}};
        p.drawPolyline(line, 5);
        p.drawLine(2, 21, 22, 21);
    } else if (key == "digitise") {
        p.drawLine(12, 2, 12, 22);
        p.drawLine(2, 12, 22, 12);
        p.drawEllipse(QPointF(12, 12), 4, 4);
    }
    return QIcon(pixmap);
}


} // namespace

// ---------------------------------------------------------------- construction

// The constructor and destructor are with the data side's members
// (GridViewer_data.cpp), where its records are complete.

void GridViewer::build_controls() {
    setAcceptDrops(true);
    // A twip is 1/1440 inch, so at 96 pixels per inch (15 twips to a pixel) this size is 640 by
    // 480.
    resize(twips_to_pixels(9600), twips_to_pixels(7200));

    Toolbar_Kestrin = new QToolBar(this);
    Toolbar_Kestrin->setObjectName("Toolbar_Kestrin");
    Toolbar_Kestrin->setOrientation(Qt::Vertical);
    Toolbar_Kestrin->setIconSize(QSize(24, 24));
    Toolbar_Kestrin->setMovable(false);
    build_toolbar();

    Picture_grid = new Tessaly::PictureBox(this);
    Picture_grid->setObjectName("Picture_grid");
    // The picture box gets the address of the image member, not a copy. The image itself is
    // allocated at the end of this method by assigning to that same member, which keeps the
    // address valid.
    Picture_grid->set_surface(&window_surface_.image);
    Picture_grid->setCursor(Qt::CrossCursor);
    // Ends the overlay's drawing before the picture box paints, so the surface is not shown while
    // a painter is still open on it.
    Picture_grid->before_paint = [this] { overlay_.end(); };
    Picture_grid->on_mouse_down = [this](int16_t b, int16_t s, double x, double y) { Picture_grid_MouseDown(b, s, x, y); };
    Picture_grid->on_mouse_move = [this](int16_t b, int16_t s, double x, double y) { Picture_grid_MouseMove(b, s, x, y); };
    Picture_grid->on_mouse_up = [this](int16_t b, int16_t s, double x, double y) { Picture_grid_MouseUp(b, s, x, y); };
    Picture_grid->on_double_click = [this] { Picture_grid_DblClick(); };

    StatusBar_coords = new QStatusBar(this);
    StatusBar_coords->setObjectName("StatusBar_coords");
    StatusBar_coords->setSizeGripEnabled(false);
    for (int k = 0; k < kPanels; ++k) {
        auto* label = new QLabel(StatusBar_coords);
        label->setObjectName(QString("Panel%1").arg(k + 1));
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setMinimumWidth(k == 2 ? 70 : 90);
        // The equal stretch factor shares spare width evenly between the panels; the minimum
        // widths above only matter when space is short.
        StatusBar_coords->addWidget(label, 1);
        status_panels_[static_cast<size_t>(k)] = label;
    }

    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName("ProgressBar");
    ProgressBar->setRange(0, 100);
    ProgressBar->setVisible(false);

    Graph_profile = new Tessaly::Grapher(this);
    Graph_profile->setObjectName("Graph_profile");
    Graph_profile->setVisible(false);
    connect(Graph_profile, &Tessaly::Grapher::PointerPosition, this,
            [this](int32_t* flag, double* x, double* y) { Graph_profile_position(flag, x, y); });

    Picture_profile = new Tessaly::PictureBox(this);
    Picture_profile->setObjectName("Picture_profile");
    // This box shows its own surface, profile_surface_, so drawing a profile there leaves the grid
    // picture's pixels alone.
    Picture_profile->set_surface(&profile_surface_);
    Picture_profile->setVisible(false);
    Picture_profile->on_mouse_move = [this](int16_t b, int16_t s, double x, double y) {
        Picture_profile_MouseMove(b, s, x, y);
    };

    // The popup's entries are the data side's menus (connect_data_side).
    mnuPopup = new QMenu(this);
    mnuPopup->setObjectName("mnuPopup");

    // Both timers are single-shot: starting one that is already running restarts its wait, so
    // requests closer together than the interval end in one timeout. The resize timer waits longer
    // than the repaint timer, 100 against 20 milliseconds.
    Timer_repaint = new QTimer(this);
    Timer_repaint->setObjectName("Timer_repaint");
    Timer_repaint->setSingleShot(true);
    Timer_repaint->setInterval(kRepaintMilliseconds);
    connect(Timer_repaint, &QTimer::timeout, this, [this] { Timer_repaint_Timer(); });
    Timer_resize = new QTimer(this);
    Timer_resize->setObjectName("Timer_resize");
    Timer_resize->setSingleShot(true);
    Timer_resize->setInterval(kResizeMilliseconds);
    connect(Timer_resize, &QTimer::timeout, this, [this] { Timer_resize_Timer(); });

    // The overlay and the rubber band are given addresses of members of this object, so view_ and
    // window_surface_ must be changed in place and must stay where they are.
    overlay_.set_view(&view_);
    rubber_.set_surface(&window_surface_);

    // The first placement: the toolbar down the left, the status bar along the
    // bottom, the picture between them (layout_controls keeps it so).
    const int toolbar_width = Toolbar_Kestrin->sizeHint().width();
    const int status_height = StatusBar_coords->sizeHint().height();
    Toolbar_Kestrin->setGeometry(0, 0, toolbar_width, height() - status_height);
    StatusBar_coords->setGeometry(0, height() - status_height, width(), status_height);
    Picture_grid->setGeometry(toolbar_width, 0, width() - toolbar_width, height() - status_height);
    // At least one pixel each way, because a QImage with a zero dimension is null and cannot be
    // painted on. Its fresh pixels are uninitialised, hence the white fill that follows.
    window_surface_.image = QImage(std::max(1, Picture_grid->width()), std::max(1, Picture_grid->height()),
                                   QImage::Format_RGB32);
    window_surface_.image.fill(Qt::white);
    Graph_profile->setGeometry(toolbar_width, 0, width() - toolbar_width, twips_to_pixels(kProfilePanelTwips));
}

// Turns each table row into a checkable action, in table order. The lambda captures the key by
// value, since the loop's variable is gone by the time a button is clicked.
void GridViewer::build_toolbar() {
    for (size_t i = 0; i < kToolButtons.size(); ++i) {
        const QString key = kToolButtons[i].key;
        QAction* action = Toolbar_Kestrin->addAction(tool_icon(key), key);
        action->setObjectName(key);
        action->setToolTip(kToolButtons[i].tip);
        action->setCheckable(true);
        // QAction emits triggered for a user's click but not for setChecked, so code that only
        // updates a button's tick does not run the click handler.
        connect(action, &QAction::triggered, this, [this, key] { Toolbar_Kestrin_ButtonClick(key); });
        // The separator takes a place of its own after "menu", so counting from 1 "menu" is 1, the
        // separator 2 and "select" 3.
        if (i == 0) Toolbar_Kestrin->addSeparator();  // button 2
    }
}

// Copies the colour state into the popup's ticks. Actions are found by object name, through
// submenus too, so an entry whose name differs from these is left as it is.
void GridViewer::tick_menus() {
    for (QAction* action : mnuPopup->findChildren<QAction*>()) {
        const QString name = action->objectName();
        if (name == "menu_apply_histogram") action->setChecked(colour_.HistogramEqualise);
        if (name == "menu_invert_colour") action->setChecked(colour_.InvertColour);
        if (name == "menu_sun_illuminated") action->setChecked(colour_.SunIlluminated);
        // A colour map entry carries its map number in data(); comparing that with the current map
        // ticks the matching entry and clears the others in one pass.
        if (name.startsWith("mnuColourMap_")) action->setChecked(action->data().toInt() == colour_.ColourMap);
    }
}

// Sets the defaults before ClearAll and show_image_view run, and hooks the window procedure last,
// once the state is complete. ReadProperties can later replace several of these defaults.
void GridViewer::Initialize() {
    Module_GDI_decalres::init_screen_metrics();
    // Held by reference because install_folder is tested again below, after init_system_folders
    // has had its chance to fill it.
    auto& folders = Module_API_utilities::startup_folders();
    // Folders that are already known are kept, so the lookup is not repeated for a further viewer.
    if (folders.install_folder.empty()) {
        try {
            Module_API_utilities::init_system_folders();
        } catch (...) {
            // Without its folders the viewer still shows grids; the colour
            // tables and support files are then not found.
        }
    }
    if (data_side_.read_shared_settings) data_side_.read_shared_settings();
    if (!folders.install_folder.empty()) {
        // Without an install folder this step is skipped and colour_table_folder_ keeps its
        // previous value.
        colour_table_folder_ = Tessaly::colour_table_folder();
        std::error_code error;
        std::filesystem::create_directory(colour_table_folder_, error);  // one level; a failure is not fatal
    }
    // Assigned into the existing member rather than replaced, because overlay_ was given its
    // address in build_controls.
    view_ = Tessaly::ViewState{};
    view_.zoom_scale = 1;
    coord_transform_ = Tessaly::CoordDisplayTransform{};
    colour_.sun_azimuth = 90;
    colour_.sun_inclination = 45;
    colour_.sun_contrast = 1;
    draw_width_ = 1;
    colour_.ColourMap = Tessaly::Rainbow;
    colour_.HistogramEqualise = true;
    do_updates_ = true;
    marker_size_ = 5;
    grid_.MaxCells = 0;
    colour_.InvertColour = false;
    colour_.SunIlluminated = false;
    sine_table_ = Tessaly::sun_sine_table();
    ClearAll();
    show_image_view();
    // The current size is recorded as the laid-out one after the view has been shown.
    laid_out_width = width();
    laid_out_height = height();
    // The value is not stored, and the getter answers 0 regardless; what this call does is raise
    // PropertyChanged.
    setOLEDragMode(0);
    hook_window_proc();
}

// Takes things down in roughly the reverse order of Initialize: the hook and both timers stop
// first, so no wheel message or timeout arrives while ClearAll is releasing what they would use.
void GridViewer::Terminate() {
    unhook_window_proc();
    Timer_repaint->stop();
    Timer_resize->stop();
    ClearAll();
    overlay_.end();
    // Written last, after the viewer's own state has been cleared; the settings belong to the
    // whole library, not to this control.
    if (data_side_.save_shared_settings) data_side_.save_shared_settings();
}

int32_t GridViewer::LoadGrid_entry(bool doReload) {
    // Without a connected data side the answer is -1, the interface's code for a refused request.
    return data_side_.LoadGrid ? data_side_.LoadGrid(doReload) : -1;
}

// ClearGrid: the view's surfaces go first, the data side drops the grid, its
// files and the bitmap surface, then the picture is cleared to white.
void GridViewer::ClearGrid_entry() {
    release_memory_dcs();
    if (data_side_.ClearGrid) data_side_.ClearGrid();
    // While clearing_all is set the refresh is left out, but the picture is still cleared below.
    if (!clearing_all) Refresh();
    clear_picture();
}

// ---------------------------------------------------------------- persisted properties

void GridViewer::ReadProperties(const Tessaly::PropertyBag& bag) {
    // The parent's font is the default title font, with the application's font standing in when
    // there is no parent. WriteProperties works out its default in the same way, and the two must
    // agree.
    const QFont ambient = parentWidget() ? parentWidget()->font() : QApplication::font();
    const QVariant font = bag.ReadProperty("TitleFont", ambient);
    // A stored value that cannot be turned into a font falls back to the ambient one, so
    // title_font_ is set from here on.
    title_font_ = font.canConvert<QFont>() ? font.value<QFont>() : ambient;
    // The members are written directly instead of through the setters, so loading properties does
    // not tell the container that they changed.
    setFont(*title_font_);
    overlay_.set_font(*title_font_);
    marker_size_ = bag.ReadProperty("MarkerSize", 5).toInt();
    draw_width_ = bag.ReadProperty("DrawWidth", 1).toInt();
    const int32_t cells = bag.ReadProperty("MaxCells", 0).toInt();
    // Anything below 32, negative numbers included, is stored as 0: 31 becomes 0, while 32 stays
    // 32.
    grid_.MaxCells = cells < 32 ? 0 : cells;
    colour_.HistogramEqualise = bag.ReadProperty("HistogramEqualise", true).toBool();
    colour_.InvertColour = bag.ReadProperty("InvertColour", false).toBool();
    colour_.SunIlluminated = bag.ReadProperty("SunIlluminated", false).toBool();
    colour_.ColourMap = bag.ReadProperty("ImageColourStyle", 1).toInt();
    // The colour settings above bypass the menus, so their ticks have to be brought in line here.
    tick_menus();
}

// The last argument of each call is the property's default and must equal the one ReadProperties
// uses; otherwise a property absent from the bag would read back as a different value.
void GridViewer::WriteProperties(Tessaly::PropertyBag& bag) const {
    const QFont ambient = parentWidget() ? parentWidget()->font() : QApplication::font();
    bag.WriteProperty("TitleFont", title_font_ ? *title_font_ : ambient, ambient);
    bag.WriteProperty("MarkerSize", marker_size_, 5);
    bag.WriteProperty("DrawWidth", draw_width_, 1);
    bag.WriteProperty("MaxCells", grid_.MaxCells, 0);
    bag.WriteProperty("HistogramEqualise", colour_.HistogramEqualise, true);
    bag.WriteProperty("InvertColour", colour_.InvertColour, false);
    bag.WriteProperty("SunIlluminated", colour_.SunIlluminated, false);
    bag.WriteProperty("ImageColourStyle", colour_.ColourMap, 1);
}

QFont GridViewer::FONT() {
    // Before any title font exists the control's own font stands for it.
    if (!title_font_) return font();
    // The widget's own font is brought into line here, on reading, because setFONT passes a new
    // font only to title_font_ and the overlay. This is why the getter is not const.
    if (font().family() != title_font_->family()) setFont(*title_font_);
    return *title_font_;
}

void GridViewer::setFONT(const QFont& new_font) {
    // Fonts are compared by family name; a match returns before anything is stored or signalled.
    if (title_font_ && new_font.family() == title_font_->family()) return;
    title_font_ = new_font;
    overlay_.set_font(new_font);
    emit PropertyChanged("Font");
}

void GridViewer::setDrawWidth(int32_t value) {
    // Signals are raised synchronously, so returning on an equal value also stops a slot that
    // writes the property back from recursing. The member is set before the signal, so a slot
    // reads the new value.
    if (value == draw_width_) return;
    draw_width_ = value;
    emit PropertyChanged("DrawWidth");
}

void GridViewer::setMarkerSize(int32_t value) {
    if (value == marker_size_) return;
    marker_size_ = value;
    emit PropertyChanged("MarkerSize");
}

void GridViewer::setOLEDragMode(int32_t) {
    emit PropertyChanged("OLEDragMode");
}

// Keeps only the name and opens nothing. The earlier drawing is cleared first, and the new name is
// stored after that so the clearing cannot affect it.
void GridViewer::setDxfFile(const std::string& name) {
    ClearDXF();
    dxf_file_ = name;
}

void GridViewer::setShapeFile(const std::string& name) {
    ClearShape();
    shape_file_ = name;
}

void GridViewer::GetDXFLimits(float& xmin, float& xmax, float& ymin, float& ymax, int32_t&) const {
    // With no file named, the caller's variables keep the values they came in with.
    if (dxf_file_.empty()) return;
    // The limits are held in the order xmin, xmax, ymin, ymax, the order of the arguments.
    xmin = static_cast<float>(dxf_limits_[0]);
    xmax = static_cast<float>(dxf_limits_[1]);
    ymin = static_cast<float>(dxf_limits_[2]);
    ymax = static_cast<float>(dxf_limits_[3]);
}

void GridViewer::GetShapeLimits(float& xmin, float& xmax, float& ymin, float& ymax, int32_t&) const {
    if (shape_file_.empty()) return;
    // Narrowing to float loses detail in large map coordinates: between about 4.2 and 8.4 million
    // a float moves in steps of 0.5, so 6123456.7 comes back as 6123456.5. GetShapeLimitsD returns
    // the full doubles.
    xmin = static_cast<float>(shape_limits_[0]);
    xmax = static_cast<float>(shape_limits_[1]);
    ymin = static_cast<float>(shape_limits_[2]);
    ymax = static_cast<float>(shape_limits_[3]);
}

void GridViewer::GetShapeLimitsD(double& xmin, double& xmax, double& ymin, double& ymax, int32_t&) const {
    if (shape_file_.empty()) return;
    xmin = shape_limits_[0];
    xmax = shape_limits_[1];
    ymin = shape_limits_[2];
    ymax = shape_limits_[3];
}

void GridViewer::setDoUpdates(const QVariant& value) {
    do_updates_ = value.toBool();
    // Switching updates on repaints at once, even if they were on already, and without the
    // image_shown test that Refresh makes. Switching them off only stores the flag.
    if (do_updates_) repaint_view();
}

void GridViewer::Refresh() {
    if (grid_.image_shown) repaint_view();
}

// An iact of -1 starts a log; other values append msgstr to it. The path is built from the working
// directory on each call, so lines follow the log only while that directory stays the same.
void GridViewer::log_debug_message(int32_t iact, const std::string& msgstr) {
    std::error_code error;
    const std::filesystem::path file = std::filesystem::current_path(error) / kDebugFile;
    if (iact == -1) {
        platform::ui().message_box("Debug file: " + std::filesystem::current_path(error).string(), platform::vbOKOnly,
                                   "");
        const std::string name = "libtessaly";  // the library file's name without its extension
        // Truncating discards an earlier log, and msgstr is not used in this branch.
        std::ofstream out(file, std::ios::trunc);
        out << "Debug for " << name << " started at : "
            << QLocale::system().toString(QDateTime::currentDateTime(), QLocale::ShortFormat).toStdString() << "\r\n";
        return;
    }
    // The file's presence is the on switch: until a start call has created it, or after it has
    // been deleted, messages are dropped without an error.
    if (Module_QORVBUtils::file_exists(file.string()).empty()) return;
    // Opened and closed for each message, so every line has been handed to the system before the
    // call returns.
    std::ofstream out(file, std::ios::app);
    out << msgstr << "\r\n";
}

// ---------------------------------------------------------------- dropped files

void GridViewer::dragEnterEvent(QDragEnterEvent* event) {
    // Qt delivers the drop only if the drag is accepted here. Any URL is enough at this point;
    // local paths and extensions are checked once the drop happens.
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void GridViewer::dropEvent(QDropEvent* event) {
    if (!event->mimeData()->hasUrls()) return;
    QStringList files;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) files << url.toLocalFile();
    event->acceptProposedAction();
    // The list may be empty, for instance when only web links were dropped, and then nothing is
    // loaded.
    OLEDragDrop(files);
}

// Loads the first file whose extension passes and ignores the rest: given a.txt, b.grd and c.ers,
// it skips a.txt, loads b.grd and returns before c.ers.
void GridViewer::OLEDragDrop(const QStringList& files) {
    try {
        const std::string filter = kDropExtensions;
        for (const QString& file : files) {
            const std::string path = file.toStdString();
            // Lower-cased because the filter is in lower case, so B.GRD passes as well.
            const std::string ext = base::LCase(Module_QORVBUtils::file_extension(path));
            if (filter.find(ext) == std::string::npos) continue;
            if (data_side_.set_gridfile) data_side_.set_gridfile(path);
            // The data side shares grid_, so a name found here after the call above is what the
            // load will use; while it is empty, neither the signal nor the load happens.
            if (!grid_.gridfile.empty()) {
                // Slots get a pointer to a copy, so changing the string does not alter
                // grid_.gridfile, and the load below does not read it.
                std::string name = grid_.gridfile;
                emit GridFileChanged(&name);
                LoadGrid_entry(true);
            }
            return;
        }
    } catch (const std::exception& e) {
        // The error ends here as a message box, because an exception must not travel out of a Qt
        // event handler.
        platform::ui().message_box(std::string("An error occurred while loading the grid file: ") + e.what(),
                                   platform::vbOKOnly, "");
    }
}
