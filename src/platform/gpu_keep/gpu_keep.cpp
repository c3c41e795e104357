// The keeping device: forwards every call to the device it wraps, and keeps pictures of
// what did not change.
//
// A frame's work on a colour target, from a whole clear of it on, is a "span"; the span is
// cut into prefixes by checkpoints (the renderer's marks between layers, and the span's end
// when another target is bound or the frame is presented). Every clear and draw of a span
// is folded into a running hash with everything that decides its pixels: the vertex and
// index bytes it reads, the contents of the constant buffers bound, the descriptions of the
// program, layout and state objects, the viewport and scissor, and each sampled texture's
// content version (bumped whenever the texture is written, uploaded or drawn into). A
// whole clear, or a draw the renderer marks as covering the target whole (and whose bound
// state bears that out), starts the hash afresh: nothing drawn before it shows, and a span
// whose clear was left out for such a draw starts there. The hash at a checkpoint names
// the pixels of the target there.
//
// A prefix whose hash was the same in the last two frames is still (the latest such). In the next frame, when
// that prefix's hash comes round again, the target is copied into a kept texture. From then
// on the span's clears and draws up to that checkpoint are held back (state changes and
// buffer writes still reach the device, so everything after sees the device as it would
// be); at the checkpoint, if the hash matches, the kept picture is copied onto the target in
// one pass and drawing goes on live. If it does not match, or anything the held-back work
// cannot wait for happens first (a read or copy of the target, an upload to a texture it
// samples, a draw that uses depth, the end of the span), the held-back work is submitted
// as it came, on the buffers' contents as they were, and the kept picture is let go. Either
// way the target ends with exactly the pixels drawing would have left.
//
// When the still prefix is the whole span, the target itself holds the picture once the
// span has ended: nothing needs to be copied, and no texture is kept. Next frame the
// held-back work is simply not made, as long as the target still holds what that span left
// (its version, which names those pixels, is unchanged since); anything written to it in
// between, or drawing past the kept checkpoint, sends the span back to being drawn.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/gpu.h"
#include "platform/os.h"

namespace gpu {
namespace {

// A fast 64-bit mix of words into a running value (not for security: only for telling one
// frame's drawing from another's).
inline uint64_t Mix(uint64_t h, uint64_t v) {
  h ^= v;
  h *= 0xff51afd7ed558ccdull;
  h ^= h >> 32;
  return h;
}
uint64_t HashBytes(uint64_t h, const void* data, size_t n) {
  const auto* p = static_cast<const uint8_t*>(data);
  h = Mix(h, n);
  while (n >= 8) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    h = Mix(h, w);
    p += 8;
    n -= 8;
  }
  if (n) {
    uint64_t w = 0;
    std::memcpy(&w, p, n);
    h = Mix(h, w);
  }
  return h;
}
uint64_t HashText(uint64_t h, const char* s) { return s ? HashBytes(h, s, std::strlen(s)) : Mix(h, 0); }

// Object kinds, for the description-hash table.
enum : uint64_t { kProgram = 1, kLayout, kBlend, kDepth, kRaster, kSampler };
uint64_t Key(uint64_t kind, uint32_t id) { return kind << 32 | id; }

class KeepDevice final : public Device {
public:
  explicit KeepDevice(std::unique_ptr<Device> inner) : in_(std::move(inner)) {
    statsEvery_ = std::max(0, std::atoi(os::GetEnv("VX_GPU_FILL_STATS").c_str()));
  }
  ~KeepDevice() override {
    skipping_ = false;
    RunDeferred();
    for (auto& [k, keep] : keeps_)
      if (keep.kept) in_->DestroyTexture(keep.kept);
  }
  const char* Name() const override { return in_->Name(); }
  bool IsReal() const override { return in_->IsReal(); }
  CaptureLog* Capture() override { return in_->Capture(); }
  const KeepStats* Keeping() const override { return &stats_; }

  void BackBufferSize(int* w, int* h) override { in_->BackBufferSize(w, h); }
  bool ResizeBackBuffer(int w, int h) override {
    CloseSpan();
    return in_->ResizeBackBuffer(w, h);
  }
  bool Present(int sync) override {
    CloseSpan();
    EndFrame();
    return in_->Present(sync);
  }
  bool PresentIfChanged(int sync) override {
    CloseSpan();
    EndFrame();
    return in_->PresentIfChanged(sync);
  }
  int MaxTextureSize() override { return in_->MaxTextureSize(); }
  bool SupportsSamples(Format f, int n) override { return in_->SupportsSamples(f, n); }

  // ---- textures ----
  TextureH CreateTexture(const TextureDesc& d, const void* p, int pitch) override {
    TextureH t = in_->CreateTexture(d, p, pitch);
    if (t) {
      texVersion_[t.id] = ++nextVersion_;
      texDesc_[t.id] = d;
    }
    return t;
  }
  void UpdateTexture(TextureH t, int mip, int x, int y, int w, int h, const void* p, int pitch) override {
    TextureWritten(t);
    in_->UpdateTexture(t, mip, x, y, w, h, p, pitch);
  }
  void GenerateMips(TextureH t) override {
    TextureWritten(t);
    in_->GenerateMips(t);
  }
  bool GetTextureDesc(TextureH t, TextureDesc* d) override { return in_->GetTextureDesc(t, d); }
  void DestroyTexture(TextureH t) override {
    if (span_.open && (t == span_.target || t == span_.depth)) CloseSpan();
    TextureWritten(t);
    for (auto it = keeps_.begin(); it != keeps_.end();) {
      if (it->first.first == t.id) {
        DropKept(it->second);
        it = keeps_.erase(it);
      } else {
        ++it;
      }
    }
    texVersion_.erase(t.id);
    texDesc_.erase(t.id);
    in_->DestroyTexture(t);
  }

  // ---- buffers ----
  // A constant buffer has a shadow copy here, which the state hash reads whole at every
  // draw. Vertex and index buffers are written straight into the device's own, and a draw
  // hashes the bytes it reads there (MapRead): no second copy of every ring of vertices
  // and of the quads' index table is kept.
  BufferH CreateBuffer(const BufferDesc& d, const void* initial) override {
    BufferH b = in_->CreateBuffer(d, initial);
    if (b) {
      Buf& s = bufs_[b.id];
      s.kind = d.kind;
      s.size = d.bytes;
      if (Shadowed(s)) {
        s.bytes.assign(d.bytes, 0);
        if (initial) std::memcpy(s.bytes.data(), initial, d.bytes);
      }
      s.hashStale = true;
    }
    return b;
  }
  void* Map(BufferH b, MapMode mode) override {
    auto it = bufs_.find(b.id);
    if (it == bufs_.end()) return in_->Map(b, mode);
    return BeginWrite(b, it->second, 0, it->second.size, mode, true);
  }
  void* MapRange(BufferH b, uint32_t offset, uint32_t bytes, MapMode mode) override {
    auto it = bufs_.find(b.id);
    if (it == bufs_.end()) return in_->MapRange(b, offset, bytes, mode);
    if (offset > it->second.size || bytes > it->second.size - offset) return nullptr;
    return BeginWrite(b, it->second, offset, bytes, mode, false);
  }
  void Unmap(BufferH b) override {
    auto it = bufs_.find(b.id);
    if (it == bufs_.end() || !it->second.mapped) {
      in_->Unmap(b);
      return;
    }
    Buf& s = it->second;
    s.mapped = false;
    if (!Shadowed(s)) {
      in_->Unmap(b);
      // The bytes just written, for the replay (BeginWrite submitted the held-back work
      // already if the device cannot show them).
      if (skipping_ && !WithBytes(b, s, s.mapAt, s.mapLen, [&](const uint8_t* p) { HoldWrite(b, s.mapAt, p, s.mapLen); }))
        Replay();
      return;
    }
    const uint8_t* src = s.bytes.data() + s.mapAt;
    if (void* p = s.mapWhole ? in_->Map(b, s.mapMode) : in_->MapRange(b, s.mapAt, s.mapLen, s.mapMode)) {
      std::memcpy(p, src, s.mapLen);
      in_->Unmap(b);
    }
    if (skipping_) HoldWrite(b, s.mapAt, src, s.mapLen);
  }
  const void* MapRead(BufferH b, uint32_t offset, uint32_t bytes) override { return in_->MapRead(b, offset, bytes); }
  void UnmapRead(BufferH b) override { in_->UnmapRead(b); }
  void UpdateBuffer(BufferH b, uint32_t offset, uint32_t bytes, const void* data) override {
    auto it = bufs_.find(b.id);
    if (it != bufs_.end() && offset <= it->second.size) {
      Buf& s = it->second;
      const uint32_t n = uint32_t(std::min<size_t>(bytes, s.size - offset));
      if (skipping_) SaveUndo(b, s, offset, n);
      if (Shadowed(s)) std::memcpy(s.bytes.data() + offset, data, n);
      s.hashStale = true;
      if (skipping_) HoldWrite(b, offset, static_cast<const uint8_t*>(data), n);
    }
    in_->UpdateBuffer(b, offset, bytes, data);
  }
  void DestroyBuffer(BufferH b) override {
    Later([=] {
      bufs_.erase(b.id);
      in_->DestroyBuffer(b);
    });
  }

  // ---- programs, layouts, state objects: kept by the hash of their description ----
  ProgramH CreateProgram(const ProgramDesc& d, std::string* log) override {
    ProgramH p = in_->CreateProgram(d, log);
    if (p) {
      uint64_t h = HashText(HashText(kProgram, d.vertexSource), d.pixelSource);
      for (int i = 0; i < kMaxConstantSlots; ++i) h = HashText(HashText(h, d.vertexBlocks[i]), d.pixelBlocks[i]);
      for (int i = 0; i < kMaxTextureSlots; ++i) h = HashText(h, d.samplers[i]);
      objHash_[Key(kProgram, p.id)] = h;
    }
    return p;
  }
  void DestroyProgram(ProgramH p) override {
    Later([=] {
      objHash_.erase(Key(kProgram, p.id));
      in_->DestroyProgram(p);
    });
  }
  LayoutH CreateInputLayout(const InputElement* e, int n) override {
    LayoutH l = in_->CreateInputLayout(e, n);
    if (l) {
      uint64_t h = Mix(kLayout, uint64_t(n));
      for (int i = 0; i < n; ++i)
        h = Mix(h, uint64_t(e[i].semantic) | uint64_t(e[i].index) << 8 | uint64_t(e[i].format) << 16 |
                       uint64_t(e[i].fixedDefault) << 24 | uint64_t(e[i].offset) << 32);
      objHash_[Key(kLayout, l.id)] = h;
    }
    return l;
  }
  void DestroyInputLayout(LayoutH l) override {
    Later([=] {
      objHash_.erase(Key(kLayout, l.id));
      in_->DestroyInputLayout(l);
    });
  }
  BlendH CreateBlendState(const BlendDesc& d) override {
    BlendH h = in_->CreateBlendState(d);
    if (h) {
      const uint8_t f[] = {d.enable, uint8_t(d.srcColor), uint8_t(d.dstColor), uint8_t(d.colorOp),
                           uint8_t(d.srcAlpha), uint8_t(d.dstAlpha), uint8_t(d.alphaOp), d.writeMask};
      objHash_[Key(kBlend, h.id)] = HashBytes(kBlend, f, sizeof f);
      blendDesc_[h.id] = d;
    }
    return h;
  }
  DepthStencilH CreateDepthStencilState(const DepthStencilDesc& d) override {
    DepthStencilH h = in_->CreateDepthStencilState(d);
    if (h) {
      const uint8_t f[] = {d.depthEnable, d.depthWrite, uint8_t(d.depthFunc), d.stencilEnable, d.readMask, d.writeMask,
                           uint8_t(d.front.fail), uint8_t(d.front.depthFail), uint8_t(d.front.pass), uint8_t(d.front.func),
                           uint8_t(d.back.fail), uint8_t(d.back.depthFail), uint8_t(d.back.pass), uint8_t(d.back.func)};
      objHash_[Key(kDepth, h.id)] = HashBytes(kDepth, f, sizeof f);
      depthUse_[h.id] = d.depthEnable || d.stencilEnable;
    }
    return h;
  }
  RasterH CreateRasterState(const RasterDesc& d) override {
    RasterH h = in_->CreateRasterState(d);
    if (h) {
      const uint8_t f[] = {uint8_t(d.fill), uint8_t(d.cull), d.frontCounterClockwise, d.scissorEnable};
      objHash_[Key(kRaster, h.id)] = HashBytes(kRaster, f, sizeof f);
      rasterDesc_[h.id] = d;
    }
    return h;
  }
  SamplerH CreateSampler(const SamplerDesc& d) override {
    SamplerH h = in_->CreateSampler(d);
    if (h) {
      uint64_t v = Mix(kSampler, uint64_t(d.mag) | uint64_t(d.min) << 8 | uint64_t(d.mip) << 16 |
                                     uint64_t(d.anisotropic) << 24 | uint64_t(d.u) << 32 | uint64_t(d.v) << 40 |
                                     uint64_t(d.w) << 48);
      const float f[] = {d.mipBias, float(d.maxAnisotropy), d.minLod, d.maxLod, d.border[0], d.border[1], d.border[2], d.border[3]};
      objHash_[Key(kSampler, h.id)] = HashBytes(v, f, sizeof f);
    }
    return h;
  }
  void DestroyBlendState(BlendH h) override {
    Later([=] {
      objHash_.erase(Key(kBlend, h.id));
      blendDesc_.erase(h.id);
      in_->DestroyBlendState(h);
    });
  }
  void DestroyDepthStencilState(DepthStencilH h) override {
    Later([=] {
      objHash_.erase(Key(kDepth, h.id));
      depthUse_.erase(h.id);
      in_->DestroyDepthStencilState(h);
    });
  }
  void DestroyRasterState(RasterH h) override {
    Later([=] {
      objHash_.erase(Key(kRaster, h.id));
      rasterDesc_.erase(h.id);
      in_->DestroyRasterState(h);
    });
  }
  void DestroySampler(SamplerH h) override {
    Later([=] {
      objHash_.erase(Key(kSampler, h.id));
      in_->DestroySampler(h);
    });
  }

  // ---- bound state: tracked, always forwarded, and held for a replay ----
  void SetRenderTargets(const TextureH* c, int n, TextureH d) override {
    n = std::clamp(n, 0, 4);
    coverNext_ = false;
    if (span_.open && (n != 1 || !c || c[0] != span_.target || d != span_.depth)) CloseSpan();
    for (int i = 0; i < 4; ++i) b_.colours[i] = c && i < n ? c[i] : TextureH{};
    b_.colourCount = c ? n : 0;
    b_.depth = d;
    Hold([=, bound = b_](Device* x) { x->SetRenderTargets(bound.colours, bound.colourCount, bound.depth); });
    in_->SetRenderTargets(c, n, d);
  }
  void SetViewport(const Viewport& v) override {
    b_.viewport = v;
    Hold([=](Device* x) { x->SetViewport(v); });
    in_->SetViewport(v);
  }
  void SetScissor(int l, int t, int r, int bo) override {
    b_.scissor[0] = l, b_.scissor[1] = t, b_.scissor[2] = r, b_.scissor[3] = bo;
    Hold([=](Device* x) { x->SetScissor(l, t, r, bo); });
    in_->SetScissor(l, t, r, bo);
  }
  void SetBlendState(BlendH h, const float* f) override {
    b_.blend = h;
    b_.hasFactor = f != nullptr;
    for (int i = 0; i < 4; ++i) b_.factor[i] = f ? f[i] : 0.0f;
    Hold([=, bound = b_](Device* x) { x->SetBlendState(h, bound.hasFactor ? bound.factor : nullptr); });
    in_->SetBlendState(h, f);
  }
  void SetDepthStencilState(DepthStencilH h, int ref) override {
    b_.depthState = h;
    b_.stencilRef = ref;
    Hold([=](Device* x) { x->SetDepthStencilState(h, ref); });
    in_->SetDepthStencilState(h, ref);
  }
  void SetRasterState(RasterH h) override {
    b_.raster = h;
    Hold([=](Device* x) { x->SetRasterState(h); });
    in_->SetRasterState(h);
  }
  void SetSamplers(int first, int n, const SamplerH* s) override {
    std::vector<SamplerH> list;
    for (int i = 0; i < n; ++i) {
      const int slot = first + i;
      const SamplerH h = s ? s[i] : SamplerH{};
      list.push_back(h);
      if (slot >= 0 && slot < kMaxTextureSlots) b_.samplers[slot] = h;
    }
    Hold([=](Device* x) { x->SetSamplers(first, int(list.size()), list.data()); });
    in_->SetSamplers(first, n, s);
  }
  void SetTexture(int slot, TextureH t) override {
    if (slot >= 0 && slot < kMaxTextureSlots) b_.textures[slot] = t;
    Hold([=](Device* x) { x->SetTexture(slot, t); });
    in_->SetTexture(slot, t);
  }
  void SetConstantBuffer(Stage st, int slot, BufferH bh) override {
    if (slot >= 0 && slot < kMaxConstantSlots) b_.constants[st == Stage::Pixel][slot] = bh;
    Hold([=](Device* x) { x->SetConstantBuffer(st, slot, bh); });
    in_->SetConstantBuffer(st, slot, bh);
  }
  void SetProgram(ProgramH p) override {
    b_.program = p;
    Hold([=](Device* x) { x->SetProgram(p); });
    in_->SetProgram(p);
  }
  void SetInputLayout(LayoutH l) override {
    b_.layout = l;
    Hold([=](Device* x) { x->SetInputLayout(l); });
    in_->SetInputLayout(l);
  }
  void SetVertexBuffer(BufferH bh, uint32_t stride, uint32_t offset) override {
    b_.vb = bh;
    b_.stride = stride;
    b_.offset = offset;
    Hold([=](Device* x) { x->SetVertexBuffer(bh, stride, offset); });
    in_->SetVertexBuffer(bh, stride, offset);
  }

  // ---- pixels ----
  void Draw(Topology t, uint32_t count, uint32_t first) override {
    if (std::exchange(coverNext_, false) && t == Topology::TriangleList) Covered();
    if (span_.open && !span_.broken) {
      uint64_t h = DrawStateHash(Mix(1, uint64_t(t) | uint64_t(count) << 8));
      bool known = false;
      if (Buf* v = Find(b_.vb)) {
        const size_t at = size_t(b_.offset) + size_t(first) * b_.stride, n = size_t(count) * b_.stride;
        if (at <= v->size && n <= v->size - at)
          known = WithBytes(b_.vb, *v, uint32_t(at), uint32_t(n), [&](const uint8_t* p) { h = HashBytes(h, p, n); });
      }
      PixelWork(h, known);
    }
    if (skipping_) {
      Hold([=](Device* x) { x->Draw(t, count, first); }, true);
      NoteSampled();
    } else {
      in_->Draw(t, count, first);
    }
    TargetsWritten();
  }
  void DrawIndexed(Topology t, BufferH indices, uint32_t count, uint32_t firstIndex, uint32_t baseVertex) override {
    if (std::exchange(coverNext_, false) && t == Topology::TriangleList) Covered();
    if (span_.open && !span_.broken) {
      uint64_t h = DrawStateHash(Mix(2, uint64_t(t) | uint64_t(count) << 8));
      bool known = false;
      Buf* ib = Find(indices);
      Buf* v = Find(b_.vb);
      uint32_t top = 0;
      if (ib && v && uint64_t(firstIndex) + count <= ib->size / 4 &&
          WithBytes(indices, *ib, firstIndex * 4, count * 4, [&](const uint8_t* idx) {
            for (uint32_t k = 0; k < count; ++k) {
              uint32_t i;
              std::memcpy(&i, idx + size_t(k) * 4, 4);
              top = std::max(top, i);
            }
            h = HashBytes(h, idx, size_t(count) * 4);
          })) {
        const size_t at = size_t(b_.offset) + size_t(baseVertex) * b_.stride;
        const size_t n = count ? (size_t(top) + 1) * b_.stride : 0;
        if (at <= v->size && n <= v->size - at) {
          known = n == 0 ||
                  WithBytes(b_.vb, *v, uint32_t(at), uint32_t(n), [&](const uint8_t* p) { h = HashBytes(h, p, n); });
        }
      }
      PixelWork(h, known);
    }
    if (skipping_) {
      Hold([=](Device* x) { x->DrawIndexed(t, indices, count, firstIndex, baseVertex); }, true);
      NoteSampled();
    } else {
      in_->DrawIndexed(t, indices, count, firstIndex, baseVertex);
    }
    TargetsWritten();
  }
  void ClearColour(int target, const float rgba[4]) override {
    coverNext_ = false;
    if (!span_.open && target == 0) OpenSpan();
    if (span_.open && !span_.broken && target == 0) {
      // Nothing drawn before a whole clear shows through it.
      Restart();
      PixelWork(HashBytes(3, rgba, sizeof(float) * 4), true, false);
    } else if (span_.open && !span_.broken) {
      Break();
    }
    if (skipping_) {
      float c[4];
      std::memcpy(c, rgba, sizeof c);
      Hold([=](Device* x) { x->ClearColour(target, c); }, true);
    } else {
      in_->ClearColour(target, rgba);
    }
    TargetsWritten();
  }
  // Depth is never held back: a span keeps its pictures only while no draw of it uses depth
  // or stencil, so a depth clear changes nothing the held-back draws would make.
  void ClearDepthStencil(float depth, int stencil) override {
    Hold([=](Device* x) { x->ClearDepthStencil(depth, stencil); });
    in_->ClearDepthStencil(depth, stencil);
    if (b_.depth) TextureWritten(b_.depth);
  }
  // A copy onto the span's target is work of the span like a draw that samples the source;
  // a copy from it to elsewhere needs its pixels. A copy within the target (a picture
  // repeated across it) depends only on the span's work before it, which the hash already
  // names: it is work of the span too, held back and made in order like a draw.
  void CopyTextureRegion(TextureH dst, int dx, int dy, TextureH src, int sx, int sy, int w, int h) override {
    if (span_.open && !span_.broken && src == span_.target && dst == src) {
      const int64_t r[] = {dx, dy, sx, sy, w, h};
      PixelWork(HashBytes(5, r, sizeof r), true);
      if (skipping_) {
        Hold([=](Device* x) { x->CopyTextureRegion(dst, dx, dy, src, sx, sy, w, h); }, true);
      } else {
        in_->CopyTextureRegion(dst, dx, dy, src, sx, sy, w, h);
      }
      Bump(dst);
      return;
    }
    if (span_.open && src == span_.target) Break();
    if (span_.open && !span_.broken && dst == span_.target) {
      const int64_t r[] = {dx, dy, sx, sy, w, h, int64_t(TexVersion(src))};
      PixelWork(HashBytes(4, r, sizeof r), true);
      if (skipping_) {
        Hold([=](Device* x) { x->CopyTextureRegion(dst, dx, dy, src, sx, sy, w, h); }, true);
        if (std::find(sampled_.begin(), sampled_.end(), src.id) == sampled_.end()) sampled_.push_back(src.id);
        Bump(dst);
        return;
      }
      in_->CopyTextureRegion(dst, dx, dy, src, sx, sy, w, h);
      Bump(dst);
      return;
    }
    TextureWritten(dst);
    in_->CopyTextureRegion(dst, dx, dy, src, sx, sy, w, h);
  }
  bool ReadPixels(TextureH src, int x, int y, int w, int h, void* out, int pitch) override {
    if (span_.open && src == span_.target && skipping_) Replay();
    return in_->ReadPixels(src, x, y, w, h, out, pitch);
  }
  bool CopyToBackBuffer(TextureH src) override {
    if (span_.open && src == span_.target) CloseSpan();
    return in_->CopyToBackBuffer(src);
  }
  void Flush() override { in_->Flush(); }
  bool ReleaseCurrent() override { return in_->ReleaseCurrent(); }
  bool AcquireCurrent() override { return in_->AcquireCurrent(); }

  void Checkpoint() override {
    if (span_.open && !span_.broken) Mark();
  }
  // Held with the draw it marks, so a replay marks the same draw; forwarded only when the
  // draw is, so the device behind never takes it for another.
  void NextDrawCoversTarget() override {
    coverNext_ = true;
    if (skipping_) Hold([](Device* x) { x->NextDrawCoversTarget(); });
    else in_->NextDrawCoversTarget();
  }

private:
  struct Buf {
    BufferKind kind = BufferKind::Vertex;
    uint32_t size = 0;
    std::vector<uint8_t> bytes;        // the shadow copy (constant buffers only)
    bool mapped = false, mapWhole = false;
    MapMode mapMode = MapMode::Discard;
    uint32_t mapAt = 0, mapLen = 0;
    bool hashStale = true;
    uint64_t hash = 0;
  };
  struct Bound {
    TextureH colours[4];
    int colourCount = 0;
    TextureH depth;
    Viewport viewport;
    int scissor[4] = {0, 0, 0, 0};
    BlendH blend;
    bool hasFactor = false;
    float factor[4] = {0, 0, 0, 0};
    DepthStencilH depthState;
    int stencilRef = 0;
    RasterH raster;
    SamplerH samplers[kMaxTextureSlots];
    TextureH textures[kMaxTextureSlots];
    BufferH constants[2][kMaxConstantSlots];
    ProgramH program;
    LayoutH layout;
    BufferH vb;
    uint32_t stride = 0, offset = 0;
  };
  // One span of a frame, by its target and its place among the frame's spans.
  struct Keep {
    std::vector<uint64_t> last, cur;   // hash at each checkpoint, last frame and this one
    std::vector<int> curWork;          // held-back-able work (clears and draws) up to each
    int planK = -1;                    // checkpoint to keep a picture at this frame
    uint64_t planHash = 0;
    TextureH kept;
    int keptW = 0, keptH = 0;
    int keptK = -1;                    // checkpoint the kept picture stands for (-1: none)
    uint64_t keptHash = 0;
    std::vector<uint64_t> keptAt;      // the hash at each checkpoint up to keptK when it was kept
    // The picture is the target's own pixels, as the span left them (no texture); valid
    // while the target's version is still `targetVersion`.
    bool inTarget = false, planInTarget = false;
    // A picture in the target was found overwritten before its next span: this span keeps
    // its pictures in a texture from then on.
    bool noInTarget = false;
    uint64_t targetVersion = 0;
    int shownRun = 0;                  // frames in a row the kept picture was shown
    // After a kept picture no longer matched: the deepest checkpoint whose hash still did
    // (-1: none), where a picture may be kept at once while a deeper one waits.
    int still = -1;
    bool seen = false;
    // After held-back work had to be submitted, frames to wait before keeping again; the
    // wait doubles while it keeps happening (a read of the target every frame, say, or a
    // layer whose picture changes every few frames) and ends once a picture lived as long.
    int cooldown = 0, backoff = 0;
  };
  struct Span {
    bool open = false, broken = false;
    TextureH target, depth;
    Keep* keep = nullptr;
    uint64_t hash = 0;
    int checkpoint = 0, draws = 0, work = 0;
  };
  // Bytes of a buffer kept while work is held back, in heldBytes_ from `from` on.
  struct HeldBytes {
    BufferH b;
    uint32_t at, n;
    size_t from;
  };

  Buf* Find(BufferH b) {
    auto it = bufs_.find(b.id);
    return it == bufs_.end() ? nullptr : &it->second;
  }
  static bool Shadowed(const Buf& s) { return s.kind == BufferKind::Constant; }
  // Calls f with the n bytes of the buffer from `at` as they are now: from the shadow, or
  // shown by the device. False (f not called) where the device cannot show them.
  template <class F>
  bool WithBytes(BufferH b, const Buf& s, uint32_t at, uint32_t n, F&& f) {
    if (Shadowed(s)) {
      f(s.bytes.data() + at);
      return true;
    }
    const void* p = in_->MapRead(b, at, n);
    if (!p) return false;
    f(static_cast<const uint8_t*>(p));
    in_->UnmapRead(b);
    return true;
  }
  uint64_t ObjHash(uint64_t kind, uint32_t id) const {
    if (!id) return kind;
    auto it = objHash_.find(Key(kind, id));
    return it == objHash_.end() ? Mix(kind, id) : it->second;
  }
  uint64_t TexVersion(TextureH t) const {
    if (!t) return 0;
    auto it = texVersion_.find(t.id);
    return it == texVersion_.end() ? 0 : it->second;
  }
  void TextureWritten(TextureH t) {
    if (!t) return;
    if (skipping_ && std::find(sampled_.begin(), sampled_.end(), t.id) != sampled_.end()) Replay();
    if (span_.open && t == span_.target) Break();
    Bump(t);
  }
  // The texture's content changed in a way no hash names: a version never seen before.
  void Bump(TextureH t) {
    auto it = texVersion_.find(t.id);
    if (it != texVersion_.end()) it->second = ++nextVersion_;
  }
  void TargetsWritten() {
    for (int i = 0; i < b_.colourCount; ++i)
      if (b_.colours[i]) Bump(b_.colours[i]);
  }
  // Everything bound that decides what a draw makes of its vertices.
  uint64_t DrawStateHash(uint64_t h) {
    h = Mix(h, ObjHash(kProgram, b_.program.id));
    h = Mix(h, ObjHash(kLayout, b_.layout.id));
    h = Mix(h, uint64_t(b_.stride) << 32 | b_.offset);
    h = Mix(h, ObjHash(kBlend, b_.blend.id));
    h = HashBytes(h, b_.factor, sizeof b_.factor);
    h = Mix(h, ObjHash(kDepth, b_.depthState.id));
    h = Mix(h, uint64_t(uint32_t(b_.stencilRef)));
    h = Mix(h, ObjHash(kRaster, b_.raster.id));
    const Viewport& v = b_.viewport;
    const float vp[] = {float(v.x), float(v.y), float(v.width), float(v.height), v.minDepth, v.maxDepth};
    h = HashBytes(h, vp, sizeof vp);
    h = HashBytes(h, b_.scissor, sizeof b_.scissor);
    for (int i = 0; i < kMaxTextureSlots; ++i) {
      h = Mix(h, TexVersion(b_.textures[i]));
      h = Mix(h, ObjHash(kSampler, b_.samplers[i].id));
    }
    for (auto& stage : b_.constants)
      for (BufferH c : stage) {
        Buf* s = Find(c);
        if (!s) {
          h = Mix(h, 0);
          continue;
        }
        if (s->hashStale) {
          s->hash = HashBytes(0x5eed, s->bytes.data(), s->bytes.size());
          s->hashStale = false;
        }
        h = Mix(h, s->hash);
      }
    return h;
  }

  // Whether the bound state lets a draw write every pixel of the one colour target without
  // reading any: the part of the caller's proof this device can see.
  bool CoverHolds() const {
    if (b_.colourCount != 1 || !b_.colours[0]) return false;
    auto d = texDesc_.find(b_.colours[0].id);
    if (d == texDesc_.end()) return false;
    BlendDesc blend;
    if (b_.blend) {
      auto it = blendDesc_.find(b_.blend.id);
      if (it == blendDesc_.end()) return false;
      blend = it->second;
    }
    RasterDesc raster;
    if (b_.raster) {
      auto it = rasterDesc_.find(b_.raster.id);
      if (it == rasterDesc_.end()) return false;
      raster = it->second;
    }
    if (!StateWritesCoveredPixelsWhole(blend, raster, raster.scissorEnable, b_.scissor, b_.viewport, d->second.width,
                                       d->second.height))
      return false;
    if (b_.depth) {
      auto it = depthUse_.find(b_.depthState.id);
      if (!b_.depthState || it == depthUse_.end() || it->second) return false;
    }
    for (TextureH t : b_.textures)
      if (t == b_.colours[0]) return false;
    return true;
  }
  // The draw about to be made covers the target whole: the span starts there if none is
  // open (the target's clear was left out as dead), or its pixels are named afresh.
  void Covered() {
    if (!CoverHolds()) return;
    if (!span_.open) OpenSpan();
    if (span_.open && !span_.broken) Restart();
  }
  // What the target holds from here on depends on nothing drawn before.
  void Restart() { span_.hash = Mix(0x6b656570, span_.target.id); }

  // A clear or draw of the open span, with the hash of all that decides its pixels; a draw
  // whose bytes are not all known, or that uses depth or stencil, ends what can be kept.
  // A clear alone is not work worth a picture. On a software renderer it costs more than
  // one copy of the target, but the next layer often covers the whole target (a tiled
  // background), and a picture shown under it is copied and held in memory for nothing.
  void PixelWork(uint64_t h, bool known, bool counts = true) {
    if (b_.depth && b_.depthState) {
      auto it = depthUse_.find(b_.depthState.id);
      if (it == depthUse_.end() || it->second) known = false;
    } else if (b_.depth) {
      known = false;   // the device's default state tests depth
    }
    if (!known) {
      Break();
      return;
    }
    span_.hash = Mix(span_.hash, h);
    if (counts) ++span_.work;
  }

  void OpenSpan() {
    if (b_.colourCount != 1 || !b_.colours[0]) return;
    auto d = texDesc_.find(b_.colours[0].id);
    if (d == texDesc_.end() || d->second.format != Format::RGBA8 || d->second.samples > 1 || !d->second.renderTarget ||
        d->second.mipLevels != 1)
      return;
    span_ = Span{};
    span_.open = true;
    span_.target = b_.colours[0];
    span_.depth = b_.depth;
    Restart();
    Keep& k = keeps_[{span_.target.id, spansThisFrame_++}];
    k.seen = true;
    k.cur.clear();
    k.curWork.clear();
    span_.keep = &k;
    if (k.inTarget && k.keptK >= 0 && TexVersion(span_.target) != k.targetVersion) {
      k.keptK = -1;
      k.inTarget = false;
      k.noInTarget = true;
    }
    if (k.keptK >= 0 && (k.kept || k.inTarget)) {
      skipping_ = true;
      startBound_ = b_;
      ForgetHeld();
    }
  }
  // A checkpoint of the open span: keep a picture here, or show the kept one.
  void Mark() {
    Keep& k = *span_.keep;
    const int at = span_.checkpoint++;
    const uint64_t h = Mix(span_.hash, uint64_t(at));
    k.cur.push_back(h);
    k.curWork.push_back(span_.work);
    if (skipping_) {
      if (at != k.keptK) return;
      if (h != k.keptHash) {
        // The layers up to the first checkpoint that differs are still as kept: a picture
        // of them may be kept while the changing part above is drawn every frame.
        size_t same = 0;
        while (same < k.keptAt.size() && same < k.cur.size() && k.cur[same] == k.keptAt[same]) ++same;
        Replay(int(same) - 1);
        return;
      }
      // A picture in the target is there already.
      if (!k.inTarget) {
        in_->CopyTextureRegion(span_.target, 0, 0, k.kept, 0, 0, k.keptW, k.keptH);
        Bump(span_.target);
      }
      ++stats_.shown;
      // A picture deeper than the part last known to stand still, shown as long as the
      // wait before it, was worth it: the next failure waits from the start again.
      if (++k.shownRun >= k.backoff && at > k.still) k.backoff = 0;
      skipping_ = false;
      ForgetHeld();
      RunDeferred();
      return;
    }
    if (at != k.planK || h != k.planHash) return;
    if (k.planInTarget) {
      // Checked as the span ends (CloseSpan): this must be its last checkpoint.
      DropKept(k);
      k.inTarget = true;
      NoteKept(k, at, h);
      return;
    }
    TextureDesc d = texDesc_[span_.target.id];
    if (!k.kept || k.keptW != d.width || k.keptH != d.height) {
      DropKept(k);
      TextureDesc kd;
      kd.width = d.width;
      kd.height = d.height;
      kd.renderTarget = true;
      k.kept = in_->CreateTexture(kd, nullptr, 0);
      if (!k.kept) return;
      k.keptW = d.width;
      k.keptH = d.height;
      stats_.keptBytes += int64_t(d.width) * d.height * 4;
    }
    in_->CopyTextureRegion(k.kept, 0, 0, span_.target, 0, 0, d.width, d.height);
    NoteKept(k, at, h);
  }
  // A picture of the span up to checkpoint `at` (hash `h`) is kept from this frame on.
  void NoteKept(Keep& k, int at, uint64_t h) {
    k.keptK = at;
    k.keptHash = h;
    k.keptAt = k.cur;
    k.shownRun = 0;
    k.planK = -1;
    ++stats_.pictures;
  }
  // The span ends (another target, a present): its end is a checkpoint too.
  // A span that ends unbroken leaves the target with pixels its hash names whole (it began
  // with a whole clear): that hash is the target's version, so what samples or copies it
  // later is seen unchanged while the span's drawing is.
  void CloseSpan() {
    if (!span_.open) return;
    if (!span_.broken) Mark();
    if (skipping_) Replay();
    if (!span_.broken) {
      auto it = texVersion_.find(span_.target.id);
      if (it != texVersion_.end()) it->second = Mix(span_.hash, 0x636c6f7365) | 1ull << 63;
    }
    // A picture in the target holds only if the span ended at its checkpoint: then the
    // target's version names its pixels until something else writes it.
    if (Keep* k = span_.keep; k && k->inTarget && k->keptK >= 0) {
      if (!span_.broken && k->keptK == span_.checkpoint - 1) {
        k->targetVersion = TexVersion(span_.target);
      } else {
        k->keptK = -1;
        k->inTarget = false;
      }
    }
    span_ = Span{};
  }
  // From here on nothing of the span can be kept or shown.
  void Break() {
    if (skipping_) Replay();
    span_.broken = true;
  }
  void DropKept(Keep& k) {
    if (k.kept) {
      in_->DestroyTexture(k.kept);
      stats_.keptBytes -= int64_t(k.keptW) * k.keptH * 4;
    }
    k.kept = {};
    k.keptK = -1;
    k.keptW = k.keptH = 0;
    k.inTarget = false;
  }
  // The held-back work goes to the device as it came: the buffers' bytes as they were at
  // the span's start, the bound state of then, and every call in order. `still`: the
  // deepest checkpoint known to be unchanged, when the kept picture failed on its content.
  void Replay(int still = -1) {
    if (!skipping_) return;
    skipping_ = false;
    ++stats_.replayed;
    for (auto it = undo_.rbegin(); it != undo_.rend(); ++it)
      in_->UpdateBuffer(it->b, it->at, it->n, heldBytes_.data() + it->from);
    Apply(startBound_);
    for (auto& f : held_) f(in_.get());
    ForgetHeld();
    RunDeferred();
    if (Keep* k = span_.keep) {
      // The texture stays for the picture of the still part that comes next.
      if (still >= 0) k->keptK = -1, k->inTarget = false;
      else DropKept(*k);
      k->still = still;
      k->backoff = std::min(k->backoff ? k->backoff * 2 : 4, 256);
      k->cooldown = k->backoff;
    }
  }
  void Apply(const Bound& s) {
    Device* d = in_.get();
    d->SetRenderTargets(s.colours, s.colourCount, s.depth);
    d->SetViewport(s.viewport);
    d->SetScissor(s.scissor[0], s.scissor[1], s.scissor[2], s.scissor[3]);
    d->SetBlendState(s.blend, s.hasFactor ? s.factor : nullptr);
    d->SetDepthStencilState(s.depthState, s.stencilRef);
    d->SetRasterState(s.raster);
    d->SetSamplers(0, kMaxTextureSlots, s.samplers);
    for (int i = 0; i < kMaxTextureSlots; ++i) d->SetTexture(i, s.textures[i]);
    for (int st = 0; st < 2; ++st)
      for (int i = 0; i < kMaxConstantSlots; ++i) d->SetConstantBuffer(st ? Stage::Pixel : Stage::Vertex, i, s.constants[st][i]);
    d->SetProgram(s.program);
    d->SetInputLayout(s.layout);
    d->SetVertexBuffer(s.vb, s.stride, s.offset);
  }
  // A buffer or state object freed while work is held back goes when the held-back work has
  // been shown or submitted: the held calls may name it.
  void Later(std::function<void()> f) {
    if (skipping_) deferred_.push_back(std::move(f));
    else f();
  }
  void RunDeferred() {
    std::vector<std::function<void()>> run;
    run.swap(deferred_);
    for (auto& f : run) f();
  }
  void Hold(std::function<void(Device*)> f, bool pixels = false) {
    if (!skipping_) return;
    held_.push_back(std::move(f));
    if (pixels) ++stats_.held;
  }
  // Held-back work shown or submitted: nothing of it is needed any more (the vectors keep
  // their room for the next frame's).
  void ForgetHeld() {
    held_.clear();
    undo_.clear();
    writes_.clear();
    heldBytes_.clear();
    sampled_.clear();
  }
  void NoteSampled() {
    for (TextureH t : b_.textures)
      if (t && std::find(sampled_.begin(), sampled_.end(), t.id) == sampled_.end()) sampled_.push_back(t.id);
  }
  void* BeginWrite(BufferH b, Buf& s, uint32_t at, uint32_t n, MapMode mode, bool whole) {
    if (skipping_) SaveUndo(b, s, at, n);
    s.mapMode = mode;
    s.mapAt = at;
    s.mapLen = n;
    s.mapWhole = whole;
    s.hashStale = true;
    if (Shadowed(s)) {
      s.mapped = true;
      return s.bytes.data() + at;
    }
    void* p = whole ? in_->Map(b, mode) : in_->MapRange(b, at, n, mode);
    s.mapped = p != nullptr;
    return p;
  }
  // The bytes a write held back replaces and the bytes it writes go to one store that
  // keeps its room from frame to frame: a batch's vertices are tens of kilobytes, and
  // allocating and freeing such blocks for every write made malloc merge its free lists
  // each time.
  size_t KeepBytes(const uint8_t* data, uint32_t n) {
    const size_t from = heldBytes_.size();
    heldBytes_.insert(heldBytes_.end(), data, data + n);
    return from;
  }
  // The bytes a write is about to replace, put back before a replay. A device that cannot
  // show them gets the held-back work first instead.
  void SaveUndo(BufferH b, const Buf& s, uint32_t at, uint32_t n) {
    if (!WithBytes(b, s, at, n, [&](const uint8_t* p) { undo_.push_back({b, at, n, KeepBytes(p, n)}); }))
      Replay();
  }
  void HoldWrite(BufferH b, uint32_t at, const uint8_t* data, uint32_t n) {
    writes_.push_back({b, at, n, KeepBytes(data, n)});
    Hold([this, i = writes_.size() - 1](Device* x) {
      const HeldBytes& w = writes_[i];
      x->UpdateBuffer(w.b, w.at, w.n, heldBytes_.data() + w.from);
    });
  }

  // The frame's end: a prefix the same in this frame and the last is planned for keeping.
  void EndFrame() {
    spansThisFrame_ = 0;
    // With the fill statistics: what was kept, every as many presents.
    if (statsEvery_ && ++statsFrames_ >= statsEvery_) {
      os::Log("GPU keep: %d pictures kept, %d shown, %d replayed, %d draws and clears held back, %lld bytes kept\n",
              stats_.pictures, stats_.shown, stats_.replayed, stats_.held, static_cast<long long>(stats_.keptBytes));
      statsFrames_ = 0;
    }
    for (auto it = keeps_.begin(); it != keeps_.end();) {
      Keep& k = it->second;
      if (!k.seen) {
        DropKept(k);
        it = keeps_.erase(it);
        continue;
      }
      // The latest checkpoint whose hash is the same as last frame's: a hash names the
      // pixels there, whatever came before a whole clear or cover that started it afresh.
      int top = int(std::min(k.cur.size(), k.last.size())) - 1;
      while (top >= 0 && k.cur[size_t(top)] != k.last[size_t(top)]) --top;
      k.planK = -1;
      if (k.cooldown > 0) --k.cooldown;
      // While waiting, only the part known to stand still may be kept.
      const int want = k.cooldown > 0 ? std::min(top, k.still) : top;
      // Only a prefix with work in it is worth a picture; one already kept needs none.
      if (want >= 0 && k.curWork[size_t(want)] > 0 && !(k.keptK >= 0 && want <= k.keptK)) {
        k.planK = want;
        k.planHash = k.cur[size_t(want)];
        // The whole span still: its end leaves the picture in the target.
        k.planInTarget = want == int(k.cur.size()) - 1 && !k.noInTarget;
      }
      k.last.swap(k.cur);
      k.cur.clear();
      k.seen = false;
      ++it;
    }
  }

  std::unique_ptr<Device> in_;
  int statsEvery_ = 0, statsFrames_ = 0;
  KeepStats stats_;
  std::unordered_map<uint32_t, Buf> bufs_;
  std::unordered_map<uint32_t, uint64_t> texVersion_;
  std::unordered_map<uint32_t, TextureDesc> texDesc_;
  std::unordered_map<uint64_t, uint64_t> objHash_;
  std::unordered_map<uint32_t, bool> depthUse_;
  std::unordered_map<uint32_t, BlendDesc> blendDesc_;
  std::unordered_map<uint32_t, RasterDesc> rasterDesc_;
  bool coverNext_ = false;
  uint64_t nextVersion_ = 0;
  Bound b_, startBound_;
  Span span_;
  std::map<std::pair<uint32_t, int>, Keep> keeps_;
  int spansThisFrame_ = 0;
  bool skipping_ = false;
  std::vector<std::function<void(Device*)>> held_;
  std::vector<std::function<void()>> deferred_;
  std::vector<HeldBytes> undo_, writes_;
  std::vector<uint8_t> heldBytes_;
  std::vector<uint32_t> sampled_;
};

}  // namespace

std::unique_ptr<Device> WrapWithKeeping(std::unique_ptr<Device> inner) {
  if (!inner) return inner;
  return std::make_unique<KeepDevice>(std::move(inner));
}

}  // namespace gpu
