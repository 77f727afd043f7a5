// The main window's Load handler: the system brought up in its fixed order (the
// model-format version, identity, system initialisation, command line, working
// folder, trace, window size, the stereo start buttons, the start-up settings,
// OpenGL), then the opening demo or the model named on the command line, the
// panels and the first paint.
#include "app/mainwindow/frmOpenGL.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QThread>

#include <algorithm>
#include <exception>
#include <filesystem>

#include "app/blockmodel/Module_UBC_model_defs_rock_types.h"
#include "common/foundation/Module_GDI_decalres.h"
#include "app/foundation/Module_debug.h"
#include "app/items/OpenGL_display_list.h"
#include "app/mainwindow/Kestrin_Init.h"
#include "app/modelling/Module_inversion_modelling.h"
#include "app/mainwindow/OrvelleStartup.h"
#include "app/modelfiles/ModelCompanions.h"
#include "app/presentation/AnnotationEditor.h"
#include "app/scene/MainWindowState.h"
#include "app/scene/ModelState.h"
#include "app/scene/ViewRecord.h"
#include "app/scene/WorldDisplay.h"
#include "app/view3d/OpenGLView.h"
#include "app/view3d/OpenGL_view_reset.h"
#include "app/view3d/ViewInteraction.h"
#include "base/BasicNumbers.h"
#include "common/foundation/Module_API_utilities.h"
#include "common/foundation/Module_QORVBUtils.h"
#include "controls/treeview/VBTreeView.h"
#include "platform/ProgramFile.h"
#include "platform/UiServices.h"

namespace {

// The smallest window, twips.
constexpr double kMinimumWidthTwips = 12720;
constexpr double kMinimumHeightTwips = 9885;
constexpr int kStereoWaitPasses = 11;
constexpr int kStereoWaitMs = 100;
constexpr int kKeyS = 83;

void trace(const std::string& line) {
    if (Module_debug::state().debug_level > 0) Module_debug::write_debug_trace(Module_debug::kAppendLine, line);
}

double twips_per_pixel() {
    const float t = Module_GDI_decalres::twips_per_pixel_x();
    return t > 0 ? t : 15.0;
}

// Runs one start-up step; a step that fails is skipped.
template <class Work>
void step(Work&& work) {
    try {
        work();
    } catch (...) {
    }
}

} // namespace

namespace mainwindow {

std::string model_path_of_command_line(const std::string& command_line, bool& debug) {
    std::string line = command_line;
    for (char& c : line)
        if (c == '"') c = ' ';
    line = base::Trim(line);
    debug = false;
    if (line.size() >= 5 && base::UCase(line.substr(0, 5)) == "DEBUG") {
        debug = true;
        line = base::Trim(line.substr(5));
    }
    return line;
}

} // namespace mainwindow

void frmOpenGL::Form_Load(const std::string& command_line) {
    mainwindow::ShellState& shell = mainwindow::shell_state();
    modelfiles::ModelVersion() = kModelFormatVersion;
    std::string model_path;
    const bool standalone = mainwindow::standalone_identity();
    if (standalone) {
        Module_debug::state().debug_level = 0;
        Module_debug::state().debug_line_count = 0;
        startup_status = 0;
        Kestrin_Init(startup_status);
        if (startup_status < 0) return;
        bool debug = false;
        model_path = mainwindow::model_path_of_command_line(command_line, debug);
        if (debug) Module_debug::state().debug_level = 1;
        // A path typed relative to the folder the program was started in is made
        // absolute before that folder changes, so the model and the files beside
        // it are found from wherever the current folder is later.
        model_path = modelfiles::absolute_model_path(model_path);
        // The DXF colour-index table is filled here: Module_DXF_defs::init_dxf_colour_table().
        if (!model_path.empty()) {
            setWindowTitle(QString::fromStdString(kStartCaptionPrefix + model_path));
            const std::string folder = Module_QORVBUtils::folder_of_path(model_path);
            if (!base::Trim(folder).empty()) Module_QORVBUtils::set_current_folder(folder);
        } else {
            step([] {
                using namespace Module_API_utilities;
                const std::string folder = base::Trim(get_setting(state().settings_tree, kApplication,
                                                                  kSettingsSection, "WorkingDirectory", kNoValue));
                if (folder != kNoValue && Module_QORVBUtils::folder_exists(folder))
                    Module_QORVBUtils::set_current_folder(folder);
            });
        }
    }

    // The debug trace.
    if (Module_debug::state().debug_level > 0) {
        step([] {
            Module_debug::state().debug_file = Module_debug::trace_file_in(std::filesystem::current_path().string());
            Module_debug::write_debug_trace(Module_debug::kStartTrace, "");
            trace("Start " + platform::program_base_name() + " " + mainwindow::version_text() + " " +
                  mainwindow::trace_date_time());
        });
    }
    menu_file->setEnabled(false);

    // The window size.
    step([this] {
        using namespace Module_API_utilities;
        std::string size = base::Trim(
            get_setting(state().settings_tree, kApplication, kSettingsSection, "FormSize", kNoValue));
        double width = 0, height = 0;
        if (size != kNoValue && !size.empty()) {
            const std::string w = Module_QORVBUtils::next_token(size);
            const std::string h = Module_QORVBUtils::next_token(size);
            width = base::IsNumeric(w) ? base::CDbl(w) : 0;
            height = base::IsNumeric(h) ? base::CDbl(h) : 0;
        }
        if (!isMinimized() && !isMaximized()) {
            if (!(width > kMinimumWidthTwips && height > kMinimumHeightTwips)) {
                width = kMinimumWidthTwips;
                height = kMinimumHeightTwips;
            }
            resize(static_cast<int>(width / twips_per_pixel() + 0.5), static_cast<int>(height / twips_per_pixel() + 0.5));
        }
    });
    last_key_code = 0;
    show();
    platform::ui().process_events();
    step([this] {
        VBTreeView_append_model->Clear();
        VBTreeView_append_model->setCheckBoxes(true);
    });

    // The stereo start buttons along the foot of the window.
    const int client_width = width();
    const int button_height = Command_start_stereo[0]->sizeHint().height();
    const int top = height() - button_height;
    Command_start_stereo[1]->setGeometry(0, top, client_width / 2, button_height);
    Command_start_stereo[0]->setGeometry(client_width / 2, top, client_width / 2, button_height);
    stereo_request = 0;
    for (QPushButton* button : Command_start_stereo) {
        button->raise();
        button->setVisible(true);
    }
    platform::ui().process_events();

    init_Orvelle();
    // The rock-type table starts empty and takes what the settings store holds.
    Module_UBC_model_defs::clear_rock_types();
    Module_UBC_model_defs::load_rock_types();
    // The modelling-node table: slots 1 to 16 ready, none handed out.
    Module_inversion_modelling::init_modelling_node_table();

    if (shell.logical_pixels_per_inch > 96)
        TreeView_display_list->setItemHeight(base::CInt(shell.logical_pixels_per_inch * 18.0 / 96.0));

    // The choice of stereo: a click on either button or a key ends the wait.
    for (int pass = 0; pass < kStereoWaitPasses; ++pass) {
        QThread::msleep(kStereoWaitMs);
        platform::ui().process_events();
        if (!Command_start_stereo[0]->isVisible()) break;
        if (last_key_code > 0) {
            if (last_key_code == kKeyS) stereo_request = -1;
            break;
        }
    }
    for (QPushButton* button : Command_start_stereo) button->setVisible(false);

    frmOpenGL_init(stereo_request);

    setEnabled(false);
    step([] { OpenGL::reset_view_state(); });
    trace("initialise display lists");
    setCursor(Qt::CrossCursor);

    bool demo = false;
    if (standalone) {
        demo = model_path.empty();
        if (!demo) trace("cmdline file :" + model_path);
    } else {
        demo = !(view3d::current_view().Distance > 0 && view3d::world_display().PlotScale > 0 &&
                 view3d::world_display().WorldScale > 0);
    }
    const auto run_demo = [this] {
        trace("Start Demo");
        set_default_openGL_scale();
        generate_world_demo();
        opening_demo = true;
    };
    if (demo) {
        run_demo();
    } else {
        step([] { OpenGL_display_list::init_graphics_list(1); });
        std::int32_t status = 0;
        if (!model_path.empty()) {
            setWindowTitle(QString::fromStdString(kCaptionPrefix + Module_QORVBUtils::file_name_of_path(model_path)));
            step([&] { read_3d_model(model_path, 0, status); });
            // The model keeps its file, for Save.
            if (status >= 0) modelfiles::model_file_state().current_model_path = model_path;
            if (status < 0) {
                demo = true;
                run_demo();
            }
        } else if (!standalone) {
            setWindowTitle(kCaption);
        }
        if (!demo) {
            show_display_list_panel(true);
            statusBar()->setVisible(true);
            shell.panels_shown = -1;
            if (Frame_annotate != nullptr) {
                Frame_annotate->hide();
                Frame_annotate->annotation_active = false;
            }
            OGL_TreeView_List_reset_form_display();
        }
    }
    if (demo) {
        // After the demo the panels stay hidden.
        show_display_list_panel(false);
        statusBar()->setVisible(false);
    }
    if (Module_debug::state().debug_level > 0) {
        trace("End Form Load");
        menu_debug->setChecked(true);
    }
    setEnabled(true);
    menu_file->setEnabled(true);
    if (!demo) Form_Resize();
    shell.view_translation = -1;
    Form_Paint();
    if (demo) {
        shell.animating = -1;
        if (OpenGL_view) {
            view3d::view_interaction().spin_quaternion = shell.spin;
            OpenGL_view->start_animation();
        }
    }
}

void frmOpenGL::keyPressEvent(QKeyEvent* event) {
    // The arrow and page keys move the view; any other key is left for the start-up's wait.
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        last_key_code = 0;
        break;
    default:
        if (event->key() >= Qt::Key_A && event->key() <= Qt::Key_Z)
            last_key_code = static_cast<std::int16_t>(event->key());
        else if (event->key() > 0 && event->key() < 0x100)
            last_key_code = static_cast<std::int16_t>(event->key());
        break;
    }
    QMainWindow::keyPressEvent(event);
}
