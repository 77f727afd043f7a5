#pragma once
// Form_facet_body_statistics ("Facet Body Statistics"): the modal window the node
// action "Facet Body Statistics and Patch Holes" opens after the facet-body
// processor has analysed the selected item (or the children of the selected
// node). One row per body of FacetBodyResults (closed or not, vertex and facet
// counts, area, volume); "Copy to Clipboard" puts the table (without its ID
// column) on the clipboard as tab- and carriage-return-separated text; for a
// single analysed item with open bodies, "Patch Holes" follows the open edges of
// the processor's edge list into loops, fills each with a fan of triangles and
// stores the patched body as a new item beside the source, named after it with
// " Patch" appended.
#include <QDialog>

#include <cstdint>
#include <string>

class QPushButton;
class QTableWidget;
class VBTreeView;

class Form_facet_body_statistics : public QDialog {
    Q_OBJECT

public:
    // `tree` is the main window's model tree, where a patched body is placed.
    explicit Form_facet_body_statistics(VBTreeView& tree, QWidget* parent = nullptr);

    // Shows the window modally over `parent`.
    static void show_statistics(VBTreeView& tree, QWidget* parent = nullptr);

    // The grid's text as the window fills it: the header row, then one row per
    // body; cells separated by a tab, rows ended by a carriage return.
    static std::string statistics_text();

    // Fills the grid from FacetBodyResults (Form_Load).
    void Form_Load();
    // The selection text that "Copy to Clipboard" puts on the clipboard.
    std::string selection_text() const;

    QTableWidget* Grid_body_statistics = nullptr;
    QPushButton* Command_copy_to_clipboard = nullptr;
    QPushButton* Command_fill_holes = nullptr;
    QPushButton* Command_done = nullptr;

public slots:
    void Command_copy_to_clipboard_Click();
    void Command_fill_holes_Click();
    void Command_done_Click();

private:
    void patch_holes();
    VBTreeView& tree_;
};
