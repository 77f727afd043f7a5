// Drawing one item of the list with its display settings, and the user clip planes.
#include "app/items/OpenGL_display_list_drawing.h"

#include "app/foundation/Module_debug.h"
#include "app/items/Module_OpenGL_textures.h"
#include "app/items/OpenGL_display_list_compiler.h"
#include "app/items/OpenGL_display_list_items.h"
#include "app/items/OpenGL_treeview_list_text.h"
#include "app/scene/DrawingState.h"
#include "app/scene/SceneDrawState.h"
#include "app/scene/WorldDisplay.h"
#include "base/BasicNumbers.h"
#include "controls/treeview/VBTreeView.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <exception>
#include <stdexcept>
#include <string>

namespace OpenGL_display_list {

namespace {

// Draws one item by resolving its display settings, applying them to OpenGL and calling its
// display list, which is compiled on first use. What is pushed or enabled around that call is
// tracked, so that both the normal end and the catch block can undo it in reverse order. The
// shared ItemDrawingState carries the material vectors, the section projection flag, the clip
// plane flags and the pick-name trace from one item to the next. The clip plane functions work as
// a pair: one enables planes and records them, the other disables what was recorded.
constexpr double kClipPlaneNudge = 0.01;   // display units the planes stand off their value
constexpr double kClipStepFraction = 0.1;  // a value must lie this many steps inside its limit

void trace(const std::string& line) { Module_debug::write_debug_trace(Module_debug::kAppendLine, line); }

// Types up to and including 1013 qualify, so 1013 is accepted and 1014 is not; 1020 and 1030 are
// exceptions above that limit.
bool is_section_projection_type(std::int16_t type) { return type <= 1013 || type == 1020 || type == 1030; }

// Undoes push_section_projection. It ends in modelview mode because the item drawing pushes and
// pops its vertical shift on whichever stack is current.
void pop_section_projection(ItemDrawingState& s) {
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    s.section_projection_pushed = false;
}

// Replaces both matrices with a view of the slab alone, after saving the old ones. The half
// thickness is scaled to display units and set around the viewing distance: half thickness 5 at
// WorldScale 0.2 gives depth 1, so with view_distance 100 the planes lie at 99 and 101 and clip
// whatever is outside the slab.
void push_section_projection(ItemDrawingState& s, const view3d::SceneDrawState& view) {
    const view3d::SectionSlab& slab = view.section;
    const double depth = static_cast<double>(slab.half_thickness) * view3d::world_display().WorldScale;
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glViewport(0, slab.viewport_bottom, slab.viewport_width, slab.viewport_height);
    glOrtho(-slab.half_width, slab.half_width, -slab.half_height, slab.half_height, slab.view_distance - depth,
            slab.view_distance + depth);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // The eye stands view_distance away from the centre in the horizontal plane and looks back at
    // it with z up, so the centre falls midway between the two depth planes.
    gluLookAt(slab.centre[0] + slab.view_distance * slab.cosine, slab.centre[1] - slab.view_distance * slab.sine,
              slab.centre[2], slab.centre[0], slab.centre[1], slab.centre[2], 0.0, 0.0, 1.0);
    s.section_projection_pushed = true;
}

// The item's vertical display shift with those of its ancestors.
float vertical_shift(const ItemList& list, std::int32_t index) {
    const ThreeD_Graphic_Item& item = list[static_cast<std::size_t>(index)];
    float sum = item.Shift[0];
    std::size_t steps = 0;
    // The climb ends at a parent of 0 or less, or at one outside the list. The step count ends it
    // too when the parent links form a ring, which would otherwise loop forever. With shifts of 2
    // for the item, 3 for its parent and 1 for the grandparent, the sum is 6.
    for (std::int32_t parent = item.ChildOf; parent > 0 && static_cast<std::size_t>(parent) < list.size() &&
                                             steps < list.size();
         ++steps) {
        const ThreeD_Graphic_Item& ancestor = list[static_cast<std::size_t>(parent)];
        sum += ancestor.Shift[0];
        if (ancestor.ChildOf == parent) break;
        parent = ancestor.ChildOf;
    }
    return sum;
}

// Writes the message and the result of the list check before touching the item, since the failure
// being reported may itself be a bad index; in that case the trace ends at the range test. The
// check's result replaces the caller's status.
void trace_failure(std::int32_t index, std::int32_t stage, const std::string& what, std::int32_t& status) {
    trace("OGL_draw_graphic_list_item: " + std::to_string(index) + "  Stage: " + std::to_string(stage) + " : " + what);
    status = 0;
    check_item_list(item_list(), 0, status);
    if (status == -1) trace("DisplayList corrupted");
    const ItemList& list = item_list();
    if (index < 0 || static_cast<std::size_t>(index) >= list.size()) return;
    const ThreeD_Graphic_Item& it = list[static_cast<std::size_t>(index)];
    const auto f = [](float v) { return base::Format(v, "0.00"); };
    const auto rgb = [&](const std::array<float, 3>& c) { return f(c[0]) + " " + f(c[1]) + " " + f(c[2]); };
    trace("Item: " + std::to_string(index));
    trace("Name: " + it.Name);
    trace("Type: " + std::to_string(it.Type));
    trace(std::string("Show: ") + (it.Show != 0 ? "True" : "False"));
    trace("ChildOf: " + std::to_string(it.ChildOf));
    trace("NumChildren: " + std::to_string(it.NumChildren));
    trace("BinaryDataLength: " + std::to_string(it.BinaryDataLength));
    trace("Transparency: " + f(it.Transparency));
    trace("RGB: " + rgb(it.RGB));
    trace("Shift: " + f(it.Shift[0]));
    trace("PolygonMode: " + std::to_string(it.PolygonMode));
    trace("SmoothMode: " + std::to_string(it.SmoothMode));
    trace("UseLighting: " + std::to_string(it.UseLighting));
    trace("UseOnlyDiffuseColour: " + std::to_string(it.UseOnlyDiffuseColour));
    trace("DiffuseIntensity: " + f(it.DiffuseIntensity));
    trace("AmbientIntensity: " + f(it.AmbientIntensity));
    trace("AmbientRGB: " + rgb(it.AmbientRGB));
    trace("SpecularIntensity: " + f(it.SpecularIntensity));
    trace("SpecularRGB: " + rgb(it.SpecularRGB));
    trace("EmmissiveIntensity: " + f(it.EmmissiveIntensity));
    trace("EmmissiveRGB: " + rgb(it.EmmissiveRGB));
    trace("shininess: " + f(it.shininess));
    trace("UseBackColour: " + std::to_string(it.UseBackColour));
    trace("BackRGB: " + rgb(it.BackRGB));
    trace("");
}

} // namespace

// A single instance is created on first use and lives until the program ends, so a returned
// reference stays valid between calls.
ItemDrawingState& item_drawing_state() {
    static ItemDrawingState state;
    return state;
}

void OGL_draw_graphic_list_item(std::int32_t index, items::ProgressBar* progress_bar, const VBTreeView* tree,
                                std::int32_t& status) {
    const graphics::DrawingState& drawing = graphics::drawing_state();
    if (drawing.gl_view_dc == 0) return;
    ItemDrawingState& s = item_drawing_state();
    const view3d::SceneDrawState& view = view3d::scene_draw_state();
    // Moved on as the drawing advances, so that the trace can say where an exception struck. It is
    // a label and not a counter: 100 comes before 1, and during a pick pass it briefly holds the
    // pick name.
    std::int32_t stage = 0;
    // These three are declared outside the try block so that the catch block can see what is still
    // in force. Each must be set and cleared next to the OpenGL calls it describes, or the
    // clean-up would pop or disable the wrong thing.
    bool shifted = false;
    GLenum texture_target = 0;
    bool texture_blending = false;
    try {
        status = 0;
        ItemList& list = item_list();
        ThreeD_Graphic_Item& item = item_at(list, index);
        // Compiles on demand. If no list results, the item is skipped with status 0, so one item
        // that cannot be compiled does not count as a drawing failure. Nothing has been pushed
        // yet, which is why a plain return is enough here.
        if (item.glNumber < 1 && item.BinaryDataLength > 0) {
            compile_item_list(item, 0, progress_bar, status);
            if (status < 0 || item.glNumber < 1) {
                status = 0;
                return;
            }
        }
        if (item.glNumber < 1) return;
        if (view.pick_pass) {
            std::int32_t node = 0;
            // Without a tree the node stays 0 and the name is 1000; node 25 gives 1025. The name
            // must be loaded before the list is called, because selection hits carry the name
            // current at the time of drawing.
            if (tree) node = tree->GetKeyNode(OpenGL_treeview_list::item_key(index));
            const std::int32_t name = node + kPickNameBase;
            stage = name;
            glLoadName(static_cast<GLuint>(name));
            if (Module_debug::state().debug_level > 0) {
                s.pick_name_count += 1;
                trace("glLoadName : " + std::to_string(s.pick_name_count) + " " + std::to_string(name));
                // The table is indexed by name, so this test has to come before the access. It
                // applies with the debug trace on, and the exception leaves the item undrawn.
                if (name >= kPickNameTableSize)
                    throw std::out_of_range("pick name " + std::to_string(name) + " beyond the trace table");
                // Zero means not yet used, which works because the count is raised before it is
                // stored and so starts at 1. A repeated name is traced and keeps its first count.
                std::int32_t& entry = s.pick_name_table[static_cast<std::size_t>(name)];
                if (entry != 0)
                    trace("glLoadName : Name already used!");
                else
                    entry = s.pick_name_count;
            }
        }
        stage = 100;
        // The test against 0 keeps an unset drawing context from matching a section context that
        // is also 0.
        const bool section_window = view.drawing_dc != 0 &&
                                    (view.drawing_dc == view.section_dc || view.drawing_dc == view.slave_section_dc);
        // A thickness of 0 would make the near and far planes equal, which glOrtho rejects.
        if (section_window && view.section.half_thickness > 0.0f) {
            if (is_section_projection_type(item.Type)) {
                if (!s.section_projection_pushed)
                    push_section_projection(s, view);
                else
                    pop_section_projection(s);
            } else if (s.section_projection_pushed) {
                pop_section_projection(s);
            }
        }

        stage = 1;
        ItemDrawingSettings settings;
        resolve_item_drawing(index, view.black_background, settings);
        const float shift = settings.shift;
        if (shift != 0.0f) {
            stage = 2;
            // Pushed after any section projection, and on the same modelview stack, so it has to
            // be popped first.
            glPushMatrix();
            shifted = true;
            glTranslatef(0.0f, 0.0f, shift);
        }

        stage = 6;
        apply_item_drawing(settings);
        const std::int32_t kind = settings.texture_kind;
        const float alpha = settings.colour[3];

        if (kind < 1) {
            stage = 13;
            call_item_list(item.glNumber);
        } else {
            TextureStyle* own = texture_of(item);
            if (!own) throw std::out_of_range("the item's texture slot does not exist");
            if (kind == TextureStyle::kColourTexture) {
                stage = 14;
                // A colour texture is taken from the parent's slot when the parent has one,
                // otherwise from the item's own. The blending flag still comes from the item's own
                // slot.
                TextureStyle* slot = own;
                if (item.ChildOf > 0 && static_cast<std::size_t>(item.ChildOf) < list.size())
                    if (TextureStyle* parent = texture_of(list[static_cast<std::size_t>(item.ChildOf)])) slot = parent;
                texture_target = GL_TEXTURE_1D;
                texture_blending = own->TransparentColours != 0;
                Module_OpenGL_textures::bind_colour_texture_1d(slot->glTexture, *slot);
            } else {
                stage = 15;
                texture_target = GL_TEXTURE_2D;
                std::int32_t start = own->ImageDataPosition;
                Module_OpenGL_textures::bind_image_texture_2d(own->glTexture, *own, start, item.BinaryData);
            }
            stage = 16;
            // Set again after the binding, so the list starts from white with the item's alpha
            // whatever the binding did to the current colour.
            glColor4f(1.0f, 1.0f, 1.0f, alpha);
            stage = 17;
            call_item_list(item.glNumber);
            stage = kind == TextureStyle::kColourTexture ? 18 : 19;
            glBindTexture(texture_target, 0);
            glDisable(texture_target);
            if (texture_blending) {
                glDisable(GL_ALPHA_TEST);
                glDisable(GL_BLEND);
            }
            // Tells the catch block that the texture is already undone.
            texture_target = 0;
        }
        stage = 20;
        // apply_item_drawing may have turned lighting off for this item; it is turned on again for
        // what is drawn next.
        glEnable(GL_LIGHTING);
        if (shifted) {
            stage = 21;
            glPopMatrix();
            shifted = false;
        }
        if (s.section_projection_pushed) {
            stage = 22;
            pop_section_projection(s);
        }
        status = 0;
    } catch (const std::exception& e) {
        // Whatever this drawing pushed or enabled is put back before the next item.
        if (texture_target != 0) {
            glBindTexture(texture_target, 0);
            glDisable(texture_target);
            if (texture_blending) {
                glDisable(GL_ALPHA_TEST);
                glDisable(GL_BLEND);
            }
        }
        // Same order as the normal end: the shift lies above the section view on the modelview
        // stack.
        if (shifted) glPopMatrix();
        if (s.section_projection_pushed) pop_section_projection(s);
        status = -1;
        if (Module_debug::state().debug_level > 0) trace_failure(index, stage, e.what(), status);
    }
}

void set_clip_planes(std::int32_t& /*status*/) {
    ItemDrawingState& s = item_drawing_state();
    const view3d::SceneDrawState& view = view3d::scene_draw_state();
    // Planes are loaded while the main view is the one being drawn; for another context just the
    // flag at the end is set.
    const std::intptr_t main_dc = graphics::drawing_state().gl_view_dc;
    if (main_dc != 0 && view.drawing_dc == main_dc) {
        const view3d::WorldDisplay& w = view3d::world_display();
        const auto display = [&w](int axis, double value) { return view3d::display_coordinate(w, axis, value); };
        // OpenGL keeps the points where a*x + b*y + c*z + e is 0 or more, and transforms the
        // equation by the modelview matrix current at the call, so the view must be set up
        // beforehand. The plane is recorded so that reset_clip_planes can disable it.
        const auto set_plane = [&s](int plane, double a, double b, double c, double e) {
            const GLdouble equation[4] = {a, b, c, e};
            glClipPlane(static_cast<GLenum>(GL_CLIP_PLANE0 + plane), equation);
            glEnable(static_cast<GLenum>(GL_CLIP_PLANE0 + plane));
            s.clip_plane_enabled[static_cast<std::size_t>(plane)] = true;
        };
        // Compares in model units. With limit 0 and step 10 a value must exceed 1 to switch the
        // plane on, so a slider resting at its end does not clip.
        const auto inside_low = [](double value, double limit, float step) {
            return value > limit + step * kClipStepFraction;
        };
        const auto inside_high = [](double value, double limit, float step) {
            return value < limit - step * kClipStepFraction;
        };
        const view3d::SceneClipPair& fb = view.front_back;
        const view3d::SceneClipPair& lr = view.left_right;
        const view3d::SceneClipPair& bt = view.bottom_top;
        // The nudge moves the plane outwards so that geometry exactly on the value survives. If
        // display gives 5, the constant is -4.99 and points with y of 4.99 or more are kept.
        if (inside_low(fb.low, w.ModelMin[1], fb.step)) set_plane(0, 0, 1, 0, -(display(1, fb.low) - kClipPlaneNudge));
        // An upper limit uses the negated axis: if display gives 8, the constant is 8.01 and
        // points with y up to 8.01 are kept.
        if (inside_high(fb.high, w.ModelMax[1], fb.step)) set_plane(1, 0, -1, 0, display(1, fb.high) + kClipPlaneNudge);
        if (inside_low(lr.low, w.ModelMin[0], lr.step)) set_plane(2, 1, 0, 0, -(display(0, lr.low) - kClipPlaneNudge));
        if (inside_high(lr.high, w.ModelMax[0], lr.step)) set_plane(3, -1, 0, 0, display(0, lr.high) + kClipPlaneNudge);
        // In this pair the upper limit has the lower plane number, the reverse of the two pairs
        // before it.
        if (inside_high(bt.high, w.ModelMax[2], bt.step)) set_plane(4, 0, 0, -1, display(2, bt.high) + kClipPlaneNudge);
        if (inside_low(bt.low, w.ModelMin[2], bt.step)) set_plane(5, 0, 0, 1, -(display(2, bt.low) - kClipPlaneNudge));
        // OpenGL guarantees six user planes, so planes 6 and 7 depend on the reported maximum.
        if (view.max_clip_planes >= 8) {
            // The section pair keeps the points whose signed distance from the section
            // line, along section_normal, lies between its two values: the same sense
            // in which the sliders measure them.
            const double nx = view.section_normal[0];
            const double ny = view.section_normal[1];
            const view3d::SceneClipPair& sp = view.section_pair;
            // Takes the point at distance v from the section start along the normal, converts it
            // to display coordinates and projects it on the normal. With start (10, 20), normal
            // (1, 0) and v = 5, the result is display(0, 15).
            const auto plane_offset = [&](double v) {
                const double x = display(0, view.section_start[0] + nx * v);
                const double y = display(1, view.section_start[1] + ny * v);
                return nx * x + ny * y;
            };
            if (inside_low(sp.low, view.section_minimum, sp.step))
                set_plane(6, nx, ny, 0, -(plane_offset(sp.low) - kClipPlaneNudge));
            if (inside_high(sp.high, view.section_maximum, sp.step))
                set_plane(7, -nx, -ny, 0, plane_offset(sp.high) + kClipPlaneNudge);
        }
    }
    s.clip_planes_set = true;
}

void reset_clip_planes() {
    ItemDrawingState& s = item_drawing_state();
    // The same limit of 8 as in set_clip_planes, so no plane number is used that the context may
    // not have.
    const std::size_t planes = view3d::scene_draw_state().max_clip_planes >= 8 ? 8 : 6;
    for (std::size_t i = 0; i < planes; ++i) {
        // The flags are cleared even without a context; only the OpenGL call depends on one.
        if (s.clip_plane_enabled[i] && graphics::drawing_state().gl_view_dc != 0)
            glDisable(static_cast<GLenum>(GL_CLIP_PLANE0 + i));
        s.clip_plane_enabled[i] = false;
    }
    s.clip_planes_set = false;
}

void resolve_item_drawing(std::int32_t index, bool black_background, ItemDrawingSettings& settings) {
    ItemList& list = item_list();
    ThreeD_Graphic_Item& item = item_at(list, index);
    settings = ItemDrawingSettings{};
    settings.list = item.glNumber;
    settings.shift = vertical_shift(list, index);
    // A colour that would vanish into the background is drawn in the contrasting
    // one; a textured item is drawn white under its texture.
    std::array<float, 3> colour = item.RGB;
    const bool black = black_background;
    // The comparison is exact, so a nearly black colour is left alone. A first component of -1
    // marks the colour for replacement below: black on a black background becomes white, and white
    // on a light one becomes black. A colour stored with a negative component takes the same path.
    if ((colour[0] == 0.0f && colour[1] == 0.0f && colour[2] == 0.0f && black) ||
        (colour[0] == 1.0f && colour[1] == 1.0f && colour[2] == 1.0f && !black))
        colour[0] = -1.0f;
    // Only an item with a texture slot can have a texture kind (and the kind's own
    // test reads the item's name).
    settings.texture_kind = item.ItemTextureIndex > 0 && item.ChildOf >= 0 ? item_texture_kind(item) : 0;
    if (settings.texture_kind > 0)
        colour = {1.0f, 1.0f, 1.0f};
    else if (colour[0] < 0.0f || colour[1] < 0.0f || colour[2] < 0.0f)
        colour = black ? std::array<float, 3>{1.0f, 1.0f, 1.0f} : std::array<float, 3>{0.0f, 0.0f, 0.0f};
    const float alpha = 1.0f - item.Transparency;
    settings.colour = {colour[0], colour[1], colour[2], alpha};
    settings.lighting = item.UseLighting == 1;
    settings.material = item.UseOnlyDiffuseColour >= 0;
    // The remaining fields keep their defaults, so settings without a material compare equal
    // whatever material values their items hold.
    if (!settings.material) return;
    settings.colour_material = !(item.Type == 1020 || item.Type == 1012);
    settings.front_only = item.UseBackColour != 0;
    // Negative means unset. The defaults are written into the item itself, so resolving changes
    // the item list. A negative shininess would also be refused by OpenGL, which accepts 0 to 128.
    if (item.AmbientIntensity < 0.0f) item.AmbientIntensity = 1.0f;
    if (item.DiffuseIntensity < 0.0f) item.DiffuseIntensity = 1.0f;
    if (item.SpecularIntensity < 0.0f) item.SpecularIntensity = 1.0f;
    if (item.EmmissiveIntensity < 0.0f) item.EmmissiveIntensity = 0.0f;
    if (item.shininess < 0.0f) item.shininess = 64.0f;
    settings.ambient = {item.AmbientRGB[0], item.AmbientRGB[1], item.AmbientRGB[2], alpha};
    settings.diffuse = {colour[0], colour[1], colour[2], alpha};
    settings.specular = {item.SpecularRGB[0], item.SpecularRGB[1], item.SpecularRGB[2], alpha};
    // Emission is scaled by its intensity here: a component of 0.5 at intensity 0.4 becomes 0.2.
    settings.emission = {item.EmmissiveRGB[0] * item.EmmissiveIntensity, item.EmmissiveRGB[1] * item.EmmissiveIntensity,
                         item.EmmissiveRGB[2] * item.EmmissiveIntensity, alpha};
    settings.shininess = item.shininess;
    settings.red_back = item.UseBackColour == 1;
    // 0 gives points, 1 gives lines and any other value gives filled polygons.
    settings.polygon_mode = item.PolygonMode == 0 ? GL_POINT : item.PolygonMode == 1 ? GL_LINE : GL_FILL;
    settings.shade_model = item.SmoothMode == 1 ? GL_SMOOTH : GL_FLAT;
}

void apply_item_drawing(const ItemDrawingSettings& settings) {
    ItemDrawingState& s = item_drawing_state();
    const std::array<float, 4>& c = settings.colour;
    // The colour is set before colour material is enabled, because enabling it copies the current
    // colour into the tracked material at once.
    glColor4f(c[0], c[1], c[2], c[3]);
    if (settings.lighting)
        glEnable(GL_LIGHTING);
    else
        glDisable(GL_LIGHTING);
    if (!settings.material) return;
    if (settings.colour_material)
        glEnable(GL_COLOR_MATERIAL);
    else
        glDisable(GL_COLOR_MATERIAL);
    const GLenum face = settings.front_only ? GL_FRONT : GL_FRONT_AND_BACK;
    s.ambient = settings.ambient;
    s.diffuse = settings.diffuse;
    s.specular = settings.specular;
    s.emission = settings.emission;
    // OpenGL reads one value for shininess; the other three are padding.
    s.shininess = {settings.shininess, 0.0f, 0.0f, 0.0f};
    glMaterialfv(face, GL_AMBIENT, s.ambient.data());
    glMaterialfv(face, GL_DIFFUSE, s.diffuse.data());
    glMaterialfv(face, GL_SPECULAR, s.specular.data());
    glMaterialfv(face, GL_EMISSION, s.emission.data());
    glMaterialfv(GL_FRONT_AND_BACK, GL_SHININESS, s.shininess.data());
    if (settings.red_back) {
        // Reusing the shared vector is possible because glMaterialfv has already copied the
        // diffuse values sent above. The red goes to the back faces and keeps the item's alpha.
        s.diffuse = {1.0f, 0.0f, 0.0f, c[3]};
        glMaterialfv(GL_BACK, GL_AMBIENT_AND_DIFFUSE, s.diffuse.data());
    }
    glPolygonMode(GL_FRONT_AND_BACK, static_cast<GLenum>(settings.polygon_mode));
    glShadeModel(static_cast<GLenum>(settings.shade_model));
}

} // namespace OpenGL_display_list

