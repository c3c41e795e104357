// Rooms: the stored rooms read from the ROOM chunk (or made by room_add / room_duplicate)
// and the live rooms built from them at room start. A CRoom serves both roles: a stored
// room keeps its definitions (instance and tile entries), a live room also holds the
// instances and tiles that exist while it runs.
//
// The room table (room_table.cpp) keeps the stored rooms by index, their names, the room
// order of the header and the run-time copies; the transitions (room_transition.cpp) move the
// game between rooms.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "gamedata/chunk_reader.h"
#include "scene/current_room.h"

class CCode;
class CInstance;
class CPhysicsWorld;
struct CLayer;
struct InstanceList;

// One of the eight legacy backgrounds of a room.
struct RoomBackground {
  bool visible = false;
  bool foreground = false;
  int32_t index = -1;
  float x = 0.0f, y = 0.0f;
  bool tileH = true, tileV = true;
  float hspeed = 0.0f, vspeed = 0.0f;
  float xscale = 1.0f, yscale = 1.0f;
  int32_t blend = 0xFFFFFF;
  float alpha = 1.0f;
};

// One of the eight views of a room.
struct CView {
  bool visible = false;
  float viewX = 0.0f, viewY = 0.0f, viewW = 640.0f, viewH = 480.0f;
  int32_t portX = 0, portY = 0, portW = 640, portH = 480;
  float angle = 0.0f;
  int32_t hborder = 32, vborder = 32;
  int32_t hspeed = -1, vspeed = -1;
  int32_t followObject = -1;
  int32_t surface = -1;
  int32_t camera = -1;
};

// A legacy tile of the live room.
struct RoomTile {
  float x = 0.0f, y = 0.0f;
  int32_t background = -1;
  int32_t left = 0, top = 0, width = 0, height = 0;
  float depth = 0.0f;
  int32_t id = 0;
  float xscale = 1.0f, yscale = 1.0f;
  int32_t blend = 0xFFFFFF;
  float alpha = 1.0f;
  bool visible = true;
};

// An instance entry of a room definition; the two code words are slots of the instance
// code table (Code_Get), not code indices.
struct RoomInstanceDef {
  int32_t x = 0, y = 0;
  int32_t objectIndex = -1;
  int32_t id = 0;
  int32_t creationCode = -1;
  float xscale = 1.0f, yscale = 1.0f;
  float imageSpeed = 1.0f;
  int32_t imageIndex = 0;
  uint32_t colour = 0xFFFFFFFFu;
  float angle = 0.0f;
  int32_t preCreateCode = -1;
};

struct RoomTileDef {
  int32_t x = 0, y = 0;
  int32_t background = -1;
  int32_t left = 0, top = 0, width = 0, height = 0;
  int32_t depth = 0;
  int32_t id = 0;
  float xscale = 1.0f, yscale = 1.0f;
  uint32_t colour = 0xFFFFFFFFu;
};

// What a room record defines beyond its settings: read once from the ROOM chunk and
// shared by the rooms copied from it, or private to a room made at run time.
struct RoomDefinitions {
  uint32_t recordOffset = 0;   // the ROOM record in the file image; 0 for a private one
  int32_t speedWord = 30;
  bool listsInstances = false; // the record's instance list is present and not empty
  bool listsTiles = false;
  std::vector<RoomInstanceDef> instances;
  std::vector<RoomTileDef> tiles;
};

class CRoom {
public:
  CRoom();
  ~CRoom();
  CRoom(const CRoom&) = delete;
  CRoom& operator=(const CRoom&) = delete;

  void Reset();
  // Reads the room record at file offset `record`, every part of it inside `chunk`.
  // False (nothing usable) when the record or a list it names leaves the chunk.
  bool Load(const DataImage& image, const Chunk& chunk, uint32_t record);
  void SetName(const char* name);
  void SetCaption(const char* text);           // a copy; none for null
  void SetCreationCodeText(const char* text);  // a copy; none for null
  // Copies `source` into this room; with `createInstances` the instances of its
  // definitions are made (no events) and their ids listed in createdIds.
  void CopyFrom(const CRoom* source, bool resetFirst, bool createInstances);
  // A private, empty definition record (room_add, room_duplicate).
  void MakePrivateDefinitions(int32_t speedWord);

  // ---- instances of the live room -------------------------------------------------------
  CInstance* AddInstance(float x, float y, int32_t objectIndex);
  CInstance* AddInstanceAtDepth(float x, float y, float depth, int32_t objectIndex);
  // At the layer's depth and on that layer itself (another layer may share its depth);
  // null, creating nothing, without a layer.
  CInstance* AddInstanceOnLayer(float x, float y, CLayer* layer, int32_t objectIndex);
  CInstance* AddExistingInstance(CInstance* instance);
  void UnlinkInstance(CInstance* instance);
  void DeleteInstance(CInstance* instance);
  void PurgeDestroyed();
  void ApplyActivation();
  void CleanUpPersistent();
  void ScrollBackgrounds();
  void AnimateLayers();

  // ---- legacy tiles of the live room ------------------------------------------------------
  int32_t AddTile(const RoomTile& tile);
  int32_t FindTile(int32_t id);
  void DeleteTile(int32_t index);
  void ChangeTileLayerDepth(float oldDepth, float newDepth);
  void DeleteTileLayer(float depth);
  void DeleteTilesAt(float depth, float x, float y);
  int32_t FindTileAt(float depth, float x, float y) const;
  void SetTileLayerVisible(float depth, bool visible);
  void ShiftTileLayer(float depth, float dx, float dy);
  void SortTiles();

  // ---- edits of a stored room -------------------------------------------------------------
  int32_t AddInstanceDefinition(float x, float y, int32_t objectIndex);
  int32_t AddTileDefinition(int32_t background, int32_t left, int32_t top, int32_t width, int32_t height,
                            int32_t x, int32_t y, int32_t depth, float xscale, float yscale, uint32_t colour);
  void ClearTileDefinitions();

  const std::vector<RoomInstanceDef>* InstanceDefinitions() const;
  const std::vector<RoomTileDef>* TileDefinitions() const;

  int32_t lastTileIndex = -1;
  char* caption = nullptr;
  int32_t speed = 30;
  int32_t width = 640, height = 480;
  bool persistent = false;
  int32_t colour = 0xC0C0C0;
  bool showColour = true;
  RoomBackground backgrounds[8];
  bool viewsEnabled = false;
  bool clearViewBackground = false;
  bool clearDisplay = false;
  CView views[8];
  char* creationCodeText = nullptr;
  CCode* creationCode = nullptr;   // shared by copies; the stored room that read it owns it
  bool ownsCreationCode = false;
  bool physicsEnabled = false;
  int32_t gravityX = 0, gravityY = 0;
  float pixelsToMetres = 0.1f;
  CPhysicsWorld* physicsWorld = nullptr;  // the room's own world (physics), if any
  InstanceList* active;
  InstanceList* deactivated;
  int32_t deactivatedDeleteMode = 1;
  std::vector<int32_t> createdIds;
  std::vector<RoomTile> tiles;
  std::shared_ptr<RoomDefinitions> definitions;
  bool ownsDefinitions = false;
  char* name = nullptr;

private:
  RoomDefinitions& EditableDefinitions();
  void DestroyInstances();
  void ResetFields();
};

// ---- instance and tile ids -----------------------------------------------------------------------
// The ids handed out to instances and tiles, and the count the purge of destroyed
// instances looks at. One instance, g_RoomIds.
struct RoomIdState {
  // The last instance id and the last tile id handed out (Room_NewInstanceId,
  // Room_NewTileId): the header's values when the ROOM chunk is read, 0 after a game-data
  // reset; a new instance id is at least the first run-time id. Saved with the game.
  int32_t lastInstanceId = 0;
  int32_t lastTileId = 0;
  // Instances marked destroyed since the last purge: raised by instance destruction,
  // back to 0 when the room deletes them (CRoom::PurgeDestroyed).
  int32_t destroyedSincePurge = 0;
};
extern RoomIdState g_RoomIds;
int32_t Room_NewInstanceId();
int32_t Room_NewTileId();

// ---- the room table (room_table.cpp) ----------------------------------------------------------------
void Rooms_Init();
bool Room_LoadChunk(const DataImage& image, const Chunk& chunk);
void Room_SetOrder(const std::vector<int32_t>& order);
CRoom* Room_Find(int32_t index);
bool Room_Exists(int32_t index);
int32_t Room_FindByName(const char* name);
const char* Room_Name(int32_t index);    // "<undefined>" outside the table or for an empty slot
int32_t Room_Count();                    // slots, empty ones included
int32_t Room_CountFilled();
int32_t Room_First();                    // -1 for an empty order
int32_t Room_Last();
int32_t Room_Next(int32_t room);
int32_t Room_Previous(int32_t room);
int32_t Room_Add();
bool Room_Assign(int32_t index, int32_t source);
int32_t Room_Duplicate(int32_t source);
const std::vector<int32_t>& Room_Order();
// Registers the ROOM reader (and the OPTN and LANG readers with it).
void Rooms_RegisterChunkLoaders();

void Room_SetCurrent(CRoom* room, int32_t index);
// Run-time copies by room index (room start makes them; a persistent room keeps its own).
CRoom* Room_RunTime(int32_t index);
void Room_SetRunTime(int32_t index, CRoom* room);  // the table grows as needed
int32_t Room_RunTimeCount();
void Room_ClearRunTime(int32_t size);  // destroys every copy; `size` empty entries remain

// Start-up and shutdown of the table.
bool Room_Prepare();
void Rooms_Free();
bool Room_CurrentSpeed(int& speed);  // false without a current room

// ---- transitions (room_transition.cpp) -------------------------------------------------------------------
void RoomEnd(bool gameEnding);
void RoomStart(int32_t room, bool gameStarting);
// Room end of the current room, then room start of `room`.
void RoomSwitch(int room);
// A new game from the first room: the game's globals reset, its first room started.
void GameStartInner();
// The run's game start (once): false when a headless run ended in the first room's
// creation code, so no frame loop follows.
bool GameStart();
// The game's end: Room End events when `runEvents`, every room freed.
void GameEnd(bool runEvents);
int32_t PersistentList_Count();
void PersistentList_Free();
