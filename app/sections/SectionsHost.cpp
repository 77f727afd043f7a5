/*
 * Holds the single SectionsHost through which section windows reach the rest of the program. Both
 * repaint functions prefer its callbacks and otherwise repaint the section view windows.
 */
#include "app/sections/SectionsHost.h"

#include "app/view3d/SectionView.h"

namespace sections {

SectionsHost& sections_host() {
    static SectionsHost host;
    return host;
}

void repaint_everything() {
    if (sections_host().repaint_now)
        sections_host().repaint_now();
    else
        view3d::repaint_section_view_windows();
}

void request_repaint_everything() {
    if (sections_host().request_repaint)
        sections_host().request_repaint();
    else
        view3d::repaint_section_view_windows();
}

} // namespace sections
