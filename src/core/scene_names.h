// Room and timeline names for error reports. The scene's room table fills the room row
// (as its chunk reader registers).
//
// A missing entry: null, and the report shows the number instead.
#pragma once
#include <cstdint>

struct SceneNames {
  const char* (*roomName)(int32_t room);
  const char* (*timelineName)(int32_t timeline);
};

extern SceneNames g_SceneNames;  // the live contract
const SceneNames& SceneNames_Default();
void SceneNames_Set(const SceneNames& names);
