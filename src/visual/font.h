// Fonts: glyph records, the font record and the font table.
//
// A font turns code points into glyph rectangles on a texture. Fonts come from the FONT
// chunk (glyphs prepared on a texture page), from a font file opened with FreeType at run
// time (glyphs rendered on demand into a cache page), from a sprite whose frames are the
// glyphs, or are built in (what text drawing uses when no font is set).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "visual/visual_state.h"

struct DataImage;
struct Chunk;
struct FT_FaceRec_;

struct FontGlyph {
  uint16_t ch = 0;
  int16_t x = 0, y = 0;  // image on the font's texture; -1, -1: not rendered yet (FreeType)
  int16_t w = 0;         // image width; sprite fonts: the frame that shows the glyph
  int16_t h = 0;         // image cell height
  int16_t shift = 0;     // pen advance
  int16_t offset = 0;    // pen to the image's left edge
};

// The page of rendered glyphs of a FreeType font: cells of one size reused least recently
// assigned first. A glyph never writes outside its cell, nor a cell outside the page.
class GlyphCache {
public:
  struct Cell {
    Cell* next = nullptr;
    Cell* prev = nullptr;
    FontGlyph* glyph = nullptr;  // null: free
    int x = 0, y = 0;
    uint64_t stamp = 0;          // frame counter at the glyph's last use
  };

  ~GlyphCache() { Clear(); }
  // Takes ownership of the face.
  void Init(int pageWidth, int pageHeight, FT_FaceRec_* face, int wantedCells);
  // Gives the glyph the least recently assigned cell and renders it there.
  Cell* Assign(FontGlyph* glyph, uint64_t frame, bool antialias);
  void Clear();

  int TextureId() const { return textureId_; }
  int CellCount() const { return cellCount_; }
  int CellWidth() const { return cellWidth_; }
  int CellHeight() const { return cellHeight_; }
  int PageWidth() const { return pageWidth_; }
  int PageHeight() const { return pageHeight_; }
  FT_FaceRec_* Face() const { return face_; }
  const Cell* First() const { return first_; }

private:
  void MoveToFront(Cell* c);

  std::vector<Cell> cells_;
  Cell* first_ = nullptr;
  Cell* last_ = nullptr;
  int textureId_ = -1;
  int cellCount_ = 0;
  FT_FaceRec_* face_ = nullptr;
  int cellWidth_ = 0, cellHeight_ = 0;
  int pageWidth_ = 0, pageHeight_ = 0;
  int gapX_ = 2, gapY_ = 2;
};

class CFontTW {
public:
  CFontTW() { Clear(); }
  ~CFontTW();
  CFontTW(const CFontTW&) = delete;
  CFontTW& operator=(const CFontTW&) = delete;

  // A font file through FreeType; first and last are clamped to 0..255.
  static CFontTW* CFontTW_File(const char* fileName, float size, bool bold, bool italic, int first, int last);
  // Glyphs from the frames of a sprite, one character per frame.
  static CFontTW* CFontTW_Sprite(int sprite, const char* characters, bool proportional, int separation);
  // The built-in fonts of legacy and version-2 games.
  static CFontTW* CFontTW_BuiltinLegacy();
  static CFontTW* CFontTW_Builtin();

  void Clear();
  // Fills from a FONT entry at file offset `at`; false when the entry is damaged.
  bool LoadFromChunk(const DataImage& image, uint32_t at, uint8_t formatVersion);
  void LoadFreeType();
  // Built-in fonts: a font file read straight from `path` (no save area or bundle).
  void LoadFreeTypeFromPath(const char* path);

  FontGlyph* FindGlyph(uint32_t c);
  int GetCharShift(uint32_t c);
  int TextWidth(const uint32_t* line);
  int GetLineHeight() const { return static_cast<int>(static_cast<float>(lineHeight) * yScale); }
  // The texture handle of font_get_texture: the page entry when there is one, else the id.
  intptr_t GetTexture() const;
  const char* GetFontName() const { return name.c_str(); }
  float GetSize() const { return size; }
  bool GetBold() const { return bold; }
  bool GetItalic() const { return italic; }
  int GetFirst() const { return first; }
  int GetLast() const { return last; }
  void FreeTexture();
  void MakeTextureFromCoverage();

  // One line of text; colour words are 0xBBGGRR, alpha 0..1.
  void DrawText(float x, float y, const uint32_t* line, uint32_t colour, float alpha);
  void DrawTextColour(float x, float y, const uint32_t* line, uint32_t c1, uint32_t c2, uint32_t c3,
                      uint32_t c4, float alpha);
  void DrawTextTransformed(float x, float y, const uint32_t* line, float sx, float sy, float angle,
                           uint32_t colour, float alpha);
  void DrawTextTransformedColour(float x, float y, const uint32_t* line, float sx, float sy, float angle,
                                 uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha);

  // The page entry the glyphs sit on, when the font has one and the pages are loaded.
  bool HasPageEntry() const { return pageEntryOffset != 0; }
  bool PageEntry(struct FontPageEntry* out) const;

  std::string name;
  bool hasName = false;        // sprite fonts have none
  float size = 12.0f;
  int32_t ascenderOffset = 0;
  bool bold = false, italic = false;
  int32_t charset = 0;
  int32_t antialias = 0;
  int32_t first = 32, last = 128;
  int32_t sprite = -1;
  int32_t textureWidth = 0, textureHeight = 0;
  int32_t lineHeight = 0;
  std::vector<uint8_t> coverage;
  int32_t texture = -1;
  // File offset of the font's texture-page entry (0: none). The entry is looked up when
  // used: the pages are read after the fonts.
  uint32_t pageEntryOffset = 0;
  std::vector<FontGlyph> glyphs;   // sorted by ch
  float xScale = 1.0f, yScale = 1.0f;
  float edge = 0.0f;
  std::vector<uint8_t> fileData;   // FreeType fonts: the font file while the face is open
  GlyphCache* cache = nullptr;     // FreeType fonts
  std::vector<GlyphCache::Cell*> cellOfGlyph;  // FreeType fonts: parallel to glyphs
};

// The font settings (antialiasing, glyph-cache page size) are fields of g_Visual.

// ---- the font table ---------------------------------------------------------------------
bool Font_Load(const DataImage& image, const Chunk& chunk);
// As Font_Load, for a file of the given format version (the header's format byte).
bool Font_LoadVersion(const DataImage& image, const Chunk& chunk, uint8_t formatVersion);
CFontTW* Font_Get(int index);
bool Font_Exists(int index);
int Font_Find(const char* name);
const char* Font_Name(int index);
int Font_Count();
int Font_CountLoaded();
int Font_Add(const char* fileName, float size, bool bold, bool italic, int first, int last);
int Font_AddSprite(int sprite, int first, bool proportional, int separation);
int Font_AddSpriteExt(int sprite, const char* characters, bool proportional, int separation);
bool Font_ReplaceSprite(int index, int sprite, int first, bool proportional, int separation);
bool Font_ReplaceSpriteExt(int index, int sprite, const char* characters, bool proportional, int separation);
bool Font_Delete(int index);
void Font_Init();
void Font_Shutdown();
void Fonts_Free();  // the whole table (shutdown)
// Registers the FONT reader and the table's reset at the start of each load.
void Fonts_RegisterChunkLoader();
// FreeType's library handle (made by Font_Init, or on first need).
struct FT_LibraryRec_* Font_FreeTypeLibrary();
