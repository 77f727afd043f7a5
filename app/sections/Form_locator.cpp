/*
 * Draws the model's extent, the view direction, the section line and a crosshair in a plan and a
 * west-east side picture, and turns drags in them into changes of the view's pan or of the section
 * definition. World coordinates become twips through the scales in the shared LocatorState, which
 * display_locator_form fits first, and LocatorPicture divides by 15 to get pixels. Moving marks
 * are drawn in XOR mode and erased by drawing them again, so the values they were drawn from must
 * be kept unchanged until then. Mouse events return through callbacks in twips, and both pictures
 * share one set of drag flags.
 */
#include "app/sections/Form_locator.h"

#include "app/sections/Form_section.h"

#include "app/graphics/Module_OpenGL_utils.h"
#include "app/items/OpenGL_display_list_items.h"
#include "app/scene/ModelState.h"
#include "app/sections/LocatorGeometry.h"
#include "app/scene/SectionState.h"
#include "app/sections/SectionsHost.h"
#include "app/sections/OpenGL_section_start.h"
#include "app/view3d/SectionView.h"
#include "app/view3d/ViewInteraction.h"
#include "app/scene/ViewRecord.h"
#include "app/scene/WorldDisplay.h"
#include "base/BasicNumbers.h"
#include "base/FileBytes.h"
#include "common/foundation/Module_API_utilities.h"
#include "common/foundation/Module_QORVBUtils.h"
#include "common/foundation/ProgramState.h"
#include "platform/UiServices.h"

#include <QAction>
#include <QCloseEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStatusBar>
#include <QVBoxLayout>

#include <cmath>
#include <filesystem>

namespace sections {

namespace {

constexpr double kTwipsPerPixel = 15.0;
// The reach of the look-at point in either picture, in twips: a press within it
// drags the point, and the pointer over it is the diagonal sizing one.
constexpr double kLookAtReach = 50.0;
constexpr int kPlanWidth = 6860, kPlanHeight = 4070, kSideHeight = 2780;
constexpr std::uint32_t kBlue = 0x0000FF, kRed = 0xFF0000, kGreen = 0x00FF00, kBlack = 0x000000;
constexpr const char* kDigitiseNew = "Digitise New Baseline";
constexpr const char* kDigitiseSection = "Digitise Section Baseline";

// The one locator window. The guarded pointer empties itself when Qt deletes the window, so it can
// be tested at any time.
QPointer<Form_locator>& open_locator() {
    static QPointer<Form_locator> w;
    return w;
}

ModelBox model_box() {
    const view3d::WorldDisplay& w = view3d::world_display();
    // The values go in as a minimum and maximum for each axis in turn, which has to match the
    // member order of ModelBox.
    return {w.ModelMin[0], w.ModelMax[0], w.ModelMin[1], w.ModelMax[1], w.ModelMin[2], w.ModelMax[2]};
}

// A world file's six numbers beside an image ("<name>w" or ".wld").
bool read_world_file(const std::filesystem::path& image, std::array<double, 6>& t) {
    // For plan.bmp this tries plan.bmpw and then plan.wld. The first one that exists decides: if
    // it holds a line that is no number the function fails without looking at the second.
    for (const std::string& candidate : {image.string() + "w", (std::filesystem::path(image).replace_extension(".wld")).string()}) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(candidate, ec))
            continue;
        const std::string text = base::read_file_text(candidate);
        std::size_t at = 0;
        for (double& v : t) {
            const std::size_t end = text.find('\n', at);
            const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
            const auto n = base::try_CDbl(base::Trim(line.substr(0, line.find('\r'))));
            if (!n)
                return false;
            v = *n;
            // A file that ends early leaves the remaining numbers as the caller passed them, so
            // the array must come in zeroed.
            if (end == std::string::npos)
                break;
            at = end + 1;
        }
        // The first and fourth numbers are the pixel sizes in x and y. If either were 0 the image
        // would have no extent in the plan.
        return t[0] != 0.0 && t[3] != 0.0;
    }
    return false;
}

} // namespace

// ---- the pictures ---------------------------------------------------------------------

LocatorPicture::LocatorPicture(int width_twips, int height_twips, QWidget* parent)
    : QWidget(parent),
      image_(std::make_unique<QImage>(static_cast<int>(width_twips / kTwipsPerPixel),
                                      static_cast<int>(height_twips / kTwipsPerPixel), QImage::Format_RGB32)) {
    // The widget has exactly the size of its image, so a mouse position converts to a place in the
    // image by the twips factor alone.
    setFixedSize(image_->size());
    setCursor(Qt::CrossCursor);
    // Without tracking Qt reports moves only while a button is held, and neither the coordinates
    // in the status bar nor the pointer shape would follow a free mouse.
    setMouseTracking(true);
    clear();
}

QImage& LocatorPicture::image() { return *image_; }
const QImage& LocatorPicture::image() const { return *image_; }
// Derived from the whole pixels of the image and not from the size asked for: 6860 twips make 457
// pixels, which count as 6855 twips here. Fitting to this value keeps the drawing inside the
// image.
double LocatorPicture::width_twips() const { return image_->width() * kTwipsPerPixel; }
double LocatorPicture::height_twips() const { return image_->height() * kTwipsPerPixel; }

void LocatorPicture::clear() {
    image_->fill(Qt::white);
    update();
}

// Inverts the pen colour and XORs it into the image, so a second call with the same ends, colour
// and width restores what was there. On white, blue 0000FF is inverted to FFFF00 and gives 0000FF,
// the pen's own colour; drawn again it gives FFFFFF, white. Any difference between the two calls
// leaves stray pixels behind.
void LocatorPicture::xor_line(double x1, double y1, double x2, double y2, std::uint32_t rgb, int width) {
    QPainter p(image_.get());
    p.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
    p.setPen(QPen(QColor::fromRgb(rgb), width, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(x1 / kTwipsPerPixel, y1 / kTwipsPerPixel), QPointF(x2 / kTwipsPerPixel, y2 / kTwipsPerPixel));
    update();
}

void LocatorPicture::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The image is the lasting copy of the picture. Repainting just copies it, so an exposed
    // window does not disturb the draw and erase pairs.
    p.drawImage(0, 0, *image_);
}
void LocatorPicture::mousePressEvent(QMouseEvent* e) {
    if (on_down)
        on_down(e->position().x() * kTwipsPerPixel, e->position().y() * kTwipsPerPixel, e->button());
}
void LocatorPicture::mouseMoveEvent(QMouseEvent* e) {
    if (on_move)
        on_move(e->position().x() * kTwipsPerPixel, e->position().y() * kTwipsPerPixel, e->buttons());
}
void LocatorPicture::mouseReleaseEvent(QMouseEvent* e) {
    if (on_up)
        on_up(e->button());
}
// Qt delivers this in place of the second press, and the press handler is not called from here, so
// a double-click does not begin a second drag.
void LocatorPicture::mouseDoubleClickEvent(QMouseEvent*) {
    if (on_double_click)
        on_double_click();
}

// ---- the window -----------------------------------------------------------------------

Form_locator* locator_window() { return open_locator().data(); }

// The constructor leaves both pictures blank, so a new window gets its first full drawing here. A
// window that is already open is only shown again, without being redrawn.
Form_locator* show_locator_window() {
    if (!open_locator()) {
        open_locator() = new Form_locator;
        open_locator()->setAttribute(Qt::WA_DeleteOnClose);
        open_locator()->show();
        open_locator()->display_locator_form();
    }
    open_locator()->show();
    return open_locator().data();
}

void close_locator_window() {
    if (open_locator())
        open_locator()->close();
    // The state outlives the window, so it is reset here even when no window is open. The drawn
    // flags matter most: left set, they would make the next window erase marks that its fresh
    // pictures do not contain, which in XOR mode would draw them.
    LocatorState& st = locator_state();
    st.x_min = st.x_max = st.y_min = st.y_max = 0.0;
    st.view_drawn = st.cursor_drawn = st.section_drawn = st.slab_drawn = st.open = false;
}

Form_locator::Form_locator(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("Form_locator");
    setWindowTitle("Locator");
    Picture_locator_plan = new LocatorPicture(kPlanWidth, kPlanHeight, this);
    Picture_locator_plan->setObjectName("Picture_locator_plan");
    Picture_locator_section = new LocatorPicture(kPlanWidth, kSideHeight, this);
    Picture_locator_section->setObjectName("Picture_locator_section");
    StatusBar_coords = new QStatusBar(this);
    status_x = new QLabel(this), status_y = new QLabel(this);
    StatusBar_coords->addWidget(status_x, 1), StatusBar_coords->addWidget(status_y, 1);
    StatusBar_coords->setSizeGripEnabled(false);
    menu_bar = new QMenuBar(this);
    QMenu* file = menu_bar->addMenu("File");
    menu_load_image = file->addAction("Load image");
    menu_snapshot_plan = file->addAction("Snapshot model plan");
    menu_exit = file->addAction("Exit");
    QMenu* options = menu_bar->addMenu("Options");
    menu_on_top = options->addAction("On Top");
    menu_on_top->setCheckable(true);
    QMenu* section = menu_bar->addMenu("Section Baseline");
    menu_edit_section_baseline = section->addAction("Edit Current Baseline");
    menu_digitise_section = section->addAction(kDigitiseNew);
    menu_celip_section_baseline = section->addAction("Clip Baseline to Model");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->setMenuBar(menu_bar);
    layout->addWidget(Picture_locator_plan);
    layout->addWidget(Picture_locator_section);
    layout->addWidget(StatusBar_coords);
    // Ties the window to the fixed size of the pictures, so the user cannot resize it and the
    // fitted scales stay valid.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Loading an image and taking the snapshot share one handler, told apart by the index 0 or 1.
    connect(menu_load_image, &QAction::triggered, this, [this] { menu_load_image_Click(0); });
    connect(menu_snapshot_plan, &QAction::triggered, this, [this] { menu_load_image_Click(1); });
    connect(menu_exit, &QAction::triggered, this, &QWidget::close);
    connect(menu_on_top, &QAction::triggered, this, &Form_locator::menu_on_top_Click);
    connect(menu_edit_section_baseline, &QAction::triggered, this, &Form_locator::menu_edit_section_baseline_Click);
    connect(menu_digitise_section, &QAction::triggered, this, &Form_locator::menu_digitise_section_Click);
    connect(menu_celip_section_baseline, &QAction::triggered, this, &Form_locator::menu_celip_section_baseline_Click);
    // The pictures know nothing of the model. They pass on twips and buttons, and the window
    // decides what is being dragged.
    Picture_locator_plan->on_down = [this](double x, double y, Qt::MouseButton b) { plan_mouse_down(x, y, b); };
    Picture_locator_plan->on_move = [this](double x, double y, Qt::MouseButtons b) { plan_mouse_move(x, y, b); };
    Picture_locator_plan->on_up = [this](Qt::MouseButton b) { plan_mouse_up(b); };
    Picture_locator_plan->on_double_click = [this] { plan_double_click(); };
    Picture_locator_section->on_down = [this](double x, double z, Qt::MouseButton b) { side_mouse_down(x, z, b); };
    Picture_locator_section->on_move = [this](double x, double z, Qt::MouseButtons b) { side_mouse_move(x, z, b); };
    Picture_locator_section->on_up = [this](Qt::MouseButton b) { side_mouse_up(b); };

    LocatorState& st = locator_state();
    st.open = true;
    st.digitising = false;
    // The value -1 means that no first baseline point has been clicked; plan_mouse_down sets it to
    // 1 after the first one.
    st.click_state = -1;
    // setChecked does not emit triggered, so menu_on_top_Click does not run here and the window
    // flag has to be set separately.
    menu_on_top->setChecked(true);
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    section_windows().locator_open = true;
}

// Covers a window that is destroyed without a close event, so that the shared flags do not go on
// reporting an open locator.
Form_locator::~Form_locator() {
    section_windows().locator_open = false;
    locator_state().open = false;
}

void Form_locator::closeEvent(QCloseEvent* event) {
    // Also reached when the user closes the window directly, in which case close_locator_window
    // never runs; hence the same reset in both places.
    LocatorState& st = locator_state();
    st.x_min = st.x_max = st.y_min = st.y_max = 0.0;
    st.view_drawn = st.cursor_drawn = st.section_drawn = st.slab_drawn = st.open = false;
    section_windows().locator_open = false;
    QWidget::closeEvent(event);
}

void Form_locator::request_repaint() {
    // The host's functions are optional, so each is tested before it is called.
    if (sections_host().request_repaint)
        sections_host().request_repaint();
}

// ---- drawing ------------------------------------------------------------------------

void Form_locator::display_locator_vector(double x1, double y1, double x2, double y2, std::uint32_t colour, int width,
                                          int arrow) {
    const LocatorState& st = locator_state();
    // World ends become twips first, and the arrow is worked out in twips, so its head has the
    // same size at every model scale.
    const auto t1 = plan_twips(st, x1, y1), t2 = plan_twips(st, x2, y2);
    Picture_locator_plan->xor_line(t1[0], t1[1], t2[0], t2[1], colour, width);
    if (arrow != 0) {
        const double dx = t2[0] - t1[0], dy = t2[1] - t1[1], l = std::hypot(dx, dy);
        // The head goes 100 twips back from the tip and 50 to either side. For a line from (0, 0)
        // to (1000, 0) the strokes join the tip to (900, 50) and (900, -50). A line of 100 twips
        // or less gets no head, which also avoids dividing by a length of 0.
        if (l > 100.0) {
            const double ux = dx / l, uy = dy / l;
            Picture_locator_plan->xor_line(t2[0] - 100 * ux - 50 * uy, t2[1] - 100 * uy + 50 * ux, t2[0], t2[1], colour,
                                           width);
            Picture_locator_plan->xor_line(t2[0], t2[1], t2[0] - 100 * ux + 50 * uy, t2[1] - 100 * uy - 50 * ux, colour,
                                           width);
        }
    }
}

void Form_locator::display_section_vector(double x1, double z1, double x2, double z2, std::uint32_t colour, int width,
                                          int arrow) {
    const LocatorState& st = locator_state();
    // The side picture's counterpart of display_locator_vector: x runs across as in the plan, and
    // the second coordinate is the height.
    const auto t1 = side_twips(st, x1, z1), t2 = side_twips(st, x2, z2);
    Picture_locator_section->xor_line(t1[0], t1[1], t2[0], t2[1], colour, width);
    if (arrow != 0) {
        const double dx = t2[0] - t1[0], dy = t2[1] - t1[1], l = std::hypot(dx, dy);
        if (l > 100.0) {
            const double ux = dx / l, uy = dy / l;
            Picture_locator_section->xor_line(t2[0] - 100 * ux - 50 * uy, t2[1] - 100 * uy + 50 * ux, t2[0], t2[1],
                                              colour, width);
            Picture_locator_section->xor_line(t2[0], t2[1], t2[0] - 100 * ux + 50 * uy, t2[1] - 100 * uy - 50 * ux,
                                              colour, width);
        }
    }
}

// Toggles a red square, 60 twips on a side, at the same x in both pictures. Mode 1 keeps the
// position, so calling it before and after a change of position moves the marker. Mode -1 erases
// it and stores -99999, meaning no marker, after which further calls draw nothing until a position
// is set. Calling it with -1 when there is no marker is therefore harmless.
void Form_locator::display_selection_marker(std::int32_t mode) {
    LocatorState& st = locator_state();
    if (st.marker_x > -99999.0f) {
        const double x = st.marker_x, py = st.marker_plan_y, sy = st.marker_side_y;
        for (auto [picture, y] : {std::pair{Picture_locator_plan, py}, std::pair{Picture_locator_section, sy}}) {
            picture->xor_line(x - 30, y - 30, x + 30, y - 30, kRed, 2);
            picture->xor_line(x + 30, y - 30, x + 30, y + 30, kRed, 2);
            picture->xor_line(x + 30, y + 30, x - 30, y + 30, kRed, 2);
            picture->xor_line(x - 30, y + 30, x - 30, y - 30, kRed, 2);
        }
    }
    if (mode == -1)
        st.marker_x = st.marker_plan_y = st.marker_side_y = -99999.0f;
}

// Draws (or, drawn again, erases) the groups recorded as drawn from the last values.
void Form_locator::draw_view_groups() {
    const LocatorState& st = locator_state();
    display_locator_vector(st.viewer[0], st.viewer[1], st.look_at[0], st.look_at[1], kBlue, 2, 1);
    if (st.section_drawn) {
        display_locator_vector(st.start_x, st.start_y, st.end_x, st.end_y, kRed, 2, 1);
        if (st.slab_drawn) {
            // The offset is half the slab's width across the line. Adding it to both ends gives
            // one long side and subtracting it gives the other, and the two short sides join them.
            const double ox = st.slab_ox, oy = st.slab_oy;
            display_locator_vector(st.start_x + ox, st.start_y + oy, st.end_x + ox, st.end_y + oy, kGreen, 2, 0);
            display_locator_vector(st.end_x + ox, st.end_y + oy, st.end_x - ox, st.end_y - oy, kGreen, 2, 0);
            display_locator_vector(st.end_x - ox, st.end_y - oy, st.start_x - ox, st.start_y - oy, kGreen, 2, 0);
            display_locator_vector(st.start_x - ox, st.start_y - oy, st.start_x + ox, st.start_y + oy, kGreen, 2, 0);
        }
    }
    display_section_vector(st.viewer[0], st.viewer[2], st.look_at[0], st.look_at[2], kBlue, 2, 1);
    if (st.section_drawn) {
        // The side picture looks across the y axis, so only the x values of the line's ends count,
        // together with the section's top and bottom.
        display_section_vector(st.start_x, st.top, st.start_x, st.bottom, kRed, 2, 0);
        display_section_vector(st.start_x, st.bottom, st.end_x, st.bottom, kRed, 2, 0);
        display_section_vector(st.end_x, st.bottom, st.end_x, st.top, kRed, 2, 0);
        display_section_vector(st.end_x, st.top, st.start_x, st.top, kRed, 2, 0);
        if (st.slab_drawn)
            display_section_vector(st.start_x, st.slab_level, st.end_x, st.slab_level, kGreen, 2, 0);
    }
}

void Form_locator::display_locator_form() {
    LocatorState& st = locator_state();
    // The pictures are about to be wiped, so nothing counts as drawn any more. With a flag still
    // set, the next update would try to erase a missing mark and draw it instead.
    st.view_drawn = st.section_drawn = st.slab_drawn = st.cursor_drawn = false;
    // Both flags are held while the scales and pictures are being rebuilt, so an update arriving
    // in between returns without drawing at a half-set scale.
    st.view_update_running = st.cursor_update_running = true;
    st.look_at_drag = false;
    st.drag_source = -1;
    st.baseline_drag = false;
    st.handle = -1;
    st.marker_x = st.marker_plan_y = st.marker_side_y = -99999.0f;
    Picture_locator_plan->clear();
    Picture_locator_section->clear();
    const ModelBox model = model_box();
    // Sets the world window and the scales that plan_twips and side_twips use, so it must come
    // before the first conversion below.
    fit_locator(st, model, Picture_locator_plan->width_twips(), Picture_locator_plan->height_twips(),
                Picture_locator_section->height_twips());
    // The background image, placed by its world file over the plan's world window.
    if (!st.background_path.empty() && !Module_QORVBUtils::file_exists(st.background_path).empty()) {
        const std::filesystem::path path = Module_QORVBUtils::native_path(st.background_path);
        QImage picture(QString::fromStdString(path.string()));
        std::array<double, 6> t{};
        if (!picture.isNull() && read_world_file(path, t)) {
            // A world file gives the centre of the upper left pixel, so half a pixel is taken off
            // to reach the corner. With pixel sizes 2 and -2 and a centre of (101, 199) the corner
            // is (100, 200), and an image 50 pixels wide ends at x 200.
            const double left = t[4] - t[0] / 2.0, top = t[5] - t[3] / 2.0;
            const double right = left + t[0] * picture.width(), bottom = top + t[3] * picture.height();
            const auto a = plan_twips(st, left, top), b = plan_twips(st, right, bottom);
            QPainter p(&Picture_locator_plan->image());
            p.drawImage(QRectF(a[0] / kTwipsPerPixel, a[1] / kTwipsPerPixel, (b[0] - a[0]) / kTwipsPerPixel,
                               (b[1] - a[1]) / kTwipsPerPixel),
                        picture);
        }
    }
    // The model's extent.
    display_locator_vector(model.x_min, model.y_min, model.x_max, model.y_min, kBlack, 1, 0);
    display_locator_vector(model.x_max, model.y_min, model.x_max, model.y_max, kBlack, 1, 0);
    display_locator_vector(model.x_max, model.y_max, model.x_min, model.y_max, kBlack, 1, 0);
    display_locator_vector(model.x_min, model.y_max, model.x_min, model.y_min, kBlack, 1, 0);
    display_section_vector(model.x_min, model.z_max, model.x_max, model.z_max, kBlack, 1, 0);
    display_section_vector(model.x_max, model.z_max, model.x_max, model.z_min, kBlack, 1, 0);
    display_section_vector(model.x_max, model.z_min, model.x_min, model.z_min, kBlack, 1, 0);
    display_section_vector(model.x_min, model.z_min, model.x_min, model.z_max, kBlack, 1, 0);
    // Each flag is released just before the call that needs it, as both functions return at once
    // while their own flag is set.
    st.view_update_running = false;
    display_current_view_direction();
    st.cursor_update_running = false;
    display_current_view_cursor();
}

// Moves the view arrow, section line and slab to their present places. It first draws the old
// groups again from the values still in the state, which erases them, then copies the new values
// in and draws those. Copying first would lose the places to erase.
void Form_locator::display_current_view_direction() {
    LocatorState& st = locator_state();
    if (st.view_update_running)
        return;
    st.view_update_running = true;
    if (st.view_drawn)
        draw_view_groups();
    // Cleared before the new values are taken, so a section or plan slab that has gone since the
    // last drawing is not drawn again.
    st.view_drawn = st.section_drawn = st.slab_drawn = false;
    const view3d::ViewRendering& r = view3d::view_rendering();
    st.viewer = r.viewer_world;
    st.look_at = r.centre_world;
    const SectionDefinition& s = section_definition();
    // A length of 0 means that no section is defined, and only the view arrow is drawn.
    if (s.Length > 0.0) {
        st.start_x = s.X1, st.start_y = s.Y1, st.end_x = s.X2, st.end_y = s.Y2, st.top = s.Top, st.bottom = s.Bottom;
        st.section_drawn = true;
        if (section_windows().plan_open) {
            // The offset is at right angles to the line's direction. For a line running north,
            // direction (0, 1), and a width of 40 it is (20, 0), which puts the slab's long sides
            // 20 east and 20 west of the line.
            st.slab_ox = s.PlanWidth * s.DirY / 2.0;
            st.slab_oy = -s.PlanWidth * s.DirX / 2.0;
            st.slab_level = s.PlanLevel;
            st.slab_drawn = true;
        }
    }
    draw_view_groups();
    st.view_drawn = true;
    st.view_update_running = false;
}

void Form_locator::display_current_view_cursor() {
    LocatorState& st = locator_state();
    const view3d::ViewInteraction& v = view3d::view_interaction();
    // The running flag keeps a nested call from drawing between the erase and the redraw, which
    // would leave a stray crosshair.
    if (!v.crosshair_on || st.cursor_update_running)
        return;
    st.cursor_update_running = true;
    // Reads the cursor from the state each time it runs, so the same lambda erases at the old
    // place and, once st.cursor has been replaced, draws at the new one.
    auto crosshair = [&] {
        const auto p = plan_twips(st, st.cursor[0], st.cursor[1]);
        const auto s = side_twips(st, st.cursor[0], st.cursor[2]);
        Picture_locator_plan->xor_line(0, p[1], Picture_locator_plan->width_twips(), p[1], kGreen, 1);
        Picture_locator_plan->xor_line(p[0], 0, p[0], Picture_locator_plan->height_twips(), kGreen, 1);
        Picture_locator_section->xor_line(0, s[1], Picture_locator_section->width_twips(), s[1], kGreen, 1);
        Picture_locator_section->xor_line(s[0], 0, s[0], Picture_locator_section->height_twips(), kGreen, 1);
    };
    if (st.cursor_drawn)
        crosshair();
    st.cursor = v.cursor_world;
    crosshair();
    st.cursor_drawn = true;
    st.cursor_update_running = false;
}

// ---- mouse --------------------------------------------------------------------------

void Form_locator::plan_mouse_down(double tx, double ty, Qt::MouseButton button) {
    // Digitising takes precedence over dragging: while it is on, clicks are baseline points and no
    // handle can be caught.
    LocatorState& st = locator_state();
    if (button != Qt::LeftButton || st.mouse_busy)
        return;
    const double x = world_x(st, tx), y = world_y(st, ty);
    if (st.digitising) {
        if (st.click_state == -1) {
            st.band_start_x = static_cast<float>(tx), st.band_start_y = static_cast<float>(ty);
            // The value -99999 says that no rubber line has been drawn yet, so the first move has
            // nothing to erase.
            st.band_end_x = st.band_end_y = -99999.0f;
            st.first_point = {x, y};
            st.click_state = 1;
            return;
        }
        const std::array<double, 2> first = st.first_point;
        // Ends the mode before the new baseline is tried, so the rubber line is erased and the
        // menu reset whether or not digitised_baseline accepts the two points.
        end_baseline_digitising(kDigitiseSection);
        if (digitised_baseline(section_definition(), model_box(), first, {x, y}))
            finish_section_change();
        return;
    }
    st.mouse_busy = true;
    // Removes a marker left from a drag whose release never arrived, and the next statement clears
    // the drag flags for the same reason.
    display_selection_marker(-1);
    st.look_at_drag = false, st.drag_source = -1, st.baseline_drag = false, st.handle = -1;
    const auto look = plan_twips(st, st.look_at[0], st.look_at[1]);
    // The look-at point is tested before the section line, so it can still be caught where the two
    // overlap.
    if (std::hypot(tx - look[0], ty - look[1]) <= kLookAtReach) {
        st.marker_x = static_cast<float>(tx), st.marker_plan_y = static_cast<float>(ty);
        st.marker_side_y = static_cast<float>((st.z_max - st.viewer[2]) * st.sz + st.mz);
        // The look-at point and pan at the press are kept for the whole drag. Each move is worked
        // out from them and not from the previous move, so rounding does not add up.
        st.drag_look_at = st.look_at;
        const view3d::ViewRecord& v = view3d::current_view();
        st.drag_pan = {v.PanX, v.PanY, v.PanZ};
        // Source 0 marks a drag begun in the plan and 1 one begun in the side picture; each move
        // handler follows only its own.
        st.look_at_drag = true, st.drag_source = 0;
        view3d::view_interaction().panning = true;
        display_selection_marker(1);
    } else if (st.section_drawn) {
        // The handle is looked up in world coordinates, unlike the look-at point, whose reach is
        // measured in twips.
        const std::int32_t h = plan_handle(st, section_definition(), x, y);
        if (h != kHandleNone) {
            st.marker_x = static_cast<float>(tx), st.marker_plan_y = static_cast<float>(ty);
            st.marker_side_y = static_cast<float>((st.z_max - st.viewer[2]) * st.sz + st.mz);
            start_baseline_drag(st, section_definition(), h, x, y);
            display_selection_marker(1);
        }
    }
    st.mouse_busy = false;
}

void Form_locator::plan_mouse_move(double tx, double ty, Qt::MouseButtons buttons) {
    LocatorState& st = locator_state();
    const double x = world_x(st, tx), y = world_y(st, ty);
    // The position is shown before anything else is decided, so it stays current during drags and
    // digitising too.
    status_x->setText(QString::fromStdString(base::Format(x, "0.0")));
    status_y->setText(QString::fromStdString(base::Format(y, "0.0")));
    if (st.digitising && st.click_state == 1) {
        // Erases the previous rubber line from the stored ends, kept as floats, so both passes
        // convert the very same numbers and cover the same pixels.
        if (st.band_end_x > -99999.0f)
            Picture_locator_plan->xor_line(st.band_start_x, st.band_start_y, st.band_end_x, st.band_end_y, kRed, 2);
        st.band_end_x = static_cast<float>(tx), st.band_end_y = static_cast<float>(ty);
        Picture_locator_plan->xor_line(st.band_start_x, st.band_start_y, st.band_end_x, st.band_end_y, kRed, 2);
        return;
    }
    const bool look = st.look_at_drag && st.drag_source == 0;
    // Handles 0 to 3 belong to the plan and those above 9 to the side picture, so a drag begun in
    // one picture is not continued by moves over the other.
    const bool baseline = st.baseline_drag && st.handle >= 0 && st.handle <= 3;
    if (!look && !baseline) {
        plan_pointer(tx, ty, x, y);
        return;
    }
    if (!(buttons & Qt::LeftButton) || st.mouse_busy)
        return;
    // A drag clears the flag that plan_double_click tests; it comes back when the pointer next
    // moves over the line without a drag.
    st.over_line = false;
    st.mouse_busy = true;
    // Moves that report the same place again are skipped, which saves a repaint of the 3-D view
    // for each of them.
    if (std::hypot(tx - st.marker_x, ty - st.marker_plan_y) > 0.0) {
        display_selection_marker(1);  // erase at the old place
        st.marker_x = static_cast<float>(tx), st.marker_plan_y = static_cast<float>(ty);
        if (look) {
            view3d::ViewRecord& v = view3d::current_view();
            const float scale = view3d::world_display().WorldScale;
            // The pan goes against the pointer, scaled from world to display units, so the look-at
            // point follows the mouse. With a scale of 0.01, a pan of 0 and a look-at x of 500 at
            // the press, a pointer at 520 gives a pan of -0.2.
            v.PanX = static_cast<float>(st.drag_pan[0] - (x - st.drag_look_at[0]) * scale);
            v.PanY = static_cast<float>(st.drag_pan[1] - (y - st.drag_look_at[1]) * scale);
        } else {
            drag_baseline(st, section_definition(), x, y);
        }
        // Draws the marker at its new place, completing the pair begun by the erase above. An exit
        // between the two would leave the marker's recorded position and the picture out of step.
        display_selection_marker(1);
        request_repaint();
    }
    st.mouse_busy = false;
}

// The pointer over the plan picture while none of its drags runs: a sizing
// pointer over the look-at point, over the line's ends, along the line and on
// the slab's edge, the crosshair elsewhere. Resting on the line (an end or
// between them) sets the over-line flag that lets a double-click edit the
// section.
void Form_locator::plan_pointer(double tx, double ty, double x, double y) {
    LocatorState& st = locator_state();
    st.over_line = false;
    Qt::CursorShape shape = Qt::CrossCursor;
    const auto look = plan_twips(st, st.look_at[0], st.look_at[1]);
    if (std::hypot(tx - look[0], ty - look[1]) <= kLookAtReach) {
        shape = Qt::SizeHorCursor;
    } else if (st.section_drawn) {
        switch (plan_handle(st, section_definition(), x, y)) {
        case kHandleStart:
        case kHandleEnd:
            shape = Qt::SizeVerCursor;
            st.over_line = true;
            break;
        case kHandleLine:
            shape = Qt::SizeAllCursor;
            st.over_line = true;
            break;
        case kHandleSlabEdge: shape = Qt::SizeAllCursor; break;
        default: break;
        }
    }
    Picture_locator_plan->setCursor(shape);
}

void Form_locator::plan_mouse_up(Qt::MouseButton button) {
    if (button != Qt::LeftButton)
        return;
    LocatorState& st = locator_state();
    // Serves drags from either picture, because the flags are shared. A release that ends no drag,
    // such as one after a digitising click, does nothing.
    if (st.look_at_drag) {
        display_selection_marker(-1);
        st.look_at_drag = false, st.drag_source = -1;
        view3d::view_interaction().panning = false;
    } else if (st.baseline_drag) {
        display_selection_marker(-1);
        // The section window is laid out anew only when the drag ends; while it lasts, just a
        // repaint is requested for each move. There may be no section window, hence the test.
        if (Form_section* w = section_window())
            w->resize_form();
        st.baseline_drag = false, st.handle = -1;
    }
}

void Form_locator::plan_double_click() {
    LocatorState& st = locator_state();
    // The flag was set by the last pointer move, so a double-click away from the section line is
    // ignored.
    if (!st.over_line)
        return;
    menu_edit_section_baseline_Click();
}

// The side picture's counterpart of plan_mouse_down, in x and height. It has no digitising branch,
// so a click here is never taken as a baseline point.
void Form_locator::side_mouse_down(double tx, double tz, Qt::MouseButton button) {
    LocatorState& st = locator_state();
    if (button != Qt::LeftButton || st.mouse_busy)
        return;
    const double x = world_x(st, tx), z = world_z(st, tz);
    st.mouse_busy = true;
    display_selection_marker(-1);
    st.look_at_drag = false, st.drag_source = -1, st.baseline_drag = false, st.handle = -1;
    const auto look = side_twips(st, st.look_at[0], st.look_at[2]);
    if (std::hypot(tx - look[0], tz - look[1]) <= kLookAtReach) {
        st.marker_x = static_cast<float>(tx), st.marker_side_y = static_cast<float>(tz);
        // The marker appears in both pictures; the one not clicked gets its position from the
        // viewer's coordinate, converted with the plan's own scale and margin.
        st.marker_plan_y = static_cast<float>((st.y_max - st.viewer[1]) * st.sy + st.my);
        st.drag_look_at = st.look_at;
        const view3d::ViewRecord& v = view3d::current_view();
        st.drag_pan = {v.PanX, v.PanY, v.PanZ};
        st.look_at_drag = true, st.drag_source = 1;
        view3d::view_interaction().panning = true;
        display_selection_marker(1);
    } else if (st.section_drawn) {
        // The extra argument tells the lookup whether a plan window is open, the same condition
        // under which the slab's level is drawn in this picture.
        const std::int32_t h = side_handle(st, section_definition(), x, z, section_windows().plan_open);
        if (h != kHandleNone) {
            st.marker_x = static_cast<float>(tx), st.marker_side_y = static_cast<float>(tz);
            st.marker_plan_y = static_cast<float>((st.y_max - st.viewer[1]) * st.sy + st.my);
            start_baseline_drag(st, section_definition(), h, x, z);
            display_selection_marker(1);
        }
    }
    st.mouse_busy = false;
}

void Form_locator::side_mouse_move(double tx, double tz, Qt::MouseButtons buttons) {
    LocatorState& st = locator_state();
    const double x = world_x(st, tx), z = world_z(st, tz);
    status_x->setText(QString::fromStdString(base::Format(x, "0.0")));
    // The second status field shows the height while the pointer is over this picture, and the
    // northing while it is over the plan.
    status_y->setText(QString::fromStdString(base::Format(z, "0.0")));
    const bool look = st.look_at_drag && st.drag_source == 1;
    const bool baseline = st.baseline_drag && st.handle > 9;
    if (!look && !baseline) {
        side_pointer(tx, tz, x, z);
        return;
    }
    if (!(buttons & Qt::LeftButton) || st.mouse_busy)
        return;
    st.mouse_busy = true;
    if (std::hypot(tx - st.marker_x, tz - st.marker_side_y) > 0.0) {
        display_selection_marker(1);
        st.marker_x = static_cast<float>(tx), st.marker_side_y = static_cast<float>(tz);
        if (look) {
            view3d::ViewRecord& v = view3d::current_view();
            const float scale = view3d::world_display().WorldScale;
            // The same rule as in the plan, applied to x and height; the pan in y stays as it was.
            v.PanX = static_cast<float>(st.drag_pan[0] - (x - st.drag_look_at[0]) * scale);
            v.PanZ = static_cast<float>(st.drag_pan[2] - (z - st.drag_look_at[2]) * scale);
        } else {
            drag_baseline(st, section_definition(), x, z);
        }
        display_selection_marker(1);
        request_repaint();
    }
    st.mouse_busy = false;
}

// The pointer over the side picture while none of its drags runs: a diagonal
// sizing pointer over the look-at point; inside the section's box a west-east
// one near its ends, a north-south one near its top, its bottom or the plan
// slab's level, the four-way one elsewhere; the crosshair outside it.
void Form_locator::side_pointer(double tx, double tz, double x, double z) {
    const LocatorState& st = locator_state();
    Qt::CursorShape shape = Qt::CrossCursor;
    const auto look = side_twips(st, st.look_at[0], st.look_at[2]);
    if (std::hypot(tx - look[0], tz - look[1]) <= kLookAtReach) {
        shape = Qt::SizeFDiagCursor;
    } else if (st.section_drawn) {
        switch (side_handle(st, section_definition(), x, z, section_windows().plan_open)) {
        case kHandleStartX:
        case kHandleEndX: shape = Qt::SizeHorCursor; break;
        case kHandleTop:
        case kHandleBottom:
        case kHandleSlabLevel: shape = Qt::SizeVerCursor; break;
        case kHandleBox: shape = Qt::SizeAllCursor; break;
        default: break;
        }
    }
    Picture_locator_section->setCursor(shape);
}

// One release handler is enough for both pictures: it looks at the shared drag flags and not at
// where the button was released.
void Form_locator::side_mouse_up(Qt::MouseButton button) { plan_mouse_up(button); }

// ---- keys and menus -----------------------------------------------------------------

void Form_locator::keyPressEvent(QKeyEvent* event) {
    // Escape drops a baseline that is being digitised. The key is passed on to the base class in
    // either case.
    if (event->key() == Qt::Key_Escape && locator_state().digitising)
        end_baseline_digitising(kDigitiseSection);
    QWidget::keyPressEvent(event);
}

// Also called by menu commands when no digitising is going on; then there is no rubber line and
// just the caption is set. The rubber line is erased before its end is forgotten, since the erase
// needs the stored ends.
void Form_locator::end_baseline_digitising(const char* caption) {
    LocatorState& st = locator_state();
    if (st.click_state == 1 && st.band_end_x > -99999.0f)
        Picture_locator_plan->xor_line(st.band_start_x, st.band_start_y, st.band_end_x, st.band_end_y, kRed, 2);
    st.band_end_x = st.band_end_y = -99999.0f;
    st.click_state = -1;
    st.digitising = false;
    menu_digitise_section->setText(caption);
}

void Form_locator::finish_section_change() {
    show_or_lay_out_section_window();
    request_repaint();
}

void Form_locator::menu_digitise_section_Click() {
    LocatorState& st = locator_state();
    // The same menu entry starts and stops the mode. Stopping after the first click discards that
    // point, and the section definition has not been touched by then.
    if (st.digitising) {
        end_baseline_digitising(kDigitiseNew);
        return;
    }
    st.click_state = -1;
    st.digitising = true;
    menu_digitise_section->setText("Stop Digitising Baseline");
    platform::ui().message_box("Click on start and end points for the new section baseline", platform::vbOKOnly, "");
}

void Form_locator::menu_edit_section_baseline_Click() {
    // Any digitising under way is ended first, so that its rubber line and click state do not
    // linger behind the section dialog.
    end_baseline_digitising(kDigitiseNew);
    std::int16_t mode = OpenGL::kSectionStartExisting;
    OpenGL::start_section_view(mode, this);
    if (program::state().dialog_result == program::kDialogDone)
        request_repaint();
}

void Form_locator::menu_celip_section_baseline_Click() {
    end_baseline_digitising(kDigitiseNew);
    SectionDefinition& s = section_definition();
    // A length of 0 means there is no section line to clip, and the command ends without a
    // message.
    if (!(s.Length > 0.0))
        return;
    if (!clip_baseline(s, locator_state(), model_box())) {
        platform::ui().message_box("The current section line does not pass through the model window",
                                   platform::vbOKOnly, "");
        return;
    }
    request_repaint();
    // Redraws everything from the beginning, so the clipped line replaces the old one without a
    // separate erase.
    display_locator_form();
}

void Form_locator::menu_on_top_Click() {
    const bool on = menu_on_top->isChecked();
    locator_state().on_top = on;
    // Qt hides a top-level window when its flags change. The visibility is therefore read
    // beforehand, and the window is shown again only if it was visible.
    const bool visible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, on);
    if (visible)
        show();
}

void Form_locator::menu_load_image_Click(int index) {
    LocatorState& st = locator_state();
    // Declared outside the try block, because the steps after it depend on how far the snapshot
    // got, also when an exception cut it short.
    bool view_changed = false, written = false;
    try {
        if (index == 0) {
            std::string name = st.background_path;
            std::string filter;
            std::int32_t filter_index = 1;
            Module_QORVBUtils::grid_file_filter(filter_index, filter);
            // The same variable takes the filter number into the dialog and brings the outcome
            // back; anything but 0 is treated as no file chosen, and the old background stays.
            std::int32_t status = filter_index;
            Module_API_utilities::open_file_dialog(name, filter, "Select Image File", false, status);
            if (status != 0 || name.empty())
                return;
            st.background_path = name;
            display_locator_form();
            return;
        }
        // Snapshot model plan: the 3-D view from straight above, orthographic, on
        // white, without frame and labels, written with its world file.
        const std::string model = modelfiles::model_file_state().current_model_path;
        const std::string bitmap = model.empty() ? std::string("3DModel_plan.bmp")
                                                 : Module_QORVBUtils::file_base_name(model) + "_plan.bmp";
        view3d::ViewRecord& view = view3d::current_view();
        view3d::ViewInteraction& vi = view3d::view_interaction();
        view3d::ViewRendering& vr = view3d::view_rendering();
        auto& items = OpenGL_display_list::item_list();
        // Everything changed below is put back on every way out.
        struct Restore {
            // The members are filled in this order by the braces below, and they hold copies taken
            // before the first change. The destructor runs when the try block is left, whether
            // normally or by an exception, so the repaint after the block already finds the user's
            // view restored.
            view3d::ViewRecord view;
            std::array<double, 4> spin;
            bool perspective, black;
            std::int16_t show1 = 0, show2 = 0;
            ~Restore() {
                view3d::current_view() = view;
                view3d::view_interaction().spin_quaternion = spin;
                view3d::view_rendering().perspective = perspective;
                view3d::view_rendering().black_background = black;
                auto& list = OpenGL_display_list::item_list();
                // The list is checked again because its size decides whether the two entries
                // exist; the same test guards the saving and the hiding.
                if (list.size() > 2)
                    list[1].Show = show1, list[2].Show = show2;
            }
        } restore{view, vi.spin_quaternion, vr.perspective, vr.black_background,
                  items.size() > 2 ? items[1].Show : std::int16_t{0}, items.size() > 2 ? items[2].Show : std::int16_t{0}};
        view_changed = true;
        view.scale = 1.0f;
        view.Distance = sections_host().default_view_distance ? sections_host().default_view_distance() : view.Distance;
        view.PanX = view.PanY = view.PanZ = 0.0f;
        // A drag from a point to itself turns nothing, so this resets the rotation to the view
        // from above; the spin gets the same treatment, or the view could go on turning.
        Module_OpenGL_utils::trackball_rotation(0, 0, 0, 0, view.Rotation);
        Module_OpenGL_utils::trackball_rotation(0, 0, 0, 0, vi.spin_quaternion);
        vi.cursor_display = {0, 0, 0};
        vr.perspective = false;
        vr.black_background = false;
        if (items.size() > 2)
            items[1].Show = 0, items[2].Show = 0;
        // The view must really be drawn before its pixels are saved, so the immediate repaint is
        // used here and not the request for a later one.
        if (sections_host().repaint_now)
            sections_host().repaint_now();
        std::int32_t px = 0, py = 0;
        if (sections_host().save_view_bmp && sections_host().save_view_bmp(bitmap, px, py)) {
            const float scale = view3d::world_display().WorldScale;
            // Built from the half extents and viewer position that belong to the view just drawn,
            // while it is still in force. Adding w to the name, as in site_plan.bmp and
            // site_plan.bmpw, makes it the first name that read_world_file tries.
            base::write_file_atomic(bitmap + "w", plan_world_file_text(px, py, view3d::current_view().HalfWidth,
                                                                      view3d::current_view().HalfHeight, scale,
                                                                      vr.viewer_world[0], vr.viewer_world[1]));
            // Set after both files have been written, so a failed save or an exception leaves the
            // previous background in use.
            st.background_path = bitmap;
            written = true;
        }
    } catch (const std::exception&) {
        // The image commands end silently on a failure.
    }
    // The view put back is shown again, also when the snapshot failed.
    if (view_changed && sections_host().repaint_now)
        sections_host().repaint_now();
    // Comes after the ordinary view has been restored and repainted, so the locator takes its view
    // arrow from that one and not from the snapshot, and now shows the new image as its
    // background.
    if (written)
        display_locator_form();
}

} // namespace sections
