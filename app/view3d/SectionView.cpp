#include "app/view3d/SectionView.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QToolBar>
#include <QVBoxLayout>

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <exception>
#include <filesystem>

#include "app/scene/SceneDrawState.h"
#include "app/scene/SectionState.h"
#include "app/view3d/BmpExportPrompts.h"
#include "app/view3d/OpenGL_section_paint.h"
#include "app/view3d/SectionImageOutput.h"
#include "common/foundation/ProgramState.h"
#include "platform/UiServices.h"
#include "common/foundation/Module_API_utilities_folders.h"
#include "common/foundation/UTIL_files.h"

namespace view3d {

namespace {

constexpr int kKinds = 4;
constexpr int kStartWidth = 640;
constexpr int kStartHeight = 400;

std::array<QPointer<SectionViewWindow>, kKinds>& open_windows() {
    static std::array<QPointer<SectionViewWindow>, kKinds> windows;
    return windows;
}

bool valid_kind(std::int32_t kind) {
    return kind == OpenGL::kSectionWindow || kind == OpenGL::kPlanWindow || kind == OpenGL::kSlaveSectionWindow;
}

const char* caption_of(std::int32_t kind) {
    switch (kind) {
    case OpenGL::kPlanWindow: return "Plan";
    case OpenGL::kSlaveSectionWindow: return "Slave Section";
    default: return "Section";
    }
}

void set_open(std::int32_t kind, bool open) {
    sections::SectionWindowsState& w = sections::section_windows();
    if (kind == OpenGL::kSectionWindow) {
        w.section_open = open;
        // A digitising pick never outlives the section window.
        if (!open) w.section_select = sections::kSelectNone;
    } else if (kind == OpenGL::kPlanWindow) {
        w.plan_open = open;
    } else {
        w.slave_open = open;
    }
}

} // namespace

SectionView::SectionView(std::int32_t kind, QWidget* parent) : QOpenGLWidget(parent), kind_(kind) {
    setObjectName(QString("section_view_%1").arg(kind));
    setMouseTracking(true);
    setCursor(Qt::CrossCursor);
}

SectionView::~SectionView() { forget_handle(); }

void SectionView::forget_handle() {
    sections::SectionWindowsState& w = sections::section_windows();
    SceneDrawState& scene = scene_draw_state();
    const std::intptr_t h = handle();
    if (w.section_dc == h) w.section_dc = 0;
    if (w.plan_dc == h) w.plan_dc = 0;
    if (w.slave_dc == h) w.slave_dc = 0;
    if (scene.section_dc == h) scene.section_dc = 0;
    if (scene.slave_section_dc == h) scene.slave_section_dc = 0;
}

void SectionView::initializeGL() {
    sections::SectionWindowsState& w = sections::section_windows();
    SceneDrawState& scene = scene_draw_state();
    if (kind_ == OpenGL::kSectionWindow) {
        w.section_dc = handle();
        scene.section_dc = handle();
    } else if (kind_ == OpenGL::kPlanWindow) {
        w.plan_dc = handle();
    } else {
        w.slave_dc = handle();
        scene.slave_section_dc = handle();
    }
    // The drawing state the primitives expect, as in the main view.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_NORMALIZE);
    glShadeModel(GL_SMOOTH);
}

void SectionView::resizeGL(int w, int h) {
    const qreal ratio = devicePixelRatioF();
    sections::SectionWindowsState::DrawingArea area;
    area.width = static_cast<std::int16_t>(w * ratio);
    area.height = static_cast<std::int16_t>(h * ratio);
    area.bottom_offset = 0;
    // The slave section is painted with the section window's area.
    if (kind_ == OpenGL::kSectionWindow) sections::section_windows().section_area = area;
    if (kind_ == OpenGL::kPlanWindow) sections::section_windows().plan_area = area;
}

void SectionView::paintGL() {
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    OpenGL::paint_section_window(kind_);
}

std::int32_t SectionView::paint_now() {
    makeCurrent();
    const std::int32_t hits = OpenGL::paint_section_window(kind_);
    doneCurrent();
    return hits;
}

bool SectionView::save_bitmap(std::int32_t n, const std::string& fname, std::int32_t& nx, std::int32_t& ny,
                              std::string& error) {
    if (context() == nullptr) {
        error = "The window has not been drawn yet";
        return false;
    }
    makeCurrent();
    const bool ok = OpenGL::save_section_window_bmp(kind_, n, fname, nx, ny, error);
    doneCurrent();
    return ok;
}

SectionViewWindow::SectionViewWindow(std::int32_t kind, QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QString("section_window_%1").arg(kind));
    setWindowTitle(caption_of(kind));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (kind == OpenGL::kSectionWindow) {
        Toolbar_buttons = new QToolBar(this);
        Toolbar_buttons->setObjectName("Toolbar_buttons");
        connect(Toolbar_buttons->addAction("Show Plan"), &QAction::triggered, this,
                [] { show_section_view_window(OpenGL::kPlanWindow); });
        connect(Toolbar_buttons->addAction("Slave section"), &QAction::triggered, this,
                [] { show_section_view_window(OpenGL::kSlaveSectionWindow); });
        layout->addWidget(Toolbar_buttons);
    }
    view_ = new SectionView(kind, this);
    layout->addWidget(view_, 1);
    menu_bar = new QMenuBar(this);
    QMenu* edit = menu_bar->addMenu("&Edit");
    menu_copy = edit->addAction("Copy");
    menu_save_bmp = edit->addAction("Save Bitmap");
    connect(menu_copy, &QAction::triggered, this, [this] { menu_copy_Click(); });
    connect(menu_save_bmp, &QAction::triggered, this, [this] { menu_save_bmp_Click(); });
    layout->setMenuBar(menu_bar);
    resize(kStartWidth, kStartHeight);
    set_open(kind, true);
    if (valid_kind(kind)) open_windows()[static_cast<std::size_t>(kind)] = this;
}

SectionViewWindow::~SectionViewWindow() {
    const std::int32_t kind = view_->kind();
    set_open(kind, false);
    if (valid_kind(kind) && open_windows()[static_cast<std::size_t>(kind)] == this)
        open_windows()[static_cast<std::size_t>(kind)] = nullptr;
}

void SectionViewWindow::resize_form() {
    view_->update();
    if (view_->kind() == OpenGL::kSectionWindow) {
        if (SectionViewWindow* plan = section_view_window(OpenGL::kPlanWindow)) plan->resize_form();
    }
}

SectionViewWindow* section_view_window(std::int32_t kind) {
    if (!valid_kind(kind)) return nullptr;
    return open_windows()[static_cast<std::size_t>(kind)].data();
}

SectionViewWindow* show_section_view_window(std::int32_t kind) {
    if (!valid_kind(kind)) return nullptr;
    SectionViewWindow* w = section_view_window(kind);
    if (w == nullptr) w = new SectionViewWindow(kind);
    w->show();
    w->raise();
    return w;
}

void close_section_view_windows() {
    for (auto& w : open_windows())
        if (w) delete w.data();
}

void repaint_section_view_windows() {
    for (auto& w : open_windows())
        if (w) w->view()->update();
}

bool SectionViewWindow::menu_save_bmp_Click() {
    if (program::state().busy_flag != program::kFalse) return false;
    {
        program::BusyScope busy;
        const std::string path = ask_bmp_file_to_create();
        if (path.empty()) return false;
        const std::int32_t n = ask_image_enlargement();
        if (n < 1) return false;
        std::int32_t nx = 0, ny = 0;
        std::string error;
        if (!view_->save_bitmap(n, path, nx, ny, error)) {
            platform::ui().message_box("An error occurred while saving the image: " + error, platform::vbOKOnly, "");
            return false;
        }
    }
    view_->update();
    platform::ui().message_box("BMP export complete", platform::vbOKOnly, "");
    return true;
}

bool SectionViewWindow::menu_copy_Click() {
    if (program::state().busy_flag != program::kFalse) return false;
    program::BusyScope busy;
    const std::int32_t n = ask_image_enlargement();
    if (n < 1) return false;
    // The picture goes through a temporary BMP, removed again however the copy ends.
    std::string folder = Module_API_utilities::startup_folders().temp_folder;
    if (folder.empty()) folder = std::filesystem::temp_directory_path().string();
    const std::string temp = UTIL::make_temp_file_name(folder, "~QR");
    if (temp.empty()) return false;
    std::int32_t nx = 0, ny = 0;
    std::string error;
    bool ok = view_->save_bitmap(n, temp, nx, ny, error);
    QApplication::clipboard()->clear();
    if (ok) {
        const QImage image(QString::fromStdString(temp), "BMP");
        ok = !image.isNull();
        if (ok) QApplication::clipboard()->setImage(image);
    }
    std::error_code ec;
    std::filesystem::remove(temp, ec);
    if (!ok && !error.empty())
        platform::ui().message_box("An error occurred while saving the image: " + error, platform::vbOKOnly, "");
    return ok;
}

} // namespace view3d
