// Device textures: an image kept as a CPU pixel copy or as an encoded source block
// ("RAW " or PNG), created on the device lazily at first use and again after a device
// loss or a flush. Also the device render-target stack and the two screen textures (the
// one every frame is drawn into, and the blank texture bound when none is).
//
// Pixel words are bytes red, green, blue, alpha (0xAABBGGRR). Main thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "gfx/gr_texture_state.h"
#include "platform/gpu.h"

// Texture flags.
enum : uint32_t {
  D3DTEX_DEPTH = 0x1,          // with 0x8: a render target with a depth buffer
  D3DTEX_FULL_SIZE = 0x2,      // the source is never halved by the texture scale
  D3DTEX_DEPTH2 = 0x8,
  D3DTEX_MAY_MIP = 0x10,       // may have mipmaps (mip mode 2)
  D3DTEX_UNPACKED = 0x80,      // set up since the last flush (debug messages)
  D3DTEX_NO_FLUSH = 0x100,     // a flush of all textures that is not forced passes over it
};
// Device-resource flags.
enum : uint32_t { D3DRES_MULTISAMPLED = 0x2, D3DRES_MAY_MIP = 0x4, D3DRES_HAS_MIPS = 0x8 };

struct TexturePageEntry;

struct D3DTexture {
  int format = 6;              // internal format (1..5 BC, 6 RGBA8, 9 R16F, 10 R32F, 11 RGB565)
  int width = 0, height = 0;   // power of two for pixel textures; an encoded source's own size
  int mipLevels = 0;           // requested levels (0 = not set); caps generated levels at this + 1
  int textureId = -1;          // id in the texture table; -1 when none
  uint32_t flags = 0;
  bool renderTarget = false;
  uint8_t* pixels = nullptr;   // CPU copy (width * height * 4 bytes), pixel textures only
  const uint8_t* source = nullptr;  // encoded block the texture is made from
  uint32_t sourceSize = 0;
  bool ownsSource = false;     // false: the block lies in the game file or the built-in images
  bool oversized = false;      // too large for any device: reported once, never set up
  // Device resources (empty until set up).
  gpu::TextureH tex;
  gpu::TextureH depth;         // depth-stencil target of a render target
  uint32_t resFlags = 0;
  int deviceWidth = 0, deviceHeight = 0;  // of `tex` (a scaled PNG is smaller than width)
  int generation = -1;         // device generation the resources belong to
  // 1 or 2: `tex` holds a page as grey (and alpha), or a white page as alpha, alone,
  // sampled as the RGBA picture; its pixels are read back from `source` (decoded again
  // when a PNG). 0: RGBA (or as `format`).
  int greyChannels = 0;
  // The game file's entries on this page whose every sampled texel is opaque (alpha 255),
  // sorted by address; found while the page is set up, emptied when its pixels change.
  std::vector<const TexturePageEntry*> opaqueEntries;
};

// Whether every texel a draw of the entry's rectangle can sample on `t` (the rectangle and
// a texel around it, which filtering at its edge reads) is opaque; false when not known.
bool GR_D3D_EntryOpaque(const D3DTexture* t, const TexturePageEntry* entry);
// The pixels of `t` changed other than by its set-up: no entry is known opaque any more.
void GR_D3D_ForgetOpacity(D3DTexture* t);

// What the texture-from-data and texture-from-pixels calls report.
struct D3DTextureInfo {
  int width = 0, height = 0;   // page size
  int bitsPerPixel = 0;
  int reserved = 0;
  int format = 6;
  int mipLevels = -1;
  int deviceFormat = 6;
};

constexpr int GR_TARGET_LEVELS = 9;

// Creation flags: 2 render target, 4 with a depth buffer (targets), 0x20 may have
// mipmaps, 0x40 exempt from flushing all textures, 0x200 exactly the size asked (capped
// at the maximum size). Other pixel textures are rounded up to the next power of two
// (capped likewise). Pixel textures get a zero-filled CPU copy.
D3DTexture* GR_D3D_CreateTexture(int width, int height, int mipLevels, int flags, int format);
// A power-of-two texture holding the w x h RGBA pixels at its top-left, edges repeated;
// with `exact` a texture of exactly w x h (wrapped coordinates then repeat the image).
D3DTexture* GR_D3D_CreateTextureFromPixels(const void* rgba, int width, int height, D3DTextureInfo* info,
                                           bool exact = false);
// A "RAW " or PNG block of `size` bytes (the bytes really there); decoded only at set-up.
// Null for any other or a damaged block. Without `allowScaling` the texture keeps its
// source at full size whatever the texture scale. The block must outlive the texture
// unless `takeOwnership` (then it is delete[]d with it).
D3DTexture* GR_D3D_CreateTextureFromData(const uint8_t* block, uint32_t size, D3DTextureInfo* info,
                                         bool allowScaling, bool takeOwnership = false);
// Copies w x h RGBA pixels into the CPU copy at (0, 0), repeating the last column and row
// into the padding, and uploads it when set up.
bool GR_D3D_UpdateTexture(D3DTexture* t, int w, int h, const void* pixels);
// Uploads that rectangle of the CPU copy (clipped); false without texture or CPU copy.
bool GR_D3D_UpdateTextureRegion(D3DTexture* t, int x, int y, int w, int h);
// Mip mode: -1 none requested, 1 mips wanted, 2 mips when the texture may have them.
void SetupD3DTexture(D3DTexture* t, int mipMode);
// Creates or re-creates the device resources when missing, made for another device
// generation or with the wrong mip choice. Multisampled targets are resolved by the
// device layer before they are read, so `resolve` needs no work here.
void GR_D3D_EnsureResident(D3DTexture* t, bool resolve = true, int mipMode = -1);
// Releases the device resources (keeps CPU copy and source).
void GR_D3D_FlushTexture(D3DTexture* t);
// Called at each frame's end: hands the heap's free pages back to the system once large
// flushed textures have been let go of, and about once a second when the heap's free
// space has grown by megabytes since it last did.
void GR_D3D_FrameEndedReturnHeap();
// Refused (a runtime error) while the texture is a colour target of the target stack.
void GR_D3D_FreeTexture(D3DTexture* t);
void GR_D3D_SetTexture(int stage, D3DTexture* t);
D3DTexture* GR_D3D_GetTexture(int stage);     // what the stage has bound (null: none)
bool GR_D3D_IsStageBound(int stage);          // a texture (not the blank one) is bound
void GR_D3D_UnbindAllTextures();
bool GR_D3D_SetRenderTarget(int slot, D3DTexture* t);
bool GR_D3D_PushTargets();
bool GR_D3D_PopTargets();
void GR_D3D_BindTargets();
// A colour target at any level from 0 to the current one (freeing it is refused).
bool GR_D3D_IsTarget(const D3DTexture* t);
// The current level's colour target `slot` (0..3) and depth target; null for none.
D3DTexture* GR_D3D_GetRenderTarget(int slot);
D3DTexture* GR_D3D_GetDepthTarget();
int GR_D3D_TargetLevel();
void GR_D3D_CreateScreenTextures();
void GR_D3D_RecreateScreenTexture();
void GR_D3D_FreeScreenTextures();
// From the feature level (11_x 16384, 10_x 8192, 9_3 4096, lower 2048), never above what
// the device can make.
void GR_D3D_SetMaxTextureSize();
int GR_D3D_GetMaxTextureSize();
// Forgets every device texture of every record (device loss or shutdown).
void GR_D3D_ReleaseDeviceTextures();
// The list of all device textures, newest first (null-terminated walk: index 0..).
int GR_D3D_TextureCount();
D3DTexture* GR_D3D_TextureAt(int index);
// What a texture or target change asks of the layers that draw with textures: the vertex
// batch draws what it holds before the target changes and drops a texture that is going
// away; the texture groups name a texture's group in the debug messages. Each fills its
// rows as the program starts; a null row means that part is not in the program (nothing
// to flush or forget, no group name).
struct GRTextureHooks {
  void (*flushBatch)();
  void (*forgetBatchTexture)(D3DTexture* t);
  const char* (*groupName)(int textureId);   // null when the texture is in no group
  void (*sourceRead)();   // a texture was set up from a block it does not own
};
extern GRTextureHooks g_GRTextureHooks;
