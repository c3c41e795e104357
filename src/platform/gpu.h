// The GPU layer: a small device / context / swap-chain interface, shaped like the one
// the graphics back end was designed against (immutable state objects, constant
// buffers, dynamic vertex buffers mapped with discard / no-overwrite, render-target
// textures, staging read-back) so that back end keeps its structure.
//
// Conventions every back end keeps, so the engine's matrices work unchanged:
// - clip-space depth runs 0..1; clip y = +1 is the top row of the target;
// - texture and render-target row 0 is the top row; read-back returns rows top-down;
// - viewport and scissor rectangles are in pixels from the top-left corner;
// - a triangle is front-facing when clockwise on screen;
// - pixels are R, G, B, A bytes; colour vertex elements are RGBA8 unsigned normalised.
//
// The back ends and the choice among them: gpu_backends.h.
//
// Programs are GLSL 330 core. Vertex inputs are named by semantic, "in_POSITION0",
// "in_NORMAL0", "in_COLOR0", "in_COLOR1", "in_TEXCOORD0" .. "in_TEXCOORD7",
// "in_BLENDWEIGHT0", "in_BLENDINDICES0", "in_TANGENT0", "in_BINORMAL0"; the layer binds
// them to the elements of the input layout with the same semantic. Uniform blocks
// (std140; declare matrices row_major to read the engine's row-vector matrices) and
// samplers are bound to the slots named in the ProgramDesc.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/window.h"

namespace gpu {

#define GPU_HANDLE(Name)                                              \
  struct Name {                                                       \
    uint32_t id = 0;                                                  \
    explicit operator bool() const { return id != 0; }                \
    bool operator==(const Name& o) const { return id == o.id; }       \
    bool operator!=(const Name& o) const { return id != o.id; }       \
  };
GPU_HANDLE(TextureH)
GPU_HANDLE(BufferH)
GPU_HANDLE(ProgramH)
GPU_HANDLE(LayoutH)
GPU_HANDLE(BlendH)
GPU_HANDLE(DepthStencilH)
GPU_HANDLE(RasterH)
GPU_HANDLE(SamplerH)
#undef GPU_HANDLE

// ---- resources ----------------------------------------------------------------------
// R8 and RG8 hold greyscale pictures in a quarter or half of RGBA8's memory: sampled, R8
// reads as (r, r, r, 1) and RG8 as (r, r, r, g), the values an RGBA8 texture of the same
// grey pixels gives. A8 holds a picture of white pixels by their alpha alone, read as
// (1, 1, 1, r). Textures only (never targets); ReadPixels does not read them.
enum class Format : uint8_t { RGBA8, R16F, R32F, RGB565, BC1, BC2, BC3, D24S8, R8, RG8, A8 };
bool IsCompressed(Format f);
// Bytes of a width x height image of the format (whole 4x4 blocks for BC formats).
size_t ImageBytes(Format f, int width, int height);

struct TextureDesc {
  int width = 0, height = 0;
  Format format = Format::RGBA8;
  int mipLevels = 1;          // 0: a full chain
  int samples = 1;            // render targets only; resolved before the texture is read
  bool renderTarget = false;  // colour target, or depth-stencil target for D24S8
};

enum class BufferKind : uint8_t { Vertex, Constant, Index };  // Index: 32-bit indices
struct BufferDesc {
  BufferKind kind = BufferKind::Vertex;
  uint32_t bytes = 0;
  bool dynamic = false;       // CPU-writable through Map
};
enum class MapMode : uint8_t { Discard, NoOverwrite };

// ---- programs and input layouts ---------------------------------------------------------
enum class Semantic : uint8_t { Position, Normal, Color, TexCoord, BlendWeight, BlendIndices, Tangent, Binormal };
enum class AttribFormat : uint8_t { Float1, Float2, Float3, Float4, UNorm8x4, UInt8x4 };
struct InputElement {
  Semantic semantic = Semantic::Position;
  uint8_t index = 0;
  AttribFormat format = AttribFormat::Float3;
  uint32_t offset = 0;
  // Fed from no buffer: the program reads the attribute's default value (0, 0, 0, 1), as
  // a texture coordinate that a vertex without one leaves at the texture's corner.
  bool fixedDefault = false;
};
// The attribute name a vertex program uses for a semantic ("" when not supported).
std::string AttributeName(Semantic s, int index);

constexpr int kMaxConstantSlots = 8;   // per stage
constexpr int kMaxTextureSlots = 8;
struct ProgramDesc {
  const char* vertexSource = nullptr;
  const char* pixelSource = nullptr;
  const char* vertexBlocks[kMaxConstantSlots] = {};  // uniform block name per vertex slot
  const char* pixelBlocks[kMaxConstantSlots] = {};   // uniform block name per pixel slot
  const char* samplers[kMaxTextureSlots] = {};       // sampler uniform name per texture slot
};
enum class Stage : uint8_t { Vertex, Pixel };

// ---- state objects (values as Direct3D numbers them) -----------------------------------------
enum class Blend : uint8_t {
  Zero = 1, One, SrcColor, InvSrcColor, SrcAlpha, InvSrcAlpha, DestAlpha, InvDestAlpha,
  DestColor, InvDestColor, SrcAlphaSat, BlendFactor = 14, InvBlendFactor = 15
};
enum class BlendOp : uint8_t { Add = 1, Subtract, RevSubtract, Min, Max };
struct BlendDesc {
  bool enable = false;
  Blend srcColor = Blend::One, dstColor = Blend::Zero;
  BlendOp colorOp = BlendOp::Add;
  Blend srcAlpha = Blend::One, dstAlpha = Blend::Zero;
  BlendOp alphaOp = BlendOp::Add;
  uint8_t writeMask = 15;     // 1 red, 2 green, 4 blue, 8 alpha
};
enum class Compare : uint8_t { Never = 1, Less, Equal, LessEqual, Greater, NotEqual, GreaterEqual, Always };
enum class StencilOp : uint8_t { Keep = 1, Zero, Replace, IncrSat, DecrSat, Invert, Incr, Decr };
struct StencilFace {
  StencilOp fail = StencilOp::Keep, depthFail = StencilOp::Keep, pass = StencilOp::Keep;
  Compare func = Compare::Always;
};
struct DepthStencilDesc {
  bool depthEnable = true;
  bool depthWrite = true;
  Compare depthFunc = Compare::Less;
  bool stencilEnable = false;
  uint8_t readMask = 0xFF, writeMask = 0xFF;
  StencilFace front, back;
};
enum class Fill : uint8_t { Wireframe = 2, Solid = 3 };
enum class Cull : uint8_t { None = 1, Front, Back };
struct RasterDesc {
  Fill fill = Fill::Solid;
  Cull cull = Cull::Back;
  bool frontCounterClockwise = false;
  bool scissorEnable = false;
};
enum class Filter : uint8_t { Point, Linear };
enum class Address : uint8_t { Wrap = 1, Mirror, Clamp, Border };
struct SamplerDesc {
  Filter mag = Filter::Linear, min = Filter::Linear, mip = Filter::Linear;
  bool anisotropic = false;
  Address u = Address::Clamp, v = Address::Clamp, w = Address::Clamp;
  float mipBias = 0.0f;
  int maxAnisotropy = 1;
  float minLod = 0.0f, maxLod = 3.402823466e38f;
  float border[4] = {0, 0, 0, 0};
};

enum class Topology : uint8_t { PointList = 1, LineList, LineStrip, TriangleList, TriangleStrip };

struct Viewport { int x = 0, y = 0, width = 0, height = 0; float minDepth = 0.0f, maxDepth = 1.0f; };

// Whether a draw made under this blend, raster, scissor and viewport writes every pixel of
// the w x h target its primitives cover and reads none of them: the part of a whole-target
// cover a device can check from its bound state.
inline bool StateWritesCoveredPixelsWhole(const BlendDesc& b, const RasterDesc& r, bool scissorOn,
                                          const int scissor[4], const Viewport& v, int w, int h) {
  if (v.x != 0 || v.y != 0 || v.width != w || v.height != h) return false;
  if ((b.writeMask & 15) != 15) return false;
  if (b.enable && (b.srcColor != Blend::One || b.dstColor != Blend::Zero || b.srcAlpha != Blend::One ||
                   b.dstAlpha != Blend::Zero || b.colorOp != BlendOp::Add || b.alphaOp != BlendOp::Add))
    return false;
  if (r.cull != Cull::None || r.fill != Fill::Solid) return false;
  return !scissorOn || (scissor[0] <= 0 && scissor[1] <= 0 && scissor[2] >= w && scissor[3] >= h);
}

// ---- capture ---------------------------------------------------------------------------
struct CapturedDraw {
  Topology topology = Topology::TriangleList;
  uint32_t vertexCount = 0;
  TextureH texture;                 // bound to texture slot 0
  Format textureFormat = Format::RGBA8;
  LayoutH layout;
  uint32_t stride = 0;
  ProgramH program;
  std::vector<uint8_t> vertices;    // vertexCount * stride bytes, as the draw read them
};
struct CapturedClear {
  bool colour = false, depth = false;
  float rgba[4] = {0, 0, 0, 0};
  float depthValue = 1.0f;
  int stencil = 0;
};
struct CaptureLog {
  std::vector<CapturedDraw> draws;
  std::vector<CapturedClear> clears;
  int presents = 0;
  int statesMade = 0;   // blend, depth, raster and sampler objects made
  void Clear() { draws.clear(); clears.clear(); presents = 0; statesMade = 0; }
};

// What the keeping device (WrapWithKeeping) has done since it was made.
struct KeepStats {
  int pictures = 0;         // pictures kept: a copy of a target at the end of a still prefix
  int shown = 0;            // prefixes drawn as their kept picture instead of their draws
  int replayed = 0;         // prefixes whose held-back work was submitted after all
  int held = 0;             // draws and clears held back, in all
  int64_t keptBytes = 0;    // the kept pictures' memory now
};

// ---- the device ----------------------------------------------------------------------------
class Device {
public:
  virtual ~Device() = default;
  virtual const char* Name() const = 0;
  // True for a device that really draws (gl); false for null.
  virtual bool IsReal() const = 0;

  // Swap chain: the window's drawable. The back buffer has no depth buffer.
  virtual void BackBufferSize(int* width, int* height) = 0;
  virtual bool ResizeBackBuffer(int width, int height) = 0;
  virtual bool Present(int syncInterval) = 0;
  // As Present, but a frame that put nothing new on the back buffer since the last present
  // may leave the window as it is (the caller paces its frames by other means than the
  // swap). The window system's requests to repaint still get a present.
  virtual bool PresentIfChanged(int syncInterval) { return Present(syncInterval); }
  virtual int MaxTextureSize() = 0;
  virtual bool SupportsSamples(Format f, int samples) = 0;

  // Textures. `pixels` (may be null) fills mip 0; `pitch` is bytes per row (per block
  // row for BC formats), 0 for tightly packed.
  virtual TextureH CreateTexture(const TextureDesc& d, const void* pixels, int pitch) = 0;
  virtual void UpdateTexture(TextureH t, int mip, int x, int y, int w, int h, const void* pixels, int pitch) = 0;
  virtual void GenerateMips(TextureH t) = 0;
  virtual bool GetTextureDesc(TextureH t, TextureDesc* d) = 0;
  virtual void DestroyTexture(TextureH t) = 0;

  // Buffers. Map returns the start of the buffer; with NoOverwrite the caller promises
  // not to touch bytes a draw since the last Discard may still read.
  virtual BufferH CreateBuffer(const BufferDesc& d, const void* initial) = 0;
  virtual void* Map(BufferH b, MapMode mode) = 0;
  // Maps only `bytes` from `offset` and returns their start (null when outside the
  // buffer). NoOverwrite does not wait for draws still reading other bytes of the buffer.
  virtual void* MapRange(BufferH b, uint32_t offset, uint32_t bytes, MapMode mode) {
    auto* p = static_cast<uint8_t*>(Map(b, mode));
    return p ? p + offset : nullptr;
  }
  virtual void Unmap(BufferH b) = 0;
  // The `bytes` from `offset` of a buffer not mapped for writing, as they are now, readable
  // until UnmapRead; null where the device cannot show them (or they are outside it).
  virtual const void* MapRead(BufferH b, uint32_t offset, uint32_t bytes) {
    (void)b, (void)offset, (void)bytes;
    return nullptr;
  }
  virtual void UnmapRead(BufferH b) { (void)b; }
  virtual void UpdateBuffer(BufferH b, uint32_t offset, uint32_t bytes, const void* data) = 0;
  virtual void DestroyBuffer(BufferH b) = 0;

  virtual ProgramH CreateProgram(const ProgramDesc& d, std::string* log) = 0;
  virtual void DestroyProgram(ProgramH p) = 0;
  virtual LayoutH CreateInputLayout(const InputElement* elements, int count) = 0;
  virtual void DestroyInputLayout(LayoutH l) = 0;

  virtual BlendH CreateBlendState(const BlendDesc& d) = 0;
  virtual DepthStencilH CreateDepthStencilState(const DepthStencilDesc& d) = 0;
  virtual RasterH CreateRasterState(const RasterDesc& d) = 0;
  virtual SamplerH CreateSampler(const SamplerDesc& d) = 0;
  virtual void DestroyBlendState(BlendH h) = 0;
  virtual void DestroyDepthStencilState(DepthStencilH h) = 0;
  virtual void DestroyRasterState(RasterH h) = 0;
  virtual void DestroySampler(SamplerH h) = 0;

  // Binding. No colour targets and no depth target binds the back buffer.
  virtual void SetRenderTargets(const TextureH* colours, int count, TextureH depth) = 0;
  virtual void SetViewport(const Viewport& v) = 0;
  virtual void SetScissor(int left, int top, int right, int bottom) = 0;
  virtual void SetBlendState(BlendH h, const float factor[4]) = 0;
  virtual void SetDepthStencilState(DepthStencilH h, int stencilRef) = 0;
  virtual void SetRasterState(RasterH h) = 0;
  virtual void SetSamplers(int first, int count, const SamplerH* samplers) = 0;
  virtual void SetTexture(int slot, TextureH t) = 0;
  virtual void SetConstantBuffer(Stage s, int slot, BufferH b) = 0;
  virtual void SetProgram(ProgramH p) = 0;
  virtual void SetInputLayout(LayoutH l) = 0;
  virtual void SetVertexBuffer(BufferH b, uint32_t stride, uint32_t offset) = 0;
  virtual void Draw(Topology t, uint32_t vertexCount, uint32_t firstVertex) = 0;
  // Draws `indexCount` 32-bit indices of `indices` from index `firstIndex`, each index
  // counted from vertex `baseVertex` of the bound vertex buffer.
  virtual void DrawIndexed(Topology t, BufferH indices, uint32_t indexCount, uint32_t firstIndex, uint32_t baseVertex) = 0;

  // Clears ignore viewport, scissor and write masks, as device clears do.
  virtual void ClearColour(int target, const float rgba[4]) = 0;
  virtual void ClearDepthStencil(float depth, int stencil) = 0;

  // Copies between RGBA8 textures of the same format; rectangles must lie inside both. A
  // texture may be copied onto itself where the two rectangles do not overlap.
  virtual void CopyTextureRegion(TextureH dst, int dx, int dy, TextureH src, int sx, int sy, int w, int h) = 0;
  // Reads an RGBA8 rectangle of a texture (or of the back buffer for a null handle)
  // into `out`, rows top-down, `pitch` bytes apart. False when the rectangle is not
  // inside the source; the null device fills zeros and answers true.
  virtual bool ReadPixels(TextureH src, int x, int y, int w, int h, void* out, int pitch) = 0;
  // Copies a whole RGBA8 texture of the back buffer's size onto the back buffer, top row
  // at the top, ignoring every pipeline state. False (nothing done) when the device has
  // no such copy or the sizes differ: the caller then draws the texture as a quad.
  virtual bool CopyToBackBuffer(TextureH src) { (void)src; return false; }
  virtual void Flush() = 0;
  // The device's context belongs to one thread at a time. While the thread that has it is
  // blocked (in a modal dialog), it releases it and another thread acquires it for a
  // while, releases it, and the first acquires it back. False when the hand-over failed
  // (that thread must not draw or read); a device without a context has nothing to hand.
  virtual bool ReleaseCurrent() { return true; }
  virtual bool AcquireCurrent() { return true; }

  // The recorder's log when capture is on, else null.
  virtual CaptureLog* Capture() { return nullptr; }
  // The renderer's mark between two parts of a frame (the room's layers): a place where the
  // keeping device may keep or show a picture of the current target. Nothing otherwise.
  virtual void Checkpoint() {}
  // The caller has proved that the next draw writes every pixel of the one bound colour
  // target and reads none of them: no blending (or one that weighs the destination zero),
  // every channel written, no depth, stencil, discard or culling, the viewport the whole
  // target, the scissor off, and its primitives covering every pixel centre. What was
  // drawn to the target before it is then dead: a device may leave it out (a clear still
  // waiting), and the keeping device names the target's pixels afresh from there. A
  // device checks what of this it can see and ignores the mark where that does not hold;
  // it lapses at the next draw, clear or change of target.
  virtual void NextDrawCoversTarget() {}
  // The keeping device's figures when it is in place, else null.
  virtual const KeepStats* Keeping() const { return nullptr; }
};

// Wraps a device in the recorder (what VX_GPU_CAPTURE=1 does at creation).
std::unique_ptr<Device> WrapWithCapture(std::unique_ptr<Device> inner);
// Wraps a device in the keeper of still pictures (gpu_keep.cpp): what is drawn to a colour
// target from its clear on, when it was the same for the last two frames, is kept as a
// picture and shown again in one copy instead of drawn.
std::unique_ptr<Device> WrapWithKeeping(std::unique_ptr<Device> inner);

}  // namespace gpu
