// The visual layer's shared state: the draw in progress and the font settings game code
// changes. One instance, `g_Visual`; reads are plain loads of its fields.
#pragma once

class CInstance;

struct VisualState {
  // The instance whose sprite is being drawn, so a skeleton sprite poses from its animation
  // state; null outside such a draw. Set around each instance's draw by the scene's
  // instance and layer draws, by draw_self, and by a skeleton sprite drawn for another
  // instance.
  CInstance* spriteDrawingInstance = nullptr;
  // Whether fonts added from now on are antialiased (font_add_enable_aa); on at start.
  bool fontAntialias = true;
  // The glyph-cache page size in pixels a FreeType font asks for (font_texture_page_size,
  // clamped to the device's limit when the page is made); 1024 at start.
  int fontTexturePageSize = 1024;
};
extern VisualState g_Visual;
