// What the frame stages and event dispatch need of the current room and of the other
// subsystems a frame calls. The room, input, collision, motion, drawing and async
// subsystems own these; the calls into subsystems not part of this build yet go through
// the runner's service table (shell/shell_services.h).
#pragma once
#include <cstdint>

class CInstance;
struct InstanceList;

// ---- the current room -------------------------------------------------------------------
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
// A new instance in the room: id, lists, Pre-Create and Create events.
CInstance* Room_AddInstance(float x, float y, int32_t objectIndex);
// The area view k (0..7) shows, when the room's views are on and view k is visible: its
// corners in room coordinates, clockwise from the top-left as the view sees it. `exact`
// is set for rotated and camera views, whose boxes get the refined edge test.
bool Room_ViewArea(int32_t view, float corners[4][2], bool* exact);
void Room_AdvanceLayers();     // layer and background scrolling, element animation
void Room_Draw();

// ---- other subsystems' frame work --------------------------------------------------------
void IO_StartFrame();
bool Window_IsActive();
void IO_KeyboardEvents();
void IO_MouseEvents();
void AsyncEvents();
void Collision_Stage();
// Motion of one instance (friction and gravity, then the path); true at the path's end.
void Instance_ApplyFrictionAndGravity(CInstance* instance);
bool Instance_AdvancePath(CInstance* instance);
// The sprite's animation speed: false for no version-2 sprite; speed type 1 is frames per
// game frame, else frames per second.
bool Sprite_AnimationSpeed(int32_t sprite, float* speed, int32_t* speedType);
