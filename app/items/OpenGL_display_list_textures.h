#pragma once
// OpenGL_display_list, the texture styles: the texture record of an item's
// BinaryData read into a slot of the texture-style table, and a slot shown in the
// main window's texture panel.
//
// Texture record (code 1300 + Kind; offsets from the code's first byte, little-endian):
//   colour table, 1301:  2 Kind (32) | 6 ReservedValues (256 bytes) | 262 NumColours n |
//                        266 n x (red, green, blue, alpha bytes) | ValueMin, ValueMax,
//                        ClipMin, ClipMax (doubles) | ClipBelowMin, ClipAboveMax,
//                        StretchMode, InvertColours (32) | EqualisationTable (4096
//                        singles); 16698 + 4 n bytes
//   image, 1302:         2 Kind | 6 ReservedValues | 262 ImageWidth | 266 ImageHeight |
//                        270 ImageComponents | 274 five doubles, two 32-bit integers,
//                        five doubles (ImageGeometry) | 362 ImageDataPosition |
//                        366 ImageDataLength | 370 the pixels, ImageHeight rows of
//                        ImageWidth pixels of ImageComponents bytes
// A record may lack ReservedValues: when the 32-bit value after Kind is exactly 256
// the block is absent and that value is already the next field. Writers always
// write the block.
#include "app/scene/TextureStyle.h"
#include "app/scene/ThreeD_Graphic_Item.h"

#include <cstdint>
#include <string>

namespace OpenGL_display_list {

// The main window's texture panel as show_texture_style fills it (the window
// implements it over its controls; tests record it). Lengths are the colour bar's
// own units.
class TexturePanel {
public:
    virtual ~TexturePanel() = default;
    virtual void set_invert_checked(bool checked) = 0;        // Check_invert_texture_colour
    virtual void set_clip_min_checked(bool checked) = 0;      // Check_texture_clip_min
    virtual void set_clip_max_checked(bool checked) = 0;      // Check_texture_clip_max
    virtual void set_stretch_index(std::int32_t index) = 0;   // Combo_grid_image_style ListIndex
    virtual double colour_bar_width() = 0;                    // Picture_texture_colour_bar ScaleWidth
    virtual double colour_bar_height() = 0;                   // its Height
    virtual void clear_colour_bar() = 0;                      // Cls
    // A filled box from (x1, y1) to (x2, y2) in red, green, blue (0 to 255).
    virtual void fill_colour_bar_box(double x1, double y1, double x2, double y2, int red, int green, int blue) = 0;
    // Image_splitter_grav(index): its Left and its ToolTipText.
    virtual void set_splitter(std::int32_t index, double left, const std::string& tip) = 0;
    virtual void set_min_text(const std::string& text) = 0;   // Text_texture_min
    virtual void set_max_text(const std::string& text) = 0;   // Text_texture_max
};

// Reads the texture record whose Kind field is at `position` (the code consumed)
// into a newly allocated slot named by the item's ItemTextureIndex; a slot the item
// held before is released first. The position ends after the record, pixels
// included; while a transformed copy is made the record's bytes pass into it
// unchanged. status 0, or -1 after a failure ("An error occurred while processing
// the texture data: " and the reason; the slot keeps what was read). Returns at
// once while OpenGL is not ready.
void process_texture_data(ThreeD_Graphic_Item& item, std::int32_t& position, std::int32_t& status);

// Shows the slot in the panel: check boxes, the stretch list (a StretchMode
// outside 1 to 3 is set to 1), and, when ValueMax is above ValueMin, the splitters,
// the two limit texts and the colour bar. The form-filling flag is held meanwhile.
// Does nothing while OpenGL is not ready.
void show_texture_style(TexturePanel& panel, TextureStyle& slot);

// Releases the item's texture slot (its OpenGL texture deleted, the slot free) and
// sets its ItemTextureIndex to 0.
void release_texture_slot(ThreeD_Graphic_Item& item);

} // namespace OpenGL_display_list
