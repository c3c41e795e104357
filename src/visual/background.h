// Backgrounds: image resources drawn whole, in part, stretched or tiled; in version-2 games
// the same records are tilesets (the tile grid and per-tile animation frames tilemaps
// draw). The table fills from the "BGND" chunk and grows at run time (files, URLs, colour
// fills, gradients, bitmaps); indices never move and deleted slots stay empty.
// Main thread only.
#pragma once
#include <cstdint>
#include <string>

#include "core/builtins.h"

struct DataImage;
struct Chunk;
struct TexturePageEntry;
struct RValue;
class CBitmap32;
class CInstance;
class TBitmap;

// The largest tile side or border a tileset of a data file may have: a tile is cut from a
// texture page, whose sides are 16-bit, and the sums and products made of them for a tile's
// place stay well inside 32 bits.
constexpr uint32_t kTileSideLimit = 1u << 16;

class CBackground {
public:
  CBackground();
  ~CBackground();
  CBackground(const CBackground&) = delete;
  CBackground& operator=(const CBackground&) = delete;

  void Clear();
  // Fills from the BGND entry at file offset `entry`; false when it leaves the image.
  bool LoadFromChunk(const DataImage& image, uint32_t entry, bool version2);
  void InitTexture();
  void MakeOwnPageEntry();
  void CopyFrom(const CBackground& source);
  void CreateColour(int width, int height, uint32_t colour, bool preload);
  void CreateGradient(int width, int height, uint32_t colour1, uint32_t colour2, int kind, bool preload);
  void CreateFromBitmap(const TBitmap* bitmap, bool transparent, bool smooth, bool preload, bool keepAlpha);
  // Reads the file and decodes it (LoadFromData); false when it cannot be read or decoded.
  bool LoadFromFile(const char* path, bool transparent, bool smooth, bool preload, bool keepAlpha);
  // Decodes by signature (JPEG, GIF, PNG); false, after the log line, when none decodes.
  bool LoadFromData(const char* name, const uint8_t* block, size_t size, bool transparent, bool smooth, bool preload,
                    bool keepAlpha);
  bool ReadBackFromPage();
  void SetAlphaFrom(const CBackground& other);
  void FreeTexture();
  // A file background's page entry, once the pages are loaded (Background_InitTextures).
  void ResolveFilePageEntry();

  int32_t GetWidth() const { return width; }
  int32_t GetHeight() const { return height; }
  bool GetTransparent() const { return transparent; }
  bool GetSmooth() const { return smooth; }
  bool GetPreload() const { return preload; }
  // The page entry's handle when there is one, else the texture id (-1 none).
  intptr_t GetTexture() const;

  // Drawing (legacy games); angles in degrees.
  void DrawSimple(float x, float y);
  void DrawExt(float x, float y, float xscale, float yscale, float angle, uint32_t colour, float alpha);
  void DrawStretched(float x, float y, float w, float h, uint32_t colour, float alpha);
  void DrawPart(float left, float top, float w, float h, float x, float y, float xscale, float yscale,
                uint32_t colour, float alpha);
  void DrawGeneral(float left, float top, float w, float h, float x, float y, float xscale, float yscale,
                   float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha);
  void DrawTiled(float x, float y, float xscale, float yscale, bool tileH, bool tileV, float left, float top,
                 float right, float bottom, uint32_t colour, float alpha);

  int32_t width = 0, height = 0;
  bool transparent = false, smooth = false, preload = false;
  int32_t texture = -1;
  CBitmap32* bitmap = nullptr;
  TexturePageEntry* pageEntry = nullptr;
  uint32_t pageEntryOffset = 0;  // the file's entry, resolved once the pages exist
  bool ownsPageEntry = false;
  // Tileset (version-2 BGND entries of tileset format 2 or more).
  uint32_t tileWidth = 0, tileHeight = 0;
  uint32_t borderX = 0, borderY = 0;
  uint32_t columns = 0;
  uint32_t framesPerTile = 0;
  uint32_t tileCount = 0;
  int64_t frameLength = 0;           // microseconds
  const uint32_t* frameIds = nullptr;  // tileCount x framesPerTile, in the file image
};

// ---- the table --------------------------------------------------------------------------------
bool Background_Load(const DataImage& image, const Chunk& chunk);
CBackground* Background_Get(int32_t index);
bool Background_Exists(int32_t index);
int32_t Background_Find(const char* name);
const char* Background_Name(int32_t index);  // "<undefined>" for a missing slot
int32_t Background_Count();
int32_t Background_AddEmpty();
int32_t Background_Add(const char* nameOrUrl, bool removeBackground, bool smooth, bool preload);
int32_t Background_AddAlpha(const char* name, bool preload);
bool Background_Replace(int32_t index, const char* nameOrUrl, bool removeBackground, bool smooth, bool preload);
bool Background_ReplaceAlpha(int32_t index, const char* name, bool preload);
bool Background_Assign(int32_t destination, int32_t source);
int32_t Background_Duplicate(int32_t index);
bool Background_Delete(int32_t index);
void Background_InitTextures();
void Backgrounds_Free();  // the whole table (shutdown)
void Background_FreeAll();
void Background_Shutdown();
// Registers the "BGND" reader.
void Background_RegisterChunkLoader();

// A URL load's completion: builds the async map ("filename", "id", "http_status",
// "status"), decodes into the slot when the request succeeded, answers the async event
// subtype (60).
struct BackgroundUrlLoad {
  int32_t slot = -1;
  uint32_t flags = 0;  // 1 remove background, 2 smooth, 4 preload
  std::string url;
};
int Background_OnUrlLoaded(const BackgroundUrlLoad& load, int httpStatus, const uint8_t* data, size_t size,
                           int32_t* mapOut);

