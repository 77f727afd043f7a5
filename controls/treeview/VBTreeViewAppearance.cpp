// VBTreeView's appearance: frame, colours, font, row height and indent, and the
// style switches (check boxes, full-row selection, buttons, lines, selection
// display, label editing, single expansion, hot tracking).
#include "controls/treeview/Guarded.h"
#include "controls/treeview/NativeTreeWidget.h"
#include "controls/treeview/SystemColours.h"
#include "controls/treeview/VBTreeView.h"

#include <algorithm>

using Branwick::NativeTreeItem;

namespace {

constexpr int32_t kDefaultHeightPadding = 4;  // pixels above the font's height for ItemHeight -1

} // namespace

int32_t VBTreeView::BorderStyle() const {
    return tree_ && tree_->frameShape() != QFrame::NoFrame ? bsFixedSingle : bsNone;
}

void VBTreeView::setBorderStyle(int32_t value) {
    Branwick::guarded([&] {
        if (!tree_) return;
        if (value == bsNone)
            tree_->setFrameStyle(QFrame::NoFrame);
        else if (value == bsFixedSingle)
            tree_->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    });
}

namespace {

// Sets one colour role of the tree's palette in every colour group. System
// colour indexes are read from the control's own palette, which the tree's
// colour changes leave as the system has it.
void set_palette_colour(QWidget* widget, QPalette::ColorRole role, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

} // namespace

uint32_t VBTreeView::BackColor() const {
    return tree_ ? Branwick::colour_value(tree_->palette().color(QPalette::Base)) : 0;
}

void VBTreeView::setBackColor(uint32_t value) {
    Branwick::guarded([&] {
        if (!tree_) return;
        if (const auto colour = Branwick::translate_colour(value, palette()))
            set_palette_colour(tree_, QPalette::Base, *colour);
    });
}

uint32_t VBTreeView::ForeColor() const {
    return tree_ ? Branwick::colour_value(tree_->palette().color(QPalette::Text)) : 0;
}

void VBTreeView::setForeColor(uint32_t value) {
    Branwick::guarded([&] {
        if (!tree_) return;
        if (const auto colour = Branwick::translate_colour(value, palette()))
            set_palette_colour(tree_, QPalette::Text, *colour);
    });
}

uint32_t VBTreeView::LineColor() const { return line_colour_; }

void VBTreeView::setLineColor(uint32_t value) {
    Branwick::guarded([&] {
        if (!tree_) return;
        if (const auto colour = Branwick::translate_colour(value, palette())) {
            line_colour_ = Branwick::colour_value(*colour);
            tree_->viewport()->update();
        }
    });
}

uint32_t VBTreeView::InsertMarkColor() const { return insert_mark_colour_; }

void VBTreeView::setInsertMarkColor(uint32_t value) {
    Branwick::guarded([&] {
        if (!tree_) return;
        if (const auto colour = Branwick::translate_colour(value, palette())) {
            insert_mark_colour_ = Branwick::colour_value(*colour);
            tree_->viewport()->update();
        }
    });
}

QFont VBTreeView::Font() const { return tree_ ? tree_->font() : QWidget::font(); }

void VBTreeView::setFont(const QFont& value) {
    Branwick::guarded([&] {
        if (!tree_) return;
        tree_->setFont(value);
        tree_->doItemsLayout();
    });
}

int32_t VBTreeView::ItemHeight() const { return row_height(); }

void VBTreeView::setItemHeight(int32_t value) {
    Branwick::guarded([&] {
        if (!tree_) return;
        // -1 asks for the height the font needs.
        item_height_ = value == -1 ? tree_->fontMetrics().height() + kDefaultHeightPadding : std::max(1, value);
        tree_->doItemsLayout();
    });
}

int32_t VBTreeView::ItemIndent() const { return tree_ ? tree_->indentation() : 0; }

void VBTreeView::setItemIndent(int32_t value) {
    Branwick::guarded([&] {
        if (tree_) tree_->setIndentation(std::max(0, value));
    });
}

bool VBTreeView::CheckBoxes() const { return check_boxes_; }

void VBTreeView::setCheckBoxes(bool value) {
    Branwick::guarded([&] {
        if (!tree_) return;
        check_boxes_ = value;
        note_change();
        if (value) {
            for (NativeTreeItem* item : std::as_const(items_))
                if (item->state_image == 0) item->state_image = 1;
        } else {
            for (int32_t i = 1; i <= node_count_; ++i)
                if (NativeTreeItem* item = node_item(i)) item->state_image = 0;
        }
        tree_->doItemsLayout();
    });
}

bool VBTreeView::FullRowSelect() const { return full_row_select_; }

void VBTreeView::setFullRowSelect(bool value) {
    Branwick::guarded([&] {
        if (!tree_) return;
        full_row_select_ = value;
        tree_->viewport()->update();
    });
}

bool VBTreeView::HasButtons() const { return has_buttons_; }

void VBTreeView::setHasButtons(bool value) {
    Branwick::guarded([&] {
        if (!tree_) return;
        has_buttons_ = value;
        tree_->viewport()->update();
    });
}

bool VBTreeView::HasLines() const { return has_lines_; }

void VBTreeView::setHasLines(bool value) {
    Branwick::guarded([&] {
        if (!tree_) return;
        has_lines_ = value;
        tree_->viewport()->update();
    });
}

bool VBTreeView::HasRootLines() const { return has_root_lines_; }

void VBTreeView::setHasRootLines(bool value) {
    Branwick::guarded([&] {
        if (!tree_) return;
        has_root_lines_ = value;
        tree_->setRootIsDecorated(value);
    });
}

bool VBTreeView::HideSelection() const { return hide_selection_; }

void VBTreeView::setHideSelection(bool value) {
    Branwick::guarded([&] {
        if (!tree_) return;
        hide_selection_ = value;
        // Hidden selection: an unfocused tree draws its selected node as any other.
        QPalette palette = tree_->palette();
        const QPalette standard = QWidget::palette();
        palette.setColor(QPalette::Inactive, QPalette::Highlight,
                         value ? palette.color(QPalette::Inactive, QPalette::Base)
                               : standard.color(QPalette::Inactive, QPalette::Highlight));
        palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                         value ? palette.color(QPalette::Inactive, QPalette::Text)
                               : standard.color(QPalette::Inactive, QPalette::HighlightedText));
        tree_->setPalette(palette);
    });
}

bool VBTreeView::LabelEdit() const { return label_edit_; }

void VBTreeView::setLabelEdit(bool value) {
    if (tree_) label_edit_ = value;
}

bool VBTreeView::SingleExpand() const { return single_expand_; }

void VBTreeView::setSingleExpand(bool value) {
    if (tree_) single_expand_ = value;
}

bool VBTreeView::TrackSelect() const { return track_select_; }

void VBTreeView::setTrackSelect(bool value) {
    Branwick::guarded([&] {
        if (!tree_) return;
        track_select_ = value;
        tree_->viewport()->setAttribute(Qt::WA_Hover, value);
    });
}

// ---- drag-and-drop properties ----------------------------------------------------------

bool VBTreeView::OLEDragAutoExpand() const { return ole_drag_auto_expand_; }

void VBTreeView::setOLEDragAutoExpand(bool value) { ole_drag_auto_expand_ = value; }

int32_t VBTreeView::OLEDragInsertStyle() const { return ole_drag_insert_style_; }

void VBTreeView::setOLEDragInsertStyle(int32_t value) { ole_drag_insert_style_ = value; }

int32_t VBTreeView::OLEDragMode() const { return ole_drag_mode_; }

void VBTreeView::setOLEDragMode(int32_t value) {
    if (tree_) ole_drag_mode_ = value;
}

int32_t VBTreeView::OLEDropMode() const { return ole_drop_mode_; }

void VBTreeView::setOLEDropMode(int32_t value) {
    Branwick::guarded([&] {
        if (!tree_) return;
        ole_drop_mode_ = value;
        const bool accepts = value == drpManual;
        tree_->setAcceptDrops(accepts);
        tree_->viewport()->setAcceptDrops(accepts);
    });
}
