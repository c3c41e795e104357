// Image decoding and encoding. Every decoder gives 32-bit pixels with red in the lowest
// byte and alpha in the highest (the word 0xAABBGGRR: bytes red, green, blue, alpha, the
// layout a texture upload takes as RGBA8), rows top to bottom without padding.
//
// A bad or truncated image fails that one decode (null, sizes -1 where noted) and is
// logged on the debug console; it never takes the process down. Sizes above
// kMaxBitmapSide (gfx/bitmap.h) are refused before any pixel memory is allocated.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// ---- PNG: the texture code's shared decoder slot -------------------------------------------
// Decodes into the one shared decoder state; the pixels stay valid until PNG_Free. While
// a state exists, further decodes return that same image (decode, upload, PNG_Free).
// With allowScaling the image is halved for the texture scale (PNG_SetTextureScale).
// Failure: null with *w = *h = -1.
uint8_t* PNG_Decode(const void* block, size_t size, int* w, int* h, bool allowScaling);
void PNG_Free();
// Only the header: width and height (-1 on failure). Does not touch the shared state.
bool PNG_GetInfo(const void* block, size_t size, int* w, int* h);
// The texture code keeps this equal to its texture scale (1 = full size).
void PNG_SetTextureScale(int scale);
int PNG_GetTextureScale();

// ---- PNG: decoding straight into an upload, a band of rows at a time ------------------------
// A page texture's upload takes the rows as they are decoded, so no buffer of the whole
// image is ever held. `begin` gets the size before any pixel (false stops the decode);
// `rows` gets `count` full rows starting at row `y`, top to bottom, in one buffer of at
// most `bandBytes` bytes (at least one row) that is reused for the next band.
// What the PNG's header says its pixels are: greyscale ones come out as RGBA with red,
// green and blue equal (and alpha 255 for kGrey), so a sink may keep one or two channels.
enum class PngGrey { kColour, kGrey, kGreyAlpha };
struct PngBandSink {
  void* context;
  bool (*begin)(void* context, int w, int h, PngGrey grey);
  void (*rows)(void* context, int y, int count, const uint8_t* rgba);
};
enum class PngBands {
  kDone,           // every row went to the sink
  kFailed,         // damaged block, or `begin` said no; the sink may have had some rows
  kNotStreamable,  // interlaced: rows only exist once the whole image is read; nothing sent
};
PngBands PNG_DecodeInBands(const void* block, size_t size, size_t bandBytes, const PngBandSink& sink);
// 2 x 2 box reduction in 16.16 fixed point; dst may equal src (rows go top to bottom).
void PNG_Halve(int dw, int dh, uint8_t* dst, int sw, int sh, const uint8_t* src);

// ---- owned decodes ------------------------------------------------------------------------------
// Each returns a new block of w * h * 4 bytes that the caller releases with Image_Free.
uint8_t* PNG_DecodeOwned(const void* block, size_t size, int* w, int* h);
uint8_t* JPEG_Decode(const void* block, size_t size, int* w, int* h);
// Only the first image; pixels outside it (within the logical screen) stay transparent.
uint8_t* GIF_Decode(const void* block, size_t size, int* w, int* h);
// Picks the decoder by signature (PNG, JPEG, GIF); null for anything else.
uint8_t* Image_Decode(const void* block, size_t size, int* w, int* h);
void Image_Free(void* pixels);

// ---- PNG writing -------------------------------------------------------------------------------
// RGBA rows (w * 4 bytes each, top to bottom) as an 8-bit RGBA PNG in memory.
bool PNG_Encode(const void* rgba, int w, int h, std::vector<uint8_t>& out);
// Writes the PNG to the save-area path of `name`, creating its folders; the file is
// replaced whole, never left half written. False on any failure.
bool write_png_file(const char* name, const void* rgba, int w, int h);

// ---- built-in images ----------------------------------------------------------------------------
// Table layout (u32 little-endian): count N, then N pairs {size, offset from the table's
// start}. Entries are "RAW " blocks ({"RAW ", width, height, format} then 32-bit rows) or
// PNG blocks. The runner's own table: 0..14 64 x 64 particle shapes (entry shape + 1
// for shapes 0..13), 15 the 256 x 128 overlay font, 16 and 17 PNGs (17: the splash).
enum { BUILTIN_IMAGE_COUNT = 18, BUILTIN_IMAGE_FONT = 15, BUILTIN_IMAGE_SPLASH = 17 };

// The runner's table, drawn by code on first use and kept for the process's life.
const uint8_t* BuiltinImage_RunnerTable(size_t* size = nullptr);
// Remembers a table after checking every entry lies inside its `size` bytes; false (and
// no table) when it does not.
bool BuiltinImage_SetTable(const uint8_t* table, size_t size);
// Start-up: the runner's table becomes the current one, drawn (and its pictures
// encoded) only when an entry is first asked for, so a run that never shows one never
// pays for it.
void BuiltinImage_UseRunnerTable();
bool BuiltinImage_RunnerTableDrawn();
// Entry `index` of the current table: its bytes and size; false outside the table.
// The texture code makes device textures from these (kept at full size).
bool BuiltinImage_Get(int index, const uint8_t** data, int* size);
// True for a pointer inside the table's images: textures made from them must not free
// their source.
bool BuiltinImage_Contains(const void* p);

// The overlay font's glyphs: u, v, width, height in texels of the 256 x 128 image,
// for characters 32..136 (anything else: a blank glyph of width 0).
struct BuiltinGlyph {
  uint8_t u, v, w, h;
};
BuiltinGlyph BuiltinImage_FontGlyph(int ch);
