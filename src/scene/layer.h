// Room layers: what a version-2 room shows, organised as layers ordered by depth, each
// holding a list of elements (backgrounds, instances, sprites, tilemaps, particle systems,
// tiles). The records come from pools; each room keeps three id maps (layers, elements,
// instance id -> instance element). The stored rooms of the room table hold the layers
// read from the game data; a live room gets copies when it is built and binds them to its
// instances at room start.
//
// Element order inside a layer: elements of bound, active instances first, then every
// other element, then the elements of deactivated instances. The per-frame walks (update
// and draw) stop at the first deactivated instance.
//
// Nothing here runs in games without layers (header major version 1): the entry points the
// runner calls return at once. Main thread only.
#pragma once
#include <cstdint>

class CRoom;
class CInstance;
class IBuffer;
class RobinHoodMap;
struct DataImage;

enum LayerElementKind : uint32_t {
  LAYER_ELEMENT_BACKGROUND = 1,
  LAYER_ELEMENT_INSTANCE = 2,
  LAYER_ELEMENT_OLD_TILEMAP = 3,
  LAYER_ELEMENT_SPRITE = 4,
  LAYER_ELEMENT_TILEMAP = 5,
  LAYER_ELEMENT_PARTICLE = 6,
  LAYER_ELEMENT_TILE = 7,
};

struct CLayer;

struct CLayerElementBase {
  uint32_t type = 0;
  int32_t id = -1;
  bool bound = false;
  const char* name = nullptr;  // never owned by the element (game data, layer or save copy)
  CLayer* layer = nullptr;
  CLayerElementBase* next = nullptr;
  CLayerElementBase* prev = nullptr;
};

struct CLayerBackgroundData {
  bool visible = false;
  bool foreground = false;
  int32_t sprite = 0;
  bool htiled = false;
  bool vtiled = false;
  float xscale = 0.0f;
  float yscale = 0.0f;
  bool stretch = false;
  uint32_t blend = 0;
  float alpha = 0.0f;
  float imageIndex = 0.0f;
  float imageSpeed = 0.0f;
  int32_t speedType = 0;
};

struct CLayerBackgroundElement : CLayerElementBase {
  CLayerBackgroundData* data = nullptr;  // owned
};

struct CLayerInstanceElement : CLayerElementBase {
  int32_t instanceId = -1;
  CInstance* instance = nullptr;  // set while bound
};

// A legacy room tile kept in a kind-3 element's chunks.
struct LayerLegacyTile {
  float x = 0, y = 0;
  int32_t background = -1;
  int32_t left = 0, top = 0, width = 0, height = 0;
  float depth = 0;
  int32_t id = 0;
  float xscale = 1, yscale = 1;
  uint32_t blend = 0xFFFFFF;
  float alpha = 1;
  bool visible = true;
};

struct CLayerTileChunk {
  LayerLegacyTile tiles[32];
  int32_t count = 0;
  CLayerTileChunk* next = nullptr;
  CLayerTileChunk* prev = nullptr;
};

// Reserved: no reader or builtin makes one; the operations only link, copy and free it.
struct CLayerOldTilemapElement : CLayerElementBase {
  int32_t* tiles = nullptr;  // owned block: tileCount definitions of 12 int32 words each
  int32_t tileCount = 0;
  CLayerTileChunk* chunkFirst = nullptr;
  CLayerTileChunk* chunkLast = nullptr;
  int32_t chunkCount = 0;
};

struct CLayerSpriteElement : CLayerElementBase {
  int32_t sprite = -1;
  float imageIndex = 0;
  float imageSpeed = 1;
  int32_t speedType = 0;  // 0 frames per second, 1 frames per game frame
  float xscale = 1, yscale = 1;
  float angle = 0;
  uint32_t blend = 0xFFFFFFFFu;
  float alpha = 1;
  float x = 0, y = 0;
};

struct CLayerTilemapElement : CLayerElementBase {
  int32_t tileset = -1;
  float x = 0, y = 0;
  int32_t width = 0, height = 0;  // cells
  float frame = 0;
  uint32_t* data = nullptr;       // width x height words, row by row
  bool ownsData = false;          // false: the words lie in the game data image
  uint32_t mask = 0x7FFFFFFFu;
};

struct CLayerParticleElement : CLayerElementBase {
  int32_t particleSystem = -1;
};

struct CLayerTileElement : CLayerElementBase {
  bool visible = false;
  int32_t sprite = -1;
  float x = 0, y = 0;
  int32_t width = 0, height = 0;
  float xscale = 1, yscale = 1;
  float reserved = 0;
  uint32_t blend = 0xFFFFFFFFu;
  float alpha = 1;
  int32_t left = 0, top = 0;
};

struct LayerElementList {
  CLayerElementBase* first = nullptr;
  CLayerElementBase* last = nullptr;
  int32_t count = 0;
};

struct CLayer {
  int32_t id = -1;
  int32_t depth = 0;
  float x = 0, y = 0;
  float hspeed = 0, vspeed = 0;
  bool visible = true;
  bool destroying = false;
  bool automatic = false;
  char* name = nullptr;
  bool ownsName = false;  // false: the text lies in the game data image
  int32_t beginScript = -1, endScript = -1;
  int32_t shader = -1;
  LayerElementList elements;
  CLayer* next = nullptr;
  CLayer* prev = nullptr;
};

// The layer part of a room: its layers in ascending depth and the three id maps.
struct LayerRoom {
  LayerRoom();
  ~LayerRoom();
  CLayer* first = nullptr;
  CLayer* last = nullptr;
  int32_t count = 0;
  RobinHoodMap* layerMap;
  RobinHoodMap* elementMap;
  RobinHoodMap* instanceElementMap;
  CLayerElementBase* lastElement = nullptr;
};

// ---- global layer state ---------------------------------------------------------------------
extern int32_t Layer_NextElementId;
extern int32_t Layer_MaxRoomLayerId;
extern int32_t Layer_LastDynamicLayerId;
extern int32_t Layer_TargetRoom;
extern bool Layer_ForceDrawDepth;
extern float Layer_ForcedDepth;
extern CInstance* Layer_ScriptInstance;
// The global tile mask every tile data word is ANDed with when tilemaps draw.
extern uint32_t Tilemap_GlobalMask;

// Whether the running game uses layers (version-2 data). Tests may force it.
bool Layer_InUse();
void Layer_SetInUseOverride(int state);  // -1 follow the game data, 0 off, 1 on

// The layer part of a room (made on first use); Layer_RoomOf answers null when the room
// has none yet.
LayerRoom* Layer_Room(CRoom* room);
LayerRoom* Layer_RoomOf(const CRoom* room);

// ---- lookup (no reports; a miss is null or -1) -------------------------------------------
CRoom* Layer_GetTargetRoom();
CLayer* Layer_FindById(CRoom* room, int32_t id);
CLayer* Layer_FindByName(CRoom* room, const char* name);
CLayer* Layer_FindAtDepth(CRoom* room, int32_t depth, bool automaticOnly);
CLayerElementBase* Layer_FindElement(CRoom* room, int32_t id, CLayer** layerOut = nullptr);
CLayerElementBase* Layer_FindElementInLayer(CLayer* layer, int32_t id);
CLayerElementBase* Layer_FindElementByName(CLayer* layer, const char* name);
int32_t Layer_FindInstanceLayerId(CRoom* room, int32_t instanceId);

// ---- layers --------------------------------------------------------------------------------------
CLayer* Layer_Create(CRoom* room, int32_t depth, const char* name);
CLayer* Layer_CreateAutomatic(CRoom* room, int32_t depth);
void Layer_InsertInRoom(CRoom* room, CLayer* layer);
void Layer_SetName(CLayer* layer, const char* name);
void Layer_SetDepth(CRoom* room, CLayer* layer, int32_t depth, bool merge);
void Layer_Destroy(CRoom* room, int32_t layerId);

// ---- elements -------------------------------------------------------------------------------------
// Pool records of each kind, set to their defaults.
CLayerElementBase* Layer_NewElement(uint32_t kind);
CLayerParticleElement* Layer_NewParticleElement();
void Layer_LinkElement(CRoom* room, CLayer* layer, CLayerElementBase* element, bool atEnd);
int32_t Layer_AddElement(CRoom* room, CLayer* layer, CLayerElementBase* element, bool bind);
int32_t Layer_AddElementAtDepth(CRoom* room, int32_t depth, CLayerElementBase* element, bool bind,
                                bool automaticOnly);
void Layer_MoveElement(CRoom* room, CLayerElementBase* element, CLayer* layer);
void Layer_DestroyElement(CRoom* room, CLayer* layer, CLayerElementBase* element, bool destroyInstance);
void Layer_DestroyElementById(CRoom* room, int32_t id, bool removeEmptyAutomatic, bool destroyInstance);
void Layer_GroupDeactivated(CLayer* layer);
void Layer_ResizeTilemap(CLayerTilemapElement* tilemap, int32_t width, int32_t height);

// ---- set-up and instance binding (layer_setup.cpp) --------------------------------------------
// Reads the layer list at file offset `listOffset` (0: none) of a stored room. Every
// record, name and tile array is checked against the image; false when one leaves it.
bool Layer_LoadRoomLayers(CRoom* stored, const DataImage& image, uint32_t listOffset);
void Layer_CreateRoomLayers(CRoom* live, CRoom* stored);
void Layer_BindElement(CRoom* room, CLayer* layer, CLayerElementBase* element);
void Layer_BindInstanceElement(CRoom* room, CLayer* layer, CLayerInstanceElement* element);
void Layer_BindRoomElements(CRoom* room);
void Layer_AddInstance(CRoom* room, CInstance* instance);
void Layer_AddInstanceToLayer(CRoom* room, CLayer* layer, CInstance* instance);
void Layer_RemoveInstance(CRoom* room, CInstance* instance);
void Layer_RemoveInstanceFromLayer(CRoom* room, CLayer* layer, CInstance* instance);
void Layer_RemoveInstanceIdFromLayer(CRoom* room, CLayer* layer, int32_t instanceId);
void Layer_UpdateInstanceActivation(CRoom* room, CInstance* instance);
void Layer_InstanceDepthChanged(CRoom* room, CInstance* instance);
void Layer_UnbindElement(CLayerElementBase* element);
void Layer_UnbindRoomElements(CRoom* room);
void Layer_ClearRoom(CRoom* room);
// One saved layer state; false when the buffer ran out (the layer read so far is kept
// only when complete).
bool Layer_ReadSaveState(CRoom* room, IBuffer* buffer);
// Writes every layer of the room in its order: the count, then one state each, in the form
// Layer_ReadSaveState reads (instance and particle elements are left out).
void Layer_WriteSaveStates(CRoom* room, IBuffer* buffer);
void Layer_MakeScriptInstance();
void Layer_DestroyScriptInstance();
// The name of the layer an instance is on, for carrying persistent instances between
// rooms: "" when it is on none or on an automatic layer.
const char* Layer_CarriedName(CRoom* room, CInstance* instance);

// ---- per-frame work ------------------------------------------------------------------------------
// The layer update stage: offsets move by their speeds; background and sprite elements
// animate; tilemaps advance their frame.
void Layer_UpdateRoom(CRoom* room);
// Draws the current room's layers back to front (the room draw pass's content); rooms
// without layers draw their instances (Room_DrawInstances, scene/draw_room.h).
void Layer_DrawRoom(const int32_t rect[4]);
// The elements the last Layer_DrawRoom visited, in order, as (layer id, element id)
// pairs (up to capacity / 2 of them); answers how many there were.
int32_t Layer_LastDrawWalk(int32_t* pairs, int32_t capacity);

// ---- builtins -----------------------------------------------------------------------------------
void InitLayerFunctions();

// Pools back to the memory manager (shutdown) and every global back to its start (tests).
void Layer_Shutdown();
