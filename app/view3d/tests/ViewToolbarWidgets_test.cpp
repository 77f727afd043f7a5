// The 3D view's tool buttons pressed in the main window under Xvfb: the mouse mode,
// the pressed button and the pointer each tool leaves (the custom pointers drawn
// by the view), the feature-editor requests and the annotation editor they open
// in the main window, the collaboration cursor's still, the key hint in the status bar, and
// the tools' debug trace lines.
#include "app/view3d/tests/View3dTestScene.h"

#include "app/foundation/Module_debug.h"
#include "app/interpretation/Form_3D_interp.h"
#include "app/mainwindow/frmOpenGL.h"
#include "app/presentation/AnnotationEditor.h"
#include "app/scene/Form_3D_interp_state.h"
#include "app/scene/MainWindowState.h"
#include "app/view3d/CursorReadout.h"
#include "app/view3d/OpenGLView.h"
#include "app/view3d/ViewPointer.h"
#include "app/view3d/ViewToolbar.h"
#include "app/view3d/ViewTools.h"
#include "testsupport/TempDir.h"

#include <QAction>
#include <QImageReader>
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace {

using view3d::ViewPointer;

class ToolbarWidgetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        itemstest::fresh_scene();
        view3d::reset_scene_draw_state();
        view3dtest::fresh_view(100, 100);
        graphics::drawing_state().gl_view_dc = 0;  // the view's own context makes OpenGL ready
        Form_3D_interp::reset_state();
        view3d::toolbar_state() = view3d::ToolbarState{};
        itemstest::make_item(5, "Models", 0, 1013);
        form = std::make_unique<frmOpenGL>();
        form->OGL_TreeView_List_reset_form_display();
        form->resize(1500, 700);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        ASSERT_TRUE(QTest::qWaitFor([this] { return form->OpenGL_view->opengl_ready(); }, 5000))
            << "the 3D view got no OpenGL context";
        view = form->OpenGL_view;
        QApplication::processEvents();
    }
    void TearDown() override {
        form.reset();
        Form_3D_interp::reset_state();
        OpenGL_display_list::init_graphics_list(0);
        graphics::reset_drawing_state();
    }

    QAction* button(const char* key) const {
        for (QAction* a : form->Toolbar_openGL->actions())
            if (a->objectName() == key) return a;
        return nullptr;
    }
    // The buttons shown pressed, by index.
    std::vector<int> pressed() const {
        std::vector<int> on;
        for (int i = 0; i < view3d::kToolbarButtons; ++i)
            if (QAction* a = button(view3d::kToolbarButtonTable[static_cast<std::size_t>(i)].key); a && a->isChecked())
                on.push_back(i + 1);
        return on;
    }
    void click(const char* key) {
        QAction* a = button(key);
        ASSERT_NE(a, nullptr) << key;
        a->trigger();
        QApplication::processEvents();
    }

    platform::ScopedScriptedUi ui;
    std::unique_ptr<frmOpenGL> form;
    view3d::OpenGLView* view = nullptr;
};

TEST_F(ToolbarWidgetsTest, EachToolButtonSetsItsModeItsPressedButtonAndItsPointer) {
    struct Case {
        const char* key;
        std::int32_t mode;
        std::vector<int> pressed;
        ViewPointer pointer;
        Qt::CursorShape shape;
        QPoint hot_spot{};  // of a picture pointer: where the click lands
    };
    const std::vector<Case> cases{
        {"Scale View", view3d::kModeScaleView, {2}, ViewPointer::Dolly, Qt::BitmapCursor, {16, 16}},
        {"Pan View", view3d::kModePanView, {5}, ViewPointer::Pan, Qt::BitmapCursor, {16, 16}},
        {"Rotate View", view3d::kModeRotateView, {6}, ViewPointer::Rotate, Qt::BitmapCursor, {16, 16}},
        // The zoom buttons change the mode and the pointer only; their pointers
        // point with the lens's centre.
        {"Zoom In", view3d::kModeZoomIn, {6}, ViewPointer::ZoomIn, Qt::BitmapCursor, {12, 12}},
        {"Zoom Out", view3d::kModeZoomOut, {6}, ViewPointer::ZoomOut, Qt::BitmapCursor, {12, 12}},
        {"Get Surface Coordinate", view3d::kModeSurfaceCoordinate, {7}, ViewPointer::Crosshair, Qt::CrossCursor},
        {"Identify", view3d::kModeIdentify, {16}, ViewPointer::ArrowQuestion, Qt::WhatsThisCursor},
        {"Collaboration cursor", view3d::kModeCollaboration, {14}, ViewPointer::Collaboration, Qt::BitmapCursor, {16, 16}},
        {"Select", view3d::kModeSelect, {1}, ViewPointer::Crosshair, Qt::CrossCursor},
        {"Light Position", view3d::kModeSelect, {1}, ViewPointer::Crosshair, Qt::CrossCursor},
    };
    for (const Case& c : cases) {
        click(c.key);
        EXPECT_EQ(view3d::view_interaction().mouse_mode, c.mode) << c.key;
        EXPECT_EQ(pressed(), c.pressed) << c.key;
        EXPECT_EQ(view3d::current_view_pointer(), c.pointer) << c.key;
        EXPECT_EQ(view->cursor().shape(), c.shape) << c.key;
        if (c.shape == Qt::BitmapCursor) {
            // The view shows the tool's own picture.
            const QImage shown = view->cursor().pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
            EXPECT_TRUE(shown == view3d::view_pointer_image(c.pointer)) << c.key;
            EXPECT_EQ(view->cursor().hotSpot(), c.hot_spot) << c.key;
        }
    }
}

TEST_F(ToolbarWidgetsTest, TheCustomPointersAreSixDistinctVisiblePictures) {
    std::set<QByteArray> seen;
    for (ViewPointer p : {ViewPointer::Rotate, ViewPointer::Pan, ViewPointer::Dolly, ViewPointer::ZoomIn,
                          ViewPointer::ZoomOut, ViewPointer::Collaboration}) {
        const QImage image = view3d::view_pointer_image(p);
        ASSERT_EQ(image.size(), QSize(view3d::kCursorImageSize, view3d::kCursorImageSize));
        int white = 0, black = 0, clear = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.alpha() == 0)
                    ++clear;
                else if (c.red() > 200 && c.green() > 200 && c.blue() > 200)
                    ++white;
                else if (c.red() < 50 && c.green() < 50 && c.blue() < 50)
                    ++black;
            }
        EXPECT_GT(white, 20);
        EXPECT_GT(black, 20);  // the outline that shows the figure on a white ground
        EXPECT_GT(clear, 400);
        seen.insert(QByteArray(reinterpret_cast<const char*>(image.constBits()), static_cast<int>(image.sizeInBytes())));
        EXPECT_TRUE(graphics_test::save_picture(image.scaled(128, 128), "view3d_pointer_" +
                                                                          std::to_string(static_cast<int>(p)) + ".png"));
    }
    EXPECT_EQ(seen.size(), 6u);
    EXPECT_TRUE(view3d::view_pointer_image(ViewPointer::Crosshair).isNull());
}

// The figures that are symmetric as the user sees them are drawn so, pixel for
// pixel: the pan cross and the collaboration ring about both axes and their
// diagonal, the dolly arrow about its upright, and the sign in the zoom lenses
// about the lens's centre (the handle aside).
TEST_F(ToolbarWidgetsTest, TheSymmetricPointersAreDrawnSymmetric) {
    struct Case {
        ViewPointer pointer;
        int cx, cy;   // the centre of symmetry, in the figure's units
        int radius;   // the square about it that is compared
        bool across;  // mirrored left to right
        bool down;    // mirrored top to bottom
        bool diagonal;  // mirrored about x = y
    };
    const std::vector<Case> cases{
        {ViewPointer::Pan, 16, 16, 16, true, true, true},
        {ViewPointer::Collaboration, 16, 16, 16, true, true, true},
        {ViewPointer::Dolly, 16, 16, 16, true, false, false},
        {ViewPointer::ZoomIn, 12, 12, 6, true, true, true},
        {ViewPointer::ZoomOut, 12, 12, 6, true, true, false},
    };
    for (const Case& c : cases) {
        const QImage image = view3d::view_pointer_image(c.pointer);
        // A pixel i covers [i, i + 1]: its mirror about c is 2c - 1 - i.
        int differing = 0;
        for (int y = c.cy - c.radius; y < c.cy + c.radius; ++y)
            for (int x = c.cx - c.radius; x < c.cx + c.radius; ++x) {
                const QRgb here = image.pixel(x, y);
                const int mx = 2 * c.cx - 1 - x, my = 2 * c.cy - 1 - y;
                if (c.across) differing += image.pixel(mx, y) != here;
                if (c.down) differing += image.pixel(x, my) != here;
                if (c.diagonal) differing += image.pixel(c.cx - c.cy + y, c.cy - c.cx + x) != here;
            }
        EXPECT_EQ(differing, 0) << static_cast<int>(c.pointer);
    }
}

// The Snapshot button takes the picture in the format and of the area the
// Snapshot menu chose: the model area as BMP, the whole window as JPEG.
TEST_F(ToolbarWidgetsTest, TheSnapshotButtonTakesTheFormatAndAreaTheSnapshotMenuChose) {
    testsupport::TempDir folder;
    testsupport::ScopedCurrentFolder here(folder.path());
    mainwindow::ShellState& shell = mainwindow::shell_state();
    const mainwindow::ShellState kept = shell;
    struct Case {
        std::int32_t format;
        std::int16_t model_only;
        const char* extension;
        QByteArray read_as;
        QSize size;
    };
    const std::vector<Case> cases{{0, -1, ".bmp", "bmp", view->size() * view->devicePixelRatio()},
                                  {1, 0, ".jpg", "jpeg", form->size() * form->devicePixelRatio()}};
    for (const Case& c : cases) {
        shell.snapshot_format = c.format;
        shell.snapshot_model_only = c.model_only;
        click("Snapshot");
        std::vector<std::filesystem::path> written;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
            if (entry.path().extension() == c.extension) written.push_back(entry.path());
        ASSERT_EQ(written.size(), 1u) << c.extension;
        QImageReader reader(QString::fromStdString(written[0].string()));
        EXPECT_EQ(reader.format(), c.read_as) << c.extension;
        EXPECT_EQ(reader.size(), c.size) << c.extension;
    }
    shell = kept;
    EXPECT_TRUE(ui->messages().empty());
}

TEST_F(ToolbarWidgetsTest, DrillholeAndFaultOpenTheQuickFeatureEditorOnANewFeature) {
    view3d::ViewActions& tools = view->window_actions();
    const auto window_request = tools.create_interpretation_feature;
    std::vector<std::pair<std::int32_t, std::int32_t>> requests;  // editor mode and item at each request
    tools.create_interpretation_feature = [&] {
        requests.emplace_back(Form_3D_interp::state().mode, Form_3D_interp::state().item_index);
        EXPECT_EQ(program::state().busy_flag, program::kFalse);
        window_request();
    };
    click("Pan View");
    // An editor left open on an item is closed first.
    Form_3D_interp::state().mode = Form_3D_interp::kFullEditor;
    Form_3D_interp::state().item_index = 7;
    view3d::view_interaction().animating = true;
    click("Drillhole");
    click("Fault");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0], std::make_pair(std::int32_t{Form_3D_interp::kQuickDrillhole}, std::int32_t{-1}));
    EXPECT_EQ(requests[1], std::make_pair(std::int32_t{Form_3D_interp::kQuickFault}, std::int32_t{-1}));
    EXPECT_FALSE(view3d::view_interaction().animating);
    EXPECT_EQ(view3d::view_interaction().mouse_mode, view3d::kModeSelect);
    EXPECT_EQ(pressed(), (std::vector<int>{1}));
    EXPECT_EQ(view3d::current_view_pointer(), ViewPointer::Crosshair);
    // The quick-definition editor opens on the new feature; the second replaces the first.
    EXPECT_TRUE(ui->messages().empty());
    ASSERT_NE(Form_3D_interp::open_editor(), nullptr);
    EXPECT_EQ(Form_3D_interp::open_editor()->windowTitle(), "Create Fault Plane");
    EXPECT_EQ(Form_3D_interp::state().mode, Form_3D_interp::kQuickFault);
    Form_3D_interp::unload_editor();
    EXPECT_EQ(Form_3D_interp::state().mode, Form_3D_interp::kClosed);
}

TEST_F(ToolbarWidgetsTest, AnnotationLeavesTheToolAndOpensTheAnnotationEditor) {
    click("Rotate View");
    click("Annotation");
    EXPECT_EQ(view3d::view_interaction().mouse_mode, view3d::kModeSelect);
    EXPECT_EQ(pressed(), (std::vector<int>{1}));
    EXPECT_TRUE(ui->messages().empty());
    ASSERT_NE(form->Frame_annotate, nullptr);
    EXPECT_TRUE(form->Frame_annotate->annotation_active);
    EXPECT_TRUE(form->Frame_annotate->isVisible());
    EXPECT_FALSE(form->Toolbar_openGL->isVisible());
    EXPECT_EQ(program::state().busy_flag, program::kFalse);
}

TEST_F(ToolbarWidgetsTest, TheCollaborationCursorTakesOneStillThatTheNextToolRemoves) {
    view->paint_now();
    // A repaint still deferred from the window's layout would take the still
    // away as soon as it is taken: it is let run first.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !view->repaint_pending(); }, 5000));
    view3d::collaboration_cursor().band_active = 1;  // a band left from an earlier use
    click("Collaboration cursor");
    ASSERT_TRUE(view->Picture_world->isVisible());
    const qint64 still = view->Picture_world->pixmap().cacheKey();
    EXPECT_FALSE(view->Picture_world->pixmap().isNull());
    EXPECT_EQ(view->Picture_world->pixmap().size(), view->size() * view->devicePixelRatio());
    EXPECT_EQ(view3d::collaboration_cursor().band_x0, view3d::kBandUnset);
    EXPECT_EQ(view3d::collaboration_cursor().cursor_drawn, 0);
    EXPECT_EQ(view3d::collaboration_cursor().band_active, 0);
    // Pressed again while in the tool: only the button, no new still.
    click("Collaboration cursor");
    EXPECT_EQ(view->Picture_world->pixmap().cacheKey(), still);
    EXPECT_EQ(pressed(), (std::vector<int>{14}));
    // Another tool repaints the view, which takes the still away.
    click("Select");
    EXPECT_FALSE(view->Picture_world->isVisible());
    EXPECT_EQ(view3d::view_interaction().mouse_mode, view3d::kModeSelect);
}

TEST_F(ToolbarWidgetsTest, MovingOverTheToolbarShowsTheButtonsKeyInPanel4) {
    for (const char* key : {"Select", "Scale View", "Pan View"}) {
        QWidget* widget = form->Toolbar_openGL->widgetForAction(button(key));
        ASSERT_NE(widget, nullptr) << key;
        const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
        QMouseEvent move(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &move);
        EXPECT_EQ(form->StatusBar_openGL[3]->text().toStdString(), key);
    }
    EXPECT_TRUE(graphics_test::save_picture(form->grab().toImage(), "view3d_toolbar_key_hint.png"));
    // The rule: the last button whose left edge lies left of x; past the last
    // button, the last one.
    const std::vector<int> lefts{0, 30, 70};
    struct Case {
        float x_twips;
        int button;
    };
    for (const Case& c : {Case{0.0f, 1}, Case{450.0f, 1}, Case{451.0f, 2}, Case{1050.0f, 2}, Case{1051.0f, 3},
                          Case{99999.0f, 3}})
        EXPECT_EQ(view3d::toolbar_hint_button(c.x_twips, lefts, 15.0f), c.button) << c.x_twips;
}

TEST_F(ToolbarWidgetsTest, TheToolsWriteTheirTraceLinesWhileTheTraceIsOn) {
    testsupport::TempDir dir;
    Module_debug::State& debug = Module_debug::state();
    const Module_debug::State saved = debug;
    debug.debug_file = dir.file("Orvelle.debug");
    debug.debug_level = 1;
    Module_debug::write_debug_trace(Module_debug::kStartTrace, "");
    click("Get Surface Coordinate");
    view3d::ViewActions actions;
    actions.pick = [] {
        view3d::ViewInteraction& vi = view3d::view_interaction();
        vi.pick_world = {1.0, 2.0, 3.0};
        vi.pick_window = {0.0, 0.0, 0.5};
        return std::int32_t{1003};
    };
    actions.tree_node_count = [] { return std::int32_t{5}; };
    actions.select_tree_node = [](std::int32_t) {};
    view3d::tool_mouse_down(10.0f, 10.0f, actions);
    view3d::rubber_line_move(20.0f, 20.0f, actions);
    view3d::rubber_line_move(25.0f, 20.0f, actions);
    debug = saved;
    const std::string text = testsupport::TempDir::read(dir.file("Orvelle.debug"));
    for (const char* line : {"Button Pressed: Get Surface Coordinate", "Call pick_display",
                             "pick_display coords: 1.00 2.00 3.00", "pick_display index: 3",
                             "TreeView_display_list.SelectedNode ok", "pick_display depth coord: 0.5000",
                             "turn on distance digitising mode", "remove the old line for distance digitising mode"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
}

} // namespace
