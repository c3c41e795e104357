// The collision tree of the room's instances and the Collision stage.
//
// In tree mode (CollisionMode::tree, core/instance_collision.h) the instances that can take part in
// a collision are kept in an R-tree under their bounding boxes, with two intrusive lists:
// instances whose box changed, and instances to check in the next Collision stage. The
// stage queries the tree once per instance on the check list. With the mode off the stage
// walks the collision-pair list of objects instead. Either way a pair ends in the same
// resolution: the instance test, the solid rule and Collision events both ways.
//
// Main thread only.
#pragma once
#include <cstdint>

class CInstance;
class RTree;

// Plugs the collision code into the instance layer (box changes, removal) and the box
// computation (tree updates). Start-up and tests call it once; it keeps other hooks.
void Collision_InstallHooks();

// ---- the tree's life -------------------------------------------------------------------------
// Room end, game end: an empty tree, both lists emptied.
void Collision_ResetTree();
// Room start and reset, game load (clear marks), after a bulk removal (keep marks): a new
// tree holding every eligible active instance of the room.
void Collision_RebuildTree(bool clearMarks);
// Room reset: the tree rebuilt with marks cleared and the all-in-tree flag dropped.
void Collision_RoomReset();
// Before removing many destroyed instances at once (more than 250 since the last removal,
// tree mode): the tree is dropped so the removals do no tree work; Collision_RebuildTree
// (false) follows the removal.
void Collision_DropTree();
RTree* Collision_Tree();  // null until first needed
bool Collision_AllInTree();

// ---- instances --------------------------------------------------------------------------------
// A new instance of the room: box computed (entering the tree when eligible) and queued.
void Collision_AddInstance(CInstance* instance);
// Its position, sprite, mask, scale, angle, speed or direction changed.
void Collision_MarkDirty(CInstance* instance);
void Collision_QueueCheck(CInstance* instance);
// Out of the tree and off both lists (destruction, object change, solid cleared).
void Collision_RemoveInstance(CInstance* instance);
// The box moved from `previous` (left, top, right, bottom).
void Collision_UpdateInstance(CInstance* instance, const int32_t previous[4]);
// Recomputes the box of every instance on the changed-box list.
void Collision_FlushChanged();
// The `solid` variable's setter.
void Collision_SetSolid(CInstance* instance, bool solid);

// ---- queries ----------------------------------------------------------------------------------
// For a query naming `target` (-3 all, an object index or an instance id): -1 nothing to
// find, 1 query the tree, 2 walk the instance lists.
int32_t Collision_PrepareQuery(int32_t target);

// ---- the Collision stage -----------------------------------------------------------------------
void HandleCollision();
void Collision_Stage();  // the frame's Collision stage
// One recorded pair: the instance test, then the solid rule and the events both ways.
void Collision_HandlePair(CInstance* a, CInstance* b);
// Whether the pair list's walk skips, by a sort of the boxes, the pairs whose boxes cannot
// overlap (the same events in the same order either way); on unless the environment sets
// VX_COLLISION_WALK=1 at start-up.
void Collision_SetSweep(bool on);
bool Collision_Sweep();
