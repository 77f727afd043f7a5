// The facet body statistics window (see Form_facet_body_statistics.h).
#include "app/modelling/Form_facet_body_statistics.h"

#include <QApplication>
#include <QClipboard>
#include <QFont>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>

#include <exception>

#include "app/items/Module_output_Orvelle_VRML_graphics.h"
#include "app/items/OpenGL_display_list.h"
#include "app/items/OpenGL_treeview_list.h"
#include "app/modelling/FacetBodyProcessor.h"
#include "app/modelling/HolePatching.h"
#include "app/modelling/Module_inversion_modelling.h"
#include "app/modelling/NodeActions.h"
#include "base/BasicNumbers.h"
#include "common/foundation/ProgramState.h"
#include "controls/treeview/VBTreeView.h"
#include "platform/UiServices.h"

namespace {

// Window and control geometry in twips (15 to the pixel).
constexpr int kTwipsPerPixel = 15;
// Integer division drops the remainder: 8500 twips give 566 pixels.
constexpr int px(int twips) { return twips / kTwipsPerPixel; }
constexpr int kColumns = 6;
constexpr int kIdColumnWidth = 40;  // pixels
// The order must match the fields that statistics_text writes for each body, and column 1 must
// stay the closed flag that Form_Load tests.
const char* const kHeader[kColumns] = {"ID", "Closed", "Num Verts", "Num Facets", "Area", "Volume"};

void tell(const std::string& message) { platform::ui().message_box(message, platform::vbOKOnly, ""); }

// A reference into the module's shared state, so what patch_holes does to SourceItem outlasts this
// window.
Module_inversion_modelling::FacetBodyResultsRecord& results() {
    return Module_inversion_modelling::state().FacetBodyResults;
}

} // namespace

Form_facet_body_statistics::Form_facet_body_statistics(VBTreeView& tree, QWidget* parent)
    : QDialog(parent), tree_(tree) {
    setObjectName("Form_facet_body_statistics");
    setWindowTitle("Facet Body Statistics");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(px(8500), px(5130));

    Grid_body_statistics = new QTableWidget(this);
    Grid_body_statistics->setObjectName("Grid_body_statistics");
    Grid_body_statistics->setGeometry(px(240), px(180), px(7905), px(4065));
    Grid_body_statistics->horizontalHeader()->hide();
    Grid_body_statistics->verticalHeader()->hide();
    Grid_body_statistics->setEditTriggers(QAbstractItemView::NoEditTriggers);

    QFont font("Arial");
    font.setPointSizeF(8.5);
    font.setBold(true);
    auto button = [&](const char* name, const char* caption, int left) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setFont(font);
        b->setGeometry(px(left), px(4440), px(1935), px(375));
        return b;
    };
    Command_copy_to_clipboard = button("Command_copy_to_clipboard", "Copy to Clipboard", 240);
    Command_fill_holes = button("Command_fill_holes", "Patch Holes", 3285);
    Command_done = button("Command_done", "Done", 6210);
    // Two separate conditions bring the button back in Form_Load: it is shown when the results
    // name a source item and enabled when at least one body is open.
    Command_fill_holes->setEnabled(false);
    Command_fill_holes->hide();

    connect(Command_copy_to_clipboard, &QPushButton::clicked, this, &Form_facet_body_statistics::Command_copy_to_clipboard_Click);
    connect(Command_fill_holes, &QPushButton::clicked, this, &Form_facet_body_statistics::Command_fill_holes_Click);
    connect(Command_done, &QPushButton::clicked, this, &Form_facet_body_statistics::Command_done_Click);
    Form_Load();
}

void Form_facet_body_statistics::show_statistics(VBTreeView& tree, QWidget* parent) {
    Form_facet_body_statistics form(tree, parent);
    form.exec();
}

// Gives one tab-separated line for the captions and one per body, each ended by a carriage return.
// IDs count from 1 while the result arrays count from 0, and each array must hold at least
// NumBodies entries.
std::string Form_facet_body_statistics::statistics_text() {
    const auto& r = results();
    std::string text;
    for (int c = 0; c < kColumns; ++c) text += std::string(c ? "\t" : "") + kHeader[c];
    text += "\r";
    for (std::int32_t i = 1; i <= r.NumBodies; ++i) {
        const std::size_t b = static_cast<std::size_t>(i - 1);
        text += base::Format_integer(i, "0") + "\t" + (r.Closed[b] == 1 ? "Yes" : "No") + "\t" +
                base::Format_integer(r.NumVerts[b], "0") + "\t" + base::Format_integer(r.NumFacets[b], "0") + "\t" +
                base::Format(r.Area[b], "0.0") + "\t" + base::Format(r.Volume[b], "0.0") + "\r";
    }
    return text;
}

void Form_facet_body_statistics::Form_Load() {
    const auto& r = results();
    // The constructor calls this, so the message appears before the window does, and the window
    // then opens with an empty grid.
    if (r.NumBodies <= 0) {
        tell("The currently selected object does not contain any meaningful facet bodies");
        return;
    }
    if (r.SourceItem > 0) Command_fill_holes->show();
    QTableWidget& grid = *Grid_body_statistics;
    grid.setRowCount(r.NumBodies + 1);
    grid.setColumnCount(kColumns);
    // The 34 parts are three columns of 6 and two of 8. With 487 pixels left beside the ID column
    // a unit is 14, giving widths of 84 and 112.
    const int unit = (grid.viewport()->width() - kIdColumnWidth) / 34;
    grid.setColumnWidth(0, kIdColumnWidth);
    for (int c = 1; c < kColumns; ++c) grid.setColumnWidth(c, (c <= 3 ? 6 : 8) * unit);

    // The block pasted into the whole grid at once.
    const QString block = QString::fromStdString(statistics_text());
    // The block ends in a carriage return; skipping empty parts keeps that from adding a blank row
    // beyond the row count.
    const QStringList rows = block.split('\r', Qt::SkipEmptyParts);
    const QColor fixed = grid.palette().color(QPalette::Button);
    for (int row = 0; row < rows.size(); ++row) {
        const QStringList cells = rows[row].split('\t');
        for (int c = 0; c < kColumns && c < cells.size(); ++c) {
            auto* cell = new QTableWidgetItem(cells[c]);
            cell->setTextAlignment(c == 0 ? Qt::AlignCenter : (Qt::AlignLeft | Qt::AlignVCenter));
            if (row == 0 || c == 0) cell->setBackground(fixed);
            grid.setItem(row, c, cell);
            // Relies on the word statistics_text writes for a body whose flag is not 1.
            if (row > 0 && c == 1 && cells[c] == "No") Command_fill_holes->setEnabled(true);
        }
    }
    // Row 0 holds the captions, so the first body is row 1; it exists because an empty result
    // returned above.
    grid.setCurrentCell(1, 0);
}

// Reads the grid, not the results, and unlike statistics_text puts carriage returns between rows
// but none after the last.
std::string Form_facet_body_statistics::selection_text() const {
    // Rows 0 to the last, columns 1 to the last: the ID column is left out.
    std::string text;
    const QTableWidget& grid = *Grid_body_statistics;
    for (int row = 0; row < grid.rowCount(); ++row) {
        if (row > 0) text += "\r";
        for (int c = 1; c < grid.columnCount(); ++c) {
            if (c > 1) text += "\t";
            // A missing cell adds no text, but its tab is already written, so later columns keep
            // their place.
            if (const QTableWidgetItem* cell = grid.item(row, c)) text += cell->text().toStdString();
        }
    }
    return text;
}

void Form_facet_body_statistics::Command_copy_to_clipboard_Click() {
    QClipboard* clipboard = QApplication::clipboard();
    clipboard->clear();
    clipboard->setText(QString::fromStdString(selection_text()));
}

void Form_facet_body_statistics::Command_fill_holes_Click() {
    // Switched off before the work and not switched on again, so a window allows one attempt,
    // whether it succeeds or fails.
    Command_fill_holes->setEnabled(false);
    try {
        patch_holes();
    } catch (const std::exception& fault) {
        tell(std::string("An error occurred while patching the holes: ") + fault.what());
    }
}

// Closes the holes of the analysed body with triangles and makes a new tree item from body and
// patches together. SourceItem carries the outcome: the new item's number on success, 0 on the
// paths that give up here. An exception on the way leaves it as it was.
void Form_facet_body_statistics::patch_holes() {
    auto& r = results();
    const std::int32_t n = r.EdgeListStatus;
    modelling::FacetBodyProcessor* processor = modelling::facet_body_processor();
    if (n <= 0 || !processor) {
        r.SourceItem = 0;
        tell("The facet edge list construction failed");
        return;
    }
    modelling::EdgeTable edges(n + 1);
    // Lists the edges of whatever body the processor loaded last, so no other body may be loaded
    // between the analysis behind these results and this call.
    processor->GetEdgeList(edges);
    const std::int32_t source = r.SourceItem;
    const modelling::AnalysedBody& body = modelling::analysed_body();
    const std::int32_t corners = body.corners > 0 ? body.corners : 3;

    const modelling::HolePatches patches = modelling::patch_holes(edges, n);
    if (patches.failed) {
        r.SourceItem = 0;
        tell("The hole patching has failed!");
        return;
    }
    tell("Number of holes located: " + base::Format_integer(patches.holes, "0"));
    if (patches.holes == 0) {
        r.SourceItem = 0;
        return;
    }

    // The new item beside the source: under the source node's parent.
    const std::int32_t source_node = OpenGL_treeview_list::node_of_item(tree_, source);
    const std::string name = tree_.NodeText(source_node).toStdString() + " Patch";
    const std::int32_t parent_node = tree_.NodeParent(source_node);
    // Parent 0 stands for a source node that has no parent node.
    const std::int32_t parent = parent_node > 0 ? OpenGL_treeview_list::item_of_node(tree_, parent_node) : 0;
    const std::int16_t kind = modelling::made_item_kind(OpenGL_display_list::item(source).Type);
    std::int32_t patched = 0, status = 0;
    OpenGL_treeview_list::update_tree_item(tree_, OpenGL_display_list::item_list(), kind, parent, name, patched, status);
    // The new item's number comes back in patched; it is tested together with the status before
    // anything is stored under it.
    if (status < 0 || patched < 1) {
        r.SourceItem = 0;
        return;
    }

    // The body's faces and the patch triangles; a patch face of a table of more
    // than three corners repeats its third corner.
    std::vector<std::int32_t> faces = body.faces;
    for (std::int32_t t = 0; t < patches.triangle_count; ++t) {
        // With 4 corners, a triangle 5, 8, 9 is stored as 5, 8, 9, 9, so each face fills the same
        // number of entries.
        for (std::int32_t c = 0; c < corners; ++c)
            faces.push_back(patches.triangles[3 * static_cast<std::size_t>(t) + static_cast<std::size_t>(std::min(c, 2))]);
    }
    OpenGL_display_list::copy_item_header(source, patched);
    ThreeD_Graphic_Item& item = OpenGL_display_list::item(patched);
    const ThreeD_Graphic_Item& from = OpenGL_display_list::item(source);
    // Set after the header copy, so the made kind stands whatever type the header brought.
    item.Type = kind;
    item.Show = from.Show;
    item.Expanded = from.Expanded;
    std::vector<float> display = body.display;
    std::vector<float> normals;
    // The vertex array is generated between the start and finish calls for the item's records. The
    // face count passed must cover the body's faces and the patches, as the face list holds both.
    OpenGL_display_list::start_item_records(kind);
    Module_output_Orvelle_VRML_graphics::generate_vrml_vertex_array(
        patched, corners, body.vertex_count, body.face_count + patches.triangle_count, 0, program::kFalse,
        program::kTrue, faces, display, normals);
    OpenGL_display_list::finish_item_records(patched, 2);
    r.SourceItem = patched;
    tell("The Patched body has been generated");
}

void Form_facet_body_statistics::Command_done_Click() { accept(); }
