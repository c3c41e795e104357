// The visual layer's service table (see core/service_table.h): what sprites, backgrounds,
// fonts and text need of the scene above them. The scene fills its rows at start-up
// (Scene_InstallServices); without them every row gives the answer noted beside it. The debug overlay's timers sit here because text
// drawing, in this layer, is the lowest caller; the frame stages above use the same rows.
// A sprite font's sprite rows answer from the sprite table and URL loads post to the async
// queue unless a test puts its own in.
#pragma once
#include <cstdint>

class CInstance;

struct VisualServices {
  // ---- the debug overlay: a named bar of its frame timing opens and closes; nothing is timed
  void (*overlayBeginTimer)(const char* name, uint32_t colour);
  void (*overlayEndTimer)();
  // ---- the current room (scene) ----
  // Its size; without a room the game window's (640 x 480 before a game is loaded).
  int32_t (*roomWidth)();
  int32_t (*roomHeight)();
  // A sprite's box or origin changed: the room's instances that collide through it take the
  // new box; nothing.
  void (*refreshInstanceBoxes)(int32_t sprite);
  // The room's speed (frames per second) that skeleton animations of games without layers
  // run at; 30.
  float (*roomSpeed)();
  // A skeleton animation update (58) or event (59) of `instance`: its event Other
  // `number` with itself as self and other, `map` as event_data meanwhile; nothing.
  void (*skeletonEvent)(CInstance* instance, int32_t number, int32_t map);
  // ---- sprite and background URL loads ----
  // Where a completed load's event goes (subtype, map): the async queue, delivered in the
  // same async stage; tests put their own.
  void (*postUrlLoad)(int subtype, int32_t map);
  // ---- what a sprite font asks of its sprite (the sprite table's answers) ----
  // Frame count, size, and whether the first frame has a texture-page entry; false for a
  // sprite that does not exist (or has no frames).
  bool (*fontSpriteInfo)(int sprite, int* frames, int* width, int* height, bool* hasPageEntry);
  // Horizontal extent of a frame's image (page entry, else the frame bounds).
  bool (*fontSpriteFrameExtent)(int sprite, int frame, int* left, int* right);
  // Draws frame `frame` at (x, y) with scales, angle in degrees, colour and alpha.
  void (*fontSpriteDraw)(int sprite, int frame, float x, float y, float xscale, float yscale, float angle,
                         uint32_t colour, float alpha);
  // Draws the whole frame with four corner colours (top-left, top-right, bottom-right,
  // bottom-left).
  void (*fontSpriteDrawGeneral)(int sprite, int frame, float x, float y, float xscale, float yscale, float angle,
                                uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha);
};
const VisualServices& VisualServices_Default();
const VisualServices& Visual_GetServices();
void Visual_SetServices(const VisualServices& services);
