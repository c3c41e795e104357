// The current room as the frame stages, event dispatch, the draw pass and the builtins
// reach it: its instance lists, size and views, instances joining and leaving it, and the
// room's own work in a frame. With no current room the lists are those of an empty
// scratch room and the size is the header's window size.
#pragma once
#include <cstdint>

class CInstance;
class CRoom;
struct InstanceList;

// ---- the current room -------------------------------------------------------------------
// The current (live) room: null before the first room start and after the game end.
CRoom* Room_Current();
int32_t Room_CurrentIndex();
// The camera id of view `view` (0..7) of the current room; -1 without a room.
int32_t Room_ViewCamera(int32_t view);
InstanceList* Room_ActiveList();       // never null
InstanceList* Room_DeactivatedList();  // never null
bool Room_IsPersistent();
int32_t Room_Width();
int32_t Room_Height();
bool Room_HasPhysicsWorld();
// Deletes the instances flagged destroyed.
void Room_RemoveDestroyed();
// Moves the instance between the active and deactivated lists by its deactivated flag.
void Room_ApplyActivation(CInstance* instance);
// Takes the instance out of whichever room list holds it.
void Room_UnlinkInstance(CInstance* instance);
// A sprite's box or origin changed: every instance of the room, active then deactivated,
// that collides through it (as its sprite or its mask) gets its box recomputed on next
// use and joins this frame's collision check.
void Sprite_RefreshInstanceBBoxes(int32_t sprite);
// A new instance in the room: id, lists, Pre-Create and Create events.
CInstance* Room_AddInstance(float x, float y, int32_t objectIndex);
// The area view k (0..7) shows, when the room's views are on and view k is visible: its
// corners in room coordinates, clockwise from the top-left as the view sees it. `exact`
// is set for rotated and camera views, whose boxes get the refined edge test.
bool Room_ViewArea(int32_t view, float corners[4][2], bool* exact);
void Room_AdvanceLayers();     // layer and background scrolling, element animation
void Room_Draw();

// ---- motion of one instance (friction and gravity, then the path) -------------------------
void Instance_ApplyFrictionAndGravity(CInstance* instance);
bool Instance_AdvancePath(CInstance* instance);  // true at the path's end
