// The font record, glyph lookup, the FONT chunk, sprite fonts and the font table.
#include "visual/font.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/console.h"
#include "data/utf8.h"
#include "gamedata/chunk_reader.h"
#include "gamedata/game_data.h"
#include "gfx/gr_batch.h"
#include "gfx/tpage.h"
#include "visual/font_texture.h"
#include "visual/visual_services.h"

constexpr uint32_t kBoxGlyph = 0x25AF;  // stands in for every missing character

// ---- the record ----------------------------------------------------------------------------

CFontTW::~CFontTW() {
  Clear();
}

// Puts every field back to its default and releases what the font owns. The constructor, the
// destructor and LoadFromChunk all go through it, so a new field needs its reset here.
void CFontTW::Clear() {
  name.clear();
  hasName = false;
  // Must come before the cache is deleted, because FreeTexture asks the cache whether the texture
  // is its own.
  FreeTexture();
  delete cache;  // closes the face (which reads the file data) and frees the page
  cache = nullptr;
  fileData.clear();
  // clear() alone would keep the buffer's capacity, which is as large as the font file.
  fileData.shrink_to_fit();
  glyphs.clear();
  cellOfGlyph.clear();
  coverage.clear();
  size = 12.0f;
  ascenderOffset = 0;
  bold = italic = false;
  charset = 0;
  antialias = 0;
  first = 32;
  last = 128;
  sprite = -1;
  textureWidth = textureHeight = 0;
  lineHeight = 0;
  pageEntryOffset = 0;
  xScale = yScale = 1.0f;
  edge = 0.0f;
}

void CFontTW::FreeTexture() {
  // The cache owns its page and frees it with itself.
  if (texture >= 0 && !(cache && cache->TextureId() == texture)) FontTex_Free(texture);
  // Forgetting the id makes a second call harmless; Font_Shutdown depends on that, since the
  // destructor frees again.
  texture = -1;
}

void CFontTW::MakeTextureFromCoverage() {
  FreeTexture();
  // Sprite fonts and fonts without a name get no texture here, and `texture` stays -1 after the
  // free above.
  if (sprite >= 0 || !hasName || name.empty()) return;
  if (textureWidth <= 0 || textureHeight <= 0) return;
  // Coverage holds one byte per pixel, so a 256 by 128 page needs 32768 bytes. Widening before the
  // product keeps it from overflowing int.
  if (coverage.size() < size_t(textureWidth) * size_t(textureHeight)) return;
  texture = FontTex_CreateFromAlpha(textureWidth, textureHeight, coverage.data());
}

bool CFontTW::PageEntry(FontPageEntry* out) const {
  // The entry is looked up on each call, because the pages are read after the fonts. Until then
  // this returns false and leaves `out` untouched.
  const TexturePageEntry* e = TPE_FromFileOffset(pageEntryOffset);
  if (!e) return false;
  FontPageEntry_Read(reinterpret_cast<const uint8_t*>(e), out);
  return true;
}

intptr_t CFontTW::GetTexture() const {
  if (const TexturePageEntry* e = TPE_FromFileOffset(pageEntryOffset)) return TPE_Handle(e);
  return texture;
}

// Binary search over `glyphs`, which must be sorted by ch. The result is null only when both the
// character and the box glyph are missing, so callers still have to test it. Since ch has 16 bits,
// a code point above 0xFFFF never matches and gets the box.
FontGlyph* CFontTW::FindGlyph(uint32_t c) {
  int lo = 0, hi = static_cast<int>(glyphs.size()) - 1;
  FontGlyph* found = nullptr;
  while (lo <= hi) {
    const int mid = lo + (hi - lo) / 2;
    const uint32_t g = glyphs[mid].ch;
    if (c < g) hi = mid - 1;
    else if (c > g) lo = mid + 1;
    else {
      found = &glyphs[mid];
      break;
    }
  }
  // The second search is for the box itself, so a font without one returns null there instead of
  // recursing again.
  if (!found) return c == kBoxGlyph ? nullptr : FindGlyph(kBoxGlyph);
  // Only FreeType fonts have both a cache and cells; for chunk and sprite fonts the lookup ends
  // with the search.
  if (!cellOfGlyph.empty() && cache) {
    const size_t index = static_cast<size_t>(found - glyphs.data());
    const uint64_t frame = GR_Batch_FrameCounter();
    // A position of -1, -1 marks a glyph not on the page yet, so it is rendered at first use. The
    // cell refers to the glyph by pointer, so `glyphs` must not be reallocated while cells are
    // assigned.
    if (found->x == -1 && found->y == -1) cellOfGlyph[index] = cache->Assign(found, frame, antialias != 0);
    // Assign's answer may be null, hence the test. The stamp is renewed on every lookup, not just
    // when the glyph is rendered.
    if (cellOfGlyph[index]) cellOfGlyph[index]->stamp = frame;
  }
  return found;
}

int CFontTW::GetCharShift(uint32_t c) {
  const FontGlyph* g = FindGlyph(c);
  return g ? g->shift : 0;
}

// Measures a zero-terminated line. On a FreeType font this can render glyphs too, since it goes
// through FindGlyph.
int CFontTW::TextWidth(const uint32_t* line) {
  if (!line) return 0;
  int w = 0;
  for (; *line; ++line) {
    const FontGlyph* g = FindGlyph(*line);
    // The sum is cut to a whole number after each character, not once at the end: two shifts of 7
    // at xScale 1.5 give 10, then 20, not 21.
    if (g) w = static_cast<int>(static_cast<float>(w) + static_cast<float>(g->shift) * xScale);
  }
  return w;
}

// ---- the FONT entry ----------------------------------------------------------------------------

bool CFontTW::LoadFromChunk(const DataImage& image, uint32_t at, uint8_t formatVersion) {
  Clear();
  // From format 17 on, an ascender word sits at offset 40 and pushes the glyph count from 40 to
  // 44.
  const bool withAscender = formatVersion >= 17;
  uint32_t nameRef = 0, sizeWord = 0, boldWord = 0, italicWord = 0, range = 0, lastWord = 0, pageRef = 0, count = 0;
  float xs = 1.0f, ys = 1.0f;
  int32_t ascender = 0;
  const uint32_t countAt = withAscender ? 44 : 40;
  // One check covers the whole header, count included (48 bytes with the ascender, 44 without), so
  // the reads below don't test their results.
  if (!image.Has(at, countAt + 4)) return false;
  image.U32(at + 4, &nameRef);
  image.U32(at + 8, &sizeWord);
  image.U32(at + 12, &boldWord);
  image.U32(at + 16, &italicWord);
  image.U32(at + 20, &range);
  image.U32(at + 24, &lastWord);
  image.U32(at + 28, &pageRef);
  image.F32(at + 32, &xs);
  image.F32(at + 36, &ys);
  if (withAscender) image.I32(at + 40, &ascender);
  image.U32(at + countAt, &count);
  const uint32_t table = at + countAt + 4;
  // Dividing the remaining bytes avoids a product that could wrap: a count of 0x40000001 times 4
  // is 4 in 32 bits and would pass.
  if (count > (image.size - table) / 4) return false;

  const char* fontName = nullptr;
  if (!image.String(nameRef, &fontName)) return false;
  if (fontName) {
    name = fontName;
    hasName = true;
  }
  const int32_t signedSize = static_cast<int32_t>(sizeWord);
  // A set sign bit marks a size stored as a negated float: the word 0xC1400000 is -12.0f and gives
  // size 12. Other values are plain integers.
  if (withAscender && signedSize < 0) {
    float f;
    std::memcpy(&f, &sizeWord, 4);
    size = -f;
  } else {
    size = static_cast<float>(signedSize);
  }
  bold = boldWord != 0;
  italic = italicWord != 0;
  // The word packs three values: first character in the low 16 bits, charset in the next 8,
  // antialias plus one in the top 8. 0x02010020 gives first 32, charset 1, antialias 1. A zero
  // charset or antialias byte leaves the default from Clear.
  first = static_cast<int32_t>(range & 0xFFFF);
  if ((range >> 16) & 0xFF) charset = static_cast<int32_t>((range >> 16) & 0xFF);
  if (range >> 24) antialias = static_cast<int32_t>(range >> 24) - 1;
  last = static_cast<int32_t>(lastWord);
  if (pageRef != 0) {
    // Only the offset and the size are kept; the entry itself is resolved later by PageEntry and
    // GetTexture.
    if (!image.Has(pageRef, FONT_PAGE_ENTRY_BYTES)) return false;
    pageEntryOffset = pageRef;
    FontPageEntry e;
    FontPageEntry_Read(image.data + pageRef, &e);
    textureWidth = e.width;
    textureHeight = e.height;
  }
  xScale = xs;
  yScale = ys;
  ascenderOffset = ascender;

  glyphs.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t ref = 0;
    image.U32(table + 4 * i, &ref);
    // An empty slot would leave a hole in the sorted lookup: such entries are left out.
    if (ref == 0) continue;
    // A glyph record is 14 bytes: the character and six 16-bit values.
    if (!image.Has(ref, 14)) return false;
    FontGlyph g;
    int16_t f[6];
    image.U16(ref, &g.ch);
    std::memcpy(f, image.data + ref + 2, sizeof f);
    g.x = f[0]; g.y = f[1]; g.w = f[2]; g.h = f[3]; g.shift = f[4]; g.offset = f[5];
    // Glyphs keep the order of the file's table and are not sorted here, so FindGlyph relies on
    // that table ascending by character.
    glyphs.push_back(g);
    lineHeight = std::max<int32_t>(lineHeight, g.h);
  }
  return true;
}

// ---- sprite fonts ----------------------------------------------------------------------------

namespace {

std::vector<uint16_t> DecodeCharacters(const char* text) {
  std::vector<uint16_t> out;
  if (!text) return out;
  const char* p = text;
  // Characters are cut to 16 bits to fit FontGlyph::ch.
  for (int c; (c = Utf8_ReadChar(&p)) != 0;) out.push_back(static_cast<uint16_t>(c));
  return out;
}

// Never returns null: an unusable sprite gives an empty font whose `sprite` stays -1, and the
// caller owns the result either way.
CFontTW* MakeSpriteFont(int sprite, std::vector<uint16_t> chars, bool proportional, int separation) {
  auto* font = new CFontTW();
  int frames = 0, width = 0, height = 0;
  bool hasEntry = false;
  if (!Visual_GetServices().fontSpriteInfo(sprite, &frames, &width, &height, &hasEntry) || !hasEntry) return font;
  font->sprite = sprite;
  const bool hasSpace = std::find(chars.begin(), chars.end(), uint16_t(32)) != chars.end();
  // Frames and characters are paired by position, and whichever list is longer loses its tail.
  const int count = std::min(frames, static_cast<int>(chars.size()));
  int widest = 0;
  for (int j = 0; j < count; ++j) {
    int left = 0, right = width;
    if (proportional) Visual_GetServices().fontSpriteFrameExtent(sprite, j, &left, &right);
    FontGlyph g;
    g.ch = chars[j];
    g.w = static_cast<int16_t>(j);
    g.h = static_cast<int16_t>(height);
    // The advance covers the visible part plus the separation, and the offset pulls the image back
    // so that part starts at the pen. With left 3, right 11 and separation 2, shift is 10 and
    // offset is -3.
    g.shift = static_cast<int16_t>(separation + right - left);
    g.offset = static_cast<int16_t>(-left);
    if (g.ch != 32) widest = std::max<int>(widest, g.shift);
    font->glyphs.push_back(g);
  }
  if (!hasSpace) {
    FontGlyph space;
    space.ch = 32;
    space.h = static_cast<int16_t>(height);
    // An added space advances as far as the widest glyph. `widest` starts at 0, so a strongly
    // negative separation cannot make it move the pen backwards.
    space.shift = static_cast<int16_t>(widest);
    // The space is not a frame: its frame number is one past the last, never drawn.
    space.w = static_cast<int16_t>(count);
    font->glyphs.push_back(space);
  }
  // The characters may come in any order, but FindGlyph needs them sorted. Each glyph carries its
  // frame number in w, so sorting does not break the link to its image.
  std::stable_sort(font->glyphs.begin(), font->glyphs.end(),
                   [](const FontGlyph& a, const FontGlyph& b) { return a.ch < b.ch; });
  font->lineHeight = height;
  if (!font->glyphs.empty()) {
    font->first = font->glyphs.front().ch;
    font->last = font->first + static_cast<int>(font->glyphs.size());
  }
  return font;
}

}  // namespace

CFontTW* CFontTW::CFontTW_Sprite(int sprite, const char* characters, bool proportional, int separation) {
  return MakeSpriteFont(sprite, DecodeCharacters(characters), proportional, separation);
}

// ---- the table ------------------------------------------------------------------------------------

namespace {

// Two parallel vectors indexed by font number; every change in length must touch both. A null font
// is an empty slot, and the table owns the others.
struct FontTable {
  std::vector<CFontTW*> fonts;
  std::vector<std::string> names;
};

FontTable& T() {
  static FontTable t;
  return t;
}

void DeleteAll() {
  for (CFontTW* f : T().fonts) delete f;
  T().fonts.clear();
  T().names.clear();
}

// Takes ownership and always adds at the end, so the number of a deleted font is not handed out
// again. The generated name uses the index: slot 5 becomes __newfont5.
int Append(CFontTW* font) {
  const int index = static_cast<int>(T().fonts.size());
  char name[32];
  std::snprintf(name, sizeof name, "__newfont%d", index);
  T().fonts.push_back(font);
  T().names.push_back(name);
  return index;
}

}  // namespace

bool Font_Load(const DataImage& image, const Chunk& chunk) {
  return Font_LoadVersion(image, chunk, GameData_Header().version);
}

bool Font_LoadVersion(const DataImage& image, const Chunk& chunk, uint8_t version) {
  uint32_t n = 0;
  if (!chunk.U32(image, 0, &n)) return Chunk_Damaged(chunk, "no font count");
  if (n > (chunk.size - 4) / 4) return Chunk_Damaged(chunk, "font count beyond the chunk");
  // The old fonts go only after the count has been checked, so a damaged count leaves the current
  // table as it was.
  DeleteAll();
  // All slots exist before any is filled, so a zero entry leaves a gap and later fonts keep the
  // numbers the file gave them.
  T().fonts.assign(n, nullptr);
  T().names.assign(n, std::string());
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t at = 0;
    chunk.U32(image, 4 + 4 * i, &at);
    if (at == 0) continue;
    uint32_t nameRef = 0;
    const char* name = nullptr;
    auto* font = new CFontTW();
    if (!image.U32(at, &nameRef) || !image.String(nameRef, &name) || !font->LoadFromChunk(image, at, version)) {
      // The font is not in the table yet, so it has to be deleted here. Those stored in earlier
      // rounds stay in the table.
      delete font;
      return Chunk_Damaged(chunk, "font entry outside the file");
    }
    T().fonts[i] = font;
    T().names[i] = name ? name : "";
  }
  return true;
}

CFontTW* Font_Get(int index) {
  if (index < 0 || index >= static_cast<int>(T().fonts.size())) return nullptr;
  return T().fonts[index];
}

bool Font_Exists(int index) { return Font_Get(index) != nullptr; }

int Font_Find(const char* name) {
  if (!name) return -1;
  // Empty slots are skipped, and among equal names the lowest index wins.
  for (size_t i = 0; i < T().fonts.size(); ++i)
    if (T().fonts[i] && T().names[i] == name) return static_cast<int>(i);
  return -1;
}

const char* Font_Name(int index) {
  if (!Font_Exists(index)) return "<undefined>";
  // The pointer belongs to the table's string and goes stale when that name is changed or the
  // table is cleared or grows.
  return T().names[index].c_str();
}

int Font_Count() { return static_cast<int>(T().fonts.size()); }

int Font_CountLoaded() {
  int n = 0;
  for (CFontTW* f : T().fonts) n += f != nullptr;
  return n;
}

int Font_Add(const char* fileName, float size, bool bold, bool italic, int first, int last) {
  return Append(CFontTW::CFontTW_File(fileName, size, bold, italic, first, last));
}

int Font_AddSprite(int sprite, int first, bool proportional, int separation) {
  // One character per frame from `first` on; the frame count bounds the glyphs anyway.
  int frames = 0, w = 0, h = 0;
  bool entry = false;
  Visual_GetServices().fontSpriteInfo(sprite, &frames, &w, &h, &entry);
  std::vector<uint16_t> chars;
  for (int j = 0; j < frames; ++j) chars.push_back(static_cast<uint16_t>(first + j));
  return Append(MakeSpriteFont(sprite, chars, proportional, separation));
}

int Font_AddSpriteExt(int sprite, const char* characters, bool proportional, int separation) {
  return Append(CFontTW::CFontTW_Sprite(sprite, characters, proportional, separation));
}

namespace {
// Owns `font` from the call on, even when the index is out of range. The slot may be empty, as
// deleting null does nothing, and its name is left as it is.
bool Replace(int index, CFontTW* font) {
  if (index < 0 || index >= Font_Count()) {
    delete font;
    return false;
  }
  delete T().fonts[index];
  T().fonts[index] = font;
  return true;
}
}  // namespace

bool Font_ReplaceSprite(int index, int sprite, int first, bool proportional, int separation) {
  // Testing the index first avoids building a font only to delete it.
  if (index < 0 || index >= Font_Count()) return false;
  int frames = 0, w = 0, h = 0;
  bool entry = false;
  Visual_GetServices().fontSpriteInfo(sprite, &frames, &w, &h, &entry);
  std::vector<uint16_t> chars;
  for (int j = 0; j < frames; ++j) chars.push_back(static_cast<uint16_t>(first + j));
  return Replace(index, MakeSpriteFont(sprite, chars, proportional, separation));
}

bool Font_ReplaceSpriteExt(int index, int sprite, const char* characters, bool proportional, int separation) {
  if (index < 0 || index >= Font_Count()) return false;
  return Replace(index, CFontTW::CFontTW_Sprite(sprite, characters, proportional, separation));
}

bool Font_Delete(int index) {
  if (!Font_Exists(index)) return false;
  delete T().fonts[index];
  // The slot remains as a null, so other fonts keep their numbers and Font_Count does not shrink;
  // Font_CountLoaded does.
  T().fonts[index] = nullptr;
  T().names[index].clear();
  return true;
}

void Font_Init() {
  Font_FreeTypeLibrary();
  DeleteAll();
}

void Font_Shutdown() {
  // Textures are released before any record is deleted; FreeTexture resets the id, so the
  // destructors don't free them twice.
  for (CFontTW* f : T().fonts)
    if (f) f->FreeTexture();
  DeleteAll();
}

void Fonts_RegisterChunkLoader() {
  ChunkLoader_Register(ChunkTag("FONT"), Font_Load);
  GameData_AddResetHook(Font_Init);
  // The file's fonts and those the game added go with the file.
  GameData_AddReleaseHook(Fonts_Free);
}

// The ordered shutdown's call.
void Fonts_Free() { Font_Shutdown(); }
