// The command layer behind the game builtins: creating, changing, destroying, counting,
// activating and deactivating instances; room and game requests; the spatial queries
// (which instance of a target touches a point, rectangle, ellipse or line, placement
// tests, nearest and furthest) and the movement commands that probe positions.
//
// Creation and removal themselves belong to the room and to the pending changes applied
// between frame stages; this layer decides which events run, in which order, and what is
// reported. The same commands serve the drag-and-drop actions and motion planning.
// Main thread only.
#pragma once
#include <cstdint>
#include <vector>

class CInstance;
struct RValue;

// ---- instances -----------------------------------------------------------------------------
// New instance of `object` in the current room, after its Pre-Create and Create events;
// null (after the report) for a missing object.
CInstance* Command_InstanceCreate(float x, float y, int32_t object);
CInstance* Command_InstanceCreateDepth(float x, float y, float depth, int32_t object);
CInstance* Command_InstanceCreateLayerId(float x, float y, int32_t layer, int32_t object);
CInstance* Command_InstanceCreateLayerName(float x, float y, const char* layer, int32_t object);
// instance_copy: a copy of `self` with an id of its own; answers the new instance.
CInstance* Command_InstanceCopy(CInstance* self, bool performEvents);
void Command_InstanceChange(CInstance* instance, int32_t object, bool performEvents);
void Command_PositionChange(float x, float y, int32_t object, bool performEvents);
void Instance_Destroy(CInstance* instance);
void Command_PositionDestroy(float x, float y);
void Instance_DestroyTarget(CInstance* self, CInstance* other, int32_t target, bool runEvent);
// Entry points for the game's native code: the builtins' own argument rules.
void Instance_DestroyFromArgs(CInstance* self, CInstance* other, int argc, RValue* args);
int32_t Instance_Count(int32_t target);
bool Instance_Exists(CInstance* self, CInstance* other, int32_t target);
int32_t Instance_Number(CInstance* self, CInstance* other, int32_t target);
// The n-th live instance (from 0) a target names, walking in the runner's instance order.
CInstance* Instance_FindNth(CInstance* self, CInstance* other, int32_t target, int32_t n);
// Instances destroyed by these commands since the room last purged them.
int32_t Instance_PendingDestroyCount();

// The room's live instances (those activated this frame included) and its deactivated
// ones (those deactivated this frame first), rebuilt on each request.
const std::vector<CInstance*>& Instances_ActiveArray();
const std::vector<CInstance*>& Instances_DeactivatedArray();

// ---- activation ------------------------------------------------------------------------------
void Instance_DeactivateAll(CInstance* self, bool notMe);
void Instance_DeactivateTarget(CInstance* self, CInstance* other, int32_t target);
void Instance_DeactivateRegion(CInstance* self, float left, float top, float width, float height, bool inside,
                               bool notMe);
// `keep` and `force` are array values of object indices or instance ids (anything else
// lists nothing): force deactivates whatever the region, keep leaves alone.
void Instance_DeactivateRegionSpecial(CInstance* self, float left, float top, float width, float height,
                                      bool inside, bool notMe, const RValue* keep, const RValue* force);
void Instance_ActivateAll();
void Instance_ActivateTarget(CInstance* self, CInstance* other, int32_t target);
void Instance_ActivateRegion(float left, float top, float width, float height, bool inside);

// ---- rooms and the game --------------------------------------------------------------------
void Room_Goto(int32_t room);
void Room_GotoNext();
void Room_GotoPrevious();
void Room_GotoCurrent();
int32_t Room_NextOf(int32_t room);      // room_next: -1 for a missing or last room
int32_t Room_PreviousOf(int32_t room);  // room_previous: -1 for a missing or first room
void Game_RunEndCode();
bool Game_EndCodeRunning();
void Game_RequestEnd(int argc, RValue* args);
void Game_RequestRestart();
// Forgets that the game-end code ran and the request that ended the game (a new game file).
void Game_ResetEndState();

// ---- services of the same layer ------------------------------------------------------------
void Command_ScreenSave(const char* name);
// Extracts the archive (a resolved path) into `folder` (resolved); entries never leave
// it. Answers the entry count, 0 when the archive cannot be opened.
int32_t Command_Unzip(const char* zip, const char* folder);
void Command_SetSprite(CInstance* instance, int32_t sprite);
// The text followed by the decimal number.
const char* Error_NumberText(const char* text, int32_t number);

// ---- spatial queries -----------------------------------------------------------------------
// Every query finds live room instances only. With `list` every hit is appended in the
// order found and the result is null; without, the first hit is the result.
CInstance* Command_CollisionPoint(CInstance* self, float x, float y, int32_t target, bool precise, bool notMe,
                                  std::vector<CInstance*>* list);
CInstance* Command_CollisionRectangle(CInstance* self, float x1, float y1, float x2, float y2, int32_t target,
                                      bool precise, bool notMe, std::vector<CInstance*>* list);
CInstance* Command_CollisionEllipse(CInstance* self, float x1, float y1, float x2, float y2, int32_t target,
                                    bool precise, bool notMe, std::vector<CInstance*>* list);
CInstance* Command_CollisionLine(CInstance* self, float x1, float y1, float x2, float y2, int32_t target,
                                 bool precise, bool notMe, std::vector<CInstance*>* list);
CInstance* Command_InstancePosition(float x, float y, int32_t target, std::vector<CInstance*>* list);
bool Command_PositionMeeting(float x, float y, int32_t target);
// position_meeting's own search: the one-pixel tree query when the tree serves the target.
bool Command_PositionMeetingPixel(float x, float y, int32_t target);
CInstance* Command_InstancePlace(CInstance* self, float x, float y, int32_t target, std::vector<CInstance*>* list);
bool Command_PlaceMeeting(CInstance* self, int32_t target, float x, float y);
bool Command_PlaceEmpty(CInstance* self, float x, float y, int32_t target);
bool Command_PlaceFree(CInstance* self, float x, float y);
CInstance* Command_InstanceNearest(float x, float y, int32_t target);
CInstance* Command_InstanceFurthest(float x, float y, int32_t target);

// ---- movement --------------------------------------------------------------------------------
// `all`: free means no instance at all; otherwise no solid instance.
void Command_MoveContact(CInstance* self, float direction, float maximum, bool all);
void Command_MoveOutside(CInstance* self, float direction, float maximum, bool all);
void Command_Bounce(CInstance* self, bool angular, bool all);
void Command_MoveSnap(CInstance* self, float hsnap, float vsnap);
void Command_MoveTowardsPoint(CInstance* self, float x, float y, float speed);
void Command_Wrap(CInstance* self, bool horizontal, bool vertical);
// Up to `tries` random places on the snap grid; the first free one is taken.
void Command_MoveRandom(CInstance* self, int32_t hsnap, int32_t vsnap, int32_t tries = 100);
void Command_MoveWrapMargin(CInstance* self, bool horizontal, bool vertical, float margin);
