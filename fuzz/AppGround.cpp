/*
 * Keeps one hidden Qt window with a tree for the whole process and puts the global model, view and
 * drawing state back between fuzz inputs. fresh_scene() does the resetting, and the base model is
 * read on top of it from a file written once. A snapshot joins the written model file, the tree
 * and the items in memory into one text, so that two states can be compared as strings.
 * load_base_model() keeps the first snapshot and has to run before check_base_model(), which
 * compares against it.
 */
#include "fuzz/AppGround.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QMetaObject>
#include <QWidget>

#include <cstdlib>
#include <memory>

#include "app/items/OpenGL_display_list.h"
#include "app/items/OpenGL_display_list_compiler.h"
#include "app/items/OpenGL_treeview_list.h"
#include "app/modelfiles/OpenGL_binary_models_reader.h"
#include "app/modelfiles/OpenGL_binary_models_writer.h"
#include "app/scene/ClipPlaneState.h"
#include "app/scene/DrawingState.h"
#include "app/scene/ModelState.h"
#include "app/scene/ViewLighting.h"
#include "app/scene/WorldDisplay.h"
#include "controls/treeview/VBTreeView.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/ModelFileBytes.h"

namespace fuzz {

namespace {

// A reader that asks through a dialog of its own (not through the user-interface
// services) would wait for a user: every dialog shown is accepted at once, as a
// user pressing OK on what the dialog proposes.
class AcceptDialogs : public QObject {
public:
    // The accept is queued, so it runs from the event loop after the dialog has finished showing.
    // Returning false lets the event go on to the dialog as usual.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show)
            if (auto* dialog = qobject_cast<QDialog*>(watched)) {
                ++shown;
                QMetaObject::invokeMethod(dialog, &QDialog::accept, Qt::QueuedConnection);
            }
        return false;
    }
    int shown = 0;
};

// Null until the Application constructor has run.
AcceptDialogs* dialog_watch = nullptr;

// QApplication keeps referring to argc and argv, so they are members, declared before app and
// living at least as long.
struct Application {
    int argc = 1;
    char name[16] = "orvelle-fuzz";
    char* argv[2] = {name, nullptr};
    std::unique_ptr<QApplication> app;
    std::unique_ptr<QWidget> window;
    VBTreeView* tree = nullptr;

    // The platform is chosen before QApplication is made, which reads it on construction; the
    // final 0 keeps a value already set in the environment.
    Application() {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        app = std::make_unique<QApplication>(argc, argv);
        dialog_watch = new AcceptDialogs;
        app->installEventFilter(dialog_watch);
        window = std::make_unique<QWidget>();
        tree = new VBTreeView(window.get());
    }
};

Application& application() {
    static Application* a = new Application;  // kept to the end: Qt's own exit order
    return *a;
}

// The stored length may be negative or larger than the data, so the bytes taken are limited to
// what is there. With length 10 and 4 bytes of data, the text shows 10 and then those 4 bytes.
std::string item_text(const ThreeD_Graphic_Item& item) {
    std::string text = item.Name + "|" + std::to_string(item.Type) + "|" + std::to_string(item.ChildOf) + "|" +
                       std::to_string(item.BinaryDataLength) + "|";
    const size_t used = std::min(item.BinaryData.size(), static_cast<size_t>(std::max(item.BinaryDataLength, 0)));
    text.append(reinterpret_cast<const char*>(item.BinaryData.data()), used);
    return text + "\n";
}

// Walks the children of a node, with 0 for the top level. Every node is followed by a comma, the
// last one too: A with child C, then B, gives "A(C,),B,".
std::string outline(const VBTreeView& tree, std::int32_t node = 0) {
    std::string text;
    for (std::int32_t c = tree.NodeChild(node); c > 0; c = tree.NodeNextSibling(c)) {
        text += tree.NodeText(c).toStdString();
        if (tree.NodeChildren(c) > 0) text += "(" + outline(tree, c) + ")";
        text += ",";
    }
    return text;
}

} // namespace

// Deferred deletions are named on their own, because the general call may leave them queued when
// no event loop is running.
void settle_qt() {
    // No event loop runs between inputs: objects Qt deletes later, and events
    // posted to the hidden window, would pile up from input to input.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::sendPostedEvents();
}

VBTreeView& main_tree() { return *application().tree; }

// Makes the application first if need be, since that is what sets dialog_watch.
int dialogs_shown() {
    application();
    return dialog_watch->shown;
}

// The items are reset before the tree is loaded from them, so the tree matches the emptied list.
// Qt is settled last, to clear away what the resetting itself posted.
void fresh_scene() {
    VBTreeView& tree = main_tree();
    OpenGL_display_list::reset_scene();
    graphics::drawing_state().display_list_mode = 0;
    modelfiles::reset_model_state();
    view3d::reset_view_state();
    view3d::view_lighting() = view3d::ViewLighting{};
    view3d::clip_plane_state() = view3d::ClipPlaneState{};
    OpenGL_treeview_list::load_model_tree_list(tree, OpenGL_display_list::item_list());
    settle_qt();
}

void walk_items() {
    auto& items = OpenGL_display_list::item_list();
    for (size_t slot = 1; slot < items.size(); ++slot) {
        ThreeD_Graphic_Item& item = items[slot];
        if (item.ChildOf < 0 || item.BinaryDataLength <= 2) continue;
        // A copy is needed because the walk gets the item itself and could write to it.
        const std::vector<uint8_t> before(item.BinaryData.begin(), item.BinaryData.begin() + item.BinaryDataLength);
        std::int32_t result = 0;
        OpenGL_display_list::compile_item_list(item, 0, nullptr, result);
        // The length is compared first: the byte comparison reads as many bytes as the copy holds
        // and is skipped once the length has changed.
        check(item.BinaryDataLength == static_cast<std::int32_t>(before.size()) &&
                  std::equal(before.begin(), before.end(), item.BinaryData.begin()),
              "walking the records of item " + std::to_string(slot) + " changed them");
    }
}

namespace {

void read_base_model() {
    static const std::string base = write_file("base.bin", model_file_bytes());
    fresh_scene();
    // Starts at a value other than 0, so a reader that returned without setting the status would
    // count as a refusal.
    std::int32_t status = 99;
    OpenGL_binary_models::read_binary_model(base, OpenGL_binary_models::kReadNewModel,
                                            OpenGL_display_list::item_list(), main_tree(), nullptr, status);
    if (status != 0) fail("the base model was refused");
}

std::string& base_snapshot() {
    static std::string snapshot;
    return snapshot;
}

} // namespace

// The model is read anew on each call, but only the first snapshot is kept, as the measure for all
// later ones.
const std::string& load_base_model() {
    read_base_model();
    if (base_snapshot().empty()) base_snapshot() = model_snapshot();
    return base_snapshot();
}

// When the state differs, the base model is loaded again to tell two causes apart. If even a new
// load does not match, an earlier input left something behind; if it does match, the current input
// changed the model, and that is reported with the caller's text.
void check_base_model(const std::string& what) {
    if (model_snapshot() == base_snapshot()) return;
    read_base_model();
    check(model_snapshot() == base_snapshot(),
          "the base model no longer loads as it did at first: an earlier input left behind state that "
          "fresh_scene() does not put back");
    fail(what);
}

std::string model_snapshot() {
    const std::string path = scratch() + "snapshot.bin";
    // Removes the file of the previous snapshot, so that a write that fails cannot be taken for a
    // good one by reading the old contents.
    remove_file("snapshot.bin");
    const std::int32_t written = OpenGL_binary_models::write_binary_model(1, path, 0, main_tree());
    std::string text = "written " + std::to_string(written) + "\n" + read_file(path) + "\ntree " +
                       outline(main_tree()) + "\nversion " + modelfiles::ModelVersion() + "\n";
    // The items are added from memory too, so a difference that does not reach the written file
    // still shows.
    for (const ThreeD_Graphic_Item& item : OpenGL_display_list::item_list()) text += item_text(item);
    text += "append buffer\n";
    for (const ThreeD_Graphic_Item& item : OpenGL_display_list::state().append_buffer) text += item_text(item);
    return text;
}

} // namespace fuzz

// libFuzzer calls this once before its per-input clock starts: the application,
// its fonts and the tree's first layout (over a second on a loaded machine) are
// made here, not in the first input's time.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The first call to fresh_scene() also creates the application. The load and the snapshot
    // after it are run only for their side effects: status and text are dropped, base_snapshot()
    // stays empty, and the scene is reset again at the end.
    fuzz::fresh_scene();
    const std::string base = fuzz::write_file("warm-up.bin", fuzz::model_file_bytes());
    std::int32_t status = 99;
    OpenGL_binary_models::read_binary_model(base, OpenGL_binary_models::kReadNewModel,
                                            OpenGL_display_list::item_list(), fuzz::main_tree(), nullptr, status);
    fuzz::model_snapshot();
    fuzz::fresh_scene();
    return 0;
}
