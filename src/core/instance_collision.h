// Collision geometry of one instance: its bounding box, and the tests of the instance
// against a point, a rectangle, an ellipse, a line or another instance. Every test goes
// from cheap to exact: the integer box, then the oriented box of a sprite whose boxes turn
// with the instance, then the precise mask.
//
// The sprites and the collision tree live in other layers; they plug in through the
// core's contracts (core/sprite_lookup.h, core/collision_tree.h, core/skeleton_states.h).
// Without a sprite source no sprite exists: every instance has a point box and every shape
// test is false.
#pragma once
#include <cstdint>

class CInstance;

// What the tests need of a sprite.
struct CollisionSprite {
  int32_t frames = 0;
  int32_t left = 0, top = 0, right = 0, bottom = 0;  // the sprite's box, inclusive
  int32_t xorigin = 0, yorigin = 0;
  bool preciseMask = false;
  bool rotatedBoxes = false;  // its collision boxes turn with image_angle
};

// One placed sprite for the precise mask tests: the sprite and frame, the instance's
// bounding box (inclusive room pixels), its position rounded to whole pixels, its scales
// and its angle in degrees.
struct PrecisePlace {
  int32_t sprite = -1;
  int32_t frame = 0;
  int32_t box[4] = {0, 0, 0, 0};
  int32_t x = 0, y = 0;
  float xscale = 1.0f, yscale = 1.0f, angle = 0.0f;
};
// The shapes of the single-shape mask test: a point (c[0], c[1]), a rectangle or the
// rectangle bounding an ellipse (left, top, right, bottom), or a line (x1, y1, x2, y2).
enum PreciseShape : int32_t { PRECISE_POINT = 0, PRECISE_RECTANGLE = 1, PRECISE_ELLIPSE = 2, PRECISE_LINE = 3 };

// The game's collision settings, written by the options reader: `tree` is the
// collision-tree mode (option bit 0x4000000, or a version-2 game); `boxRounding` (option
// bit 0x8000000, also implied by version 2) makes the tree mode round boxes instead of
// truncating them. Both start on, as a version-2 game has them.
struct CollisionMode {
  bool tree = true;
  bool boxRounding = true;
};
extern CollisionMode g_CollisionMode;

// The sprite the instance collides with: its mask when set, else its sprite. False when
// that sprite does not exist.
bool Collision_SpriteOf(const CInstance* instance, CollisionSprite* out);
// Recomputes the box (and the precise flag); with `updateTree` the tree follows.
void Compute_BoundingBox(CInstance* instance, bool updateTree);
bool Collision_Instance(CInstance* instance, CInstance* other, bool precise);
