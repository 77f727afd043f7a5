// The main window's block-model entries: "Define Rock Types" (the rock-type
// editor), File > "Read Body file" (app/mainwindow/frmOpenGL_body_definitions.cpp)
// and the VPmg model window of block-model modelling nodes.
#include "app/mainwindow/frmOpenGL.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "app/blockmodel/Form_VPMG_model.h"
#include "app/blockmodel/Form_rock_properties.h"
#include "common/foundation/ProgramState.h"

void frmOpenGL::build_block_model_menus() {
    // "&Interpretation" > "Define Rock Types".
    for (QAction* action : menuBar()->actions())
        if (action->menu() && action->text() == "&Interpretation") menu_interpretation = action->menu();
    if (!menu_interpretation) {
        menu_interpretation = new QMenu("&Interpretation", this);
        menuBar()->insertMenu(menu_help->menuAction(), menu_interpretation);
    }
    menu_define_rock_types = menu_interpretation->addAction("Define Rock Types");
    connect(menu_define_rock_types, &QAction::triggered, this, &frmOpenGL::menu_define_rock_types_Click);

    // File > "Read Body file", beside the model commands.
    menu_body_file = new QMenu("Read Body file", this);
    const char* entries[3] = {"All defintions", "Layers only", "Bodies only"};
    for (int i = 0; i < 3; ++i) {
        menu_read_body_defintions[static_cast<std::size_t>(i)] = menu_body_file->addAction(entries[i]);
        connect(menu_read_body_defintions[static_cast<std::size_t>(i)], &QAction::triggered, this,
                [this, i] { menu_read_body_defintions_Click(i); });
    }
    menu_file->insertMenu(menu_save_display_list, menu_body_file);
    menu_file->insertSeparator(menu_save_display_list);
}

void frmOpenGL::menu_define_rock_types_Click() { Form_rock_properties::show_rock_properties(this); }

void frmOpenGL::open_vpmg_model_window() {
    program::state().dialog_result = program::kDialogDone;
    Form_VPMG_model::show_vpmg_model(this);
}
