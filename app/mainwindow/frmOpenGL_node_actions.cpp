// The node actions of the tree's popup menu ("Facet Body Statistics and Patch
// Holes", "Split Node into separate objects", "Clip node at volume limits",
// "Convert lines to facets"): the work is in app/modelling's NodeActions.
#include "app/mainwindow/frmOpenGL.h"

#include "app/modelling/Form_facet_body_statistics.h"
#include "app/modelling/NodeActions.h"

void frmOpenGL::mnuNodeAction_Click(int index) {
    modelling::NodeActionHost host;
    host.progress = &progress_bar();
    host.show_statistics = [this] { Form_facet_body_statistics::show_statistics(*TreeView_display_list, this); };
    host.repaint = [this] { Form_Paint(); };
    modelling::run_node_action(*TreeView_display_list, index, host);
}
