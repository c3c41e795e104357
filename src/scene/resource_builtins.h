// The resource builtins of the scene's tables: paths, timelines, objects and rooms, and
// the lookup of any asset by its name. Each binds its family's rows once per run; some
// rows exist only in version-2 games, some only in older ones.
#pragma once

void Path_RegisterBuiltins();      // path_* (scene/path_builtins.cpp)
void Timeline_RegisterBuiltins();  // timeline_* (scene/timeline_builtins.cpp)
void Object_RegisterBuiltins();    // object_* (scene/object_builtins.cpp)
void Room_RegisterBuiltins();      // room_* (scene/room_builtins.cpp)
void Asset_RegisterBuiltins();     // asset_get_index, asset_get_type (scene/asset_builtins.cpp)
