// The annotation editor in the main window under Xvfb: File > "Annotate image"
// takes the view's picture as the canvas (and leaves it on the clipboard), swaps
// the main menus and panels for the editor's, and "Exit Annotation" brings them
// back; the window's close and resize while it is open; a picture drawn with the
// mouse, undone, drawn again and saved, read back by ImageMagick; the action-code
// entry; and the logo drawn over the view, its size, its pixels and its removal.
#include "app/view3d/tests/View3dWindowFixture.h"

#include "app/graphics/Module_output_VRML_defs.h"
#include "app/mainwindow/frmOpenGL.h"
#include "app/modelfiles/ViewpointFile.h"
#include "app/presentation/AnnotationEditor.h"
#include "app/presentation/Form_VRML.h"
#include "app/scene/Form_VRML_state.h"
#include "app/scene/LogoOverlay.h"
#include "app/scene/MainWindowState.h"
#include "app/view3d/ViewInteraction.h"
#include "platform/ProgramFile.h"
#include "testsupport/ModalDialogDriver.h"
#include "testsupport/OracleCommand.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolBar>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

class AnnotationWindowTest : public view3dtest::View3dWindowFixture {
protected:
    void SetUp() override {
        mainwindow::remove_logo();
        View3dWindowFixture::SetUp();
        if (HasFatalFailure()) return;
        editor = form->Frame_annotate;
        ASSERT_NE(editor, nullptr);
    }
    void TearDown() override {
        View3dWindowFixture::TearDown();
        mainwindow::remove_logo();
    }
    // The menu-bar entries shown, by caption.
    std::vector<std::string> menus_shown() const {
        std::vector<std::string> out;
        for (QAction* a : form->menuBar()->actions())
            if (a->isVisible()) out.push_back(a->text().toStdString());
        return out;
    }
    QToolBar* viewer_bar() const { return form->findChild<QToolBar*>("StatusBar_viewer_position"); }
    void open_editor() {
        ASSERT_TRUE(form->menu_annotate->isEnabled());
        form->menu_annotate->trigger();
        QApplication::processEvents();
        ASSERT_TRUE(editor->annotation_active);
    }
    // Opens the editor and returns the picture the clipboard holds the moment
    // the opening wrote it there. Test programs running side by side on one X
    // server share its clipboard and may write to it at any time, so it is read
    // as soon as this program has written it. The clipboard answers with this
    // program's own data (a plain QMimeData; another program's comes through
    // X as Qt's xcb clipboard data) only while this program holds it: should
    // another program have taken it first, the editor is closed and opened again
    // and the copy that opening writes is read.
    QImage open_editor_reading_clipboard() {
        QClipboard* clipboard = QGuiApplication::clipboard();
        QImage written;
        bool read_own = false;
        const QMetaObject::Connection spy = QObject::connect(clipboard, &QClipboard::dataChanged, clipboard, [&] {
            const QMimeData* data = clipboard->mimeData();
            if (read_own || data == nullptr || data->metaObject() != &QMimeData::staticMetaObject) return;
            read_own = true;
            written = qvariant_cast<QImage>(data->imageData()).convertToFormat(QImage::Format_RGB32);
        });
        for (int attempt = 1; attempt <= kClipboardAttempts && !read_own; ++attempt) {
            if (attempt > 1) {
                form->menu_annotate_file_exit->trigger();
                QApplication::processEvents();
            }
            open_editor();
            if (HasFatalFailure()) break;
        }
        QObject::disconnect(spy);
        EXPECT_TRUE(read_own) << "another program held the clipboard at each of " << kClipboardAttempts << " openings";
        return written;
    }
    static constexpr int kClipboardAttempts = 20;
    AnnotationEditor* editor = nullptr;
};

TEST_F(AnnotationWindowTest, OpeningTakesTheViewsPictureAndSwapsTheMenusAndPanelsUntilExit) {
    EXPECT_FALSE(form->menu_annotate_file->menuAction()->isVisible());
    const std::vector<std::string> before = menus_shown();
    ASSERT_GT(before.size(), 5u);
    const QImage view_picture = view->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    const QSize view_size = view->size() * view->devicePixelRatio();
    const QPoint red = pixel_of(-10, -10);
    view3d::view_interaction().mouse_mode = view3d::kModeRotateView;
    const QImage copied = open_editor_reading_clipboard();
    if (HasFatalFailure()) return;
    EXPECT_EQ(view3d::view_interaction().mouse_mode, view3d::kModeSelect);
    EXPECT_EQ(editor->canvas.image.size(), view_size);
    EXPECT_EQ(editor->canvas.image, view_picture);
    EXPECT_EQ(editor->canvas.image.pixelColor(red), QColor(255, 0, 0));
    EXPECT_EQ(copied, view_picture);
    EXPECT_EQ(menus_shown(), (std::vector<std::string>{"File", "Edit", "&Help"}));
    EXPECT_FALSE(form->menu_read_binary_model[1]->isVisible());
    EXPECT_FALSE(form->Toolbar_openGL->isVisible());
    EXPECT_FALSE(form->Picture_display_list->isVisible());
    EXPECT_FALSE(viewer_bar()->isVisible());
    EXPECT_FALSE(form->statusBar()->isVisible());
    EXPECT_TRUE(editor->isVisible());
    EXPECT_TRUE(editor->Frame_Tools->isEnabled());
    EXPECT_EQ(editor->geometry(), QRect(0, form->menuBar()->geometry().bottom() + 1, form->width(),
                                        form->height() - form->menuBar()->geometry().bottom() - 1));
    // The window's resize lays the editor out again at once.
    form->resize(1000, 720);
    QApplication::processEvents();
    EXPECT_EQ(editor->width(), form->width());
    EXPECT_EQ(editor->StatusBar_paint->geometry().bottom(), editor->height() - 1);
    EXPECT_EQ(editor->Frame_Color->geometry().bottom() + 1, editor->StatusBar_paint->y());

    form->menu_annotate_file_exit->trigger();
    QApplication::processEvents();
    EXPECT_FALSE(editor->annotation_active);
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(menus_shown(), before);
    EXPECT_TRUE(form->menu_read_binary_model[1]->isVisible());
    EXPECT_TRUE(form->Toolbar_openGL->isVisible());
    EXPECT_TRUE(form->Picture_display_list->isVisible());
    EXPECT_TRUE(viewer_bar()->isVisible());
    EXPECT_TRUE(form->statusBar()->isVisible());
}

// The editor hides the 3-D view it lies over: the window shows the tool palette,
// the colour bar and the status bar as they draw themselves, with none of the
// view's picture between their controls.
TEST_F(AnnotationWindowTest, TheEditorsBarsHideTheViewBeneathThem) {
    open_editor();
    if (HasFatalFailure()) return;
    QApplication::processEvents();
    const QImage window = form->grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (QWidget* part : {static_cast<QWidget*>(editor->Frame_Tools), static_cast<QWidget*>(editor->Frame_Color),
                          editor->StatusBar_paint}) {
        SCOPED_TRACE(part->objectName().toStdString());
        const QRect area(part->mapTo(form.get(), QPoint(0, 0)), part->size());
        ASSERT_TRUE(window.rect().contains(area));
        QImage own(part->size(), QImage::Format_RGB32);
        own.fill(editor->palette().color(QPalette::Window));
        {
            QPainter painter(&own);
            part->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
        }
        EXPECT_EQ(window.copy(area), own);
    }
}

// The still is shown whole, with no scroll bar, at the window's sizes.
TEST_F(AnnotationWindowTest, TheStillIsShownWholeWithoutAScrollBar) {
    for (const QSize size : {QSize(1000, 700), QSize(800, 600), QSize(1280, 900)}) {
        form->resize(size);
        QApplication::processEvents();
        open_editor();
        if (HasFatalFailure()) return;
        QApplication::processEvents();
        const QSize still = editor->canvas.image.size();
        const QSize shown = editor->canvas_area->viewport()->size();
        EXPECT_GE(shown.width(), still.width()) << size.width() << "x" << size.height();
        EXPECT_GE(shown.height(), still.height()) << size.width() << "x" << size.height();
        EXPECT_FALSE(editor->canvas_area->horizontalScrollBar()->isVisible()) << size.width();
        EXPECT_FALSE(editor->canvas_area->verticalScrollBar()->isVisible()) << size.width();
        form->menu_annotate_file_exit->trigger();
        QApplication::processEvents();
    }
}

TEST_F(AnnotationWindowTest, PanelsSetToShowNoneStayHiddenAfterTheEditor) {
    form->menu_panel_show_Click(1);
    open_editor();
    form->menu_annotate_file_exit->trigger();
    EXPECT_FALSE(form->Toolbar_openGL->isVisible());
    EXPECT_FALSE(form->Picture_display_list->isVisible());
    EXPECT_FALSE(viewer_bar()->isVisible());
    EXPECT_FALSE(form->statusBar()->isVisible());
    form->menu_panel_show_Click(0);
    open_editor();
    form->menu_annotate_file_exit->trigger();
    EXPECT_TRUE(form->Toolbar_openGL->isVisible());
    EXPECT_TRUE(form->statusBar()->isVisible());
}

TEST_F(AnnotationWindowTest, ClosingTheWindowWhileEditingOnlyLeavesTheEditor) {
    open_editor();
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(editor->annotation_active);
    EXPECT_TRUE(form->Toolbar_openGL->isVisible());
    // A reset of the display (a model read) also brings the view back.
    open_editor();
    form->reset_frmopenGL_display();
    EXPECT_FALSE(editor->annotation_active);
    EXPECT_FALSE(editor->isVisible());
    EXPECT_TRUE(form->menu_file->menuAction()->isVisible());
}

TEST_F(AnnotationWindowTest, APictureDrawnUndoneDrawnAgainAndSavedIsWhatImageMagickReads) {
    open_editor();
    editor->optTools[PaintTool::kRectangle]->click();
    editor->lblColor_MouseDown(11, 1, 0, 0, 0);  // cyan
    QWidget* canvas = editor->Picture_save;
    const auto drag = [canvas](QPoint from, QPoint to) {
        QTest::mousePress(canvas, Qt::LeftButton, {}, from);
        for (int k = 1; k <= 8; ++k) {
            QMouseEvent move(QEvent::MouseMove, QPointF(from + (to - from) * k / 8),
                             canvas->mapToGlobal(QPointF(from + (to - from) * k / 8)), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QApplication::sendEvent(canvas, &move);
        }
        QTest::mouseRelease(canvas, Qt::LeftButton, {}, to);
    };
    const QImage still = editor->canvas.image.copy();
    drag({20, 30}, {120, 90});
    EXPECT_EQ(editor->canvas.image.pixelColor(20, 60), QColor(0, 255, 255));
    EXPECT_TRUE(editor->menu_annotate_edit_undo->isEnabled());
    editor->menu_annotate_edit_undo->trigger();
    EXPECT_EQ(editor->canvas.image, still);
    EXPECT_TRUE(editor->menu_annotate_edit_redo->isEnabled());
    drag({40, 50}, {200, 150});
    EXPECT_FALSE(editor->menu_annotate_edit_redo->isEnabled());
    EXPECT_EQ(editor->canvas.image.pixelColor(20, 60), still.pixelColor(20, 60));
    EXPECT_EQ(editor->canvas.image.pixelColor(40, 100), QColor(0, 255, 255));

    const std::string path = folder.file("annotated.bmp");
    ui->plan_save_file({true, path, 1});
    form->menu_annotate_file_save->trigger();
    ASSERT_FALSE(ui->messages().empty());
    EXPECT_EQ(ui->messages().back(), "Image export complete");
    const auto info = oracle::run("identify -format '%m %w %h' '" + path + "'");
    ASSERT_TRUE(info) << "ImageMagick's identify is needed";
    EXPECT_EQ(*info, "BMP3 " + std::to_string(still.width()) + " " + std::to_string(still.height()));
    for (const QPoint p : {QPoint(40, 100), QPoint(20, 60), pixel_of(-10, -10)}) {
        const auto pixel = oracle::run("convert '" + path + "' -format '%[fx:int(255*p{" + std::to_string(p.x()) +
                                       "," + std::to_string(p.y()) + "}.r)],%[fx:int(255*p{" + std::to_string(p.x()) +
                                       "," + std::to_string(p.y()) + "}.g)],%[fx:int(255*p{" + std::to_string(p.x()) +
                                       "," + std::to_string(p.y()) + "}.b)]' info:");
        ASSERT_TRUE(pixel);
        const QColor c = editor->canvas.image.pixelColor(p);
        EXPECT_EQ(*pixel, std::to_string(c.red()) + "," + std::to_string(c.green()) + "," + std::to_string(c.blue()))
            << p.x() << "," << p.y();
    }
    const std::string viewpoint = testsupport::TempDir::read(folder.file("annotated.vpt"));
    EXPECT_EQ(viewpoint.rfind(modelfiles::kViewpointMarker, 0), 0u);
}

// The editor hides the panels around the view, which grows underneath it; the
// viewpoint file saved beside the picture still gives the picture's size, and
// the view has its own size back once the editor is left. A view of a single
// pixel gives a one-pixel picture and its viewpoint.
TEST_F(AnnotationWindowTest, TheViewpointFileBesideAnAnnotatedPictureHasThePicturesSize) {
    struct Case {
        std::string name;
        QSize fixed;  // the view's size forced, or none
    };
    const std::vector<Case> cases{{"the window's view", QSize()}, {"a view of one pixel", QSize(1, 1)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.fixed.isValid()) view->setFixedSize(c.fixed);
        QApplication::processEvents();
        view->paint_now();
        QApplication::processEvents();
        const QSize before = view->size();
        const view3d::ViewSize size_before = view3d::view_size();
        ASSERT_EQ(QSize(size_before.view_width, size_before.view_height), before);
        open_editor();
        if (HasFatalFailure()) return;
        QApplication::processEvents();
        if (!c.fixed.isValid()) ASSERT_GT(view->height(), before.height()) << "the panels went: the view grew";
        EXPECT_EQ(editor->canvas.image.size(), before);

        const std::string path = folder.file("sized_" + std::to_string(before.width()) + ".bmp");
        ui->plan_save_file({true, path, 1});
        form->menu_annotate_file_save->trigger();
        ASSERT_FALSE(ui->messages().empty());
        EXPECT_EQ(ui->messages().back(), "Image export complete");
        const auto picture = oracle::run("identify -format '%w %h' '" + path + "'");
        ASSERT_TRUE(picture) << "ImageMagick's identify is needed";
        EXPECT_EQ(*picture, std::to_string(before.width()) + " " + std::to_string(before.height()));
        std::istringstream vpt(testsupport::TempDir::read(path.substr(0, path.size() - 4) + ".vpt"));
        std::string marker, sizes;
        std::getline(vpt, marker);
        std::getline(vpt, sizes);
        EXPECT_EQ(marker.rfind(modelfiles::kViewpointMarker, 0), 0u);
        EXPECT_EQ(sizes.substr(0, sizes.find_last_not_of("\r ") + 1), *picture);

        form->menu_annotate_file_exit->trigger();
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->size() == before; }, 2000));
        QApplication::processEvents();
        const view3d::ViewSize& after = view3d::view_size();
        EXPECT_EQ(QSize(after.view_width, after.view_height), before);
        if (c.fixed.isValid()) {
            view->setMinimumSize(0, 0);
            view->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
            QApplication::processEvents();
        }
    }
}

// While held the view's size values stay whatever the widget's size does;
// letting go takes the widget's size, in either direction alone.
TEST_F(AnnotationWindowTest, AViewSizeHeldUnderTheEditorIsTheWidgetsAgainOnceLetGo) {
    struct Case {
        std::string name;
        QSize shrink;
    };
    const std::vector<Case> cases{{"narrower", QSize(30, 0)}, {"lower", QSize(0, 20)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QApplication::processEvents();
        const QSize before = view->size();
        view->hold_view_size(true);
        view->setFixedSize(before - c.shrink);
        QApplication::processEvents();
        ASSERT_EQ(view->size(), before - c.shrink);
        EXPECT_EQ(QSize(view3d::view_size().view_width, view3d::view_size().view_height), before);
        view->hold_view_size(false);
        EXPECT_EQ(QSize(view3d::view_size().view_width, view3d::view_size().view_height), before - c.shrink);
        view->setMinimumSize(0, 0);
        view->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->size() == before; }, 2000));
    }
}

TEST_F(AnnotationWindowTest, TheActionCodeEntryOpensTheEditorLockedAndLeavesIt) {
    form->set_annotation_state(4, 3, 0, 0, 0, "");
    EXPECT_TRUE(editor->annotation_active);
    EXPECT_EQ(editor->paint.brush_shape, 3);
    EXPECT_FALSE(editor->Frame_Tools->isEnabled());
    EXPECT_FALSE(editor->Frame_Color->isEnabled());
    EXPECT_FALSE(form->menu_file->menuAction()->isVisible());
    form->set_annotation_state(-1, 0, 0, 0, 0, "");
    EXPECT_FALSE(editor->annotation_active);
    EXPECT_TRUE(form->menu_file->menuAction()->isVisible());
    // The menu opens it unlocked again.
    open_editor();
    EXPECT_TRUE(editor->Frame_Tools->isEnabled());
}

// "&Create New 3D Object" is offered only when the program does not run as
// itself: a model's reload shows it or hides it by the program's name, the
// editor hides it while open, and "Exit Annotation" leaves it as the name says.
TEST_F(AnnotationWindowTest, CreateNew3DObjectFollowsTheProgramsNameThroughAReloadAndTheEditor) {
    struct ProgramName {
        ~ProgramName() { platform::set_program_file_override(std::nullopt); }
    } put_back;
    struct Case {
        const char* program;
        bool offered;
    };
    // The other identity first: the reload must hide a menu shown before it.
    for (const Case& c : {Case{"/opt/kestrin/bin/kestrin3d.exe", true}, Case{"/opt/bin/orvelle", false},
                          Case{"/opt/kestrin/bin/kestrin3d.exe", true}, Case{"/usr/bin/MyOrvelle2", false}}) {
        platform::set_program_file_override(std::string(c.program));
        form->OGL_TreeView_List_reset_form_display();
        ASSERT_NE(form->menu_reload, nullptr);
        QAction* create = form->menu_reload->menuAction();
        EXPECT_EQ(create->isVisible(), c.offered) << c.program;
        const std::vector<std::string> shown = menus_shown();
        EXPECT_EQ(std::count(shown.begin(), shown.end(), "&Create New 3D Object"), c.offered ? 1 : 0) << c.program;
        open_editor();
        if (HasFatalFailure()) return;
        EXPECT_FALSE(create->isVisible()) << c.program;
        form->menu_annotate_file_exit->trigger();
        QApplication::processEvents();
        EXPECT_FALSE(editor->annotation_active);
        EXPECT_EQ(create->isVisible(), c.offered) << c.program << " after the editor";
        EXPECT_TRUE(form->menu_file->menuAction()->isVisible());
    }
}

TEST_F(AnnotationWindowTest, TheLogoIsFittedDrawnAtTheTopLeftAndTakenAwayByAModelRead) {
    ASSERT_NE(form->menu_add_logo, nullptr);
    QImage picture(120, 30, QImage::Format_RGB32);
    picture.fill(QColor(255, 0, 0));
    const std::string logo = folder.file("logo.bmp");
    ASSERT_TRUE(picture.save(QString::fromStdString(logo), "BMP"));
    ui->plan_open_file({true, logo, 1});
    form->menu_add_logo->trigger();
    const auto dialogs = ui->calls_of(platform::ScriptedUiServices::Kind::OpenFile);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].file.title, "Select the required logo file");
    const mainwindow::LogoOverlay& overlay = mainwindow::logo_overlay();
    EXPECT_EQ(overlay.shown, -1);
    EXPECT_EQ(overlay.width, 60);
    EXPECT_EQ(overlay.height, 15);
    // On the black view the inverted picture is copied: cyan, 60 x 15 at the top left.
    view->paint_now();
    QImage shown = view->grabFramebuffer();
    EXPECT_EQ(shown.pixelColor(0, 0), QColor(0, 255, 255));
    EXPECT_EQ(shown.pixelColor(59, 14), QColor(0, 255, 255));
    EXPECT_NE(shown.pixelColor(60, 5), QColor(0, 255, 255));
    EXPECT_NE(shown.pixelColor(5, 15), QColor(0, 255, 255));
    // On a white view the picture is ANDed with it: red.
    view3d::view_rendering().black_background = false;
    view->paint_now();
    shown = view->grabFramebuffer();
    view3d::view_rendering().black_background = true;
    EXPECT_EQ(shown.pixelColor(30, 7), QColor(255, 0, 0));
    // Not drawn while the view animates.
    view3d::view_interaction().animating = true;
    view->paint_now();
    shown = view->grabFramebuffer();
    view3d::view_interaction().animating = false;
    EXPECT_NE(shown.pixelColor(0, 0), QColor(0, 255, 255));

    // Files that are no picture, or an empty one, change nothing and say nothing;
    // a picture that cannot be read says why.
    const std::string text = folder.write("notes.bmp", "this is not a picture");
    const std::string empty = folder.write("empty.jpg", "");
    for (const std::string& name : {text, empty}) {
        ui->plan_open_file({true, name, 1});
        form->menu_add_logo->trigger();
    }
    EXPECT_TRUE(ui->messages().empty());
    EXPECT_EQ(overlay.width, 60);
    std::string bmp = testsupport::TempDir::read(logo);
    bmp.resize(200);
    const std::string cut = folder.write("cut.bmp", bmp);
    ui->plan_open_file({true, cut, 1});
    form->menu_add_logo->trigger();
    EXPECT_EQ(ui->messages().size(), 1u);
    EXPECT_EQ(overlay.width, 60);
    EXPECT_EQ(overlay.shown, -1);
    // Cancelled: nothing.
    ui->plan_open_file({false, "", 1});
    form->menu_add_logo->trigger();
    EXPECT_EQ(overlay.shown, -1);

    // Reading a model takes the logo away, whether the read succeeds or not.
    std::int32_t status = 0;
    form->read_3d_model(folder.write("broken.bin", "no model here"), 0, status);
    EXPECT_EQ(mainwindow::logo_overlay().shown, 0);
    EXPECT_EQ(mainwindow::logo_overlay().bitmap, nullptr);
}

TEST_F(AnnotationWindowTest, EditMeshDefinitionsOpensTheGraticuleFrameAfterLeavingTheTool) {
    const QList<QAction*> entries = form->menu_edit->actions();
    const auto at = [&entries](QAction* a) { return entries.indexOf(a); };
    ASSERT_GE(at(form->menu_edit_mesh), 0);
    EXPECT_EQ(form->menu_edit_mesh->text(), "&Mesh definitions");
    EXPECT_EQ(at(form->menu_edit_mesh), at(form->menu_edit_scale) + 1);
    view3d::view_interaction().mouse_mode = view3d::kModePanView;
    // While the program is busy the entry does nothing: no dialog, the tool kept.
    bool opened_busy = false;
    QTimer::singleShot(0, [&opened_busy] {
        if (auto* dialog = qobject_cast<Form_VRML_dialog*>(QApplication::activeModalWidget())) {
            opened_busy = true;
            dialog->Command_cancel[1]->click();
        }
    });
    program::state().busy_flag = program::kTrue;
    form->menu_edit_mesh->trigger();
    QApplication::processEvents();
    program::state().busy_flag = program::kFalse;
    EXPECT_FALSE(opened_busy);
    EXPECT_EQ(view3d::view_interaction().mouse_mode, view3d::kModePanView);
    bool shown = false;
    testsupport::when_modal_opens<Form_VRML_dialog>([&shown](Form_VRML_dialog& dialog) {
        shown = true;
        EXPECT_EQ(dialog.windowTitle(), Form_VRML_dialog::kMeshCaption);
        EXPECT_TRUE(dialog.Frame_mesh_definitions->isVisible());
        dialog.Command_cancel[1]->click();
    });
    form->menu_edit_mesh->trigger();
    EXPECT_TRUE(shown);
    EXPECT_EQ(view3d::view_interaction().mouse_mode, view3d::kModeSelect);
    EXPECT_EQ(Form_VRML::state().VRMLDialogResult, -1);
    EXPECT_EQ(program::state().busy_flag, program::kFalse);
}

} // namespace
