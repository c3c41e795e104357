// What the layer files share among themselves: pool access and list surgery.
#pragma once
#include <cstdint>

struct CLayer;
struct CLayerElementBase;
struct CLayerOldTilemapElement;
struct CLayerTilemapElement;
struct CLayerTileChunk;
class CRoom;

void LayerList_Unlink(CLayer* layer, CLayerElementBase* element);
void LayerList_InsertAfter(CLayer* layer, CLayerElementBase* after, CLayerElementBase* element);  // null: first
void LayerList_Append(CLayer* layer, CLayerElementBase* element);

void Layer_FillPools();
CLayer* Layer_TakeLayer();
void Layer_ReturnLayer(CLayer* layer);
// Frees what the element owns and returns it to its pool; it must be unlinked.
void Layer_ReturnElement(CLayerElementBase* element);
CLayerTileChunk* Layer_TakeChunk();
void Layer_ReturnChunk(CLayerTileChunk* chunk);
void Layer_FreeChunks(CLayerOldTilemapElement* element);
// Drops the room's layer part (after Layer_ClearRoom emptied it).
void Layer_ForgetRoom(const CRoom* room);

// The element families' builtin rows, registered by InitLayerFunctions in their order.
void Layer_RegisterTilemapFunctions();
void Layer_RegisterSpriteFunctions();
void Layer_RegisterTileFunctions();
// The layer draw pass's drawing of a tilemap element (view rectangle left, top, right, bottom).
void Layer_DrawTilemap(const int32_t rect[4], const CLayer* layer, const CLayerTilemapElement* tilemap);
