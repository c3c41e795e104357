// What every room of the game holds: its layers from back to front and its instances in
// creation order. The data-file generator writes the rooms from these, and the tests
// compare the written file with them.
//
// Every room has the same skeleton: "ShaderStart" (the frame's first shader object),
// "Background" (a colour the game tints; kept undrawn where an opaque picture tiled both
// ways covers the view), the opaque picture layers, "ShaderBg" (the shader object that
// switches shading on for everything above), translucent or fading picture layers,
// "Depth_0" (where instances live unless a room says otherwise), and a few front layers
// of single levels.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tables/rooms.h"

enum class RoomLayerKind { Instances, Background };

struct RoomLayerPlan {
  std::string name{};
  RoomLayerKind kind = RoomLayerKind::Instances;
  int32_t depth = 0;
  // Background layers: one element.
  int32_t sprite = -1;            // -1: a plain colour fill
  bool htiled = false, vtiled = false, stretch = false;
  uint32_t colour = 0xFFFFFF;     // blend, 0xBBGGRR
  float alpha = 1.0f;
  bool shown = true;              // the element is drawn (its colour stays readable either way)
};

struct RoomInstancePlan {
  int32_t object = -1;
  float x = 0.0f, y = 0.0f;
  std::string layer = "Depth_0";
  // Function-table rows run for this instance: its creation code (after Create) and its
  // pre-create code (right after Pre-Create); empty for none.
  std::string creationCode{};
  std::string preCreateCode{};
  float xscale = 1.0f, yscale = 1.0f;
};

struct RoomPlan {
  std::string name{};
  uint32_t colour = 0x000000;     // the "Background" layer's colour, 0xBBGGRR
  std::vector<RoomLayerPlan> layers;        // back (highest depth) to front
  std::vector<RoomInstancePlan> instances;  // creation order
};

// Rooms 0 .. kGameRoomCount - 1 in index order.
const std::vector<RoomPlan>& GameRooms();

// The rooms' instances get ids from here up, in room order and creation order.
constexpr int32_t kFirstRoomInstanceId = 100001;
