#pragma once
// OpenGL_display_list, the scene's item list and everything that works on item
// geometry: the item operations (OpenGL_display_list_items.h), the record stream of
// a new item and the builders that append to it (OpenGL_display_list_records.h),
// the display-list compiler and item drawing (OpenGL_display_list_compiler.h,
// OpenGL_display_list_drawing.h), the texture styles (OpenGL_display_list_textures.h),
// the interpretation-feature records (OpenGL_display_list_features.h), the patch and
// polyface builders (OpenGL_display_list_patches.h) and the item list dump.
#include "app/items/OpenGL_display_list_compiler.h"
#include "app/items/OpenGL_display_list_drawing.h"
#include "app/items/OpenGL_display_list_dump.h"
#include "app/items/OpenGL_display_list_features.h"
#include "app/items/OpenGL_display_list_interpretation.h"
#include "app/items/OpenGL_display_list_items.h"
#include "app/items/OpenGL_display_list_naming.h"
#include "app/items/OpenGL_display_list_patches.h"
#include "app/items/OpenGL_display_list_processors.h"
#include "app/items/OpenGL_display_list_records.h"
#include "app/items/OpenGL_display_list_symbols.h"
#include "app/items/OpenGL_display_list_textures.h"
