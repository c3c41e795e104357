// Sprites: image resources of one or more frames with an origin, a bounding box and
// collision masks, and the sprite table that names them. Sprites come from the data
// file's "SPRT" chunk (frames are texture-page entries of the file), from image files and
// URLs at run time, and from copies of other sprites (frames of their own: bitmaps,
// textures and page entries they allocate).
//
// Drawing (sprite_draw.cpp) picks a frame, culls against the visible area and hands the
// frame to the textured-quad code as a page entry or a texture id. Main thread only.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gfx/bitmap32.h"
#include "visual/visual_state.h"

struct DataImage;
struct Chunk;
struct TexturePageEntry;
class TBitmap;
class IBitmapLoader;
class CInstance;
struct PrecisePlace;
class CSkeletonSprite;
struct VectorData;

enum SpriteKind : int32_t { SPRITE_BITMAP = 0, SPRITE_VECTOR = 1, SPRITE_SKELETON = 2 };
constexpr int32_t SPRITE_SKELETON_FRAMES = 2147483647;
// The largest size, box side or origin (either sign) a sprite of a data file may have:
// sums and differences of two of them stay well inside 32 bits.
constexpr int32_t kSpriteCoordinateLimit = 1 << 28;

class CSprite {
public:
  CSprite();
  virtual ~CSprite();
  CSprite(const CSprite&) = delete;
  CSprite& operator=(const CSprite&) = delete;

  // ---- resources --------------------------------------------------------------------------
  void Clear();
  // Fills the sprite from its SPRT entry at file offset `entry`; false (with the reason)
  // when the entry does not fit in the file.
  bool LoadFromChunk(const DataImage& image, uint32_t entry, bool version2, const char** why);
  bool LoadFromFile(const char* path, int frames, bool precise, bool transparent, bool smooth, bool preload,
                    int xOrigin, int yOrigin, bool keepAlpha);
  bool LoadFromPixels(const void* pixels, int width, int height, int frames, bool precise, bool transparent,
                      bool smooth, bool preload, int xOrigin, int yOrigin, bool keepAlpha);
  void LoadStrip(IBitmapLoader* loader, bool transparent, bool smooth, int frames, bool keepAlpha);
  void LoadFrames(IBitmapLoader* loader, bool transparent, bool smooth);
  void AddFrameFromBitmap(const TBitmap* bitmap, bool transparent, bool smooth, bool keepAlpha);
  void CreateFromBitmap(const TBitmap* bitmap, bool precise, bool transparent, bool smooth, bool preload,
                        int xOrigin, int yOrigin, bool keepAlpha);
  void CopyFrom(const CSprite& source);
  void Merge(const CSprite& source);
  void SetAlphaFromSprite(const CSprite& source);
  void InitTextures();
  void FreeTextures();
  void MakeOwnPageEntries();
  bool ReadBackFromPages();
  void ComputeBoundingBox();
  void SetBoundingBox(int left, int top, int right, int bottom);
  void SetOrigin(int x, int y);  // the draw culling follows
  void SetBoundingBoxMode(int mode);
  void SetPrecise(bool on);
  // The collision box by `mode` (0 the pixels whose alpha byte is above the top byte of
  // `alphaThreshold`, over every frame; 1 the whole image; 2 the rectangle clamped to the
  // image) and the masks of `maskKind`; the sprite's own `bboxMode` is left as it is. A
  // sprite drawing from pages it does not own keeps its box.
  void BuildCollisionMask(bool separateMasks, int mode, int left, int top, int right, int bottom, int maskKind,
                          uint32_t alphaThreshold);
  // Shrinks each owned page entry to its frame's pixels whose alpha is not 0 (the
  // automatic box does this): drawing reads less of the page and looks the same. A frame
  // with none keeps a 1 x 1 entry.
  void TrimOwnPageEntries();
  // ---- collision masks (sprite_mask.cpp) -------------------------------------------------------
  // Masks are byte grids of the frame's size, 1 solid; `masksReady` says they exist.
  // Packed masks of the data file are unpacked on the first precise test.
  void UnpackMasks();
  void MakeAlphaMasks();  // from the frames' alpha: precise, transparent sprites of their own
  void FreeMasks();
  // The mask of a frame (taken modulo the mask count), or null when none is ready.
  const uint8_t* MaskOf(int frame);
  bool PrecisePoint(const PrecisePlace& place, int32_t px, int32_t py);
  bool PreciseRectangle(const PrecisePlace& place, int32_t left, int32_t top, int32_t right, int32_t bottom);
  bool PreciseEllipse(const PrecisePlace& place, int32_t left, int32_t top, int32_t right, int32_t bottom);
  bool PreciseLine(const PrecisePlace& place, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  TBitmap* GetBitmap(int frame) const;  // a new copy, or null
  CBitmap32::Rect GetFrameBounds(int frame) const;

  bool HasPageEntries() const { return !pageEntries.empty(); }
  // Frames made, copied or changed at run time: bitmaps of its own that its pages are
  // made from. A sprite of the data file draws from pages it does not own; an empty
  // sprite has no images at all.
  bool OwnsFrameImages() const { return !bitmaps.empty() && !(HasPageEntries() && !ownsPageEntries); }
  // Page entries of the file are resolved after every chunk is read (the texture pages
  // come later in the file than the sprites).
  void ResolveFilePageEntries();

  // ---- drawing (sprite_draw.cpp) ---------------------------------------------------------------
  void SpriteDraw(float subimage, float x, float y, float xscale, float yscale, float angle, uint32_t colour,
                  float alpha);
  void SpriteDrawSimple(int subimage, float x, float y);
  void DrawInstance(CInstance* instance);
  void DrawSkeleton(float subimage, float x, float y, float xscale, float yscale, float angle, uint32_t colour,
                    float alpha);
  void DrawInstanceSimple(CInstance* instance);
  void DrawPart(int subimage, float left, float top, float width, float height, float x, float y, float xscale,
                float yscale, uint32_t colour, float alpha);
  void DrawGeneral(int subimage, float left, float top, float width, float height, float x, float y, float xscale,
                   float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha);
  void DrawStretched(int subimage, float x, float y, float width, float height, uint32_t colour, float alpha);
  void DrawTiled(int subimage, float x, float y, float xscale, float yscale, bool tileH, bool tileV, float areaLeft,
                 float areaTop, float areaWidth, float areaHeight, uint32_t colour, float alpha);
  void DrawPos(int subimage, float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
               uint32_t colour, float alpha);
  // ---- vector sprites (sprite_vector_draw.cpp) ----
  // Reads a vector block (size bytes) placed at the origin given; false with `why` when it
  // does not add up (the sprite then has no frames). A file's sprite takes the timeline's
  // box and masks.
  bool LoadVectorData(const uint8_t* block, size_t size, int xOrigin, int yOrigin, bool fromFile, const char** why);
  void FreeVectorData();
  bool LoadVectorFile(const char* path, int xOrigin, int yOrigin);  // a ".vxs" file; kind 1
  void DrawVector(int frame, float xOrigin, float yOrigin, float x, float y, float xscale, float yscale, float angle,
                  uint32_t colour, float alpha);
  void DrawShape(int32_t shape, float x, float y, float xscale, float yscale, float angle, uint32_t colour,
                 float alpha);
  bool VectorCollision(int32_t shape, float x, float y, float angle, float xscale, float yscale, float px, float py);
  // The frame's page-entry handle, else its texture id; -1 for a vector sprite or none.
  intptr_t GetTexture(int subimage) const;
  // The frame index of an integer sub-image (wrapped into 0..frameCount-1); -1 when
  // there are no frames.
  int FrameIndex(int subimage) const;

  // ---- fields ----------------------------------------------------------------------------------
  std::vector<CBitmap32> bitmaps;           // frames of run-time sprites
  std::vector<int32_t> textures;            // one texture id per frame, -1 none
  std::vector<TexturePageEntry*> pageEntries;  // one per frame (null: none), file or owned
  std::vector<uint32_t> pageEntryOffsets;   // the file offsets of a game-data sprite's entries
  std::vector<std::unique_ptr<TexturePageEntry>> ownedEntries;
  const uint8_t* packedMasks = nullptr;     // inside the game data image
  uint32_t packedMaskBytes = 0;
  int32_t packedMaskCount = 0;
  std::vector<uint8_t> maskData;            // maskCount grids of width x height bytes
  int32_t maskCount = 0;
  const char* name = nullptr;               // the table's string, not owned
  int32_t bboxMode = 0;                     // 0 automatic, 1 full image, 2 manual
  int32_t bboxLeft = 0, bboxTop = 0, bboxRight = 0, bboxBottom = 0;
  int32_t frameCount = 0;
  int32_t width = 1, height = 1;
  int32_t xOrigin = 0, yOrigin = 0;
  int32_t cullRadius = 0;
  int32_t index = 0;
  float playbackSpeed = 30.0f;
  int32_t playbackSpeedType = 0;
  int32_t kind = SPRITE_BITMAP;
  CSkeletonSprite* skeleton = nullptr;      // kind 2: its atlas and skeleton data (owned)
  VectorData* vectorData = nullptr;         // kind 1: its shapes and timeline (owned)
  bool vectorLoaded = false;
  bool precise = true;
  bool rotatedBox = false;
  bool masksReady = false;
  bool transparent = true;
  bool smooth = false;
  bool preload = true;
  bool maskPerFrame = true;
  bool ownsPageEntries = false;

private:
  void ComputeCullRadius();
  void FinishFrames();  // textures, own page entries, bounding box, masks
  void LoadSkeletonBody(const DataImage& image, uint32_t body);
};

// ---- the sprite table --------------------------------------------------------------------------
bool Sprite_Load(const DataImage& image, const Chunk& chunk);
void Sprite_FreeAll();
void Sprite_InitTextures();
void Sprites_Free();  // the whole table (shutdown)
void Sprite_Shutdown();
CSprite* Sprite_Get(int32_t index);
bool Sprite_Exists(int32_t index);
int32_t Sprite_Find(const char* name);
const char* Sprite_Name(int32_t index);
int32_t Sprite_Count();
int32_t Sprite_CountUsed();
int32_t Sprite_AddEmpty();
int32_t Sprite_Add(const char* nameOrUrl, int frames, bool precise, bool transparent, bool smooth, bool preload,
                   int xOrigin, int yOrigin);
int32_t Sprite_AddAlpha(const char* name, int frames, bool precise, bool preload, int xOrigin, int yOrigin);
bool Sprite_Replace(int32_t index, const char* nameOrUrl, int frames, bool precise, bool transparent, bool smooth,
                    bool preload, int xOrigin, int yOrigin);
bool Sprite_ReplaceAlpha(int32_t index, const char* name, int frames, bool precise, bool preload, int xOrigin,
                         int yOrigin);
bool Sprite_Assign(int32_t destination, int32_t source);
bool Sprite_Delete(int32_t index);
int32_t Sprite_Duplicate(int32_t index);
// Registers the "SPRT" reader and hands instances the sprites' frame counts.
void Sprite_RegisterChunkLoader();

// A URL load's completion: the HTTP status, the data (null when none arrived) and the
// load record. Builds the async map, decodes the image into the slot when it can, and
// answers the async event subtype (60).
struct SpriteUrlLoad {
  int32_t slot = -1;
  int frames = 1;
  int xOrigin = 0, yOrigin = 0;
  uint32_t flags = 0;  // 1 precise, 2 transparent, 4 smooth, 8 preload
  std::string url;
};
int Sprite_OnUrlLoaded(const SpriteUrlLoad& load, int httpStatus, const uint8_t* data, size_t size, int32_t* mapOut);
// The sprite's animation speed: false for no version-2 sprite; speed type 1 is frames per
// game frame, else frames per second.
bool Sprite_AnimationSpeed(int32_t sprite, float* speed, int32_t* speedType);

// Fills one mask of w x h bytes from a frame's pixels (0xAARRGGBB): shape 0 the pixels
// whose alpha byte exceeds `tolerance` (alpha << 24), 1 the box, 2 the ellipse in the box,
// 3 the diamond in the box (box inclusive: left, top, right, bottom); every pixel solid in
// `previous` (when given) stays solid.
void CollisionMask_Make(const uint8_t* previous, uint8_t* mask, int w, int h, const CBitmap32* frame, int shape,
                        uint32_t tolerance, const int32_t box[4]);
// Mask against mask of two placed sprites.
bool PreciseCollision(const PrecisePlace& a, const PrecisePlace& b);

// The instance whose skeleton sprite is being drawn is g_Visual.spriteDrawingInstance.
