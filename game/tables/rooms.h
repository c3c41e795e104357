// The game's rooms by index: the code goes to rooms, reads save sections and counts
// progress by these numbers. The first room of the game is rm_Start; the room order is the
// index order. What each room holds is in tables/room_plans.h.
#pragma once
#include <cstdint>

enum GameRoom : int32_t {
  rm_Start = 0,            // start room: intro and warning
  rm_LevelSelect = 1,      // level grid, settings (left) and credits (right) in one room
  rm_KeyMap = 2,
  rm_ThankYou = 3,
  rm_Primer = 4,           // tutorial
  rm_MullerLyer = 5,
  rm_HermannGrid = 6,
  rm_Zollner = 7,
  rm_ColoredShadows = 8,
  rm_Ebbinghaus = 9,
  rm_CheckerShadow = 10,
  rm_TIllusion = 11,
  rm_IllusoryContour = 12,
  rm_AnomalousMotion = 13,
  rm_Ponzo = 14,
  rm_Shuffle = 15,
  rm_Poggendorff = 16,
  rm_Watercolor = 17,
  rm_Cornsweet = 18,
  rm_FlashLag = 19,
  rm_Jastrow = 20,
  rm_Ehrenstein = 21,
  rm_CafeWall = 22,
  rm_Munker = 23,
  rm_UltimateShuffle = 24,
};
constexpr int32_t kGameRoomCount = 25;

// The base frame every room is laid out in.
constexpr int32_t kRoomWidth = 1280;
constexpr int32_t kRoomHeight = 720;
constexpr int32_t kRoomSpeed = 60;
