// The game's pictures, drawn by code at build time: every sprite the game's code names
// by index, as RGBA frames, with the origin, mask and packing hints the data file needs.
// Deterministic: the same pixels on every build.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace gameart {

// One frame: width * height pixels, rows from the top, each pixel the bytes R, G, B, A
// in memory (the word 0xAABBGGRR), alpha not premultiplied.
using Frame = std::vector<uint32_t>;

struct Sprite {
  int index = -1;          // the sprite index the game's code uses (0 .. 178)
  std::string name;        // "spr_..." (unique)
  int width = 1, height = 1;
  int originX = 0, originY = 0;
  bool preciseMask = false;  // collide by the frames' opaque pixels, else by the box
  // Packing hints: the picture is drawn tiled (its edge texels must repeat on the page)
  // or magnified many times (likewise).
  bool tiled = false;
  bool magnified = false;
  // The texture group the sprite's pages belong to ("" for the default group).
  std::string textureGroup;
  // Animation frames a step at image_speed 1 (an instance's image_speed multiplies it).
  float framesPerStep = 1.0f;
  std::vector<Frame> frames;  // at least one
};

// Every sprite 0 .. 178, in index order (free indices hold 1x1 placeholders).
std::vector<Sprite> BuildSprites();

// The program's icon: the game's mark on a dark rounded tile, 64 x 64. The data
// generator writes it beside the executable, where the runner's window takes it from.
Frame BuildProgramIcon(int* width, int* height);

// A contact sheet of every sprite (each frame in a row, labelled by index) written as a
// PNG for people to look at; false when it could not be written.
bool WriteContactSheet(const std::vector<Sprite>& sprites, const std::string& pngPath);

}  // namespace gameart
